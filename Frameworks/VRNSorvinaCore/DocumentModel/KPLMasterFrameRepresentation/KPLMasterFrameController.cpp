/*
 * Ties the master frame controller to its view, taking the name from the view class itself.
 */
#include "KPLMasterFrameController.h"

#include "KPLMasterFrameView.h"

PLATFORM_DEFINE_CLASS(KPLMasterFrameController, [](platform::Class &c) { c.setVersion(1); })

QString KPLMasterFrameController::viewClassName() const
{
    return KPLMasterFrameView::staticClass().name();
}
