/*
 * Registers the editor for the cover and layout pages with its identifier and name key, and
 * creates the DDVCoverLayoutDocView it works in; the rest of the behaviour comes from
 * DDVDocViewController.
 */
#include "DDVCoverLayoutPageEditorViewController.h"

#include "DocumentEditors/CoverLayoutPageEditor/DDVCoverLayoutDocView.h"

PLATFORM_DEFINE_CLASS(DDVCoverLayoutPageEditorViewController, [](platform::Class &c) {
    c.setVersion(1);
    c.setClassSide<VRNEditorViewControllerClassSide>(std::make_shared<DDVPageEditorClassSide>(
        QStringLiteral(".CoverLayoutPageEditorView"), QStringLiteral("CoverLayoutPageViewName"),
        130, true));
})

std::shared_ptr<DDVPageSequenceDocView>
DDVCoverLayoutPageEditorViewController::makePageDocumentView(const platform::Rect &frame)
{
    return platform::create<DDVCoverLayoutDocView>(frame);
}
