#pragma once

#include "Geometry/Point.h"
#include "Geometry/Size.h"
#include "Graphics/Color.h"
#include "Interface/View.h"
#include "Runtime/Object.h"
#include "Text/TextTab.h"

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

// Names of the marker images (VRNRulerMarkerImage gives the image).
extern const QString VRNRulerMarkerFirstLineIndentImage;
extern const QString VRNRulerMarkerIndentImage;
extern const QString VRNRulerMarkerLeftTabStopImage;
extern const QString VRNRulerMarkerCenterTabStopImage;
extern const QString VRNRulerMarkerRightTabStopImage;
extern const QString VRNRulerMarkerDecimalTabStopImage;

// The marker image of a name (with or without its ".pdf" extension), drawn in
// code at twice its size in points; a null image for other names.
QImage VRNRulerMarkerImage(const QString &name);
// The image of a tab type's marker; null for a type outside the four kinds.
QImage VRNRulerMarkerImageForTabType(platform::TextTabType type);

class VRNTextRulerMarker;
using VRNTextRulerMarkerPtr = std::shared_ptr<VRNTextRulerMarker>;

// One marker of the text ruler: a first-line head indent, head indent, tail
// indent or tab stop of the edited paragraphs. Its location is in text
// points, from the ruler's leading end, or from its trailing end for a
// trailing marker. The image origin is the point of the image that sits on
// the marker's anchor (on the ruler only its x applies).
class VRNTextRulerMarker : public platform::Object
{
    PLATFORM_OBJECT(VRNTextRulerMarker, platform::Object)

public:
    enum Type : unsigned {
        None = 0,
        FirstLineHeadIndent = 1,
        HeadIndent = 2,
        TailIndent = 3,
        TabStop = 4
    };
    enum Alignment : unsigned { Leading = 0, Trailing = 1 };

    static VRNTextRulerMarkerPtr firstLineHeadIndentRulerMarker(double location);
    static VRNTextRulerMarkerPtr headIndentRulerMarker(double location);
    static VRNTextRulerMarkerPtr tailIndentRulerMarker(double location);
    // Null for a tab of a type outside the four kinds.
    static VRNTextRulerMarkerPtr tabStopRulerMarker(const platform::TextTab &tab);
    static VRNTextRulerMarkerPtr rulerMarker();
    // One marker per tab, in order; tabs without a marker are left out.
    static std::vector<VRNTextRulerMarkerPtr>
    rulerMarkersForTabStops(const QList<platform::TextTab> &tabStops);

    unsigned type() const { return m_type; }
    void setType(unsigned type) { m_type = type; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    const QImage &markerImage() const { return m_image; }
    void setMarkerImage(const QImage &image) { m_image = image; }
    // The image's size in points.
    platform::Size imageSize() const;
    double markerLocation() const { return m_location; }
    void setMarkerLocation(double location) { m_location = location; }
    unsigned positionAlignment() const { return m_alignment; }
    void setPositionAlignment(unsigned alignment) { m_alignment = alignment; }
    const platform::Point &imageOrigin() const { return m_imageOrigin; }
    void setImageOrigin(const platform::Point &origin) { m_imageOrigin = origin; }
    bool isRemovable() const { return m_removable; }
    void setRemovable(bool removable) { m_removable = removable; }
    // The tab a tab-stop marker stands for.
    const std::optional<platform::TextTab> &representedTab() const { return m_tab; }
    void setRepresentedTab(const std::optional<platform::TextTab> &tab) { m_tab = tab; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

private:
    unsigned m_type = None;
    bool m_enabled = true;
    QImage m_image;
    double m_location = 0;
    unsigned m_alignment = Leading;
    platform::Point m_imageOrigin;
    bool m_removable = false;
    std::optional<platform::TextTab> m_tab;
    bool m_highlighted = false;
};

// The feedback drawn over the text while a ruler marker is grabbed: a
// vertical guide line through the marker's anchor, a value box with its
// position, and the image of a marker that is off the ruler. Flipped; it
// takes no clicks.
class VRNTextRulerMarkerOverlayView : public platform::View
{
    PLATFORM_OBJECT(VRNTextRulerMarkerOverlayView, platform::View)

public:
    VRNTextRulerMarkerOverlayView() = default;
    explicit VRNTextRulerMarkerOverlayView(const platform::Rect &frame) : platform::View(frame) {}

    // The class's defaults for the value box, which each new view takes:
    // the tool-tips font, and a pale yellow.
    static QVariantMap defaultMarkerToolTipAttributes();
    static void setDefaultMarkerToolTipAttributes(const QVariantMap &attributes);
    static platform::Color defaultMarkerToolTipBackgroundColor();
    static void setDefaultMarkerToolTipBackgroundColor(const platform::Color &color);
    static double defaultMarkerToolTipFontSize();

    // The value box's text attributes (font and colour) and its fill.
    QVariantMap markerToolTipTextAttributes() const { return m_toolTipAttributes; }
    void setMarkerToolTipTextAttributes(const QVariantMap &attributes)
    {
        m_toolTipAttributes = attributes;
    }
    platform::Color markerToolTipBackgroundColor() const { return m_toolTipBackground; }
    void setMarkerToolTipBackgroundColor(const platform::Color &color)
    {
        m_toolTipBackground = color;
    }

    // The guide line's x; none draws no line.
    std::optional<double> lineXPosValue() const { return m_lineX; }
    void setLineXPosValue(std::optional<double> x) { m_lineX = x; }
    float lineXPos() const { return m_lineX ? float(*m_lineX) : 0.0f; }
    void setLineXPos(float x) { m_lineX = double(x); }
    const platform::Point &toolTipPosition() const { return m_toolTipPosition; }
    void setToolTipPosition(const platform::Point &p) { m_toolTipPosition = p; }
    // None draws no box.
    const QString &lineToolTipText() const { return m_text; }
    void setLineToolTipText(const QString &text) { m_text = text; }
    VRNTextRulerMarkerPtr freeMarker() const { return m_freeMarker; }
    void setFreeMarker(const VRNTextRulerMarkerPtr &marker) { m_freeMarker = marker; }
    const platform::Point &freeMarkerPosition() const { return m_freeMarkerPosition; }
    void setFreeMarkerPosition(const platform::Point &p) { m_freeMarkerPosition = p; }

    // The value box for the current text and position (view coordinates).
    platform::Rect markerToolTipBoxRect() const;

    bool isFlipped() const override { return true; }
    platform::ViewPtr hitTest(const platform::Point &) override { return nullptr; }
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    std::optional<double> m_lineX;
    platform::Point m_toolTipPosition;
    QString m_text;
    VRNTextRulerMarkerPtr m_freeMarker;
    platform::Point m_freeMarkerPosition;
    QVariantMap m_toolTipAttributes = defaultMarkerToolTipAttributes();
    platform::Color m_toolTipBackground = defaultMarkerToolTipBackgroundColor();
};
