#pragma once

#include "Documents/ViewController.h"
#include "Foundation/NotificationCenter.h"

#include <QString>
#include <QVariant>

#include <limits>
#include <memory>

namespace platform {
class Button;
class View;
} // namespace platform

class VRNEditorWindowController;

// Posted (object: the pane) right before a pane asks its window to remove it.
extern const QString
    VRNEditorViewControllerWillCloseNotification; // "VRNEditorViewControllerWillClose"

// What an editor kind answers as a class: its identifier (empty for an
// abstract kind, which cannot be registered), its menu title, whether it can
// show an object, and its place in menus (lower ranks first). Looked up along
// the superclass chain, as class methods are inherited.
class VRNEditorViewControllerClassSide
{
public:
    static constexpr unsigned long long NotFound = std::numeric_limits<long long>::max();

    VRNEditorViewControllerClassSide() = default;
    VRNEditorViewControllerClassSide(QString identifier, QString title,
                                     unsigned long long displayRank = NotFound)
        : m_identifier(std::move(identifier)), m_title(std::move(title)), m_displayRank(displayRank)
    {
    }
    virtual ~VRNEditorViewControllerClassSide() = default;

    virtual QString identifier() const { return m_identifier; }
    virtual QString title() const { return m_title; }
    virtual bool validateForRepresentedObject(const QVariant &) const { return false; }
    virtual unsigned long long displayRank() const { return m_displayRank; }

private:
    QString m_identifier;
    QString m_title;
    unsigned long long m_displayRank = NotFound;
};

// The base of every editor pane: a view controller that a plug-in registers
// by identifier, shown in an editor window (which owns it). It knows whether
// it is the window's current pane and closes itself through its window.
class VRNEditorViewController : public platform::ViewController
{
    PLATFORM_OBJECT(VRNEditorViewController, platform::ViewController)

    VRNEditorViewController();
    ~VRNEditorViewController() override;
    void init() override;

    // The class's answers (for any editor class).
    static const VRNEditorViewControllerClassSide &classSide(const platform::Class &cls);
    QString identifier() const { return classSide(objectClass()).identifier(); }

    bool isCurrentEditorViewController() const { return m_isCurrent; }
    virtual void becomeCurrentEditorViewController() { m_isCurrent = true; }
    virtual void resignCurrentEditorViewController() { m_isCurrent = false; }

    std::shared_ptr<platform::Button> closeButton() const { return m_closeButton.lock(); }
    void setCloseButton(const std::shared_ptr<platform::Button> &button) { m_closeButton = button; }
    std::shared_ptr<platform::View> initialFirstResponder() const
    {
        return m_initialFirstResponder.lock();
    }
    void setInitialFirstResponder(const std::shared_ptr<platform::View> &view)
    {
        m_initialFirstResponder = view;
    }

    // Rebuilds the pane's presentation; the base does nothing.
    virtual void reloadData() {}
    // Whether the pane agrees to close; the base agrees.
    virtual bool shouldClose() { return true; }
    // True when the pane's window holds more than one pane. Observers of the
    // key "canClose" hear when the window's panes change.
    bool canClose() const;
    // The editor window controller of the pane's window, or null.
    std::shared_ptr<VRNEditorWindowController> editorWindowController() const;

    // Tells the observers, then asks the window to remove the pane.
    void close();
    // Actions
    void closeAction(platform::Object *sender);
    void performCloseAction(platform::Object *sender);
    void exchangeViewController(platform::Object *sender);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;

protected:
    // Gives the view a unique identifier the window finds it by.
    void loadView() override;
    bool prepareClosing() { return shouldClose(); }

private:
    bool m_isCurrent = false;
    std::weak_ptr<platform::Button> m_closeButton;
    std::weak_ptr<platform::View> m_initialFirstResponder;
    platform::NotificationCenter::ObserverToken m_token;
    // Weak: objects that live until the process ends outlive the centre.
    std::weak_ptr<platform::NotificationCenter> m_center;
};

using VRNEditorViewControllerPtr = std::shared_ptr<VRNEditorViewController>;

namespace VRNAppKit {

// Identifiers of views (pane views and split views), kept with the view's
// widget so they go with it.
QString identifierOfView(const platform::View &view);
void setIdentifierOfView(platform::View &view, const QString &identifier);
// "org.vrn.VRNAppKit.<kind>.<new UUID>".
QString uniqueViewIdentifier(const QString &kind);

} // namespace VRNAppKit
