#pragma once

#include "Commands/VRNCommand/VRNCommand.h"

#include <QHash>
#include <QVariant>

// Changes one property of model objects by key-value coding: a single key or
// a dotted key path, the same new value for every item. Undo gives each item
// back its own old value (or no value when it had none); redo does the change
// again and takes the old values anew. A key that an item does not have fails
// the command with an error before anything changes; a setter that throws
// part-way gives the items changed so far their old values back and fails
// the command with the reason.
class VRNSetPropertyCmd : public VRNCommand
{
    PLATFORM_OBJECT(VRNSetPropertyCmd, VRNCommand)

    VRNSetPropertyCmd() = default;

    static QString defaultName() { return QStringLiteral("Property"); }
    QString classDefaultName() const override { return defaultName(); }

    // Nothing to do when the object already holds the new value (the same
    // object; for plain values, an equal value): true without a command.
    // Otherwise creates, prepares and processes a command.
    static bool processSetPropertyCmdWithValue(const QVariant &value, const QString &key,
                                               const platform::ObjectPtr &object,
                                               platform::Error *error);
    // One command for all objects as soon as one of them differs; true
    // without a command when none does.
    static bool processSetPropertyCmdWithValue(const QVariant &value, const QString &key,
                                               const QList<platform::ObjectPtr> &objects,
                                               platform::Error *error);
    // Always a command.
    static bool processSetPropertyCmdWithValueForKeyPath(const QVariant &value,
                                                         const QString &keyPath,
                                                         const platform::ObjectPtr &object,
                                                         platform::Error *error);

    bool prepareWithValue(const QVariant &value, const QString &key,
                          const platform::ObjectPtr &object, platform::Error *error);
    bool prepareWithValue(const QVariant &value, const QString &key,
                          const QList<platform::ObjectPtr> &objects, platform::Error *error);
    bool prepareWithValueForKeyPath(const QVariant &value, const QString &keyPath,
                                    const platform::ObjectPtr &object, platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

    QString localizedActionName() const;
    QVariant newValue() const { return m_newValue; }
    QString key() const { return m_key; }
    QString keyPath() const { return m_keyPath; }

private:
    // Sets the value through the key or the key path.
    void setValueOfItem(platform::Object &item, const QVariant &value) const;
    QVariant m_newValue;
    QString m_key;
    QString m_keyPath;
    // Item identity to its value before do; no entry for an absent value.
    QHash<const platform::Object *, QVariant> m_oldValuesByObject;
};

// The same value for the key path of one object, as a value: for objects
// the very same object, for plain values an equal value.
bool VRNSameValue(const QVariant &a, const QVariant &b);
