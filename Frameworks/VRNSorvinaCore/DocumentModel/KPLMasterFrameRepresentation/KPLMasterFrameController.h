#pragma once

#include "DocumentModel/KPLFrameController/KPLFrameController.h"

// The controller of a master frame: a frame controller that is never
// selectable, so clicks go through to the page.
class KPLMasterFrameController : public KPLFrameController
{
    PLATFORM_OBJECT(KPLMasterFrameController, KPLFrameController)

    KPLMasterFrameController() = default;

    QString viewClassName() const override;
    bool isSelectable() const override { return false; }
};
