/*
 * Writes values by key and passes back the error when an object refuses one. Both functions look
 * for the reporting interface on the object that takes the key and fall back to plain key-value
 * coding, which counts as success.
 */
#include "QORReportingValueSetter.h"

#include "Runtime/Error.h"

bool QORReportingValueSetter::setValueForKeyOfObjects(const QList<platform::ObjectPtr> &objects,
                                                      const QVariant &value, const QString &key,
                                                      platform::Error *error)
{
    // Objects written before a failure keep their new value, as nothing is rolled back here. Null
    // entries are skipped and an empty list succeeds.
    for (const platform::ObjectPtr &object : objects) {
        if (!object)
            continue;
        if (auto *setter = dynamic_cast<QORReportingValueSetter *>(object.get())) {
            if (!setter->setValueForKeyReportingError(value, key, error))
                return false;
        } else {
            object->setValueForKey(value, key);
        }
    }
    return true;
}

namespace qor {

bool setValueForKeyPath(platform::Object &object, const QVariant &value, const QString &keyPath,
                        platform::Error *error)
{
    // For "selection.style.name" the holder is the object at "selection.style" and the key is
    // "name".
    const qsizetype dot = keyPath.lastIndexOf(QLatin1Char('.'));
    platform::Object *holder = &object;
    // Keeps the holder alive until the write returns, since holder itself is a raw pointer.
    platform::ObjectPtr held;
    if (dot >= 0) {
        held = platform::objectFromVariant(object.valueForKeyPath(keyPath.left(dot)));
        if (!held) {
            // A list or a marker along the path: key-value coding knows what
            // to do with it.
            object.setValueForKeyPath(value, keyPath);
            return true;
        }
        holder = held.get();
    }
    const QString key = dot >= 0 ? keyPath.mid(dot + 1) : keyPath;
    if (auto *setter = dynamic_cast<QORReportingValueSetter *>(holder))
        return setter->setValueForKeyReportingError(value, key, error);
    holder->setValueForKey(value, key);
    return true;
}

} // namespace qor
