/*
 * Assembles the frame inspector when its view loads: it creates the panes in display order and
 * equips the content pane with a sub-pane for each kind of content it can edit.
 */
#include "DDVFrameInspector.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVFrameContentInspectorPane/DDVFrameContentInspectorPane.h"
#include "Inspectors/DDVFrameInspectorPane/DDVFrameInspectorPane.h"
#include "Inspectors/DDVGroupContentInspectorViewController/DDVGroupContentInspectorViewController.h"
#include "Inspectors/DDVImageContentInspectorViewController/DDVImageContentInspectorViewController.h"
#include "Inspectors/DDVOutlineInspectorPane/DDVOutlineInspectorPane.h"
#include "Inspectors/DDVPDFContentInspectorViewController/DDVPDFContentInspectorViewController.h"
#include "Inspectors/DDVShadowInspectorPane/DDVShadowInspectorPane.h"
#include "Inspectors/DDVShapeInspectorPane/DDVShapeInspectorPane.h"
#include "Inspectors/DDVTextContentInspectorViewController/DDVTextContentInspectorViewController.h"

PLATFORM_DEFINE_CLASS(DDVFrameInspector, [](platform::Class &) {})

QString DDVFrameInspector::tooltip() const
{
    return ddvInspectorString(QStringLiteral("DDVFrameInspectorToolTip"));
}

void DDVFrameInspector::viewDidLoad()
{
    addPaneController(platform::create<DDVFrameInspectorPane>());
    addPaneController(platform::create<DDVShapeInspectorPane>());
    addPaneController(platform::create<DDVOutlineInspectorPane>());
    addPaneController(platform::create<DDVShadowInspectorPane>());
    // Kept in a variable because the sub-panes have to be registered on it. To support another
    // kind of content, register its sub-pane here; the content pane finds it by the handler class
    // name the sub-pane reports, so the order of these four calls does not set any position.
    auto content = platform::create<DDVFrameContentInspectorPane>();
    content->addContentViewController(platform::create<DDVTextContentInspectorViewController>());
    content->addContentViewController(platform::create<DDVGroupContentInspectorViewController>());
    content->addContentViewController(platform::create<DDVImageContentInspectorViewController>());
    content->addContentViewController(platform::create<DDVPDFContentInspectorViewController>());
    addPaneController(content);
    // Called last, so that the base class finds the panes already added.
    VRNInspectorController::viewDidLoad();
}
