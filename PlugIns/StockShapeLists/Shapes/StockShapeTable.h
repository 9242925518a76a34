#pragma once

#include "Geometry/BezierPath.h"
#include "Geometry/Rect.h"

#include <QString>
#include <QVariantMap>

#include <limits>

// The stock shapes: their identifiers, list places, names and preview
// images, the command lists of the static shapes and the default parameters
// of the parametric ones. Identifiers, attribute keys and attribute value
// kinds are stored in documents.

// The unit of a length parameter.
enum ShapeParameterType : quint16 { ShapeParameterTypePt = 0, ShapeParameterTypePercent = 1 };

// How the path builder is asked to build a shape.
enum ShapeUpdateMode {
    ShapeUpdateModeNew = 0,    // a new shape: store the default parameters first
    ShapeUpdateModeUpdate = 1, // rebuild from the stored parameters
    ShapeUpdateModeResize = 2, // rebuild for a new size (arcs and rings scale their radii)
};

// One drawing step of a static shape (operands g and h are never read).
struct StockShapeCommand
{
    qint64 opcode;
    double a, b, c, d, e, f, g, h;
};

inline constexpr qint64 StockShapeOpRect = 0;
inline constexpr qint64 StockShapeOpOval = 1;
inline constexpr qint64 StockShapeOpArc = 2;
inline constexpr qint64 StockShapeOpArcClockwise = 3;
inline constexpr qint64 StockShapeOpMoveTo = 42;
inline constexpr qint64 StockShapeOpRelativeMoveTo = 43;
inline constexpr qint64 StockShapeOpLineTo = 44;
inline constexpr qint64 StockShapeOpRelativeLineTo = 45;
inline constexpr qint64 StockShapeOpCurveTo = 46;
inline constexpr qint64 StockShapeOpRelativeCurveTo = 47;
inline constexpr qint64 StockShapeOpTangentArc = 48;
inline constexpr qint64 StockShapeOpClose = 256;
inline constexpr qint64 StockShapeOpEnd = std::numeric_limits<qint64>::max();

// One path of a static shape; a list ends with a pair of two zeros.
struct StockShapePath
{
    quint64 reserved;
    const StockShapeCommand *commands;
};

// One stock shape. A parametric shape has no path list.
struct StockShapeDescriptor
{
    const char *nameKey;
    const char *imageName;
    const char *imageType;
    const char *clipImageName;
    const char *clipImageType;
    const StockShapePath *paths;
    qint64 shapeIdentifier;
};

// The parameter keys of the parametric shapes.
namespace StockShapeKeys {
inline const QString RadiusValue = QStringLiteral("RadiusValue");
inline const QString RadiusType = QStringLiteral("RadiusType");
inline const QString InvertArcs = QStringLiteral("InvertArcs");
inline const QString StartAngle = QStringLiteral("StartAngle");
inline const QString EndAngle = QStringLiteral("EndAngle");
inline const QString XRadius = QStringLiteral("xRadius");
inline const QString YRadius = QStringLiteral("yRadius");
inline const QString InsetValue = QStringLiteral("InsetValue");
inline const QString InsetType = QStringLiteral("InsetType");
inline const QString InsetLineValue = QStringLiteral("InsetLineValue");
inline const QString InsetLineType = QStringLiteral("InsetLineType");
inline const QString XInsetValue = QStringLiteral("XInsetValue");
inline const QString XInsetType = QStringLiteral("XInsetType");
inline const QString YInsetValue = QStringLiteral("YInsetValue");
inline const QString YInsetType = QStringLiteral("YInsetType");
inline const QString Convex = QStringLiteral("Convex");
inline const QString NumberOfCorners = QStringLiteral("NumberOfCorners");
inline const QString NumberOfRays = QStringLiteral("NumberOfRays");
inline const QString InteriorRadiusInPercent = QStringLiteral("InteriorRadiusInPercent");
inline const QString LineNumber = QStringLiteral("LineNumber");
inline const QString AltDir = QStringLiteral("AltDir");
} // namespace StockShapeKeys

// The shape identifiers of the parametric shapes.
enum StockShapeIdentifier : qint64 {
    StockShapeRectangle = 0,
    StockShapeOval = 1,
    StockShapeBottomRightTriangle = 2,
    StockShapeBottomTriangle = 3,
    StockShapeCaro = 4,
    StockShapeRoundedRect = 100,
    StockShapeArc = 101,
    StockShapeFlattenRect = 102,
    StockShapeCorner = 103,
    StockShapeRoundedCorner = 104,
    StockShapeDoubleCircle = 105,
    StockShapeDoubleRect = 106,
    StockShapeDoubleTriangle = 107,
    StockShapeMultiCornered = 108,
    StockShapeStar = 109,
    StockShapeArcLine = 900,
    StockShapeMultiLine = 901,
    StockShapeVariableEdgedLine = 902,
};

class StockShapeTable
{
public:
    // The area shapes and the lines in list order, each ended by null.
    static const StockShapeDescriptor *const *areaList();
    static const StockShapeDescriptor *const *lineList();

    // The descriptor of the identifier; the rectangle for every identifier
    // the table does not name.
    static const StockShapeDescriptor &objectForIdentifier(quint64 shapeIdentifier);

    // Runs the commands up to the end opcode: 0, or the first negative
    // result of a command.
    static int processCommands(platform::BezierPath &path, const StockShapeCommand *commands);
    // One command: 0, or -1 for the end opcode. Unknown opcodes are ignored.
    static int processCommand(platform::BezierPath &path, const StockShapeCommand &command);

    // The default parameters of a parametric shape made for the rectangle
    // (empty, logged, for an identifier without parameters).
    static QVariantMap shapeCreatorAttributes(qint64 shapeIdentifier, const platform::Rect &rect);
};
