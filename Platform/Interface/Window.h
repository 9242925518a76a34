#pragma once

#include "Geometry/Rect.h"
#include "Interface/Event.h"
#include "Interface/Responder.h"
#include "Interface/WindowDelegate.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace platform {

class View;
class Window;
class WindowHost;
class Toolbar;
class Cursor;
class UndoManager;
class TextView;
using WindowPtr = std::shared_ptr<Window>;

// Style of a window (flags, combinable).
enum WindowStyleMask : unsigned {
    BorderlessWindowMask = 0,
    TitledWindowMask = 1,
    ClosableWindowMask = 2,
    MiniaturizableWindowMask = 4,
    ResizableWindowMask = 8,
    UtilityWindowMask = 16,  // panels: a small title bar (drawn by the window itself)
    DocModalWindowMask = 64, // sheets
    NonactivatingPanelMask = 128,
};

// Answers of modal sessions and sheets.
enum ModalResponse : long {
    ModalResponseStop = -1000,
    ModalResponseAbort = -1001,
    ModalResponseContinue = -1002,
    ModalResponseOK = 1,
    ModalResponseCancel = 0,
};

// Names of the window notifications (posted on the default centre, object the
// window).
extern const QString WindowDidBecomeKeyNotification;
extern const QString WindowDidResignKeyNotification;
extern const QString WindowDidBecomeMainNotification;
extern const QString WindowDidResignMainNotification;
extern const QString WindowWillCloseNotification;
extern const QString WindowDidResizeNotification;

// A top-level window: a QWidget of its own (the host) that holds the content
// view, tracks its first responder and delivers events to views.
//
// The content view fills the content area; its next responder is the window.
// The window's next responder is null; after it the action chain asks the
// delegate, the window controller and the controller's document (Application
// targetForAction).
//
// Key and main: Qt knows only the active window. The application keeps the
// key window (the active one) and the main window (the last active window
// that can become main; panels never do) itself.
//
// The window is owned by whoever made it (usually a window controller) and by
// the application's window list while it is ordered in; closing hides it and
// drops the list's reference, so a closed window that nobody holds is freed.
// One that is not released when closed (panels, controllers' windows) stays
// listed weakly while its owner keeps it. Main thread only.
class Window : public Responder
{
    PLATFORM_OBJECT(Window, Responder)

    Window();
    Window(const Rect &contentRect, unsigned styleMask);
    ~Window() override;
    void init() override;

    QWidget *widget() const;

    // --- content
    std::shared_ptr<View> contentView() const { return m_contentView; }
    void setContentView(const std::shared_ptr<View> &view);
    // The view that holds the content view in a window that draws its own
    // title bar (a titled utility panel): the title-bar strip on top, the
    // content view below it, in the window's coordinates. Null for windows
    // the window manager decorates, whose content view has no superview.
    std::shared_ptr<View> frameView() const { return m_frameView; }
    // The height of the title bar a utility panel draws.
    static constexpr double SmallTitleBarHeight = 16;
    // The frame of the window on the screen (y-down screen pixels, the way
    // Qt places windows): the content area with the title bar the window
    // draws itself and its menu bar and toolbar. A window's coordinates have
    // their origin at the bottom-left corner of that frame, which is the
    // content view's.
    Rect frame() const;
    void setFrame(const Rect &frame, bool display = true);
    // Between a frame and the content area it holds (y-down screen pixels):
    // the content area lies below the title bar, menu bar and toolbar.
    Rect frameRectForContentRect(const Rect &contentRect) const;
    Rect contentRectForFrameRect(const Rect &frameRect) const;
    void setContentSize(const Size &size);
    Size contentSize() const;
    void center();
    unsigned styleMask() const { return m_styleMask; }

    // --- title and document
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString representedFilename() const { return m_representedFilename; }
    void setRepresentedFilename(const QString &path);
    // Sets the title to the file's display name and represents the file.
    void setTitleWithRepresentedFilename(const QString &path);
    bool isDocumentEdited() const { return m_documentEdited; }
    void setDocumentEdited(bool edited);

    // --- delegate and controller (back links)
    WindowDelegate *delegate() const;
    // The delegate is kept weakly when it is an Object given as a shared
    // pointer; a plain delegate must outlive the window or be reset.
    void setDelegate(WindowDelegate *delegate);
    void setDelegateObject(const ObjectPtr &delegate);
    // The delegate given as an object (null for a plain delegate).
    ObjectPtr delegateObject() const { return m_delegateObject.lock(); }
    std::shared_ptr<Responder> windowController() const { return m_windowController.lock(); }
    void setWindowController(const std::shared_ptr<Responder> &controller);

    // --- first responder
    std::shared_ptr<Responder> firstResponder() const;
    // Asks the current first responder to resign and the new one to accept
    // and become; null makes the window itself first responder. False when
    // either refused.
    virtual bool makeFirstResponder(const std::shared_ptr<Responder> &responder);
    // The view that would be first responder when the window opens.
    void setInitialFirstResponder(const std::shared_ptr<View> &view)
    {
        m_initialFirstResponder = view;
    }

    // --- field editor
    // The text view the window's text fields share for editing, made on
    // first use when createFlag is set (null otherwise). forObject is the
    // control about to be edited; subclasses may answer an editor of its own.
    virtual std::shared_ptr<TextView> fieldEditor(bool createFlag, Object *forObject);
    // Installs another shared field editor (a subclass of the text view).
    void setFieldEditor(const std::shared_ptr<TextView> &editor) { m_fieldEditor = editor; }
    // Ends the editing of the field editor (the shared one, or a control's
    // own editor that is first responder): true when it had none or its
    // text was taken (force: ends it even when its delegate refuses).
    bool endEditingFor(Object *object, bool force = false);
    // The key-view loop: the window's controls that Tab reaches (enabled,
    // shown, taking the keyboard by Tab; labels never do), in reading
    // order: row by row from the top, left to right in a row. Tab moves the
    // keyboard to the control after from (Shift+Tab: before it), wrapping
    // round (from null: to the first, or the last); false when there is
    // none.
    bool selectKeyViewFollowingWidget(QWidget *from, bool forward);
    // Told by a field editor whose editing Return ended (the field took its
    // text): the key goes on to the window's default button.
    void fieldEditorDidEndEditingWithReturn() { m_returnEndedFieldEditing = true; }

    // --- order and state
    void makeKeyAndOrderFront(Object *sender = nullptr);
    void orderFront(Object *sender = nullptr);
    void orderOut(Object *sender = nullptr);
    bool isVisible() const;
    bool isKeyWindow() const;
    bool isMainWindow() const;
    virtual bool canBecomeKeyWindow() const;
    virtual bool canBecomeMainWindow() const;
    // Called by the application as the key and main windows change.
    virtual void becomeKeyWindow();
    virtual void resignKeyWindow();
    virtual void becomeMainWindow();
    virtual void resignMainWindow();

    // Asks the delegate, then closes; the close button and "performClose:" go
    // this way. Beeps when the delegate refuses.
    void performClose(Object *sender);
    // Closes without asking: will-close, hidden, dropped from the window list.
    virtual void close();
    bool isReleasedWhenClosed() const { return m_releasedWhenClosed; }
    void setReleasedWhenClosed(bool released) { m_releasedWhenClosed = released; }

    // --- events
    // Delivers an event: mouse-down to the view under it (which may become
    // first responder), dragged and up to the view that took the down, keys
    // to the first responder, entered/exited/moved to tracking areas.
    virtual void sendEvent(const Event &event);
    // The event being delivered (during sendEvent), else null.
    const Event *currentEvent() const;
    // The window's location of the mouse (window coordinates).
    Point mouseLocationOutsideOfEventStream() const;
    // Whether mouse-moved events go to the first responder (base: false).
    bool acceptsMouseMovedEvents() const { return m_acceptsMouseMoved; }
    void setAcceptsMouseMovedEvents(bool on) { m_acceptsMouseMoved = on; }
    // Rebuilds a view's cursor rectangles (discard, then resetCursorRects) and
    // re-evaluates the cursor.
    void invalidateCursorRectsForView(View *view);
    // Re-evaluates tracking areas and cursor rectangles for the last mouse
    // position (after views moved or scrolled).
    void updateTrackingAreasForMouse();
    // An event from Qt (through a host widget): completes click count and
    // movement deltas, then delivers it, or queues it for a waiting tracking
    // loop (Application::nextEventMatchingMask).
    //
    // This is where exceptions stop: an exception that a handler of the event
    // throws (a broken precondition, an unknown selector) is logged with the
    // event and the event ends there, because an exception must not cross
    // Qt's event loop and one event must never end the program. Handlers
    // below do not catch platform::Exception themselves.
    //
    // hostTime is the time in seconds the host gave the event (the window
    // system's own clock). Two presses make a double click when their host
    // times are within the double-click interval, however long the first one
    // took to handle; without a host time the event's timestamp counts.
    void sendEventFromHost(Event event, std::optional<double> hostTime = std::nullopt);
    // The mouse left the window: exits every tracking area it was in.
    void mouseLeftWindow();

    // --- panels
    bool isFloatingPanel() const { return m_floating; }
    void setFloatingPanel(bool floating);
    bool becomesKeyOnlyIfNeeded() const { return m_becomesKeyOnlyIfNeeded; }
    void setBecomesKeyOnlyIfNeeded(bool on) { m_becomesKeyOnlyIfNeeded = on; }
    bool hidesOnDeactivate() const { return m_hidesOnDeactivate; }
    void setHidesOnDeactivate(bool on) { m_hidesOnDeactivate = on; }

    // --- sheets: window-modal dialogs
    // Shows the sheet over this window; the handler gets the response given
    // to endSheet. One sheet at a time: a second waits for the first to end.
    void beginSheet(const WindowPtr &sheet, std::function<void(long response)> completion);
    void endSheet(const WindowPtr &sheet, long response = ModalResponseStop);
    WindowPtr attachedSheet() const;
    WindowPtr sheetParent() const { return m_sheetParent.lock(); }

    // --- toolbar
    std::shared_ptr<Toolbar> toolbar() const { return m_toolbar; }
    void setToolbar(const std::shared_ptr<Toolbar> &toolbar);
    void toggleToolbarShown(Object *sender);

    // --- frame autosave and restoration
    // Saves the frame under the name in the user defaults each time it
    // changes, and restores it now when one is saved. False when another
    // window uses the name.
    bool setFrameAutosaveName(const QString &name);
    QString frameAutosaveName() const { return m_frameAutosaveName; }
    void saveFrameUsingName(const QString &name) const;
    bool setFrameUsingName(const QString &name);
    // Restoration: the identifier and the class that re-creates the window;
    // the state is written to our own store under the XDG state folder.
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    bool isRestorable() const { return m_restorable; }
    void setRestorable(bool restorable) { m_restorable = restorable; }
    QString restorationClass() const { return m_restorationClass; }
    void setRestorationClass(const QString &className) { m_restorationClass = className; }
    // Extra state of the window's owner, stored with its frame.
    virtual QVariantMap encodeRestorableState() const;
    virtual void restoreState(const QVariantMap &state);

    // The window's level in its own Qt window; for tests and embedding.
    WindowHost *host() const;

    // Actions
    void performCloseAction(Object *sender) { performClose(sender); }
    void performMiniaturize(Object *sender);
    // Undo and redo through undoManager(); their items read "Undo <name>".
    void undo(Object *sender);
    void redo(Object *sender);
    // The delegate's, else that of a supplemental target that keeps one (the
    // document), else the window's own.
    std::shared_ptr<UndoManager> undoManager() const override;
    void performZoom(Object *sender);
    bool validateUserInterfaceItem(const UserInterfaceItem &item) override;
    QList<ObjectPtr> supplementalTargets() const override;
    void keyDown(const Event &event) override;
    void noResponderFor(const Event &event) override;

private:
    friend class WindowHost;
    friend class Application;
    friend class View;
    void deliverMouse(const Event &event);
    void updateTracking(const Event &event, bool mouseLeftWindow);
    // Clicks the window's visible, enabled button that Escape (Return)
    // presses; false when it has none.
    bool performEscapeKeyEquivalent();
    bool performReturnKeyEquivalent();
    void applyTitle();
    void frameChanged(bool moved);
    // The view at the top of the window's view tree: the frame view, else
    // the content view.
    std::shared_ptr<View> rootView() const;
    // Sizes the frame view to the Qt window's content area now (a hidden
    // window lays out its widgets only when shown).
    void layoutFrameView();
    // The height above the content area: own title bar, menu bar, toolbar.
    double heightAboveContent() const;

    QPointer<WindowHost> m_host;
    unsigned m_styleMask =
        TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask | ResizableWindowMask;
    std::shared_ptr<View> m_contentView;
    std::shared_ptr<View> m_frameView;
    std::weak_ptr<Responder> m_firstResponder;
    std::weak_ptr<View> m_initialFirstResponder;
    std::weak_ptr<View> m_mouseDownView;
    WindowDelegate *m_delegate = nullptr;
    std::weak_ptr<Object> m_delegateObject;
    std::weak_ptr<Responder> m_windowController;
    QString m_title;
    QString m_representedFilename;
    bool m_documentEdited = false;
    bool m_releasedWhenClosed = true;
    bool m_acceptsMouseMoved = false;
    bool m_floating = false;
    bool m_becomesKeyOnlyIfNeeded = false;
    bool m_hidesOnDeactivate = false;
    bool m_restorable = false;
    bool m_closing = false;
    bool m_escapeUnanswered = false;
    // Set while a key is handled: Return (Enter) went unanswered, or ended
    // the editing of a field.
    bool m_returnUnanswered = false;
    bool m_returnEndedFieldEditing = false;
    QString m_frameAutosaveName;
    QString m_identifier;
    QString m_restorationClass;
    std::shared_ptr<Toolbar> m_toolbar;
    const Event *m_currentEvent = nullptr;
    Point m_lastMouseLocation;
    bool m_mouseInside = false;
    std::shared_ptr<Cursor> m_shownCursor;
    struct SheetRecord;
    std::vector<std::shared_ptr<SheetRecord>> m_sheets;
    std::weak_ptr<Window> m_sheetParent;
    mutable std::shared_ptr<UndoManager> m_ownUndoManager;
    std::shared_ptr<TextView> m_fieldEditor;
};

} // namespace platform
