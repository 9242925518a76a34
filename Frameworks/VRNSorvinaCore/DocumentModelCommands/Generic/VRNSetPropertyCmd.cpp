/*
 * Sets one value under a key or a key path on a list of objects and can put the old values back.
 * Preparation fills either m_key or m_keyPath and clears the other, and the later steps tell the
 * two forms apart by which one is empty. doCommand first checks the objects, then reads their old
 * values, then sets the new one, and fills m_oldValuesByObject only after the setters have
 * succeeded. undo reads that record, and redo is a complete doCommand.
 */
#include "VRNSetPropertyCmd.h"

#include "DocumentModel/KPLObject/KPLObject.h"

#include "AppKitExtensions/ErrorExtensions.h"
#include "Commands/ApplicationCommands.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <QHash>
#include <QSet>

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNSetPropertyCmd, [](platform::Class &) {})

bool VRNSameValue(const QVariant &a, const QVariant &b)
{
    // Objects are the same only when both variants hold the same pointer; two separate objects
    // with equal contents count as different.
    const int objectType = qMetaTypeId<platform::ObjectPtr>();
    if (a.userType() == objectType || b.userType() == objectType)
        return a.userType() == b.userType() &&
               platform::objectFromVariant(a) == platform::objectFromVariant(b);
    // An invalid variant means no value at all and matches only another invalid one, so it is kept
    // apart from a valid but empty value such as an empty string.
    if (a.isValid() != b.isValid())
        return false;
    return a == b;
}

bool VRNSetPropertyCmd::processSetPropertyCmdWithValue(const QVariant &value, const QString &key,
                                                       const platform::ObjectPtr &object,
                                                       platform::Error *error)
{
    // When the object already has the value, no command is created and the call counts as a
    // success.
    if (object && VRNSameValue(object->valueForKey(key), value))
        return true;
    return VRNAppKit::createAndProcessCommandOfClass(
        staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *prepareError) {
            return std::static_pointer_cast<VRNSetPropertyCmd>(command)->prepareWithValue(
                value, key, object, prepareError);
        },
        error);
}

bool VRNSetPropertyCmd::processSetPropertyCmdWithValue(const QVariant &value, const QString &key,
                                                       const QList<platform::ObjectPtr> &objects,
                                                       platform::Error *error)
{
    // One object that differs is enough for a single command over the whole list. With the values
    // 2, 1, 2 and a new value of 2, the second object starts a command that receives all three.
    // With 2, 2, 2, or with an empty list, the loop runs out and nothing is processed.
    for (const platform::ObjectPtr &object : objects) {
        if (object && VRNSameValue(object->valueForKey(key), value))
            continue;
        return VRNAppKit::createAndProcessCommandOfClass(
            staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *prepareError) {
                return std::static_pointer_cast<VRNSetPropertyCmd>(command)->prepareWithValue(
                    value, key, objects, prepareError);
            },
            error);
    }
    return true;
}

bool VRNSetPropertyCmd::processSetPropertyCmdWithValueForKeyPath(const QVariant &value,
                                                                 const QString &keyPath,
                                                                 const platform::ObjectPtr &object,
                                                                 platform::Error *error)
{
    // Unlike the two functions for a plain key, this one does not compare the current value, so a
    // command is created even when the value is already there.
    return VRNAppKit::createAndProcessCommandOfClass(
        staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *prepareError) {
            return std::static_pointer_cast<VRNSetPropertyCmd>(command)->prepareWithValueForKeyPath(
                value, keyPath, object, prepareError);
        },
        error);
}

bool VRNSetPropertyCmd::prepareWithValue(const QVariant &value, const QString &key,
                                         const platform::ObjectPtr &object, platform::Error *error)
{
    return prepareWithValue(value, key, QList<platform::ObjectPtr>{object}, error);
}

bool VRNSetPropertyCmd::prepareWithValue(const QVariant &value, const QString &key,
                                         const QList<platform::ObjectPtr> &objects,
                                         platform::Error *)
{
    m_newValue = value;
    m_key = key;
    // Clearing the other form matters when a command is prepared again: a key path left over would
    // still be the one doNotify announces.
    m_keyPath.clear();
    setItems(objects);
    // The name is derived from m_key and the items, so both must be in place before this call.
    setName(localizedActionName());
    return true;
}

bool VRNSetPropertyCmd::prepareWithValueForKeyPath(const QVariant &value, const QString &keyPath,
                                                   const platform::ObjectPtr &object,
                                                   platform::Error *)
{
    m_newValue = value;
    // An old key must go, because a key that is not empty takes precedence over the path when the
    // value is set.
    m_key.clear();
    m_keyPath = keyPath;
    setItems({object});
    setName(localizedActionName());
    return true;
}

QString VRNSetPropertyCmd::localizedActionName() const
{
    const QList<platform::ObjectPtr> objects = items();
    // Only the first object is asked for a name, and only for a plain key. A key path, an empty
    // list, an object that is no KPLObject or an empty property name leads to the default name.
    if (!objects.isEmpty() && !m_key.isEmpty()) {
        if (auto *node = platform::cachedCast<KPLObject>(objects.first().get())) {
            const QString name = node->presentablePropertyNameForKey(m_key);
            if (!name.isEmpty())
                return name;
        }
    }
    return defaultName();
}

namespace {

bool hasSettableKey(const platform::Object &object, const QString &key)
{
    // A property that exists but has no setter counts as not settable.
    const platform::PropertyAccessor *accessor = object.objectClass().findProperty(key);
    return accessor && accessor->set;
}

// Whether setting the key path reaches a property: the object that holds
// its last key must have that key. A path through a dictionary, or through
// nothing, is left to key-value coding.
bool keyPathIsSettable(const platform::Object &item, const QString &keyPath)
{
    // The split is at the last dot: for "a.b.c" the holder is the value at "a.b", and the property
    // looked up on it is "c".
    const qsizetype dot = keyPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return hasSettableKey(item, keyPath);
    const QVariant holder = item.valueForKeyPath(keyPath.left(dot));
    if (const platform::ObjectPtr object = platform::objectFromVariant(holder))
        return hasSettableKey(*object, keyPath.mid(dot + 1));
    return true;
}

platform::Error propertyError(const QString &description)
{
    return platform::Error::withDescription(
        VRNAppKit::VRNAppKitErrorDomain, VRNAppKit::VRNAppKitCommandStepFailedError, description);
}

} // namespace

void VRNSetPropertyCmd::setValueOfItem(platform::Object &item, const QVariant &value) const
{
    if (m_key.isEmpty())
        item.setValueForKeyPath(value, m_keyPath);
    else
        item.setValueForKey(value, m_key);
}

bool VRNSetPropertyCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    if (m_key.isEmpty() && m_keyPath.isEmpty())
        return false;
    const QString &path = m_key.isEmpty() ? m_keyPath : m_key;
    // An object listed twice keeps the value it had before the first change:
    // the second visit would record the new value as the old one.
    QList<platform::ObjectPtr> changing;
    QSet<const platform::Object *> visited;
    for (const QList<platform::ObjectPtr> all = items(); const platform::ObjectPtr &item : all) {
        if (!item || visited.contains(item.get()))
            continue;
        visited.insert(item.get());
        changing.append(item);
    }
    // A key an object does not have is refused before anything changes.
    for (const platform::ObjectPtr &item : changing) {
        if (!keyPathIsSettable(*item, path)) {
            platform::setError(error, propertyError(QStringLiteral("The property \u201c%1\u201d "
                                                                   "cannot be set on %2.")
                                                        .arg(path, item->className())));
            return false;
        }
    }
    QHash<const platform::Object *, QVariant> oldValues;
    // Old values are read in a pass of their own before the first change, so a setter that also
    // alters a later object cannot spoil what is recorded for that one.
    for (const platform::ObjectPtr &item : changing)
        oldValues.insert(item.get(), m_key.isEmpty() ? item->valueForKeyPath(m_keyPath)
                                                     : item->valueForKey(m_key));
    // A setter that refuses part-way: the objects changed so far, and the one
    // that refused, get their old values back, and nothing is recorded.
    qsizetype changed = 0;
    try {
        // The counter lives outside the try block, so after an exception it is the index of the
        // object whose setter threw.
        for (; changed < changing.size(); ++changed)
            setValueOfItem(*changing[changed], m_newValue);
    } catch (const std::exception &exception) {
        // Goes backwards from the object that threw. With five objects and an exception at index
        // 2, the objects 2, 1 and 0 get their old values back, while 3 and 4 were not reached.
        for (qsizetype i = std::min(changed, changing.size() - 1); i >= 0; --i) {
            try {
                setValueOfItem(*changing[i], oldValues.value(changing[i].get()));
            } catch (const std::exception &) {
                // The object refuses its own old value: nothing more to do.
            }
        }
        // A platform exception has a reason text of its own; for others the text of what() is
        // used.
        const auto *platformException = platform::cachedCast<const platform::Exception>(&exception);
        platform::setError(
            error,
            propertyError(QStringLiteral("The property \u201c%1\u201d of %2 could not be "
                                         "set: %3")
                              .arg(path, changing[changed]->className(),
                                   platformException ? platformException->reason()
                                                     : QString::fromUtf8(exception.what()))));
        return false;
    }
    // Reached only when no setter threw, so a failed run leaves the record of an earlier one as it
    // was.
    for (const platform::ObjectPtr &item : changing) {
        const QVariant old = oldValues.value(item.get());
        // An object that had no value gets no entry. The removal matters on redo, which runs this
        // code again and could otherwise keep an entry from the run before.
        if (old.isValid())
            m_oldValuesByObject.insert(item.get(), old);
        else
            m_oldValuesByObject.remove(item.get());
    }
    return true;
}

bool VRNSetPropertyCmd::undo(platform::Error *)
{
    if (m_key.isEmpty() && m_keyPath.isEmpty())
        return false;
    // An object listed twice keeps the value it had before the first change:
    // the second visit would record the new value as the old one.
    QSet<const platform::Object *> visited;
    for (const QList<platform::ObjectPtr> all = items(); const platform::ObjectPtr &item : all) {
        if (!item || visited.contains(item.get()))
            continue;
        visited.insert(item.get());
        // For an object without an entry this is an invalid variant, which stands for the missing
        // value it had before.
        const QVariant old = m_oldValuesByObject.value(item.get());
        if (m_key.isEmpty())
            item->setValueForKeyPath(old, m_keyPath);
        else
            item->setValueForKey(old, m_key);
    }
    return true;
}

bool VRNSetPropertyCmd::redo(platform::Error *error)
{
    // The old values are read afresh, so the next undo returns to the state found just before this
    // redo.
    return doCommand(error);
}

void VRNSetPropertyCmd::doNotify()
{
    // The affected path is whichever form the preparation filled.
    doNotifyItemsWithAffectedKeyPaths({m_keyPath.isEmpty() ? m_key : m_keyPath});
    VRNCommand::doNotify();
}
