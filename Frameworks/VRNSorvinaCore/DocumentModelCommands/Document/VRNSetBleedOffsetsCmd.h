#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"

#include <QVariant>

// Sets the document's four bleed offsets in its print settings, in points,
// kept in single precision as the print settings keep them. Undo gives the
// print settings back the four values they held before (or none).
class VRNSetBleedOffsetsCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNSetBleedOffsetsCmd, VRNModelCommand)

    VRNSetBleedOffsetsCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming the offset that is negative or not finite.
    bool prepareWithDocumentModel(const std::shared_ptr<KPLDoc> &documentModel, double leftOffset,
                                  double rightOffset, double topOffset, double bottomOffset,
                                  platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    // Top, left, bottom, right, as stored (an invalid value: none stored).
    using Offsets = std::array<QVariant, 4>;
    void apply(const Offsets &offsets);

    Offsets m_oldOffsets;
    Offsets m_newOffsets;
};
