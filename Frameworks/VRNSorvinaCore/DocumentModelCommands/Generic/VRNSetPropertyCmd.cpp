#include "VRNSetPropertyCmd.h"

#include "DocumentModel/KPLObject/KPLObject.h"

#include "Commands/ApplicationCommands.h"

#include <QSet>

PLATFORM_DEFINE_CLASS(VRNSetPropertyCmd, [](platform::Class &) {})

bool VRNSameValue(const QVariant &a, const QVariant &b)
{
    const int objectType = qMetaTypeId<platform::ObjectPtr>();
    if (a.userType() == objectType || b.userType() == objectType)
        return a.userType() == b.userType() &&
               platform::objectFromVariant(a) == platform::objectFromVariant(b);
    if (a.isValid() != b.isValid())
        return false;
    return a == b;
}

bool VRNSetPropertyCmd::processSetPropertyCmdWithValue(const QVariant &value, const QString &key,
                                                       const platform::ObjectPtr &object,
                                                       platform::Error *error)
{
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
    m_keyPath.clear();
    setItems(objects);
    setName(localizedActionName());
    return true;
}

bool VRNSetPropertyCmd::prepareWithValueForKeyPath(const QVariant &value, const QString &keyPath,
                                                   const platform::ObjectPtr &object,
                                                   platform::Error *)
{
    m_newValue = value;
    m_key.clear();
    m_keyPath = keyPath;
    setItems({object});
    setName(localizedActionName());
    return true;
}

QString VRNSetPropertyCmd::localizedActionName() const
{
    const QList<platform::ObjectPtr> objects = items();
    if (!objects.isEmpty() && !m_key.isEmpty()) {
        if (auto *node = dynamic_cast<KPLObject *>(objects.first().get())) {
            const QString name = node->presentablePropertyNameForKey(m_key);
            if (!name.isEmpty())
                return name;
        }
    }
    return defaultName();
}

bool VRNSetPropertyCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    if (m_key.isEmpty() && m_keyPath.isEmpty())
        return false;
    // An object listed twice keeps the value it had before the first change:
    // the second visit would record the new value as the old one.
    QSet<const platform::Object *> visited;
    for (const platform::ObjectPtr &item : items()) {
        if (!item || visited.contains(item.get()))
            continue;
        visited.insert(item.get());
        const QVariant old =
            m_key.isEmpty() ? item->valueForKeyPath(m_keyPath) : item->valueForKey(m_key);
        if (old.isValid())
            m_oldValuesByObject.insert(item.get(), old);
        else
            m_oldValuesByObject.remove(item.get());
        if (m_key.isEmpty())
            item->setValueForKeyPath(m_newValue, m_keyPath);
        else
            item->setValueForKey(m_newValue, m_key);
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
    for (const platform::ObjectPtr &item : items()) {
        if (!item || visited.contains(item.get()))
            continue;
        visited.insert(item.get());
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
    return doCommand(error);
}

void VRNSetPropertyCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({m_keyPath.isEmpty() ? m_key : m_keyPath});
    VRNCommand::doNotify();
}
