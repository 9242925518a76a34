#pragma once

#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"
#include "VRNHelplineShapeRepresentationCmd.h"

// Adds a guide to a spread, behind its other guides; undo takes it out.
class VRNAddHelplineShapeRepresentationCmd : public VRNHelplineShapeRepresentationCmd
{
    PLATFORM_OBJECT(VRNAddHelplineShapeRepresentationCmd, VRNHelplineShapeRepresentationCmd)

    VRNAddHelplineShapeRepresentationCmd() = default;

    static QString defaultName()
    {
        static const VRNStaticCommandName name(QStringLiteral("AddGuide"),
                                               QStringLiteral("KPLPageCMDs"));
        return name.text();
    }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "helplineShapeRepresentation" for a guide
    // that already stands in a spread.
    bool prepareWithPageContainer(const KPLPageContainerPtr &spread,
                                  const std::shared_ptr<KPLHelplineShapeRepresentation> &guide,
                                  platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
};
