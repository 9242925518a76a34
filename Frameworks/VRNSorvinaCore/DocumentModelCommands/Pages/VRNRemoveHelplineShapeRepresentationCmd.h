#pragma once

#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"
#include "VRNHelplineShapeRepresentationCmd.h"

// Removes a guide from a spread; undo puts it back at its former index.
class VRNRemoveHelplineShapeRepresentationCmd : public VRNHelplineShapeRepresentationCmd
{
    PLATFORM_OBJECT(VRNRemoveHelplineShapeRepresentationCmd, VRNHelplineShapeRepresentationCmd)

    VRNRemoveHelplineShapeRepresentationCmd() = default;

    static QString defaultName()
    {
        static const VRNStaticCommandName name(QStringLiteral("RemoveGuide"),
                                               QStringLiteral("KPLPageCMDs"));
        return name.text();
    }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "helplineShapeRepresentation" for a guide
    // that is not one of the spread's.
    bool prepareWithPageContainer(const KPLPageContainerPtr &spread,
                                  const std::shared_ptr<KPLHelplineShapeRepresentation> &guide,
                                  platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
};
