/*
 * Builds the text ruler's markers and their images, and paints the feedback shown while a marker
 * is dragged. Factories turn a location or a text tab into a marker by filling in its type, image,
 * image origin and location. Images are painted in code on first request and then served from a
 * cache keyed by name. The overlay view decides nothing about the drag: it paints whatever guide
 * line, value box and free marker have been set on it, in that order, so later parts cover earlier
 * ones.
 */
#include "AppKit/VRNTextRulerEditor/VRNTextRulerMarker.h"

#include "AppKit/VRNControlDrawing/VRNControlDrawing.h"
#include "Runtime/Exception.h"

#include <QPainter>
#include <QPainterPath>

#include <map>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNTextRulerMarker, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNTextRulerMarkerOverlayView, [](Class &) {})

const QString VRNRulerMarkerFirstLineIndentImage =
    QStringLiteral("VRNRulerMarkerFirstLineIndent.pdf");
const QString VRNRulerMarkerIndentImage = QStringLiteral("VRNRulerMarkerIndent.pdf");
const QString VRNRulerMarkerLeftTabStopImage = QStringLiteral("VRNRulerMarkerLeftTabStop.pdf");
const QString VRNRulerMarkerCenterTabStopImage = QStringLiteral("VRNRulerMarkerCenterTabStop.pdf");
const QString VRNRulerMarkerRightTabStopImage = QStringLiteral("VRNRulerMarkerRightTabStop.pdf");
const QString VRNRulerMarkerDecimalTabStopImage =
    QStringLiteral("VRNRulerMarkerDecimalTabStop.pdf");

namespace {

const QColor kInk(40, 40, 40);

// Matches names without an extension, so VRNRulerMarkerImage strips ".pdf" from the constants
// before calling. An unmatched name gives a null image.
QImage drawMarker(const QString &name)
{
    // Painter coordinates: points, y down from the image's top edge.
    if (name == QLatin1String("VRNRulerMarkerFirstLineIndent"))
        return VRNMakeInterfaceImage(Size(11, 11), [](QPainter &p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(250, 250, 250));
            // The downward tip ends 5.5 points above the image's base. The upward tip of the
            // 6-point-high indent image ends at the same height, so the two triangles meet tip to
            // tip when base and location are equal.
            p.drawPolygon(QPolygonF({QPointF(0.5, 0.5), QPointF(10.5, 0.5), QPointF(5.5, 5.5)}));
        });
    if (name == QLatin1String("VRNRulerMarkerIndent"))
        return VRNMakeInterfaceImage(Size(11, 6), [](QPainter &p) {
            p.setPen(QPen(kInk, 1));
            p.setBrush(QColor(250, 250, 250));
            p.drawPolygon(QPolygonF({QPointF(0.5, 5.5), QPointF(10.5, 5.5), QPointF(5.5, 0.5)}));
        });
    const auto tab = [](double width, double stem, double footFrom, double footTo, bool dot) {
        return VRNMakeInterfaceImage(Size(width, 8), [=](QPainter &p) {
            // At y = 7 the two-point pen covers 6 to 8, which takes the foot down to the image's
            // lower edge. Flat caps end it exactly at footFrom and footTo.
            p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(stem, 0), QPointF(stem, 7));
            p.drawLine(QPointF(footFrom, 7), QPointF(footTo, 7));
            if (dot) {
                p.setPen(Qt::NoPen);
                p.setBrush(kInk);
                // With the stem at 5.5 the dot is centred on 9 and ends at 10.2, inside the
                // 11-point width. Without a pen its radius stays 1.2.
                p.drawEllipse(QPointF(stem + 3.5, 3.5), 1.2, 1.2);
            }
        });
    };
    if (name == QLatin1String("VRNRulerMarkerLeftTabStop"))
        return tab(7, 1, 0, 7, false);
    if (name == QLatin1String("VRNRulerMarkerRightTabStop"))
        return tab(7, 6, 0, 7, false);
    if (name == QLatin1String("VRNRulerMarkerCenterTabStop"))
        return tab(11, 5.5, 0, 11, false);
    if (name == QLatin1String("VRNRulerMarkerDecimalTabStop"))
        return tab(11, 5.5, 0, 11, true);
    return {};
}

struct TabKind
{
    const QString *image;
    // The image x that sits on the tab's location: 0 for the left tab, 6 (the last point column of
    // 7) for the right tab, and 5 (the middle column of 11, around the stem at 5.5) for the other
    // two.
    double originX;
};

std::optional<TabKind> tabKind(TextTabType type)
{
    switch (type) {
    case TextTabType::LeftTab:
        return TabKind{&VRNRulerMarkerLeftTabStopImage, 0};
    case TextTabType::RightTab:
        return TabKind{&VRNRulerMarkerRightTabStopImage, 6};
    case TextTabType::CenterTab:
        return TabKind{&VRNRulerMarkerCenterTabStopImage, 5};
    case TextTabType::DecimalTab:
        return TabKind{&VRNRulerMarkerDecimalTabStopImage, 5};
    }
    // Reached only by a value outside the four enumerators; callers turn it into a null image or a
    // null marker.
    return std::nullopt;
}

} // namespace

QImage VRNRulerMarkerImage(const QString &name)
{
    static std::map<QString, QImage> cache;
    QString key = name;
    if (key.endsWith(QLatin1String(".pdf")))
        key.chop(4);
    auto it = cache.find(key);
    // Both spellings of a name share one entry. Null images of unknown names are cached too, so
    // each key is drawn once.
    if (it == cache.end())
        it = cache.emplace(key, drawMarker(key)).first;
    return it->second;
}

QImage VRNRulerMarkerImageForTabType(TextTabType type)
{
    const auto kind = tabKind(type);
    return kind ? VRNRulerMarkerImage(*kind->image) : QImage();
}

// --- markers

namespace {

// Indent markers keep the defaults of not being removable and having no represented tab; tab stops
// set both.
VRNTextRulerMarkerPtr indentMarker(unsigned type, unsigned alignment, const QString &image,
                                   double location)
{
    auto marker = create<VRNTextRulerMarker>();
    marker->setType(type);
    marker->setPositionAlignment(alignment);
    marker->setMarkerImage(VRNRulerMarkerImage(image));
    marker->setImageOrigin(Point(5, 0));
    marker->setMarkerLocation(location);
    return marker;
}

} // namespace

VRNTextRulerMarkerPtr VRNTextRulerMarker::firstLineHeadIndentRulerMarker(double location)
{
    return indentMarker(FirstLineHeadIndent, Leading, VRNRulerMarkerFirstLineIndentImage, location);
}

VRNTextRulerMarkerPtr VRNTextRulerMarker::headIndentRulerMarker(double location)
{
    return indentMarker(HeadIndent, Leading, VRNRulerMarkerIndentImage, location);
}

VRNTextRulerMarkerPtr VRNTextRulerMarker::tailIndentRulerMarker(double location)
{
    // Shares the head indent's image; the type and the trailing alignment tell the two apart.
    return indentMarker(TailIndent, Trailing, VRNRulerMarkerIndentImage, location);
}

VRNTextRulerMarkerPtr VRNTextRulerMarker::tabStopRulerMarker(const TextTab &tab)
{
    const auto kind = tabKind(tab.type);
    if (!kind)
        return nullptr;
    auto marker = create<VRNTextRulerMarker>();
    marker->setType(TabStop);
    marker->setRemovable(true);
    marker->setMarkerImage(VRNRulerMarkerImage(*kind->image));
    // The image must be set before this line, because imageSize() reads it. The 8-point-high tab
    // images give an origin y of 4.
    marker->setImageOrigin(Point(kind->originX, marker->imageSize().height / 2));
    marker->setMarkerLocation(tab.location);
    // Keeps the whole tab, since the marker's other fields don't record its type.
    marker->setRepresentedTab(tab);
    return marker;
}

VRNTextRulerMarkerPtr VRNTextRulerMarker::rulerMarker()
{
    return create<VRNTextRulerMarker>();
}

std::vector<VRNTextRulerMarkerPtr>
VRNTextRulerMarker::rulerMarkersForTabStops(const QList<TextTab> &tabStops)
{
    std::vector<VRNTextRulerMarkerPtr> markers;
    // Skipped tabs leave no gap, so a marker's index can be lower than its tab's index.
    for (const TextTab &tab : tabStops)
        if (auto marker = tabStopRulerMarker(tab))
            markers.push_back(marker);
    return markers;
}

Size VRNTextRulerMarker::imageSize() const
{
    if (m_image.isNull())
        return Size(0, 0);
    // Divides the pixels by the device pixel ratio: 22 by 22 pixels at ratio 2 are 11 by 11
    // points.
    const QSizeF size = m_image.deviceIndependentSize();
    return Size(size.width(), size.height());
}

// --- feedback view

namespace {

QVariantMap &defaultToolTipAttributes()
{
    // Built on first use and handed out by reference, so the setter can replace it. Views copy it
    // when constructed, so a new default reaches only views made later.
    static QVariantMap attributes =
        VRNLabelAttributesOfSize(VRNTextRulerMarkerOverlayView::defaultMarkerToolTipFontSize());
    return attributes;
}

Color &defaultToolTipBackground()
{
    static Color color = Color::deviceRGB(1.0, 0.96, 0.76, 1.0);
    return color;
}

} // namespace

QVariantMap VRNTextRulerMarkerOverlayView::defaultMarkerToolTipAttributes()
{
    return defaultToolTipAttributes();
}

void VRNTextRulerMarkerOverlayView::setDefaultMarkerToolTipAttributes(const QVariantMap &attributes)
{
    defaultToolTipAttributes() = attributes;
}

Color VRNTextRulerMarkerOverlayView::defaultMarkerToolTipBackgroundColor()
{
    return defaultToolTipBackground();
}

void VRNTextRulerMarkerOverlayView::setDefaultMarkerToolTipBackgroundColor(const Color &color)
{
    defaultToolTipBackground() = color;
}

double VRNTextRulerMarkerOverlayView::defaultMarkerToolTipFontSize()
{
    return 9; // the tool-tips font at the mini control size
}

// The box stands above the tool-tip position in this flipped view, its lower edge 3 points away:
// with text 11 high and a position y of 40 it spans 24 to 37. It is kept inside the bounds only
// horizontally.
Rect VRNTextRulerMarkerOverlayView::markerToolTipBoxRect() const
{
    const Size text = VRNLabelSizeWithFont(
        m_text, VRNLabelFontForAttributes(m_toolTipAttributes, defaultMarkerToolTipFontSize()));
    const Rect b = bounds();
    double x = m_toolTipPosition.x + 2;
    const double y = m_toolTipPosition.y - (text.height + 4);
    // Near the right edge the box is pushed back to end 2 points before it: with bounds 0 to 200,
    // text 30 wide and a position x of 190, x becomes 166 and the box spans 164 to 198. The left
    // limit is tested only when this one does not apply.
    if (x + text.width + 4 > b.maxX())
        x = b.maxX() - text.width - 4;
    else if (b.minX() + 1 >= x - 2)
        x = b.minX() + 3;
    // Pads the text by 2 points at the sides and 1 above and below; drawRect adds the same 2 and 1
    // to find the text's place.
    return Rect(x - 2, y - 1, text.width + 4, text.height + 2);
}

void VRNTextRulerMarkerOverlayView::drawRect(const Rect &, GraphicsContext &context)
{
    if (m_lineX) {
        BezierPath line;
        // The half point centres the line in its point column, in step with marker tips and stems
        // at 5.5 in images whose origin is 5.
        line.moveTo(Point(*m_lineX + 0.5, bounds().minY()));
        line.lineTo(Point(*m_lineX + 0.5, bounds().maxY()));
        VRNStrokeAsHelpPath(context, line, Color::black());
    }
    if (!m_text.isEmpty()) {
        const Rect box = markerToolTipBoxRect();
        context.saveGState();
        context.setShadow(Size(3, -3), 4, Color::deviceGray(0, 0.5));
        context.setFillColor(m_toolTipBackground);
        context.fillRect(box);
        // Only the fill casts a shadow; it is cleared before the frame and text are drawn.
        context.clearShadow();
        // Insetting by half the stroke width keeps the one-point frame within the box.
        BezierPath frame = BezierPath::withRect(box.insetBy(0.5, 0.5));
        VRNStrokePath(context, frame, Color::deviceGray(0.5), 1);
        VRNDrawLabelWithFont(
            context, m_text, Point(box.minX() + 2, box.minY() + 1),
            VRNLabelFontForAttributes(m_toolTipAttributes, defaultMarkerToolTipFontSize()), true,
            VRNLabelColorForAttributes(m_toolTipAttributes, Qt::black));
        context.restoreGState();
    }
    if (m_freeMarker) {
        // Both coordinates of the origin count here: a left tab at (100, 50) with origin (0, 4) is
        // drawn from (100, 46).
        const Size size = m_freeMarker->imageSize();
        const Point origin = m_freeMarker->imageOrigin();
        VRNDrawInterfaceImage(context, m_freeMarker->markerImage(),
                              Rect(m_freeMarkerPosition.x - origin.x,
                                   m_freeMarkerPosition.y - origin.y, size.width, size.height),
                              true);
    }
}
