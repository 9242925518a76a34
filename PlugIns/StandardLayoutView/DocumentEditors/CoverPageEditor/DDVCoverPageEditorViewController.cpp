/*
 * Registers the cover editor with its identifier and name key, and creates the DDVCoverDocView it
 * works in; the rest of the behaviour comes from DDVDocViewController.
 */
#include "DDVCoverPageEditorViewController.h"

#include "DocumentEditors/CoverPageEditor/DDVCoverDocView.h"

PLATFORM_DEFINE_CLASS(DDVCoverPageEditorViewController, [](platform::Class &c) {
    c.setVersion(1);
    c.setClassSide<VRNEditorViewControllerClassSide>(std::make_shared<DDVPageEditorClassSide>(
        QStringLiteral(".CoverPageEditorView"), QStringLiteral("CoverPageViewName"), 120, true));
})

std::shared_ptr<DDVPageSequenceDocView>
DDVCoverPageEditorViewController::makePageDocumentView(const platform::Rect &frame)
{
    return platform::create<DDVCoverDocView>(frame);
}
