/*
 * Gives the general hand mode its identity in the layout view's tool box: place, texts, image, key
 * and cursors. The scrolling itself is left to the base class, which this class only configures in
 * init and supplies with a cursor for the running action.
 */
#include "DDVHandTool.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/DDVSelectTool/DDVSelectTool.h"

#include "AppKit/Cursors/VRNCursors.h"

const QString DDVHandToolIdentifier = QStringLiteral("DDVHandToolIdentifier");

PLATFORM_DEFINE_CLASS(DDVHandTool, [](platform::Class &c) { c.setVersion(1); })

void DDVHandTool::init()
{
    // The base class is set up first, so that the values below replace any it sets itself.
    VRNHandEditMode::init();
    setOwnerClass(&staticClass());
    setIdentifier(DDVHandToolIdentifier);
    setDisplayGroupNumber(2);
    setDisplayOrderInGroup(1);
    setTitle(ddvLocalizedString(QStringLiteral("DDVToolPageMoveTitle"), QStringLiteral("Tool")));
    setToolTip(
        ddvLocalizedString(QStringLiteral("DDVToolPageMoveToolTip"), QStringLiteral("Tool")));
    setToolImage(DDVSelectTool::toolImageNamed(QStringLiteral("ToolHand.pdf")));
    setKeyEquivalent(QStringLiteral("H"));
    setKeyEquivalentModifierMask(0);
    setDefaultCursor(VRNAppKit::grayOpenHandCursor());
}

std::shared_ptr<platform::Cursor> DDVHandTool::actionCursor() const
{
    return VRNAppKit::grayClosedHandCursor();
}
