/*
 * Registers the layout page editor with its identifier and name key, and creates the
 * DDVLayoutDocView it works in; the rest of the behaviour comes from DDVDocViewController.
 */
#include "DDVLayoutPageEditorViewController.h"

#include "DocumentEditors/LayoutPageEditor/DDVLayoutDocView.h"

PLATFORM_DEFINE_CLASS(DDVLayoutPageEditorViewController, [](platform::Class &c) {
    c.setVersion(1);
    c.setClassSide<VRNEditorViewControllerClassSide>(std::make_shared<DDVPageEditorClassSide>(
        QStringLiteral(".LayoutPageEditorView"), QStringLiteral("LayoutPageViewName"), 100, false));
})

std::shared_ptr<DDVPageSequenceDocView>
DDVLayoutPageEditorViewController::makePageDocumentView(const platform::Rect &frame)
{
    return platform::create<DDVLayoutDocView>(frame);
}
