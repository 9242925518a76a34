/*
 * Reads and writes values by dotted key paths through objects, maps and lists held in QVariants. A
 * read walks the path key by key; at a list the remaining path is applied to each element, unless
 * the next key starts with @, which computes one result from the whole list. A write recurses to
 * the last key: objects are changed in place, while maps and lists are copied, changed and handed
 * back level by level until a holder stores them.
 */
#include "Object.h"
#include "VariantTypes.h"

#include "Log.h"

#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace platform {

namespace {

const QLatin1Char Dot('.');

void logUndefinedKey(const QString &key, const QString &className)
{
    log(QStringLiteral("KVO/Undefined Key: %1 class:%2").arg(key, className));
}

// A key path split at its first dot.
struct PathHead
{
    QString key;
    QString rest; // empty at the last key
};

// "a.b.c" gives key "a" and rest "b.c"; a path without a dot is all key, with an empty rest.
PathHead splitPath(const QString &keyPath)
{
    const qsizetype dot = keyPath.indexOf(Dot);
    if (dot < 0)
        return {keyPath, QString()};
    return {keyPath.left(dot), keyPath.mid(dot + 1)};
}

// Compares the stored type itself, so a value that could merely be converted to a list still
// counts as a single value.
bool isList(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QVariantList>() ||
           value.metaType() == QMetaType::fromType<QStringList>();
}

bool isMap(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QVariantMap>();
}

bool isObject(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<ObjectPtr>();
}

// Booleans add up as integers (0 and 1).
bool isIntegral(const QVariant &value)
{
    return isIntegerVariant(value) || value.metaType().id() == QMetaType::Bool;
}

QVariant valueForKeyOf(const QVariant &value, const QString &key);

// The elements of a list with the right-hand path applied to each; invalid
// (null) results are kept, so positions match the list's.
QVariantList elementValues(const QVariantList &list, const QString &path)
{
    // An operator at the end of a path, as in "numbers.@sum", works on the elements themselves.
    if (path.isEmpty())
        return list;
    QVariantList result;
    result.reserve(list.size());
    for (const QVariant &element : list)
        result.append(valueForKeyPath(element, path));
    return result;
}

QVariant applyOperator(const QString &op, const QVariantList &list, const QString &path)
{
    // Counts null elements too and ignores the path to the right, whereas the operators below skip
    // nulls: for 4, null, 8 the count is 3 but the average is 12 / 2 = 6.
    if (op == QLatin1String("@count"))
        return qint64(list.size());
    const QVariantList values = elementValues(list, path);
    if (op == QLatin1String("@sum") || op == QLatin1String("@avg")) {
        double sum = 0;
        // Both sums run side by side because a later element may turn out not to be integral: 1, 2
        // gives the integer 3, while 1, 2, 0.5 gives the double 3.5. With nothing to add, @sum is
        // the integer 0.
        qint64 integerSum = 0;
        bool integral = true;
        qint64 counted = 0;
        for (const QVariant &v : values) {
            if (!v.isValid() || v.isNull())
                continue;
            ++counted;
            sum += v.toDouble();
            if (integral && isIntegral(v))
                integerSum += v.toLongLong();
            else
                integral = false;
        }
        if (op == QLatin1String("@avg"))
            return counted ? sum / double(counted) : 0.0;
        return integral ? QVariant(integerSum) : QVariant(sum);
    }
    if (op == QLatin1String("@min") || op == QLatin1String("@max")) {
        const bool wantMax = op == QLatin1String("@max");
        QVariant best;
        for (const QVariant &v : values) {
            if (!v.isValid() || v.isNull())
                continue;
            if (!best.isValid()) {
                best = v;
                continue;
            }
            // Equal or unordered values match neither test, so the earlier one stays. If every
            // element is null, the result is an invalid QVariant.
            const QPartialOrdering order = QVariant::compare(v, best);
            if ((wantMax && order == QPartialOrdering::Greater) ||
                (!wantMax && order == QPartialOrdering::Less))
                best = v;
        }
        return best;
    }
    if (op == QLatin1String("@unionOfObjects") || op == QLatin1String("@distinctUnionOfObjects")) {
        const bool distinct = op == QLatin1String("@distinctUnionOfObjects");
        QVariantList result;
        for (const QVariant &v : values) {
            if (!v.isValid() || v.isNull())
                continue;
            // Keeps the first occurrence and the list's order: 2, 1, 2 becomes 2, 1. The search is
            // linear for each element.
            if (distinct && result.contains(v))
                continue;
            result.append(v);
        }
        return result;
    }
    logUndefinedKey(op, QStringLiteral("QVariantList"));
    return {};
}

QVariant valueForKeyOf(const QVariant &value, const QString &key)
{
    if (isObject(value)) {
        const ObjectPtr object = objectFromVariant(value);
        return object ? object->valueForKey(key) : QVariant();
    }
    if (isMap(value))
        return value.toMap().value(key);
    if (isList(value))
        return elementValues(value.toList(), key);
    // A null along the path ends in an invalid result without a log entry; only a real value that
    // has no keys is reported.
    if (!value.isValid() || value.isNull())
        return {};
    logUndefinedKey(key, QString::fromLatin1(value.metaType().name()));
    return {};
}

// Sets into container; answers whether container itself (a map or a list,
// which are values) changed and must be written back by whoever holds it.
bool setInto(QVariant &container, const QVariant &value, const QString &keyPath)
{
    const PathHead head = splitPath(keyPath);
    if (isObject(container)) {
        const ObjectPtr object = objectFromVariant(container);
        if (!object)
            return false;
        if (head.rest.isEmpty()) {
            object->setValueForKey(value, head.key);
            // The object is shared by pointer, so its holder already sees the change and has
            // nothing to write back.
            return false;
        }
        QVariant inner = object->valueForKey(head.key);
        // A map or list property was read as a copy, so the changed copy must go back through the
        // setter. If the property holds an object, setInto answers false and the setter is not
        // called.
        if (setInto(inner, value, head.rest))
            object->setValueForKey(inner, head.key);
        return false;
    }
    if (isMap(container)) {
        QVariantMap map = container.toMap();
        if (head.rest.isEmpty()) {
            map.insert(head.key, value);
        } else {
            QVariant inner = map.value(head.key);
            // A missing key gives an invalid inner value, which setInto leaves unchanged: setting
            // "a.b" in a map without "a" does nothing, and no map is created for "a".
            if (!setInto(inner, value, head.rest))
                return false;
            map.insert(head.key, inner);
        }
        container = map;
        return true;
    }
    if (isList(container)) {
        QVariantList list = container.toList();
        bool changed = false;
        // The list uses up no key, so each element gets the whole path. setInto stands before the
        // || because the other order would skip the remaining elements after the first change.
        for (QVariant &element : list)
            changed = setInto(element, value, keyPath) || changed;
        if (changed)
            container = list;
        return changed;
    }
    if (container.isValid() && !container.isNull())
        logUndefinedKey(head.key, QString::fromLatin1(container.metaType().name()));
    return false;
}

} // namespace

QVariant valueForKeyPath(const QVariant &value, const QString &keyPath)
{
    QVariant current = value;
    QString path = keyPath;
    while (!path.isEmpty()) {
        const PathHead head = splitPath(path);
        // Tested before the list case below, so that an operator sees the whole list and not each
        // element in turn. It also ends the walk, since applyOperator takes the rest of the path.
        if (head.key.startsWith(QLatin1Char('@'))) {
            if (!isList(current)) {
                if (current.isValid() && !current.isNull())
                    logUndefinedKey(head.key, QString::fromLatin1(current.metaType().name()));
                return {};
            }
            return applyOperator(head.key, current.toList(), head.rest);
        }
        if (isList(current)) // the rest of the path applies to each element
            return elementValues(current.toList(), path);
        current = valueForKeyOf(current, head.key);
        path = head.rest;
    }
    return current;
}

void setValueForKeyPath(QVariant &container, const QVariant &value, const QString &keyPath)
{
    setInto(container, value, keyPath);
}

QVariant Object::valueForKey(const QString &key) const
{
    if (const PropertyAccessor *accessor = objectClass().findProperty(key))
        return accessor->get(*this);
    return valueForUndefinedKey(key);
}

void Object::setValueForKey(const QVariant &value, const QString &key)
{
    const PropertyAccessor *accessor = objectClass().findProperty(key);
    // A property without a setter is handled as an undefined key when written, though it can still
    // be read.
    if (accessor && accessor->set) {
        accessor->set(*this, value);
        return;
    }
    setValueForUndefinedKey(value, key);
}

QVariant Object::valueForKeyPath(const QString &keyPath) const
{
    const PathHead head = splitPath(keyPath);
    const QVariant first = valueForKey(head.key);
    // The qualified name is needed because the member function of the same name hides the free
    // one.
    return head.rest.isEmpty() ? first : ::platform::valueForKeyPath(first, head.rest);
}

void Object::setValueForKeyPath(const QVariant &value, const QString &keyPath)
{
    const PathHead head = splitPath(keyPath);
    if (head.rest.isEmpty()) {
        setValueForKey(value, head.key);
        return;
    }
    QVariant inner = valueForKey(head.key);
    // For "a.b" where "a" holds a map, the copy gets its new "b" and is then stored under "a"
    // through setValueForKey, just as a direct set would be.
    if (setInto(inner, value, head.rest))
        setValueForKey(inner, head.key);
}

QVariant Object::valueForUndefinedKey(const QString &key) const
{
    logUndefinedKey(key, className());
    return {};
}

void Object::setValueForUndefinedKey(const QVariant &, const QString &key)
{
    logUndefinedKey(key, className());
}

} // namespace platform
