/*
 * Holds the description of one interface contribution and answers whether its action can be
 * performed now. Validation and display both start from the receiver, which is the live target or
 * else whatever the application finds for the action, so their answers can change from call to
 * call. The key reaction and the manager hooks are empty here for subclasses to fill.
 */
#include "AppKit/GUIRegistry/VRNGUIElement/VRNGUIElement.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"
#include "Interface/Application.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNGUIElement, [](Class &c) { c.setVersion(1); })

void VRNGUIElement::initWithElement(const VRNGUIElement &element)
{
    // No manager index is updated here, so copy the description before adding the element to a
    // manager. The view is shared with the source element, not duplicated.
    m_text = element.m_text;
    m_image = element.m_image;
    m_toolTip = element.m_toolTip;
    m_target = element.m_target;
    m_action = element.m_action;
    m_view = element.m_view;
    m_editorClasses = element.m_editorClasses;
    m_tag = element.m_tag;
    m_identifier = element.m_identifier;
    m_groupIdentifier = element.m_groupIdentifier;
    m_keyEquivalent = element.m_keyEquivalent;
    m_keyMask = element.m_keyMask;
}

void VRNGUIElement::hasBeenAddedToGUIElementManager(VRNGUIElementManager *) {}

void VRNGUIElement::willBeRemovedFromGUIElementManager(VRNGUIElementManager *) {}

Object *VRNGUIElement::receiver()
{
    // The returned raw pointer does not keep the target alive; use it at once and do not store it.
    if (auto target = m_target.lock())
        return target.get();
    Application *app = Application::instance();
    return app ? app->targetForAction(m_action, nullptr, this) : nullptr;
}

bool VRNGUIElement::validate()
{
    if (m_action.isEmpty())
        return true;
    Object *object = receiver();
    if (!object || !object->respondsToAction(m_action))
        return false;
    // Only a receiver that validates items may accept the element.
    if (auto *responder = dynamic_cast<Responder *>(object))
        return responder->validateUserInterfaceItem(*this);
    if (auto *validations = dynamic_cast<UserInterfaceValidations *>(object))
        return validations->validateUserInterfaceItem(*this);
    return false;
}

bool VRNGUIElement::shouldDisplayWithContext(const QVariant &)
{
    // An element without an action, such as a plain heading, is shown without looking for a
    // receiver; one whose receiver refuses it is left out.
    if (m_action.isEmpty())
        return true;
    Object *object = receiver();
    return object && object->respondsToAction(m_action) && validate();
}

void VRNGUIElement::elementAction(Object *) {}

void VRNGUIElement::setNextState()
{
    // With mixed allowed the cycle is 0, -1, 1, 0; without it, 0, 1, 0. Any other value stays as
    // it is.
    switch (m_state) {
    case 0:
        m_state = m_allowsMixedState ? -1 : 1;
        break;
    case -1:
        m_state = 1;
        break;
    case 1:
        m_state = 0;
        break;
    default:
        break;
    }
}

ObjectPtr VRNGUIElement::currentEditor()
{
    Application *app = Application::instance();
    auto window = app ? app->mainWindow() : nullptr;
    if (!window)
        return nullptr;
    auto controller =
        std::dynamic_pointer_cast<VRNEditorWindowController>(window->windowController());
    if (!controller)
        return nullptr;
    auto pane = controller->currentEditorViewController();
    if (!pane)
        return nullptr;
    // A document pane yields its document view rather than the pane's own view.
    if (auto document = std::dynamic_pointer_cast<VRNDocumentEditorViewController>(pane))
        return document->documentView();
    return pane->view();
}

QString VRNGUIElement::description() const
{
    return QStringLiteral("<%1: 0x%2>").arg(className()).arg(quintptr(this), 0, 16);
}
