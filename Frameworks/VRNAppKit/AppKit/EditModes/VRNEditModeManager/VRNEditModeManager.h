#pragma once

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"

#include "Foundation/NotificationCenter.h"
#include "Geometry/AffineTransform.h"
#include "Interface/Responder.h"

#include <QList>
#include <QRecursiveMutex>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace platform {
class Cursor;
class Document;
class View;
class Window;
} // namespace platform

class VRNEditModeManager;
using VRNEditModeManagerPtr = std::shared_ptr<VRNEditModeManager>;

extern const QString VRNEditModeManagerStackDidChangeNotification;
extern const QString VRNEditModeManagerEditModeArrayDidChangeNotification;
extern const QString VRNEditModeManagerDocumentViewDidChangeNotification;

// What the manager asks of the document view it is linked behind (the
// document editor's document view implements it; any view can be current).
class VRNEditModeDocumentView
{
public:
    virtual ~VRNEditModeDocumentView() = default;
    // Whether the mode may be used in this view.
    virtual bool validateEditMode(VRNEditMode &) { return false; }
    // Called after the manager changed its next responder.
    virtual void activeEditModeHasChanged() {}
    // From the view's coordinates to those of its content.
    virtual platform::AffineTransform inverseOriginTransform() const { return {}; }
};

// A window controller of a document editor: it shows the document cursor in
// its editor views.
class VRNDocumentCursorClient
{
public:
    virtual ~VRNDocumentCursorClient() = default;
    virtual void setDocumentCursor(const std::shared_ptr<platform::Cursor> &cursor) = 0;
};

// The tool box's side: the GUI elements of tools (their buttons, sub-tool
// entries and key equivalents) and the registry that performs an element's
// action for a typed key.
class VRNEditModeToolBox
{
public:
    virtual ~VRNEditModeToolBox() = default;
    virtual void addElementsForTool(const VRNEditModePtr &tool) = 0;
    // The first element of that mode; a null sub-identifier matches a null one.
    virtual void removeElementsWithEditModeIdentifier(const QString &identifier,
                                                      const QString &subIdentifier) = 0;
    // Performs the action of the element with that key equivalent (one upper
    // case character) and modifier mask; false when there is none.
    virtual bool doActionForGUIElementWithKeyEquivalent(const QString &key, quint64 mask) = 0;
};

// The process's keeper of the edit modes: the registered modes, the default
// tool and a stack of active modes whose top is the active mode.
//
// It follows the document, editor view controller and document view of the
// inspected window and links itself and the effective mode into the
// responder chain right behind that document view:
//   document view -> manager -> effective mode -> what followed the view.
// The effective mode is the active mode, or its parent when the active mode
// is a child that stands for its parent. It records every click in the
// effective mode's descriptors, runs the modal drag loop (a drag starts more
// than 0.1 s after the mouse-down; periodic events every 0.05 s feed
// autoscrolling; Escape aborts), offers typed keys to the tool box and lays a
// copy of the default tool over the mode while Command is held.
//
// Every stack operation holds the stack's re-entrant lock; in use everything
// runs on the main thread.
class VRNEditModeManager : public platform::Responder
{
    PLATFORM_OBJECT(VRNEditModeManager, platform::Responder)

    VRNEditModeManager();
    ~VRNEditModeManager() override;

    // The process's manager, made on first use as a VRNEditModeManager unless
    // sharedEditModeManagerOfClass made it first.
    static VRNEditModeManagerPtr sharedEditModeManager();
    // Makes the shared manager as a T when it does not exist yet; answers the
    // shared manager (null when it exists and is not a T).
    template <typename T> static std::shared_ptr<T> sharedEditModeManagerOfClass()
    {
        createShared(
            [] { return std::static_pointer_cast<VRNEditModeManager>(platform::create<T>()); });
        return std::dynamic_pointer_cast<T>(sharedEditModeManager());
    }
    static VRNEditModePtr editModeWithIdentifierInShared(const QString &identifier,
                                                         const QString &subIdentifier = {});

    // The tool box (weak hook; null until the GUI registry exists).
    static std::shared_ptr<VRNEditModeToolBox> toolBox();
    static void setToolBox(const std::shared_ptr<VRNEditModeToolBox> &toolBox);

    // --- registration
    void addEditMode(const VRNEditModePtr &mode);
    void removeEditMode(const VRNEditModePtr &mode);
    void removeEditModeWithIdentifier(const QString &identifier, const QString &subIdentifier);
    // Throws unless the mode is a tool.
    void registerDefaultTool(const VRNEditModePtr &tool);
    VRNEditModePtr defaultTool() const;
    // Pushes the default tool when there is no effective mode, then announces
    // the registered modes. A mode that refuses to be pushed throws on to the
    // caller's event boundary.
    void processChanges();
    // Depth-first in registration order, children before the next registered
    // mode; a null sub-identifier matches any.
    VRNEditModePtr editModeWithIdentifier(const QString &identifier,
                                          const QString &subIdentifier = {}) const;
    QList<VRNEditModePtr> editModesWithOwnerClass(const platform::Class *cls) const;
    QList<VRNEditModePtr> editModes() const;
    QList<VRNEditModePtr> toolRepresentationEditModesArray() const;

    // --- the stack
    QList<VRNEditModePtr> editModeStack() const;
    VRNEditModePtr baseEditMode() const;
    VRNEditModePtr activeEditMode() const;
    // The manager's next responder when that is a mode.
    VRNEditModePtr effectiveEditMode() const;
    VRNEditModePtr overriddenEditMode() const;
    // The parent of a child mode (the mode found for its identifier alone).
    VRNEditModePtr parentOf(const VRNEditMode &mode) const;

    bool pushEditModeToStack(const VRNEditModePtr &mode, const platform::ObjectPtr &sender);
    // Pushes and, when that succeeded, sends the event to the document view's
    // window so that the new mode receives it at once.
    bool pushEditModeToStack(const VRNEditModePtr &mode, const platform::Event &event,
                             const platform::ObjectPtr &sender);
    bool popEditModeFromStack();
    // Makes the mode the only mode on the stack, unwinding down to it or to
    // the topmost mode pushed by another mode.
    bool setBaseEditMode(const VRNEditModePtr &mode);
    // Escape: the active mode aborts its action and, when it agrees, is
    // taken off; repeated down the stack while the modes agree.
    bool abortCurrentAction();
    // Ends a Command override: pops its temporary tool.
    void endEditModeOverride();
    // Pops while the effective mode is not a tool.
    void fallbackToTool();
    // One fall-back at the next turn of the main loop, however often asked.
    void scheduleFallbackToTool();
    bool scheduledFallbackToTool() const { return m_scheduledFallbackToTool; }

    // --- the responder chain
    void setNextResponder(const std::shared_ptr<platform::Responder> &responder) override;
    bool acceptsFirstResponder() const override { return true; }

    // --- the current objects of the inspected window
    // Per-window state in a process-wide object: these are the objects of the
    // one inspected window (the main document window), linked weakly; they
    // read as null once that window's document is closed. When another window
    // becomes the inspected one, the manager leaves the previous document
    // view's responder chain as it found it and stops hearing that window
    // before it links behind the new one, so two document windows never share
    // the manager's state; the document cursor reaches only the window
    // controllers of the current document.
    std::shared_ptr<platform::Document> currentDocument() const;
    platform::ObjectPtr currentEditorViewController() const;
    std::shared_ptr<platform::View> currentDocumentView() const;
    // Subclasses that follow the document's changes override it and call the
    // base.
    virtual void inspectDocument(const std::shared_ptr<platform::Document> &document);
    void inspectEditorViewController(const platform::ObjectPtr &controller);
    void inspectDocumentView(const std::shared_ptr<platform::View> &view);
    // The inspected window's first responder changed: a document view (one
    // implementing VRNEditModeDocumentView) becomes current, null clears it,
    // any other responder leaves the current view in place.
    void inspectedFirstResponderChanged(const std::shared_ptr<platform::Responder> &responder);

    // --- the document cursor
    // The mode's cursor (null mode: the active mode), else the default cursor
    // of the topmost mode on the stack that has one.
    std::shared_ptr<platform::Cursor> documentCursorForEditMode(const VRNEditModePtr &mode) const;
    // Hands that cursor (the arrow without one) to every window controller of
    // the current document that shows document cursors.
    void setDocumentCursorForEditMode(const VRNEditModePtr &mode);
    static void updateDocumentCursor();
    static std::shared_ptr<platform::Cursor> documentCursor();

    // --- forwarding
    bool validateEditMode(VRNEditMode &mode);
    QList<std::shared_ptr<VRNGrabpointRepresentation>>
    validateGrabpoints(const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints);
    // Draws the effective mode's feedback.
    void drawRect(const platform::Rect &rect);

    // --- events
    void mouseDown(const platform::Event &event) override;
    // Runs the drag loop until the mouse button goes up.
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void keyDown(const platform::Event &event) override;
    void flagsChanged(const platform::Event &event) override;
    void cancelOperation(platform::Object *sender) override;

    // Descriptor maintenance, also for modes.
    void updateMouseDescriptorOfEditMode(VRNEditMode &mode, const platform::Event &event,
                                         platform::View *documentView);
    void invalidateMouseDescriptorOfEditMode(VRNEditMode &mode);
    void invalidateDraggingDescriptorOfEditMode(VRNEditMode &mode);
    void updateDraggingDescriptorOfEditMode(VRNEditMode &mode, platform::View *documentView,
                                            bool storePreviousValues);
    static void setDraggingDescriptorValid(VRNDraggingDescriptor *descriptor);
    void updateMouseDescriptorOfEditModeAfterAutoscroll(VRNEditMode &mode,
                                                        const platform::Point &delta);
    // Escape without modifiers, not a repeat.
    static bool shouldAbortWhileDraggingByKeyDown(const platform::Event &event);
    bool processKeyDownCharacter(QChar character, const platform::Event &event);

    // The event's position in the coordinates of the document view's content.
    static platform::Point positionOfEvent(const platform::Event &event, platform::View &view);
    // Seconds since 1 January 2001, the clock of clickDate.
    static double currentDate();

private:
    static void createShared(const std::function<VRNEditModeManagerPtr()> &make);
    // Lets go of the modes and the current objects while the application
    // object goes away, so that nothing of the interface outlives it.
    static void releaseSharedContents();
    void postNotification(const QString &name);
    bool replaceStackWith(const VRNEditModePtr &mode, bool askPrevious);
    bool parentAgreesToResign(VRNEditMode &mode);
    bool parentAgreesToBecome(VRNEditMode &mode);
    void insertIntoResponderChain();
    void removeFromResponderChain();
    void insertActiveEditModeIntoResponderChain();
    void removeEffectiveEditModeFromResponderChain();
    void activeEditModeHasChanged();
    void observeWindow(platform::Window *window);
    void mendFailedPreparation(qsizetype sequencesBefore,
                               const platform::ObjectPtr &operationBefore);

    bool m_scheduledFallbackToTool = false;
    mutable std::mutex m_propertyLock;
    VRNEditModePtr m_defaultTool;
    VRNEditModePtr m_overriddenEditMode;
    // Weak: the document owns its windows, their panes and views; the manager
    // only follows them and never keeps a closed one alive.
    std::weak_ptr<platform::Document> m_currentDocument;
    std::weak_ptr<platform::Object> m_currentEditorViewController;
    std::weak_ptr<platform::View> m_currentDocumentView;
    mutable QRecursiveMutex m_registrationLock;
    QList<VRNEditModePtr> m_editModes;
    mutable QRecursiveMutex m_stackLock;
    QList<VRNEditModePtr> m_editModeStack;
    std::weak_ptr<platform::Window> m_observedWindow;
};
