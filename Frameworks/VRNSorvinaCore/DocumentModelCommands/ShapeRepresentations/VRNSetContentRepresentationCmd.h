#pragma once

#include "VRNContentPlacementCmd.h"

// Gives frames prepared content representations, paired by position (frames
// beyond the list lose theirs). Announces the old placements before the
// change; then, in the same undo step, runs the adjust rule (also rule 0)
// and sets "proportional" on the first frame's aliases. Undo gives every
// frame whose representation changed its old one back.
class VRNSetContentRepresentationCmd : public VRNContentPlacementCmd
{
    PLATFORM_OBJECT(VRNSetContentRepresentationCmd, VRNContentPlacementCmd)

    VRNSetContentRepresentationCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    bool prepareWithContentRepresentations(
        const QList<std::shared_ptr<KPLContentRepresentation>> &representations,
        const QList<KPLShapeRepresentationPtr> &frames, platform::Error *error);
    // Creates, prepares and processes a command.
    static bool processWithContentRepresentations(
        const QList<std::shared_ptr<KPLContentRepresentation>> &representations,
        const QList<KPLShapeRepresentationPtr> &frames, unsigned adjustRule,
        platform::Error *error);

    // Without any new representation the command takes them away; otherwise
    // every frame must get one whose content it accepts.
    bool verifyArguments(platform::Error *error) override;

protected:
    QString affectedKeyPath() const override { return QStringLiteral("contentRepresentation"); }
    bool doDirectModifications(platform::Error *error) override;
    bool undoDirectModifications(platform::Error *error) override;
    bool redoDirectModifications(platform::Error *error) override;
    bool processFollowUpCommands(platform::Error *error) override;
};
