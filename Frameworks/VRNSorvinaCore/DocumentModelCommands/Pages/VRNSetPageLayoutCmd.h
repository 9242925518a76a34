#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "VRNPageStructureRecord.h"

// Switches double pages and right-first page of a document: the layout
// pages take both flags, the master spreads double pages with right-first
// page always off (the cover is left alone); both sequences re-pair their
// spreads, and the document's attributes record the flags. A command that
// changes neither flag fails and leaves no undo step. Undo and redo bring
// back the very spreads of both sequences as they stood before and after
// the first do.
class VRNSetPageLayoutCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNSetPageLayoutCmd, VRNModelCommand)

    VRNSetPageLayoutCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    bool prepareWithDocumentModel(const std::shared_ptr<KPLDoc> &documentModel, bool doublePages,
                                  bool rightFirstPage, platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    // Applies the flags of the new attributes, re-pairing both sequences.
    bool apply(platform::Error *error);
    // Brings back both sequences and the two attributes as they were before
    // or after the first do.
    bool restore(bool after, platform::Error *error);

    QVariantMap m_oldDocumentAttributes;
    QVariantMap m_newDocumentAttributes;
    VRNPageStructureRecord m_masters;
    VRNPageStructureRecord m_layout;
};
