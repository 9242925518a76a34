/*
 * Runs a window of editor panes: it builds the window in code, shows a first pane, passes pane
 * operations on and turns menu choices into new panes. The controller keeps no pane list of its
 * own; the window holds the panes and the current one, so the forwarders only look it up and call
 * it. Loading goes through loadWindow, then windowDidLoad, which lets editorWindowDidLoad run once
 * for a given window. The queries for panes and the current pane ask isWindowLoaded() first and
 * answer empty or null before loading.
 */
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"

#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "Documents/Document.h"
#include "Foundation/VRNErrorTracker/VRNError.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "Interface/Menu.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"

using namespace platform;

// validateUserInterfaceItem compares against these same two strings, so an action renamed here
// must be renamed there too, or its menu item falls through to the base class's validation.
PLATFORM_DEFINE_CLASS(VRNEditorWindowController, [](Class &c) {
    c.addAction(QStringLiteral("addHorizontalView:"),
                &VRNEditorWindowController::addHorizontalView);
    c.addAction(QStringLiteral("addVerticalView:"), &VRNEditorWindowController::addVerticalView);
})

namespace VRNAppKit {

VRNEditorViewControllerPtr currentEditorViewController(WindowController &controller)
{
    if (auto *editor = dynamic_cast<VRNEditorWindowController *>(&controller))
        return editor->currentEditorViewController();
    return nullptr;
}

} // namespace VRNAppKit

void VRNEditorWindowController::setWindowChecked(const WindowPtr &window)
{
    // Null passes, so a window can also be taken away. setEditorWindow and loadWindow both come
    // through here, which keeps the cast in editorWindow() from failing on a window they set.
    PLATFORM_ASSERT(!window || window->isKindOf(VRNEditorWindow::staticClass()),
                    "window == nil || [window isKindOfClass:[VRNEditorWindow class]]");
    setWindow(window);
}

void VRNEditorWindowController::setEditorWindow(const std::shared_ptr<VRNEditorWindow> &window)
{
    setWindowChecked(window);
}

std::shared_ptr<VRNEditorWindow> VRNEditorWindowController::editorWindow()
{
    // Null both without a window and for one of another class; the forwarders below treat the two
    // alike and do nothing or return null.
    return std::dynamic_pointer_cast<VRNEditorWindow>(window());
}

void VRNEditorWindowController::loadWindow()
{
    auto window = create<VRNEditorWindow>(Rect(0, 0, 900, 700),
                                          TitledWindowMask | ClosableWindowMask |
                                              MiniaturizableWindowMask | ResizableWindowMask);
    auto content = create<View>(Rect(0, 0, 900, 700));
    content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    window->setContentView(content);
    auto main = create<SplitView>(content->bounds());
    main->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    main->setDividerThickness(1);
    // The window links the split view only weakly, so its place in the content view is what keeps
    // it alive once this function returns.
    content->addSubview(main);
    window->setMainSplitView(main);
    // Handed over last, so that whatever setWindow sets off already finds the content view and the
    // main split view in place.
    setWindowChecked(window);
}

void VRNEditorWindowController::windowDidLoad()
{
    auto window = this->window();
    // An expired weak pointer locks to null and so never equals the new window, even one at the
    // same address. A repeated announcement stops here, before the base class hears of it; a
    // different window is set up afresh.
    if (!window || window == m_loadedWindow.lock())
        return;
    // Recorded before the set-up below, so an announcement arriving during it returns early as
    // well.
    m_loadedWindow = window;
    WindowController::windowDidLoad();
    editorWindowDidLoad();
}

void VRNEditorWindowController::editorWindowDidLoad()
{
    auto window = editorWindow();
    if (!window)
        return;
    if (auto main = window->mainSplitView())
        VRNAppKit::setIdentifierOfView(
            *main, VRNAppKit::uniqueViewIdentifier(QStringLiteral("NSSplitView")));
    // The default constructor leaves the identifier empty; the window then starts without panes.
    if (!m_viewControllerIdentifier.isEmpty()) {
        // An identifier without registered editor leaves the window empty.
        if (auto pane = VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry()
                            ->createViewControllerForIdentifier(m_viewControllerIdentifier))
            window->setEditorViewController(pane);
    }
}

QString
VRNEditorWindowController::windowTitleForDocumentDisplayName(const QString &displayName) const
{
    // The accessors used here are not const. The loaded check keeps a mere question about the
    // title from reaching for the window too early.
    auto *self = const_cast<VRNEditorWindowController *>(this);
    auto current = self->isWindowLoaded() ? self->currentEditorViewController() : nullptr;
    if (!current)
        return displayName;
    QString title = displayName;
    // The pane's title is added only when it is the sole pane: "Scan" with one pane titled "Axial"
    // gives "Scan - Axial", while two panes, or an untitled one, leave "Scan".
    const auto panes = self->editorViewControllers();
    if (panes.size() == 1 && !panes.first()->title().isEmpty())
        title += QStringLiteral(" - %1").arg(panes.first()->title());
    return title;
}

// --- forwarders

QList<VRNEditorViewControllerPtr> VRNEditorWindowController::editorViewControllers()
{
    auto window = isWindowLoaded() ? editorWindow() : nullptr;
    return window ? window->editorViewControllers() : QList<VRNEditorViewControllerPtr>();
}

void VRNEditorWindowController::setEditorViewController(const VRNEditorViewControllerPtr &pane)
{
    if (auto window = editorWindow())
        window->setEditorViewController(pane);
}

void VRNEditorWindowController::addHorizontalEditorViewController(
    const VRNEditorViewControllerPtr &pane)
{
    if (auto window = editorWindow())
        window->addHorizontalEditorViewController(pane);
}

void VRNEditorWindowController::addVerticalEditorViewController(
    const VRNEditorViewControllerPtr &pane)
{
    if (auto window = editorWindow())
        window->addVerticalEditorViewController(pane);
}

VRNEditorViewControllerPtr
VRNEditorWindowController::addHorizontalEditorControllerWithIdentifier(const QString &identifier,
                                                                       Error *error)
{
    // Without an editor window the result is null and the error is left untouched.
    auto window = editorWindow();
    return window ? window->addHorizontalEditorControllerWithIdentifier(identifier, error)
                  : nullptr;
}

VRNEditorViewControllerPtr
VRNEditorWindowController::addVerticalEditorControllerWithIdentifier(const QString &identifier,
                                                                     Error *error)
{
    auto window = editorWindow();
    return window ? window->addVerticalEditorControllerWithIdentifier(identifier, error) : nullptr;
}

void VRNEditorWindowController::removeEditorViewController(const VRNEditorViewControllerPtr &pane)
{
    if (auto window = editorWindow())
        window->removeEditorViewController(pane);
}

void VRNEditorWindowController::removeAllEditorViewControllers()
{
    if (auto window = editorWindow())
        window->removeAllEditorViewControllers();
}

void VRNEditorWindowController::replaceEditorViewController(
    const VRNEditorViewControllerPtr &oldPane, const VRNEditorViewControllerPtr &newPane)
{
    if (auto window = editorWindow())
        window->replaceEditorViewController(oldPane, newPane);
}

VRNEditorViewControllerPtr
VRNEditorWindowController::replaceEditorViewController(const VRNEditorViewControllerPtr &oldPane,
                                                       const QString &identifier)
{
    auto window = editorWindow();
    return window ? window->replaceEditorViewController(oldPane, identifier) : nullptr;
}

VRNEditorViewControllerPtr VRNEditorWindowController::currentEditorViewController()
{
    auto window = isWindowLoaded() ? editorWindow() : nullptr;
    return window ? window->currentEditorViewController() : nullptr;
}

void VRNEditorWindowController::setCurrentEditorViewController(
    const VRNEditorViewControllerPtr &pane)
{
    if (auto window = editorWindow())
        window->setCurrentEditorViewController(pane);
}

void VRNEditorWindowController::restoreEditorsWithState(const QVariantMap &state)
{
    if (auto window = editorWindow())
        window->restoreEditorsWithState(state);
}

// --- actions

void VRNEditorWindowController::addView(Object *sender, bool vertical)
{
    QVariant represented;
    // Both kinds of sender carry the editor identifier as their represented object. Any other
    // sender, null included, fails both casts and is reported without adding a pane.
    if (auto *item = dynamic_cast<MenuItem *>(sender)) {
        represented = item->representedObject();
    } else if (auto *node = dynamic_cast<VRNSplitViewStructureNode *>(sender)) {
        represented = node->representedObject();
    } else {
        VRN_REPORT_ERROR(self(), &objectClass(),
                         QStringLiteral("sender is not an instance of NSMenuItem!"));
        return;
    }
    // An unset represented object converts to an empty string, so an item without an identifier is
    // ignored without a report.
    const QString identifier = represented.toString();
    if (identifier.isEmpty())
        return;
    Error error;
    const auto pane = vertical ? addVerticalEditorControllerWithIdentifier(identifier, &error)
                               : addHorizontalEditorControllerWithIdentifier(identifier, &error);
    Q_UNUSED(pane);
}

void VRNEditorWindowController::addHorizontalView(Object *sender)
{
    addView(sender, false);
}

void VRNEditorWindowController::addVerticalView(Object *sender)
{
    addView(sender, true);
}

bool VRNEditorWindowController::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action != QLatin1String("addHorizontalView:") &&
        action != QLatin1String("addVerticalView:"))
        return WindowController::validateUserInterfaceItem(item);
    // Stricter than addView, which also takes a structure node: for the two pane actions only menu
    // items can be enabled.
    const auto *menuItem = dynamic_cast<const MenuItem *>(&item);
    if (!menuItem)
        return false;
    // An identifier that the registry does not know disables the item.
    const Class *cls =
        VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry()->classWithIdentifier(
            menuItem->representedObject().toString());
    if (!cls)
        return false;
    // The editor class itself decides whether it suits the current document, so no pane has to be
    // created just to validate a menu.
    return VRNEditorViewController::classSide(*cls).validateForRepresentedObject(
        toVariant(document()));
}

void VRNEditorWindowController::windowWillClose(Window &closing)
{
    auto window = isWindowLoaded() ? editorWindow() : nullptr;
    // Panes are closed only when the closing window is this controller's own; the base class is
    // told in either case.
    if (window && window.get() == &closing) {
        // Cleared before the loop so that no pane is still the current one while it is being
        // closed.
        window->setCurrentEditorViewController(nullptr);
        // The loop runs over a copy of the pane list, so a pane whose close() changes the window's
        // list does not disturb it.
        for (const auto &pane : window->editorViewControllers())
            pane->close();
    }
    WindowController::windowWillClose(closing);
}
