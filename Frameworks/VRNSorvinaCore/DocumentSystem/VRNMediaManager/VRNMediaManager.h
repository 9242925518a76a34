#pragma once

#include "DocumentSystem/VRNDocumentService/VRNDocumentService.h"

// The per-document index of the media (images, PDF files) the model uses.
// The index itself comes with the media Parts, behind this interface; until
// then the manager keeps the document link and follows its model changes.
class VRNMediaManager : public VRNDocumentService
{
    PLATFORM_OBJECT(VRNMediaManager, VRNDocumentService)

    VRNMediaManager() = default;
};
