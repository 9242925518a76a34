/*
 * Registers the master page editor with its identifier and name key, and creates the
 * DDVMasterDocView it works in; the rest of the behaviour comes from DDVDocViewController.
 */
#include "DDVMasterPageEditorViewController.h"

#include "DocumentEditors/MasterPageEditor/DDVMasterDocView.h"

PLATFORM_DEFINE_CLASS(DDVMasterPageEditorViewController, [](platform::Class &c) {
    c.setVersion(1);
    c.setClassSide<VRNEditorViewControllerClassSide>(std::make_shared<DDVPageEditorClassSide>(
        QStringLiteral(".MasterPageEditorView"), QStringLiteral("MasterPageViewName"), 110, false));
})

std::shared_ptr<DDVPageSequenceDocView>
DDVMasterPageEditorViewController::makePageDocumentView(const platform::Rect &frame)
{
    return platform::create<DDVMasterDocView>(frame);
}
