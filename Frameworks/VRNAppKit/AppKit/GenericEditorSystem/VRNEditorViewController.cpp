/*
 * Base behaviour of an editor pane: it gives its view an identifier, finds the window and
 * controller that show it, and handles the close and exchange actions. A pane does not alter the
 * window's pane list itself; it asks the window controller to remove or replace it. The window
 * posts a notification when its panes change, and the pane passes that on as a change of
 * "canClose". While the view is not loaded there is no window to ask, so these lookups answer null
 * or false.
 */
#include "AppKit/GenericEditorSystem/VRNEditorViewController.h"

#include "AppKit/GenericEditorSystem/VRNEditorWindow.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"
#include "Categories/StringExtensions.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "VRNAppKit.h"

#include <QWidget>

using namespace platform;

const QString VRNEditorViewControllerWillCloseNotification =
    QStringLiteral("VRNEditorViewControllerWillClose");

PLATFORM_DEFINE_CLASS(VRNEditorViewController, [](Class &c) {
    c.setClassSide<VRNEditorViewControllerClassSide>(
        std::make_shared<VRNEditorViewControllerClassSide>());
    c.addAction(QStringLiteral("close:"), &VRNEditorViewController::closeAction);
    c.addAction(QStringLiteral("performClose:"), &VRNEditorViewController::performCloseAction);
    c.addAction(QStringLiteral("exchangeViewController:"),
                &VRNEditorViewController::exchangeViewController);
    c.addProperty(QStringLiteral("canClose"), &VRNEditorViewController::canClose);
})

VRNEditorViewController::VRNEditorViewController() = default;

VRNEditorViewController::~VRNEditorViewController()
{
    if (auto center = m_center.lock(); center && m_token)
        center->removeObserver(m_token);
}

void VRNEditorViewController::init()
{
    ViewController::init();
    // Held weakly so that the observer, which the notification centre holds, does not keep the
    // pane alive; lock() gives null once the pane is gone.
    std::weak_ptr<VRNEditorViewController> weak =
        std::static_pointer_cast<VRNEditorViewController>(self());
    m_center = NotificationCenter::defaultCenter();
    m_token = NotificationCenter::defaultCenter()->addObserver(
        VRNEditorWindowEditorViewControllersDidChangeNotification, nullptr,
        [weak](const NotificationPtr &notification) {
            auto pane = weak.lock();
            if (!pane || !pane->isViewLoaded())
                return;
            auto window = pane->view()->window();
            if (window && notification->object() == window) {
                // The window's list has already changed by now, so canClose() gives the new answer
                // even at willChange; the pair tells observers to read the key again.
                pane->willChangeValueForKey(QStringLiteral("canClose"));
                pane->didChangeValueForKey(QStringLiteral("canClose"));
            }
        });
}

const VRNEditorViewControllerClassSide &VRNEditorViewController::classSide(const Class &cls)
{
    // A class without a class side gets this shared default, with an empty identifier and the rank
    // NotFound. Being static, it stays valid behind the returned reference.
    static const VRNEditorViewControllerClassSide none;
    const auto *side = cls.classSide<VRNEditorViewControllerClassSide>();
    return side ? *side : none;
}

void VRNEditorViewController::loadView()
{
    ViewController::loadView();
    if (isViewLoaded())
        VRNAppKit::setIdentifierOfView(
            *view(), VRNAppKit::uniqueViewIdentifier(QStringLiteral("VRNEditorView")));
}

std::shared_ptr<VRNEditorWindowController> VRNEditorViewController::editorWindowController() const
{
    // Checked first so that a mere query does not make view() load the view.
    if (!isViewLoaded())
        return nullptr;
    auto window = const_cast<VRNEditorViewController *>(this)->view()->window();
    return window ? std::dynamic_pointer_cast<VRNEditorWindowController>(window->windowController())
                  : nullptr;
}

bool VRNEditorViewController::canClose() const
{
    if (!isViewLoaded())
        return false;
    auto window = std::dynamic_pointer_cast<VRNEditorWindow>(
        const_cast<VRNEditorViewController *>(this)->view()->window());
    return window && window->editorViewControllers().size() > 1;
}

void VRNEditorViewController::close()
{
    // Removal can drop the window's reference to the pane, so this one keeps it alive until the
    // call ends. The post comes first, while the pane is still in its window.
    auto keep = std::static_pointer_cast<VRNEditorViewController>(self());
    NotificationCenter::defaultCenter()->post(VRNEditorViewControllerWillCloseNotification, keep);
    if (auto controller = editorWindowController())
        controller->removeEditorViewController(keep);
}

void VRNEditorViewController::closeAction(Object *)
{
    if (prepareClosing())
        close();
    else
        beep();
}

void VRNEditorViewController::performCloseAction(Object *)
{
    if (!prepareClosing()) {
        beep();
        return;
    }
    auto controller = editorWindowController();
    // With one pane left the window is closed instead of the pane; with two or more only the pane
    // goes.
    if (controller && controller->editorViewControllers().size() == 1) {
        if (auto window = controller->window())
            window->performClose(this);
        return;
    }
    if (auto button = closeButton())
        button->widget()->update();
    close();
}

void VRNEditorViewController::exchangeViewController(Object *sender)
{
    // The identifier is taken from a menu item, from a sender with its own representedObject, or
    // from a sender's selected item, in that order. A sender with none of these leaves the variant
    // null, so the identifier is empty and the action beeps.
    QVariant represented;
    if (auto *item = dynamic_cast<MenuItem *>(sender))
        represented = item->representedObject();
    else if (sender && sender->objectClass().findProperty(QStringLiteral("representedObject")))
        represented = sender->valueForKey(QStringLiteral("representedObject"));
    else if (sender && sender->objectClass().findProperty(QStringLiteral("selectedItem")))
        represented = sender->valueForKeyPath(QStringLiteral("selectedItem.representedObject"));
    const QString identifier = represented.toString();
    auto controller = editorWindowController();
    if (identifier.isEmpty() || !controller) {
        beep();
        return;
    }
    auto keep = std::static_pointer_cast<VRNEditorViewController>(self());
    if (auto pane = controller->replaceEditorViewController(keep, identifier))
        pane->reloadData();
}

bool VRNEditorViewController::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == QLatin1String("performClose:") ||
        action == QLatin1String("exchangeViewController:"))
        return true;
    // "close:" needs a second pane, while "performClose:" stays enabled for a single one because
    // it then closes the window.
    if (action == QLatin1String("close:"))
        return canClose();
    return false;
}

namespace VRNAppKit {

QString identifierOfView(const View &view)
{
    return view.widget() ? view.widget()->objectName() : QString();
}

void setIdentifierOfView(View &view, const QString &identifier)
{
    if (view.widget())
        view.widget()->setObjectName(identifier);
}

QString uniqueViewIdentifier(const QString &kind)
{
    // The three-argument arg() fills all places in one pass, so a "%" sequence inside an argument
    // is not taken for a place marker.
    return QStringLiteral("%1.%2.%3").arg(bundleIdentifier(), kind, QORFoundation::UUIDString());
}

} // namespace VRNAppKit
