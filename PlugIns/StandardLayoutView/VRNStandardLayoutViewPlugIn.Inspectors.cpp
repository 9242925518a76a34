/*
 * Supplies the plug-in's inspectors to a panel and draws the icons of their tabs. One static table
 * ties each identifier to a class name and an icon function, and both public table methods walk
 * it: one lists the class names for the check at load time, the other creates, labels and adds a
 * controller per row. The classes are looked up by name at run time, so a row compiles even when
 * its class is absent. The drawn icons share the small stroke, fill and polyline helpers, and
 * within each icon the order of painting decides what stays visible.
 */
#include "VRNStandardLayoutViewPlugIn.h"

#include "Inspectors/DDVDrawnIconEngine/DDVDrawnIconEngine.h"

#include "AppKit/Inspectors/VRNInspectorClassCheck.h"
#include "AppKit/Inspectors/VRNInspectorController.h"

#include "Foundation/Bundle.h"
#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"

#include "Runtime/Error.h"

#include <QFile>

#include <iterator>

using namespace platform;

// The inspector table keeps the addresses of these strings, so they must live as long as the
// program. The extern declarations in the header give them external linkage, which a const object
// at namespace scope would otherwise not have.
const QString DDVDocumentInspectorIdentifier = QStringLiteral("DocumentInspector");
const QString DDVMetricsInspectorIdentifier = QStringLiteral("MetricsInspector");
const QString DDVFrameInspectorIdentifier = QStringLiteral("FrameInspector");
const QString DDVTextInspectorIdentifier = QStringLiteral("TextInspector");
const QString DDVColorInspectorIdentifier = QStringLiteral("ColorInspector");
const QString DDVWrapInspectorIdentifier = QStringLiteral("WrapInspector");
const QString DDVMediaInspectorIdentifier = QStringLiteral("MediaInspector");

namespace {

// A one-point line in the colour, as every outline of the icons is drawn.
void iconStroke(GraphicsContext &context, BezierPath path, const Color &color)
{
    context.setStrokeColor(color);
    // The path is taken by value, so the width is set on a copy and callers can pass const paths.
    path.setLineWidth(1);
    context.strokePath(path);
}

void iconFill(GraphicsContext &context, const BezierPath &path, const Color &color)
{
    context.setFillColor(color);
    context.fillPath(path);
}

Color iconLightGray()
{
    // The literals must be floating point: 2 / 3 in integers is 0, which would be black instead of
    // light grey.
    return Color::deviceGray(2.0 / 3.0);
}

BezierPath iconPolyline(std::initializer_list<Point> points, bool closed)
{
    BezierPath path;
    // Only the first point starts the subpath; each later one draws a line from the point before
    // it.
    bool first = true;
    for (const Point &point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    // Closing joins the last corner to the first; an open polyline keeps two free ends.
    if (closed)
        path.closePath();
    return path;
}

// The inspector's tab icon: the image file of the plug-in bundle for the
// media inspector, drawn icons for the others.
QIcon mediaInspectorImage()
{
    // The bundle is found through the plug-in's class, because the image belongs to the plug-in
    // and not to the application. A missing bundle gives an empty path and ends in the same null
    // icon as a missing file.
    const auto bundle = Bundle::bundleForClass(VRNStandardLayoutViewPlugIn::staticClass());
    const QString path =
        bundle ? bundle->pathForResource(QStringLiteral("InspectorMedia"), QStringLiteral("png"))
               : QString();
    // Read when first drawn; without the file the tab shows its label.
    return path.isEmpty() || !QFile::exists(path) ? QIcon() : QIcon(path);
}

// One row of the inspector table. It holds only pointers, so building the table creates no
// inspector and draws no icon.
struct InspectorRow
{
    const QString *identifier;
    const char *className;
    // A plain function pointer, so static members and the free function for the media image both
    // fit. It is called anew for every controller.
    QIcon (*icon)();
};

} // namespace

QIcon VRNStandardLayoutViewPlugIn::documentInspectorImage()
{
    return DDVDrawnIconEngine::icon(QSizeF(13, 13), [](GraphicsContext &context) {
        // The last point repeats the first. The top right corner is cut at 45 degrees: from (9.5,
        // 9.01) to (7.01, 11.5) is 2.49 points both ways.
        const BezierPath page = iconPolyline(
            {{2.5, 1.5}, {9.5, 1.5}, {9.5, 9.01}, {7.01, 11.5}, {2.5, 11.5}, {2.5, 1.5}}, true);
        iconFill(context, page, Color::black());
        // The outline lies half outside the path, so the black shape grows from 2.5 to 9.5 across
        // to 2 to 10. The white fold has to come after it or it would be painted over.
        iconStroke(context, page, Color::black());
        // The fold of the page corner.
        iconStroke(context, iconPolyline({{6.5, 12.5}, {6.5, 8.5}, {10.5, 8.5}}, false),
                   Color::white());
    });
}

QIcon VRNStandardLayoutViewPlugIn::metricsInspectorImage()
{
    return DDVDrawnIconEngine::icon(QSizeF(13, 13), [](GraphicsContext &context) {
        // Half-point coordinates let a one-point line fill whole units: the left edge at 2.5
        // covers 2 to 3, the right edge at 10.5 covers 10 to 11.
        iconStroke(context, BezierPath::withRect(Rect(2.5, 2.5, 8, 8)), Color::black());
        for (const Point &corner :
             {Point(1.5, 10.5), Point(1.5, 1.5), Point(10.5, 10.5), Point(10.5, 1.5)}) {
            // With its outline a handle covers two points each way: the origin 1.5 gives 1 to 3
            // and 10.5 gives 10 to 12, so the drawing is centred on 6.5, the middle of the icon.
            const BezierPath handle = BezierPath::withRect(Rect(corner, Size(1, 1)));
            iconFill(context, handle, Color::black());
            iconStroke(context, handle, Color::black());
        }
    });
}

QIcon VRNStandardLayoutViewPlugIn::shadowInspectorImage()
{
    return DDVDrawnIconEngine::icon(QSizeF(13, 13), [](GraphicsContext &context) {
        const BezierPath square = BezierPath::withRect(Rect(1.5, 2.5, 9, 9));
        // The shadow is part of the graphics state. Saving and restoring around the fill keeps it
        // off the outline, which would otherwise cast a second shadow over the grey square.
        context.saveGState();
        context.setShadow(Size(2.1, -2.1), 1, Color::deviceGray(0, 0.65));
        iconFill(context, square, iconLightGray());
        context.restoreGState();
        iconStroke(context, square, Color::black());
    });
}

QIcon VRNStandardLayoutViewPlugIn::textInspectorImage()
{
    return DDVDrawnIconEngine::icon(QSizeF(13, 13), [](GraphicsContext &context) {
        // A serif capital and its counter, filled with the non-zero rule.
        BezierPath letter;
        // Takes the end point first and then the two control points, so the first call below ends
        // at (9.2, 3.79).
        const auto curve = [&letter](double x, double y, double c1x, double c1y, double c2x,
                                     double c2y) {
            letter.curveTo(Point(x, y), Point(c1x, c1y), Point(c2x, c2y));
        };
        const auto line = [&letter](double x, double y) { letter.lineTo(Point(x, y)); };
        letter.moveTo(Point(8.61, 4.18));
        curve(9.2, 3.79, 9.18, 4.18, 9.22, 4.16);
        line(9.13, 1.45);
        curve(8.16, 0.65, 9.11, 1.0, 9.01, 0.77);
        line(7.74, 0.6);
        curve(7.83, -0.05, 7.63, 0.47, 7.59, 0.03);
        curve(10.27, 0.01, 8.4, -0.01, 9.24, 0.01);
        curve(12.88, -0.05, 11.2, 0.01, 12.19, -0.01);
        curve(12.93, 0.6, 13.04, 0.03, 13.08, 0.49);
        line(12.49, 0.65);
        curve(11.6, 2.37, 11.6, 0.77, 11.6, 1.08);
        curve(11.73, 12.18, 11.6, 5.63, 11.73, 8.92);
        curve(11.4, 12.48, 11.73, 12.39, 11.58, 12.48);
        line(11.36, 12.48);
        curve(9.44, 11.68, 11.34, 12.48, 10.48, 11.76);
        curve(8.26, 9.67, 9.37, 11.33, 8.83, 10.54);
        curve(3.28, 2.37, 6.61, 7.24, 4.93, 4.8);
        curve(1.2, 0.69, 2.34, 1.0, 2.12, 0.84);
        line(0.75, 0.62);
        curve(0.85, -0.05, 0.59, 0.49, 0.59, 0.05);
        curve(2.62, 0.01, 1.36, -0.01, 1.97, 0.01);
        curve(5.11, -0.05, 3.43, 0.01, 4.19, -0.01);
        curve(5.21, 0.62, 5.34, 0.05, 5.39, 0.49);
        line(4.54, 0.71);
        curve(3.93, 1.04, 4.21, 0.77, 3.93, 0.89);
        curve(4.28, 1.85, 3.93, 1.15, 3.97, 1.3);
        line(5.5, 3.81);
        curve(6.32, 4.18, 5.72, 4.2, 5.76, 4.18);
        line(8.61, 4.18);
        letter.closePath();
        // The counter runs clockwise while the outer contour runs counter-clockwise, with y
        // upwards. Their windings add up to 0 inside it, which leaves the hole open; reversing
        // either contour would fill it.
        letter.moveTo(Point(6.98, 5.16));
        curve(6.63, 5.56, 6.46, 5.16, 6.41, 5.23);
        line(8.24, 8.09);
        line(9.4, 9.9);
        line(9.44, 9.9);
        curve(9.35, 7.92, 9.4, 9.49, 9.37, 8.48);
        line(9.24, 5.65);
        curve(8.76, 5.16, 9.22, 5.19, 9.2, 5.16);
        line(6.98, 5.16);
        letter.closePath();
        iconFill(context, letter, Color::black());
    });
}

QIcon VRNStandardLayoutViewPlugIn::colorInspectorImage()
{
    return DDVDrawnIconEngine::icon(QSizeF(13, 13), [](GraphicsContext &context) {
        BezierPath palette;
        palette.moveTo(Point(6.57, 2.5));
        palette.curveTo(Point(7.5, 5.5), Point(7.83, 2.51), Point(6.54, 4.73));
        palette.curveTo(Point(11.5, 6.49), Point(8.47, 6.28), Point(11.5, 5.47));
        palette.curveTo(Point(10.04, 9.33), Point(11.5, 7.52), Point(11.01, 8.55));
        palette.curveTo(Point(2.96, 9.33), Point(8.08, 10.89), Point(4.92, 10.89));
        palette.curveTo(Point(2.96, 3.67), Point(1.01, 7.77), Point(1.01, 5.23));
        palette.curveTo(Point(6.57, 2.5), Point(3.96, 2.88), Point(5.27, 2.49));
        palette.closePath();
        iconFill(context, palette, Color::black());
        iconStroke(context, palette, Color::black());
        // The white dots go on last, over the black palette. Each is 2 points wide from its
        // origin, so (3, 7) covers 3 to 5 across and 7 to 9 up.
        for (const Point &origin : {Point(3, 7), Point(6, 8), Point(4, 4), Point(9, 6)})
            iconFill(context, BezierPath::withOvalInRect(Rect(origin, Size(2, 2))), Color::white());
    });
}

QIcon VRNStandardLayoutViewPlugIn::textFlowInspectorImage()
{
    return DDVDrawnIconEngine::icon(QSizeF(17, 14), [](GraphicsContext &context) {
        const BezierPath circle = BezierPath::withOvalInRect(Rect(5.5, 3.5, 6, 6));
        iconFill(context, circle, iconLightGray());
        iconStroke(context, circle, Color::black());
        // The text lines flowing around the circle.
        const std::pair<Point, Point> lines[] = {
            {{1.5, 5.5}, {3.5, 5.5}},   {{1.5, 11.5}, {15.5, 11.5}}, {{1.5, 9.5}, {4.5, 9.5}},
            {{1.5, 7.5}, {3.5, 7.5}},   {{1.5, 3.5}, {4.5, 3.5}},    {{1.5, 1.5}, {15.5, 1.5}},
            {{13.5, 5.5}, {15.5, 5.5}}, {{12.5, 9.5}, {15.5, 9.5}},  {{13.5, 7.5}, {15.5, 7.5}},
            {{12.5, 3.5}, {15.5, 3.5}}};
        // The lines mirror each other about x = 8.5, the circle's centre. Those at 5.5 and 7.5
        // stop at 3.5, where the circle is widest; those at 3.5 and 9.5 reach 4.5.
        for (const auto &[from, to] : lines)
            iconStroke(context, iconPolyline({from, to}, false), Color::black());
    });
}

namespace {

// The plug-in's inspectors in their order.
const InspectorRow *inspectorRows(size_t *count)
{
    // The row order is the order of the tabs and of the class check. The table is static, so the
    // returned pointer stays valid after the call.
    static const InspectorRow rows[] = {
        {&DDVDocumentInspectorIdentifier, "DDVDocumentInspector",
         &VRNStandardLayoutViewPlugIn::documentInspectorImage},
        {&DDVMetricsInspectorIdentifier, "DDVMetricsInspector",
         &VRNStandardLayoutViewPlugIn::metricsInspectorImage},
        {&DDVFrameInspectorIdentifier, "DDVFrameInspector",
         &VRNStandardLayoutViewPlugIn::shadowInspectorImage},
        {&DDVTextInspectorIdentifier, "DDVTextInspector",
         &VRNStandardLayoutViewPlugIn::textInspectorImage},
        {&DDVColorInspectorIdentifier, "DDVColorInspector",
         &VRNStandardLayoutViewPlugIn::colorInspectorImage},
        {&DDVWrapInspectorIdentifier, "DDVWrapInspector",
         &VRNStandardLayoutViewPlugIn::textFlowInspectorImage},
        {&DDVMediaInspectorIdentifier, "DDVMediaInspector", &mediaInspectorImage},
    };
    *count = std::size(rows);
    return rows;
}

} // namespace

QStringList VRNStandardLayoutViewPlugIn::inspectorClassNames()
{
    // Reads only the names and creates nothing, so it can run before any panel exists.
    size_t count = 0;
    const InspectorRow *rows = inspectorRows(&count);
    QStringList names;
    for (size_t i = 0; i < count; ++i)
        names.append(QString::fromLatin1(rows[i].className));
    return names;
}

bool VRNStandardLayoutViewPlugIn::addInspectorControllersToInspectorPanel(
    VRNInspectorPanelController &panel, Error *error)
{
    size_t count = 0;
    const InspectorRow *rows = inspectorRows(&count);
    QStringList missing;
    for (size_t i = 0; i < count; ++i) {
        const InspectorRow &row = rows[i];
        // Null when the runtime has no class of that name.
        const Class *cls = Class::named(QString::fromLatin1(row.className));
        if (!cls) {
            // Never passed over in silence: the answer is NO and the error
            // names the class, but the inspectors after it still get their
            // tabs.
            missing.append(QString::fromLatin1(row.className));
            continue;
        }
        // Each panel gets inspectors and icons of its own.
        auto inspector = std::dynamic_pointer_cast<VRNInspectorController>(cls->createInstance());
        // A class that exists but yields no inspector controller ends the loop at once, unlike a
        // missing class; the tabs added before it stay in the panel.
        if (!inspector)
            return false;
        // The identifier and icon are set first, so the panel receives a finished controller.
        inspector->setInspectorIdentifier(*row.identifier);
        inspector->setIcon(row.icon());
        panel.addInspectorController(inspector);
    }
    // With nothing missing the check is skipped and the answer is true. If one of the seven
    // classes is missing, six tabs are added and the check gets that one name, to fill in the
    // error.
    return missing.isEmpty() || VRNCheckInspectorClasses(missing, error);
}
