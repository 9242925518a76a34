#pragma once

// Text laid along a path: each glyph stands on the path at the arc length of
// its position in the line, turned to the path's direction there. One layout
// serves drawing, outlines and measuring. Underlines and strikethroughs follow
// the path (decoration lines below).
//
// Coordinates are those of a flipped space (y down), as in the document
// views: the text stands above the path on its left-hand side when the path
// runs left to right. Drawing goes into the current graphics context.

#include "Geometry/BezierPath.h"
#include "Runtime/Range.h"
#include "Text/AttributedString.h"

#include <QMetaType>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class LayoutManager;
class TextStorage;
} // namespace platform

namespace VRNAppKit {

// The placement of one glyph.
struct VRNPathGlyphInfo
{
    quint64 glyphIndex = 0;
    platform::Point point; // the top left corner of the glyph's line box
    double slope = 0;      // the path's direction, radians
};

// Told of each glyph the layout places.
class TextOnPathPlacement
{
public:
    virtual ~TextOnPathPlacement() = default;
    virtual void layoutManagerWillPlaceGlyphAtIndex(platform::LayoutManager *layoutManager,
                                                    quint64 glyphIndex,
                                                    const platform::Point &location,
                                                    double pathAngle, double yOffset) = 0;
};

// Draws each glyph into the current graphics context.
class VRNTextOnPathGlyphDrawer : public TextOnPathPlacement
{
public:
    void layoutManagerWillPlaceGlyphAtIndex(platform::LayoutManager *layoutManager,
                                            quint64 glyphIndex, const platform::Point &location,
                                            double pathAngle, double yOffset) override;
};

// Collects one outline path per glyph.
class VRNTextOnPathGlyphAccumulator : public TextOnPathPlacement
{
public:
    std::vector<platform::BezierPath> glyphs;
    void layoutManagerWillPlaceGlyphAtIndex(platform::LayoutManager *layoutManager,
                                            quint64 glyphIndex, const platform::Point &location,
                                            double pathAngle, double yOffset) override;
};

// Measures where a character range starts on the path and how long it is.
class VRNTextOnPathMetricsHelper : public TextOnPathPlacement
{
public:
    double position = 0;
    double length = 0;
    void setCharacterRange(const platform::Range &range) { m_range = range; }
    void layoutManagerWillPlaceGlyphAtIndex(platform::LayoutManager *layoutManager,
                                            quint64 glyphIndex, const platform::Point &location,
                                            double pathAngle, double yOffset) override;

private:
    platform::Range m_range;
};

// Cache keys (the cache is the caller's dictionary).
extern const QString VRNTextOnPathChecksumKey;       // "VRNTextOnPathChecksum"
extern const QString VRNTextOnPathGlyphPositionsKey; // "VRNTextOnPathGlyphPositions"
extern const QString VRNTextOnPathTextFittedKey;     // "VRNTextOnPathTextFitted"

// The shared layout manager (one container of 1,000,000 square, no padding)
// used when an operation is given none.
platform::LayoutManager *textOnPathLayoutManager();
platform::AttributeDictionary textOnPathDefaultAttributes();
void setTextOnPathDefaultAttributes(const platform::AttributeDictionary &attributes);

// Draws underlines, glyphs, then strikethroughs; true when every glyph fitted.
bool drawTextOnPath(const platform::BezierPath &path, const platform::AttributedString &text,
                    double yOffset, platform::LayoutManager *layoutManager, QVariantMap *cache);
bool drawTextOnPath(const platform::BezierPath &path, const platform::AttributedString &text,
                    double yOffset);
bool drawStringOnPath(const platform::BezierPath &path, const QString &string,
                      const platform::AttributeDictionary *attributes = nullptr);

std::vector<platform::BezierPath>
bezierPathsWithGlyphsOnPath(const platform::BezierPath &path,
                            const platform::AttributedString &text, double yOffset);
platform::BezierPath bezierPathWithTextOnPath(const platform::BezierPath &path,
                                              const platform::AttributedString &text,
                                              double yOffset);
platform::BezierPath
bezierPathWithStringOnPath(const platform::BezierPath &path, const QString &string,
                           const platform::AttributeDictionary *attributes = nullptr);

// The core: lays out the storage attached to layoutManager along the path.
bool layoutStringOnPath(const platform::BezierPath &path, platform::TextStorage &storage,
                        double yOffset, TextOnPathPlacement *helper,
                        platform::LayoutManager *layoutManager, QVariantMap *cache);
// A new storage with the text, attached to the layout manager, its container
// as long as the path; justified text is kerned to fill it.
std::shared_ptr<platform::TextStorage>
preadjustedTextStorageWithString(const platform::BezierPath &path,
                                 const platform::AttributedString &text,
                                 platform::LayoutManager *layoutManager);
// Spreads the text over length by kerning (never tighter than -0.15 of its
// height). A text of one glyph gets no kern.
void kernTextToFitLength(platform::TextStorage &storage, double length);
// Where a character range starts on the path and how long it is there.
void pathPositionAndLengthForCharacters(const platform::BezierPath &path, double *position,
                                        double *length, platform::TextStorage &storage,
                                        const platform::Range &range);

// --- decoration lines along the path

void drawUnderlinePathForLayoutManager(const platform::BezierPath &path,
                                       platform::LayoutManager *layoutManager, double yOffset,
                                       QVariantMap *cache);
void drawStrikethroughPathForLayoutManager(const platform::BezierPath &path,
                                           platform::LayoutManager *layoutManager, double yOffset,
                                           QVariantMap *cache);
void drawUnderlinePathForLayoutManager(const platform::BezierPath &path,
                                       platform::LayoutManager *layoutManager,
                                       const platform::Range &range, double yOffset,
                                       QVariantMap *cache);
void drawStrikethroughPathForLayoutManager(const platform::BezierPath &path,
                                           platform::LayoutManager *layoutManager,
                                           const platform::Range &range, double yOffset,
                                           QVariantMap *cache);
// Where the underline at offset (below the baseline) crosses the descenders
// of the range's glyphs: x values from the range's start, in pairs; none when
// nothing crosses.
std::optional<std::vector<platform::Point>> descenderBreaksForString(platform::TextStorage &storage,
                                                                     const platform::Range &range,
                                                                     double underlineOffset);
// The decoration line: a piece of the path from startPosition, length long,
// moved by offset to the side of the text (positive: away from it), with
// gaps at the descender breaks (pieces not longer than grotThreshold after
// the first are dropped), width, doubling and dashes from the style mask.
// None when the mask has no line bits.
std::optional<platform::BezierPath>
textLinePathWithMask(const platform::BezierPath &path, int mask, double startPosition,
                     double length, double offset, double lineThickness,
                     const std::vector<platform::Point> *descenderBreaks, double grotThreshold);
// The mean underline thickness / position of the Helvetica and Times faces
// at the size, for fonts that report none.
double valueForInvalidUnderlineThickness(double pointSize);
double valueForInvalidUnderlinePosition(double pointSize);

} // namespace VRNAppKit

Q_DECLARE_METATYPE(VRNAppKit::VRNPathGlyphInfo)
