#pragma once

#include "Interface/Responder.h"

#include <QIcon>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {
class View;
}

class VRNGUIElementManager;

// One interface contribution: a plain description (title, image, tool tip,
// target and action, key equivalent, state, the editor classes it applies to)
// that the element kinds turn into menu items, toolbar items or tool
// activations. The target is weak: an element whose target went away acts on
// the responder chain. An empty action means none.
class VRNGUIElement : public platform::Object, public platform::UserInterfaceItem
{
    PLATFORM_OBJECT(VRNGUIElement, platform::Object)

    VRNGUIElement() = default;
    explicit VRNGUIElement(const QString &identifier) : m_identifier(identifier) {}

    // Copies the description of another element (state and the mixed-state
    // flag stay as they are); the way one description is reused for another
    // kind.
    void initWithElement(const VRNGUIElement &element);

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image) { m_image = image; }
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString &toolTip) { m_toolTip = toolTip; }
    platform::ObjectPtr target() const { return m_target.lock(); }
    void setTarget(const platform::ObjectPtr &target) { m_target = target; }
    std::shared_ptr<platform::View> view() const { return m_view; }
    void setView(const std::shared_ptr<platform::View> &view) { m_view = view; }
    // Class names of the editors (document views, edit modes) the element
    // applies to.
    QStringList editorClasses() const { return m_editorClasses; }
    void setEditorClasses(const QStringList &classes) { m_editorClasses = classes; }
    long tag() const override { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    // Stored as the dispatch compares it: an upper-case key and exactly the
    // modifier bits to be pressed. Empty means none.
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString &key) { m_keyEquivalent = key; }
    unsigned long long keyEquivalentModifierMask() const { return m_keyMask; }
    void setKeyEquivalentModifierMask(unsigned long long mask) { m_keyMask = mask; }
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    QString groupIdentifier() const { return m_groupIdentifier; }
    void setGroupIdentifier(const QString &group) { m_groupIdentifier = group; }
    // 0 off, 1 on, -1 mixed.
    long long state() const { return m_state; }
    void setState(long long state) { m_state = state; }
    bool allowsMixedState() const { return m_allowsMixedState; }
    void setAllowsMixedState(bool allows) { m_allowsMixedState = allows; }
    QString action() const override { return m_action; }
    void setAction(const QString &action) { m_action = action; }

    // Hooks called by a manager; the base does nothing.
    virtual void hasBeenAddedToGUIElementManager(VRNGUIElementManager *manager);
    virtual void willBeRemovedFromGUIElementManager(VRNGUIElementManager *manager);

    // Whether the receiver of the action (the target, or what the action chain
    // finds) accepts the element now. No action: valid. A receiver that does
    // not perform the action or does not validate items: invalid.
    bool validate();
    // Whether the element is shown in a menu built now; the context is not
    // looked at.
    virtual bool shouldDisplayWithContext(const QVariant &context);
    // The reaction to the element's key equivalent; the base does nothing.
    virtual void elementAction(platform::Object *sender);
    // Off -> mixed (when allowed) or on; mixed -> on; on -> off.
    void setNextState();

    // The object a contributed command acts on: the current pane of the main
    // window's editor window (its document view for a document pane, else its
    // view), or null.
    static platform::ObjectPtr currentEditor();

    QString description() const override;

protected:
    // The receiver of the action: the target, else the action chain's.
    platform::Object *receiver();

private:
    QString m_text;
    QIcon m_image;
    QString m_toolTip;
    std::weak_ptr<platform::Object> m_target;
    std::shared_ptr<platform::View> m_view;
    QStringList m_editorClasses;
    long m_tag = 0;
    QString m_keyEquivalent;
    unsigned long long m_keyMask = 0;
    QString m_identifier;
    QString m_groupIdentifier;
    long long m_state = 0;
    bool m_allowsMixedState = false;
    QString m_action;
};

using VRNGUIElementPtr = std::shared_ptr<VRNGUIElement>;
