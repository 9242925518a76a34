/*
 * Keeps the catalogue of stock shapes as constant data and turns the static ones into paths. A
 * lookup by identifier gives a descriptor; for a static shape it leads through a path list to
 * commands, which processCommands feeds one by one to processCommand. A parametric descriptor has
 * no path list, and shapeCreatorAttributes supplies its starting parameters under the same
 * identifier. Nothing here scales the unit-square drawing, so the caller has to fit it to its
 * rectangle. The tables live for the whole run and are not to be freed.
 */
#include "StockShapeTable.h"

#include "Runtime/Log.h"

namespace {

// Every command list must end with this entry: processCommands gets no length and stops at this
// opcode, so a list without it would be read past its end.
constexpr StockShapeCommand endCommand{StockShapeOpEnd, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr StockShapeCommand move(double x, double y)
{
    return {StockShapeOpMoveTo, x, y, 0, 0, 0, 0, 0, 0};
}
constexpr StockShapeCommand line(double x, double y)
{
    return {StockShapeOpLineTo, x, y, 0, 0, 0, 0, 0, 0};
}
constexpr StockShapeCommand closeCommand{StockShapeOpClose, 0, 0, 0, 0, 0, 0, 0, 0};

// ---- Command lists, drawn in the unit square

constexpr StockShapeCommand simpleRectCommands[] = {{StockShapeOpRect, 0, 0, 1, 1, 0, 0, 0, 0},
                                                    endCommand};
constexpr StockShapeCommand simpleOvalCommands[] = {{StockShapeOpOval, 0, 0, 1, 1, 0, 0, 0, 0},
                                                    endCommand};
constexpr StockShapeCommand caroCommands[] = {
    move(0.5, 0), line(0, 0.5), line(0.5, 1), line(1, 0.5), line(0.5, 0), closeCommand, endCommand};
// The base lies on y = 1 and the apex at the middle of y = 0. Closing draws the third side, from
// (0.5, 0) back to (0, 1).
constexpr StockShapeCommand bottomTriangleCommands[] = {move(0, 1), line(1, 1), line(0.5, 0),
                                                        closeCommand, endCommand};
constexpr StockShapeCommand bottomRightTriangleCommands[] = {move(1, 1), line(1, 0), line(0, 1),
                                                             closeCommand, endCommand};
// The second move starts a separate subpath, so no line joins the end of one diagonal at (1, 1) to
// the start of the other at (1, 0).
constexpr StockShapeCommand diagonalCrossCommands[] = {move(0, 0), line(1, 1), move(1, 0),
                                                       line(0, 1), endCommand};
constexpr StockShapeCommand crossCommands[] = {move(0.5, 0), line(0.5, 1), move(0, 0.5),
                                               line(1, 0.5), endCommand};
// Stays open: a close would add the diagonal from (0, 1) to (1, 0) and make this a triangle.
constexpr StockShapeCommand edgedLineCommands[] = {move(1, 0), line(1, 1), line(0, 1), endCommand};
// The side along x = 0 is the gap; a close would draw it.
constexpr StockShapeCommand openBoxCommands[] = {move(0, 0), line(1, 0), line(1, 1), line(0, 1),
                                                 endCommand};

// Each of these lists holds one path and the end marker. The first member is 0 in real entries
// too, so only the null command pointer tells the marker apart.
constexpr StockShapePath simpleRectPaths[] = {{0, simpleRectCommands}, {0, nullptr}};
constexpr StockShapePath simpleOvalPaths[] = {{0, simpleOvalCommands}, {0, nullptr}};
constexpr StockShapePath caroPaths[] = {{0, caroCommands}, {0, nullptr}};
constexpr StockShapePath bottomTrianglePaths[] = {{0, bottomTriangleCommands}, {0, nullptr}};
constexpr StockShapePath bottomRightTrianglePaths[] = {{0, bottomRightTriangleCommands},
                                                       {0, nullptr}};
constexpr StockShapePath diagonalCrossPaths[] = {{0, diagonalCrossCommands}, {0, nullptr}};
constexpr StockShapePath crossPaths[] = {{0, crossCommands}, {0, nullptr}};
constexpr StockShapePath edgedLinePaths[] = {{0, edgedLineCommands}, {0, nullptr}};
constexpr StockShapePath openBoxPaths[] = {{0, openBoxCommands}, {0, nullptr}};

// ---- Descriptors

constexpr StockShapeDescriptor SimpleRect{
    "SimpleRectName", "Rectangle", "pdf", "CrossedRectangle", "pdf", simpleRectPaths, 0};
constexpr StockShapeDescriptor SimpleOval{"SimpleOvalName", "Oval", "pdf", "CrossedOval", "pdf",
                                          simpleOvalPaths,  1};
constexpr StockShapeDescriptor Caro{"CaroName", "Caro", "pdf", "CrossedCaro", "pdf", caroPaths, 4};
constexpr StockShapeDescriptor BottomTriangle{
    "BottomTriangleName", "Triangle", "pdf", "CrossedTriangle", "pdf", bottomTrianglePaths, 3};
constexpr StockShapeDescriptor BottomRightTriangle{"BottomRightTriangleName",
                                                   "TriangleBottomRight",
                                                   "pdf",
                                                   "CrossedTriangleBottomRight",
                                                   "pdf",
                                                   bottomRightTrianglePaths,
                                                   2};
// The null path list makes this a parametric shape. The number has to equal the enumerator, here
// StockShapeArc = 101, because shapeCreatorAttributes switches on the enumerators, and documents
// store the value, so it cannot be renumbered freely.
constexpr StockShapeDescriptor Arc{"ArcName", "Arc", "pdf", "CrossedArc", "pdf", nullptr, 101};
constexpr StockShapeDescriptor DoubleCircle{
    "DoubleCircleName", "DoubleCircle", "pdf", "CrossedDoubleCircle", "pdf", nullptr, 105};
constexpr StockShapeDescriptor DoubleTriangle{
    "DoubleTriangleName", "DoubleTriangle", "pdf", "CrossedDoubleTriangle", "pdf", nullptr, 107};
constexpr StockShapeDescriptor DoubleRect{
    "DoubleRectName", "DoubleRectangle", "pdf", "CrossedDoubleRectangle", "pdf", nullptr, 106};
constexpr StockShapeDescriptor RoundedCorner{
    "RoundedCornerName", "RoundedCorner", "pdf", "CrossedRoundedCorner", "pdf", nullptr, 104};
constexpr StockShapeDescriptor Corner{"CornerName", "Corner", "pdf", "CrossedCorner",
                                      "pdf",        nullptr,  103};
constexpr StockShapeDescriptor MultiCornered{
    "MultiCorneredName", "Octagon", "pdf", "CrossedOctagon", "pdf", nullptr, 108};
constexpr StockShapeDescriptor RoundedRect{"RoundedRectName",
                                           "RoundedEdgedRectangle",
                                           "pdf",
                                           "CrossedRoundedEdgedRectangle",
                                           "pdf",
                                           nullptr,
                                           100};
constexpr StockShapeDescriptor FlattenRect{"FlattenRectName",
                                           "RectangleWithFlattedCorner",
                                           "pdf",
                                           "CrossedRectangleWithFlattedCorner",
                                           "pdf",
                                           nullptr,
                                           102};
constexpr StockShapeDescriptor Star{"StarName", "Star", "pdf", "CrossedStar", "pdf", nullptr, 109};
// The static lines, 801 and 804 to 806, have no StockShapeIdentifier enumerator. Asking
// shapeCreatorAttributes for them logs an unknown shape and gives an empty map.
constexpr StockShapeDescriptor DiagonalCrossLine{"DiagonalCrossLineName",
                                                 "LineDiagonalCross",
                                                 "pdf",
                                                 "DefaultClipImage",
                                                 "pdf",
                                                 diagonalCrossPaths,
                                                 805};
constexpr StockShapeDescriptor CrossLine{"CrossLineName", "LineCross", "pdf", "DefaultClipImage",
                                         "pdf",           crossPaths,  804};
constexpr StockShapeDescriptor EdgedLine{"EdgedLineName", "LineEdged",    "pdf", "DefaultClipImage",
                                         "pdf",           edgedLinePaths, 801};
constexpr StockShapeDescriptor OpenBoxLine{"OpenBoxLineName",
                                           "LineWithThreeSidesOfARect",
                                           "pdf",
                                           "DefaultClipImage",
                                           "pdf",
                                           openBoxPaths,
                                           806};
constexpr StockShapeDescriptor MultiLine{
    "MultiLineName", "LinesMultiple", "pdf", "DefaultClipImage", "pdf", nullptr, 901};
constexpr StockShapeDescriptor ArcLine{"ArcLineName", "LineArc", "pdf", "DefaultClipImage",
                                       "pdf",         nullptr,   900};
constexpr StockShapeDescriptor VariableEdgedLine{"VariableEdgedLineName",
                                                 "LineWithVariableEdge",
                                                 "pdf",
                                                 "DefaultClipImage",
                                                 "pdf",
                                                 nullptr,
                                                 902};

// A new descriptor has to be entered before the null here or in lineShapes: objectForIdentifier
// searches just these two arrays, and a descriptor in neither would resolve to the rectangle.
constexpr const StockShapeDescriptor *areaShapes[] = {
    &SimpleRect,          &SimpleOval,    &Caro,         &BottomTriangle,
    &BottomRightTriangle, &Arc,           &DoubleCircle, &DoubleTriangle,
    &DoubleRect,          &RoundedCorner, &Corner,       &MultiCornered,
    &RoundedRect,         &FlattenRect,   &Star,         nullptr};
constexpr const StockShapeDescriptor *lineShapes[] = {&DiagonalCrossLine, &CrossLine, &EdgedLine,
                                                      &OpenBoxLine,       &MultiLine, &ArcLine,
                                                      &VariableEdgedLine, nullptr};

// The double parameter makes integer literals such as length(0) or length(360) end up as doubles
// in the variant, which keeps the stored value kind the same for lengths, percentages and angles.
QVariant length(double value)
{
    return QVariant(value);
}
// Names quint16 explicitly so that the variant holds that type and not an int.
QVariant count(quint16 value)
{
    return QVariant::fromValue<quint16>(value);
}

} // namespace

const StockShapeDescriptor *const *StockShapeTable::areaList()
{
    return areaShapes;
}

const StockShapeDescriptor *const *StockShapeTable::lineList()
{
    return lineShapes;
}

// Searches the area list, then the line list, and returns the first match, so a duplicated
// identifier would resolve to its earlier entry. For example, 901 passes all fifteen area shapes
// and is found as the fifth line, MultiLine.
const StockShapeDescriptor &StockShapeTable::objectForIdentifier(quint64 shapeIdentifier)
{
    for (const StockShapeDescriptor *const *list : {areaShapes, lineShapes})
        for (; *list; ++list)
            if (quint64((*list)->shapeIdentifier) == shapeIdentifier)
                return **list;
    // A caller can tell this fallback from a real hit only by comparing the descriptor's
    // shapeIdentifier with the one it asked for.
    return SimpleRect;
}

// Adds to the path without clearing it, so several lists can be run into the same path. A null
// list draws nothing and gives 0.
int StockShapeTable::processCommands(platform::BezierPath &path, const StockShapeCommand *commands)
{
    for (const StockShapeCommand *command = commands; command; ++command) {
        const int result = processCommand(path, *command);
        // The end opcode comes back as -1, just as a failure would, so the opcode decides: the end
        // of the list becomes 0, while another negative result is passed on and leaves the steps
        // already drawn in the path.
        if (result < 0)
            return command->opcode == StockShapeOpEnd ? 0 : result;
    }
    return 0;
}

int StockShapeTable::processCommand(platform::BezierPath &path, const StockShapeCommand &command)
{
    const double a = command.a, b = command.b, c = command.c, d = command.d, e = command.e,
                 f = command.f;
    switch (command.opcode) {
    case StockShapeOpRect:
        // With a = 2, b = 3, c = 4, d = 5 the corners run (2, 3), (6, 3), (6, 8), (2, 8) and back
        // to (2, 3).
        path.moveTo({a, b});
        path.lineTo({a + c, b});
        path.lineTo({a + c, b + d});
        path.lineTo({a, b + d});
        path.lineTo({a, b});
        path.closePath();
        break;
    case StockShapeOpOval:
        // The operands are not read: an oval command gives the ellipse of the unit square, which
        // matches the values in simpleOvalCommands.
        path.appendOvalInRect({0, 0, 1, 1});
        break;
    case StockShapeOpArc:
    case StockShapeOpArcClockwise:
        path.appendArc({a, b}, c, d, e, command.opcode == StockShapeOpArcClockwise);
        break;
    case StockShapeOpMoveTo:
        path.moveTo({a, b});
        break;
    case StockShapeOpRelativeMoveTo:
        path.relativeMoveTo({a, b});
        break;
    case StockShapeOpLineTo:
        path.lineTo({a, b});
        break;
    case StockShapeOpRelativeLineTo:
        path.relativeLineTo({a, b});
        break;
    case StockShapeOpCurveTo:
        path.curveTo({a, b}, {c, d}, {e, f});
        break;
    case StockShapeOpRelativeCurveTo: {
        // Read once before drawing, so all three pairs are offsets from the same start point and
        // not from one another: from (2, 3), the pairs (1, 0), (1, 1), (0, 2) give (3, 3), (3, 4),
        // (2, 5).
        const platform::Point from = path.currentPoint();
        path.curveTo(from + platform::Point{a, b}, from + platform::Point{c, d},
                     from + platform::Point{e, f});
        break;
    }
    case StockShapeOpTangentArc:
        // The arc needs a point to start from. On an empty path the first pair becomes that point
        // and c, d and e go unused, so the step draws nothing yet.
        if (path.isEmpty())
            path.moveTo({a, b});
        else
            path.appendArcFromPoint({a, b}, {c, d}, e);
        break;
    case StockShapeOpClose:
        // A close on an empty path is logged and skipped; the result is still 0, so the rest of
        // the list runs.
        if (path.isEmpty())
            platform::log(QStringLiteral("Cannot close an empty path."));
        else
            path.closePath();
        break;
    case StockShapeOpEnd:
        return -1;
    default:
        break;
    }
    return 0;
}

// Only the arc, the arc line and the ring depend on the rectangle; the other defaults are the same
// at every size. The value types count as much as the keys, since both are stored in documents.
QVariantMap StockShapeTable::shapeCreatorAttributes(qint64 shapeIdentifier,
                                                    const platform::Rect &rect)
{
    using namespace StockShapeKeys;
    const QVariant percent = count(ShapeParameterTypePercent);
    // Takes the map by value and returns it extended, so the ring can pass in its inset and the
    // arcs an empty map. A rectangle of 200 by 100 gives radii of 100 and 50; 0 to 360 degrees is
    // the whole ellipse.
    const auto arc = [&](QVariantMap attributes) {
        attributes.insert(StartAngle, length(0));
        attributes.insert(EndAngle, length(360));
        attributes.insert(XRadius, length(rect.size.width / 2));
        attributes.insert(YRadius, length(rect.size.height / 2));
        return attributes;
    };
    // One percentage for both directions: insets(25) puts 25 percent on x and on y.
    const auto insets = [&](double value) {
        return QVariantMap{{XInsetValue, length(value)},
                           {XInsetType, percent},
                           {YInsetValue, length(value)},
                           {YInsetType, percent}};
    };
    switch (shapeIdentifier) {
    case StockShapeRoundedRect:
        return {{RadiusValue, length(13.72070301)}, {RadiusType, percent}, {InvertArcs, false}};
    case StockShapeArc:
    case StockShapeArcLine:
        return arc({});
    case StockShapeFlattenRect:
        return {{InsetValue, length(13.72070301)},
                {InsetType, percent},
                {InsetLineValue, length(42.83807829)},
                {InsetLineType, percent}};
    case StockShapeCorner:
        return insets(50);
    case StockShapeDoubleRect:
    case StockShapeDoubleTriangle:
        return insets(25);
    case StockShapeRoundedCorner:
        return {{Convex, true}};
    case StockShapeDoubleCircle:
        return arc({{InsetValue, length(20)}, {InsetType, percent}});
    case StockShapeMultiCornered:
        return {{NumberOfCorners, count(8)}};
    case StockShapeStar:
        return {{NumberOfRays, count(5)}, {InteriorRadiusInPercent, length(50.0)}};
    case StockShapeMultiLine:
        return {{LineNumber, count(3)}, {AltDir, false}};
    case StockShapeVariableEdgedLine:
        return {{InsetValue, length(50)}, {InsetType, percent}};
    default:
        // Static shapes land here as well, since they have no parameters: identifier 0 is logged
        // and gets an empty map.
        platform::log(QStringLiteral("ShapeUnknown"));
        return {};
    }
}
