#pragma once

#include "DocumentSystem/VRNDocumentService/VRNDocumentService.h"

// The per-document keeper of content pipes: puts the content representations
// that commands add into their pipes and takes removed ones out. The
// bookkeeping comes with content pipes, behind this interface; until then the
// manager keeps the document link and follows its model changes.
class VRNContentPipeManager : public VRNDocumentService
{
    PLATFORM_OBJECT(VRNContentPipeManager, VRNDocumentService)

    VRNContentPipeManager() = default;
};
