#pragma once

#include "Commands/VRNCommand/VRNCommand.h"

#include <QHash>
#include <QVariantMap>

// Merges a dictionary into the attributes of model objects (an existing key
// is overwritten). Undo gives each object back the whole attribute
// dictionary it had when the command was prepared.
class VRNAddAttributesCmd : public VRNCommand
{
    PLATFORM_OBJECT(VRNAddAttributesCmd, VRNCommand)

    VRNAddAttributesCmd() = default;

    // "ChangeAttributes" of the generic command names, empty when missing.
    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // The objects must be given (an assertion failure otherwise).
    bool prepareWithModelObjects(const QList<platform::ObjectPtr> &modelObjects,
                                 const QVariantMap &attributes, platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    void merge();

    QVariantMap m_newAttributes;
    QHash<const platform::Object *, QVariantMap> m_oldAttributesByObject;
};
