#pragma once

#include "Geometry/Rect.h"
#include "Interface/View.h"
#include "Runtime/Object.h"
#include "Text/TextTab.h"

#include <QString>

#include <vector>

// The four-segment selector of new tab stops at the right end of the text
// ruler: left, centre, right and decimal. Pressing a segment and dragging out
// of it pulls a new tab stop of that kind onto the ruler. The ruler owns and
// draws the cell; the cell remembers where it last drew each segment and
// answers hit tests from those frames (none before the first drawing).
class VRNTabStopSelectorCell : public platform::Object
{
    PLATFORM_OBJECT(VRNTabStopSelectorCell, platform::Object)

public:
    static constexpr int kSegmentCount = 4;
    static constexpr double kSegmentWidth = 15;
    enum class ControlSize { Regular, Small, Mini };

    ControlSize controlSize() const { return m_controlSize; }
    void setControlSize(ControlSize size) { m_controlSize = size; }
    // The size the cell draws at.
    platform::Size cellSize() const;
    int segmentCount() const { return kSegmentCount; }
    // -1 for none.
    int selectedSegment() const { return m_selected; }
    void setSelectedSegment(int segment);
    // The tab type a segment makes: 0 left, 1 centre, 2 right, 3 decimal.
    static platform::TextTabType tabTypeForSegment(int segment);
    static QString toolTipForSegment(int segment);

    // Whether the point (view coordinates) lies in the cell's content.
    bool hitTest(const platform::Point &point, const platform::Rect &frame) const;
    // The segment whose last drawn frame holds the point, or -1.
    int segmentForPoint(const platform::Point &point) const;
    const std::vector<platform::Rect> &segmentRects() const { return m_segmentRects; }

    // Draws the cell into the frame of an unflipped view.
    void drawWithFrame(const platform::Rect &frame, platform::View &view,
                       platform::GraphicsContext &context);
    void drawSegment(int segment, const platform::Rect &frame, platform::View &view,
                     platform::GraphicsContext &context);

private:
    ControlSize m_controlSize = ControlSize::Regular;
    int m_selected = -1;
    std::vector<platform::Rect> m_segmentRects;
};
