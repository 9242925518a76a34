/*
 * Implements the reads, unit conversions and writes that the parameter view models delegate to.
 * Reads start from the shape's current attribute map, and lengths are converted through the
 * current bounds, so a result in the other unit changes when the shape is resized. Writes end in
 * setShapeCreatorAttributes with a complete map, because the other parameters have to be carried
 * along.
 */
#include "DGVShapeParameters.h"

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "Runtime/Exception.h"

#include <algorithm>
#include <cmath>

namespace DGVShapeParameters {

namespace {

// A missing key yields an invalid QVariant, which the typed readers turn into 0 or false; a
// missing type therefore reads as points.
QVariant parameter(const VRNKPLVectorShapeViewModel &viewModel, const QString &key)
{
    return viewModel.shapeCreatorAttributes().value(key);
}

// Called before the write, so a mismatch throws with the parameters untouched. The text reads, for
// example, "[self insetType] == ShapeParameterTypePt" after the fixed opening.
void requireType(const VRNKPLVectorShapeViewModel &viewModel, const Length &length,
                 quint64 required, const char *requiredName)
{
    if (type(viewModel, length) == required)
        return;
    throw platform::AssertionFailure(
        QStringLiteral("Invalid parameter not satisfying: [self %1] == %2")
            .arg(QLatin1String(length.typeProperty), QLatin1String(requiredName)),
        __FILE__, __LINE__, __func__);
}

} // namespace

// An empty shape counts as 0 like a missing one, which is why the callers that divide by the
// result test for 0 first.
double referenceLength(const VRNKPLVectorShapeViewModel &viewModel, ReferenceSide side)
{
    const auto shape = viewModel.vectorShape();
    if (!shape || shape->isEmpty())
        return 0;
    const platform::Size size = shape->bounds().size;
    switch (side) {
    case ReferenceSide::Width:
        return size.width;
    case ReferenceSide::Height:
        return size.height;
    case ReferenceSide::SmallerSide:
        break;
    }
    return std::min(size.width, size.height);
}

quint64 type(const VRNKPLVectorShapeViewModel &viewModel, const Length &length)
{
    return parameter(viewModel, length.typeKey).toULongLong();
}

double fraction(const VRNKPLVectorShapeViewModel &viewModel, const Length &length)
{
    const double value = parameter(viewModel, length.valueKey).toDouble();
    switch (type(viewModel, length)) {
    case ShapeParameterTypePercent:
        return value / 100;
    case ShapeParameterTypePt: {
        const double reference = referenceLength(viewModel, length.side);
        // 50 points against a side of 200 give 0.25.
        return reference != 0 ? value / reference : 0;
    }
    default:
        return 0;
    }
}

double points(const VRNKPLVectorShapeViewModel &viewModel, const Length &length)
{
    const double value = parameter(viewModel, length.valueKey).toDouble();
    if (type(viewModel, length) == ShapeParameterTypePt)
        return value;
    return value / 100 * referenceLength(viewModel, length.side);
}

// Type and value go out in a single write, so one undo takes both back and no rebuild sees the new
// unit with the old number. With a reference of 200, 40 percent becomes 40 / 100 * 200 = 80
// points, and switching back gives 80 * 100 / 200 = 40.
void setType(VRNKPLVectorShapeViewModel &viewModel, const Length &length, quint64 newType)
{
    if (newType == type(viewModel, length))
        return;
    QVariantMap attributes = viewModel.shapeCreatorAttributes();
    // The old value is read before the map is changed, since the insert below replaces it.
    const double value = attributes.value(length.valueKey).toDouble();
    const double reference = referenceLength(viewModel, length.side);
    attributes.insert(length.typeKey, QVariant::fromValue<quint64>(newType));
    if (newType != ShapeParameterTypePt)
        attributes.insert(length.valueKey, reference != 0 ? value * 100 / reference : 0.0);
    else
        attributes.insert(length.valueKey, value / 100 * reference);
    viewModel.setShapeCreatorAttributes(attributes);
}

void setFraction(VRNKPLVectorShapeViewModel &viewModel, const Length &length, double fraction)
{
    requireType(viewModel, length, ShapeParameterTypePercent, "ShapeParameterTypePercent");
    setValue(viewModel, length.valueKey, fraction * 100);
}

void setPoints(VRNKPLVectorShapeViewModel &viewModel, const Length &length, double points)
{
    requireType(viewModel, length, ShapeParameterTypePt, "ShapeParameterTypePt");
    setValue(viewModel, length.valueKey, points);
}

// 359.9 reads as 359 and -10.7 as -10; the stored value keeps its decimals.
double angle(const VRNKPLVectorShapeViewModel &viewModel, const QString &key)
{
    return std::trunc(parameter(viewModel, key).toDouble());
}

double number(const VRNKPLVectorShapeViewModel &viewModel, const QString &key)
{
    return parameter(viewModel, key).toDouble();
}

quint64 count(const VRNKPLVectorShapeViewModel &viewModel, const QString &key)
{
    return parameter(viewModel, key).toULongLong();
}

bool flag(const VRNKPLVectorShapeViewModel &viewModel, const QString &key)
{
    return parameter(viewModel, key).toBool();
}

void setValue(VRNKPLVectorShapeViewModel &viewModel, const QString &key, const QVariant &value)
{
    QVariantMap attributes = viewModel.shapeCreatorAttributes();
    attributes.insert(key, value);
    viewModel.setShapeCreatorAttributes(attributes);
}

} // namespace DGVShapeParameters
