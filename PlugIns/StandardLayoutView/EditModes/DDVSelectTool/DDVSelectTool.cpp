/*
 * Sets up the arrow tool and routes its double clicks. handleMultiClick() asks
 * textFrameViewForDoubleClick() whether a text frame was hit; if so, the registered text tool
 * takes over through the DDVTextEditingStarter interface, and otherwise the base select mode
 * handles the event. The static toolImageNamed() also serves other tools of the plug-in.
 */
#include "DDVSelectTool.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "VRNStandardLayoutViewPlugIn.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"

#include "Foundation/Bundle.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"

#include <QFileInfo>

using namespace platform;

const QString DDVSelectToolIdentifier = QStringLiteral("DDVSelectToolIdentifier");

namespace {

// The text tool's identifier (the tool is registered by the text tool itself).
const QString TextCreationToolIdentifier = QStringLiteral("DDVTextCreationToolIdentifier");

} // namespace

PLATFORM_DEFINE_CLASS(DDVSelectTool, [](Class &c) { c.setVersion(1); })

void DDVSelectTool::init()
{
    // The base class is set up first, so that nothing it sets replaces the values below.
    VRNSelectEditMode::init();
    setIdentifier(DDVSelectToolIdentifier);
    setSubIdentifier(QString());
    setOwnerClass(&objectClass());
    setDisplayGroupNumber(0);
    setDisplayOrderInGroup(0);
    setToolBoxTexts(QStringLiteral("DDVToolSelectTitle"), QStringLiteral("DDVToolSelectToolTip"));
    setToolImage(toolImageNamed(QStringLiteral("ToolSelect.pdf")));
    setKeyEquivalent(QStringLiteral("V"));
    setKeyEquivalentModifierMask(0);
    setDefaultCursor(Cursor::arrowCursor());
}

QIcon DDVSelectTool::toolImageNamed(const QString &fileName)
{
    // The bundle is found through the plug-in's class and not through the calling tool, so each
    // caller searches the same resources.
    const auto bundle = Bundle::bundleForClass(VRNStandardLayoutViewPlugIn::staticClass());
    if (!bundle)
        return QIcon();
    QString path = bundle->pathForResource(fileName, QString());
    // The name is tried as given first, then its base name as SVG: "ToolSelect.pdf" falls back to
    // "ToolSelect" with the extension "svg". If neither is found the result is an empty icon,
    // which callers must accept.
    if (path.isEmpty())
        path =
            bundle->pathForResource(QFileInfo(fileName).completeBaseName(), QStringLiteral("svg"));
    return path.isEmpty() ? QIcon() : QIcon(path);
}

void DDVSelectTool::setToolBoxTexts(const QString &key, const QString &toolTipKey)
{
    const QString table = QStringLiteral("Tool");
    setTitle(ddvLocalizedString(key, table, QString()));
    setToolTip(ddvLocalizedString(toolTipKey, table, QString()));
}

// Walks from the selected frame view to its content view, that view's controller, the content
// representation and finally the content type. Each link may be absent, for instance in a frame
// without content, and any gap gives null, which leaves the click to the select mode. Only a click
// count of exactly 2 qualifies, so a triple click ends at the first check.
std::shared_ptr<KPXAbstractView> DDVSelectTool::textFrameViewForDoubleClick(const Event &event)
{
    if (event.clickCount() != 2 || !posDescriptor())
        return nullptr;
    auto frameView = std::dynamic_pointer_cast<KPLFrameView>(
        posDescriptor()->topSelectedViewOfClass(&KPLFrameView::staticClass(), nullptr, true));
    if (!frameView)
        return nullptr;
    const auto contentView = frameView->contentRepresentationView();
    auto *controller = contentView
                           ? dynamic_cast<KPLRepresentationController *>(contentView->controller())
                           : nullptr;
    const auto representation =
        controller
            ? std::dynamic_pointer_cast<KPLContentRepresentation>(controller->representation())
            : nullptr;
    const auto type = representation ? representation->contentType() : nullptr;
    if (!type || type->typeIdentifier() != KPLTextContentType)
        return nullptr;
    return frameView;
}

void DDVSelectTool::handleMultiClick(const Event &event)
{
    if (const auto frameView = textFrameViewForDoubleClick(event)) {
        // The tool is looked up by identifier at each double click and reached through the
        // interface only, so this class does not depend on the text tool's own type. The cast
        // gives null both when no tool is registered and when the one found cannot start typing.
        const auto textTool = VRNEditModeManager::sharedEditModeManager()->editModeWithIdentifier(
            TextCreationToolIdentifier);
        if (auto *starter = dynamic_cast<DDVTextEditingStarter *>(textTool.get())) {
            // The text edit mode sees a plain single click where the user
            // clicked, and places the insertion point there.
            const Event click =
                Event::mouseEvent(event.type(), event.locationInWindow(), 0, event.timestamp(),
                                  event.window(), 1, event.pressure());
            starter->startTextEditingWithEvent(&click, frameView, *this);
            return;
        }
        // Without a text tool the double click does what the select mode's does.
    }
    VRNSelectEditMode::handleMultiClick(event);
}
