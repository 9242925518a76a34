/*
 * Implements the non-template half of the list helpers: raising errors for the header's templates,
 * transforming variant lists and filtering objects by value. The ordered-set transform runs the
 * array transform first and then drops repeats. Both key filters share one loop and differ only in
 * the lookup they pass to it. Input lists are left unchanged and results keep their order.
 */
#include "Categories/ArrayExtensions.h"

#include "Runtime/Exception.h"

namespace QORFoundation {

namespace detail {

void raiseNilBlock(const char *method)
{
    platform::raise(platform::InvalidArgumentException,
                    QStringLiteral("aBlock is nil (in '%1')").arg(QLatin1StringView(method)));
}

void raiseIndexBeyondBounds(qint64 index, qint64 count)
{
    // The upper bound is inclusive because inserting at the end is allowed: index 4 in a list of 3
    // reports [0 .. 3].
    platform::raise(platform::RangeException,
                    QStringLiteral("index %1 beyond bounds [0 .. %2]").arg(index).arg(count));
}

} // namespace detail

QVariant nullPlaceholder()
{
    return QVariant::fromValue(nullptr);
}

bool isNullPlaceholder(const QVariant &value)
{
    // Compares the stored type because isNull() would also accept null values of other types; an
    // invalid QVariant answers false.
    return value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

QVariantList
transformedArrayUsingTransformator(const QVariantList &array,
                                   const std::function<QVariant(const QVariant &)> &transformator)
{
    QVariantList result;
    if (!transformator)
        return result;
    result.reserve(array.size());
    for (const QVariant &element : array) {
        QVariant transformed = transformator(element);
        // Substituting the placeholder keeps the result as long as the input, so positions still
        // correspond.
        result.append(transformed.isValid() ? std::move(transformed) : nullPlaceholder());
    }
    return result;
}

QVariantList transformedOrderedSetUsingTransformator(
    const QVariantList &orderedSet, const std::function<QVariant(const QVariant &)> &transformator)
{
    QVariantList result;
    // Results 1, 2, 1 become 1, 2; each contains() scans the list, so cost grows quadratically
    // with distinct results.
    for (const QVariant &element : transformedArrayUsingTransformator(orderedSet, transformator))
        if (!result.contains(element))
            result.append(element);
    return result;
}

namespace {

template <typename Lookup>
QList<platform::ObjectPtr> filterByValue(const QList<platform::ObjectPtr> &array,
                                         const QVariant &value, Lookup lookup)
{
    QList<platform::ObjectPtr> result;
    result.reserve(10);
    // Two invalid QVariants compare equal, so without this exit objects whose lookup yields
    // nothing would match.
    if (!value.isValid())
        return result;
    for (const platform::ObjectPtr &element : array)
        if (element && value == lookup(*element))
            result.append(element);
    return result;
}

} // namespace

QList<platform::ObjectPtr> arrayFromArrayForKey(const QList<platform::ObjectPtr> &array,
                                                const QString &key, const QVariant &value)
{
    // Capturing key by reference suffices, since the lookup runs only during this call.
    return filterByValue(
        array, value, [&key](const platform::Object &object) { return object.valueForKey(key); });
}

QList<platform::ObjectPtr> arrayFromArrayForKeyPath(const QList<platform::ObjectPtr> &array,
                                                    const QString &keyPath, const QVariant &value)
{
    return filterByValue(array, value, [&keyPath](const platform::Object &object) {
        return object.valueForKeyPath(keyPath);
    });
}

} // namespace QORFoundation
