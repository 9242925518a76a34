#pragma once

#include "Geometry/Rect.h"
#include "Geometry/Size.h"
#include "Runtime/Object.h"

#include <QList>

namespace platform {

class LayoutManager;
class TextView;

// The direction in which a line is filled, and in which the typesetter moves
// when a proposal cannot be used. The numbers are the platform's.
enum class LineSweepDirection : int { Left = 0, Right = 1, Down = 2, Up = 3 };
enum class LineMovementDirection : int {
    DoesntMove = 0,
    MovesLeft = 1,
    MovesRight = 2,
    MovesDown = 3,
    MovesUp = 4
};

// A region that text is laid out in, in its own coordinates: origin at the
// top left, y growing downwards, in points. The layout manager that owns the
// container proposes line fragments; the container answers with the part of
// the proposal it lets text use, and with what is left of the line to the far
// side of a hole (the remaining rectangle), which the typesetter asks for
// next.
//
// Holes come from exclusionRects() and from the exclusion hook
// holeRectsForLineFragment(), which flow-around subclasses override.
class TextContainer : public Object
{
    PLATFORM_OBJECT(TextContainer, Object)
    explicit TextContainer(const Size &containerSize = Size(1.0e7, 1.0e7));
    ~TextContainer() override;

    const Size &containerSize() const { return m_size; }
    // Invalidates the layout of the container's layout manager from this
    // container on.
    void setContainerSize(const Size &size);

    // Left empty at both ends of every line fragment, in points (5 by default).
    double lineFragmentPadding() const { return m_padding; }
    void setLineFragmentPadding(double padding);

    // Rectangles (container coordinates) that text flows around.
    const QList<Rect> &exclusionRects() const { return m_exclusions; }
    void setExclusionRects(const QList<Rect> &rects);

    // Not owned: the layout manager owns its containers.
    LayoutManager *layoutManager() const { return m_layoutManager; }
    void setLayoutManager(LayoutManager *layoutManager) { m_layoutManager = layoutManager; }

    // The view that shows and edits this container's text, if any; a back
    // link the view sets and clears.
    TextView *textView() const { return m_textView; }
    void setTextView(TextView *view) { m_textView = view; }

    // Whether every line fragment is the full width of the container (no
    // holes): the typesetter then asks fewer questions.
    virtual bool isSimpleRectangularTextContainer() const;

    // The holes a band across the container must keep out of, sorted by x.
    // The default answers the exclusion rectangles that meet the band.
    virtual QList<Rect> holeRectsForLineFragment(const Rect &band) const;

    // The proposal clipped to the container and cut at the first hole in the
    // sweep direction: the answer is the part before the hole (the zero
    // rectangle when nothing of the proposal lies in the container), and
    // *remainingRect the rest of the proposal beyond the hole (zero when
    // none). A hole that covers the start of the proposal is skipped over.
    // Proposals that stick out below the container are answered with zero, so
    // the typesetter goes on in the next container.
    virtual Rect lineFragmentRectForProposedRect(const Rect &proposedRect, LineSweepDirection sweep,
                                                 LineMovementDirection movement,
                                                 Rect *remainingRect);

    virtual bool containsPoint(const Point &point) const;

    // Whether a layout made in other holds for this container too: the same
    // kind of container with the same size, padding and holes. Layout
    // managers of one text lend each other their layout only when every
    // container pair answers true.
    virtual bool laysOutLike(const TextContainer &other) const;

private:
    Size m_size;
    double m_padding = 5;
    QList<Rect> m_exclusions;
    LayoutManager *m_layoutManager = nullptr;
    TextView *m_textView = nullptr;
};

using TextContainerPtr = std::shared_ptr<TextContainer>;

} // namespace platform
