#pragma once

#include "VRNDocumentLayerCmd.h"

// Makes a document layer the active one. Never recorded for undo; a layer
// the document does not hold is refused.
class VRNSetActiveDocumentLayerCmd : public VRNDocumentLayerCmd
{
    PLATFORM_OBJECT(VRNSetActiveDocumentLayerCmd, VRNDocumentLayerCmd)

    VRNSetActiveDocumentLayerCmd() = default;

    // False with an error naming "documentLayer" for a layer the document's
    // manager does not hold.
    bool prepareWithDocumentLayer(const KPLDocumentLayerPtr &layer,
                                  const std::shared_ptr<KPLDoc> &model, platform::Error *error);

    bool doCommand(platform::Error *error) override;
    void doNotify() override;
};
