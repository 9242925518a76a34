#include "Interface/Window.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/FirstKeyView.h"
#include "Interface/Hosts.h"
#include "Interface/Menu.h"
#include "Interface/Panel.h"
#include "Interface/TextField.h"
#include "Interface/Toolbar.h"
#include "Interface/View.h"
#include "Interface/WindowFrameView.h"
#include "Text/TextView.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSizeGrip>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace platform {

const QString WindowDidBecomeKeyNotification = QStringLiteral("WindowDidBecomeKeyNotification");
const QString WindowDidResignKeyNotification = QStringLiteral("WindowDidResignKeyNotification");
const QString WindowDidBecomeMainNotification = QStringLiteral("WindowDidBecomeMainNotification");
const QString WindowDidResignMainNotification = QStringLiteral("WindowDidResignMainNotification");
const QString WindowWillCloseNotification = QStringLiteral("WindowWillCloseNotification");
const QString WindowDidResizeNotification = QStringLiteral("WindowDidResizeNotification");

PLATFORM_DEFINE_CLASS(Window, [](Class &cls) {
    cls.addAction(QStringLiteral("performClose:"), &Window::performCloseAction);
    cls.addAction(QStringLiteral("performMiniaturize:"), &Window::performMiniaturize);
    cls.addAction(QStringLiteral("performZoom:"), &Window::performZoom);
    cls.addAction(QStringLiteral("toggleToolbarShown:"), &Window::toggleToolbarShown);
    cls.addAction(QStringLiteral("undo:"), &Window::undo);
    cls.addAction(QStringLiteral("redo:"), &Window::redo);
})
PLATFORM_DEFINE_CLASS(Panel, [](Class &) {})

struct Window::SheetRecord
{
    WindowPtr sheet;
    std::function<void(long)> completion;
    bool shown = false;
};

namespace {

// Names in use by windows that autosave their frames. Never destroyed:
// windows that live until the process ends (kept by the application's window
// list) are destroyed after the statics and still take their name out.
QHash<QString, const Window *> &autosaveNames()
{
    static auto *names = new QHash<QString, const Window *>;
    return *names;
}

QString frameKey(const QString &name)
{
    return QStringLiteral("Window Frame ") + name;
}

// Titled utility panels draw their own small title bar; the window manager
// leaves them undecorated.
bool drawsOwnTitleBar(unsigned styleMask)
{
    return (styleMask & UtilityWindowMask) && (styleMask & TitledWindowMask);
}

// Room for the title bar a window manager puts above a window that has not
// been shown yet (its frame margins are known only once it is).
constexpr int TitleBarAllowance = 30;
// How far a window moves down and right from one it would cover exactly.
constexpr int CascadeStep = 24;

// Places a window that is about to be shown on its screen's available area,
// its title bar included, and moves it off another visible window of its
// kind that stands at exactly the same place (document windows and panels
// cascade instead of stacking). Sheets and borderless windows are placed by
// their owners.
void placeOnScreen(Window &window, QMainWindow &host, unsigned styleMask)
{
    if (!(styleMask & TitledWindowMask) || (styleMask & DocModalWindowMask) || window.sheetParent())
        return;
    QRect g = host.geometry();
    QScreen *screen = QGuiApplication::screenAt(g.center());
    if (!screen)
        screen = host.screen() ? host.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QMargins margins;
    if (!(host.windowFlags() & Qt::FramelessWindowHint)) {
        const QRect client = host.geometry();
        const QRect frame = host.frameGeometry();
        margins = frame.size() != client.size()
                      ? QMargins(client.left() - frame.left(), client.top() - frame.top(),
                                 frame.right() - client.right(), frame.bottom() - client.bottom())
                      : QMargins(0, TitleBarAllowance, 0, 0);
    }
    const QRect inner = screen->availableGeometry().marginsRemoved(margins);
    if (inner.isEmpty())
        return;
    // A cascaded window keeps its step and gives up size at the far edges
    // (down to half the area); any other moves back inside.
    const auto fit = [&inner](QRect &rect, bool cascaded) {
        rect.setWidth(std::min(rect.width(), inner.width()));
        rect.setHeight(std::min(rect.height(), inner.height()));
        if (rect.right() > inner.right()) {
            if (cascaded && inner.right() - rect.left() >= inner.width() / 2)
                rect.setRight(inner.right());
            else
                rect.moveRight(inner.right());
        }
        if (rect.bottom() > inner.bottom()) {
            if (cascaded && inner.bottom() - rect.top() >= inner.height() / 2)
                rect.setBottom(inner.bottom());
            else
                rect.moveBottom(inner.bottom());
        }
        if (rect.left() < inner.left())
            rect.moveLeft(inner.left());
        if (rect.top() < inner.top())
            rect.moveTop(inner.top());
    };
    // Where the window would stand on the screen is what must not be taken:
    // two windows asked for at different places off the screen's edge are
    // moved to the same place inside it.
    fit(g, false);
    if (auto *app = Application::instance()) {
        const auto windows = app->windows();
        const auto covers = [&](const QRect &rect) {
            return std::any_of(windows.begin(), windows.end(), [&](const WindowPtr &other) {
                return other.get() != &window && other->isVisible() &&
                       other->canBecomeMainWindow() == window.canBecomeMainWindow() &&
                       other->host()->geometry().topLeft() == rect.topLeft();
            });
        };
        bool cascaded = false;
        for (int i = 0; i < 50 && covers(g); ++i) {
            g.translate(CascadeStep, CascadeStep);
            cascaded = true;
        }
        if (cascaded)
            fit(g, true);
    }
    if (g != host.geometry())
        host.setGeometry(g);
}

} // namespace

Window::Window()
    : Window(Rect(0, 0, 400, 300),
             TitledWindowMask | ClosableWindowMask | MiniaturizableWindowMask | ResizableWindowMask)
{
}

Window::Window(const Rect &contentRect, unsigned styleMask) : m_styleMask(styleMask)
{
    m_host = new WindowHost(this);
    const int bar = drawsOwnTitleBar(styleMask) ? int(SmallTitleBarHeight) : 0;
    m_host->resize(std::max(1, int(std::lround(contentRect.size.width))),
                   std::max(1, int(std::lround(contentRect.size.height))) + bar);
    if (contentRect.origin.x != 0 || contentRect.origin.y != 0)
        m_host->move(int(contentRect.origin.x), int(contentRect.origin.y));
    Qt::WindowFlags flags = Qt::Window;
    if (styleMask == BorderlessWindowMask || bar > 0)
        flags |= Qt::FramelessWindowHint;
    m_host->setWindowFlags(flags);
}

Window::~Window()
{
    if (!m_frameAutosaveName.isEmpty())
        autosaveNames().remove(m_frameAutosaveName);
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) {
        // After Qt has gone: leave the widgets alone (see View).
        if (m_host)
            m_host->detach();
        return;
    }
    if (m_contentView && m_contentView->widget())
        m_contentView->widget()->setParent(nullptr);
    // The frame view's widget and those of the title-bar views go with the
    // frame view, not with the Qt window.
    if (m_frameView && m_frameView->widget())
        m_frameView->widget()->setParent(nullptr);
    if (m_host) {
        m_host->detach();
        delete m_host.data();
    }
}

void Window::init()
{
    Responder::init();
    double height = m_host->height();
    if (drawsOwnTitleBar(m_styleMask)) {
        auto self = std::static_pointer_cast<Window>(shared_from_this());
        m_frameView = create<WindowFrameView>(Rect(0, 0, m_host->width(), m_host->height()));
        m_host->setCentralWidget(m_frameView->widget());
        m_frameView->widget()->show();
        m_frameView->setHierarchyNextResponder(self);
        m_frameView->setWindowInternal(self);
        height = std::max(0.0, height - SmallTitleBarHeight);
        // Without the window manager's border, a resizable panel is resized
        // by a grip at its bottom-right corner.
        if (m_styleMask & ResizableWindowMask) {
            auto *grip = new QSizeGrip(m_host);
            grip->show();
            m_host->setSizeGrip(grip);
        }
    }
    auto content = create<View>(Rect(0, 0, m_host->width(), height));
    setContentView(content);
}

QWidget *Window::widget() const
{
    return m_host;
}

WindowHost *Window::host() const
{
    return m_host;
}

// --- content

void Window::setContentView(const std::shared_ptr<View> &view)
{
    if (!view || view == m_contentView)
        return;
    if (m_frameView) {
        auto self = std::static_pointer_cast<Window>(shared_from_this());
        if (m_contentView) {
            m_contentView->removeFromSuperview();
            m_contentView->setHierarchyNextResponder(nullptr);
        }
        view->removeFromSuperview();
        m_contentView = view;
        // Behind the views of the title bar.
        view->setFrame(static_cast<WindowFrameView &>(*m_frameView).contentRect());
        m_frameView->addSubview(view, WindowOrderingMode::Below, nullptr);
        view->setHierarchyNextResponder(self);
        return;
    }
    const QSize size = m_host->centralWidget() ? m_host->centralWidget()->size() : m_host->size();
    if (m_contentView) {
        if (m_host->centralWidget() == m_contentView->widget())
            m_host->takeCentralWidget();
        m_contentView->setHierarchyNextResponder(nullptr);
        m_contentView->setWindowInternal(nullptr);
    }
    view->removeFromSuperview();
    m_contentView = view;
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    m_host->setCentralWidget(view->widget());
    view->widget()->show();
    view->setFrame(Rect(0, 0, size.width(), size.height()));
    view->setHierarchyNextResponder(self);
    view->setWindowInternal(self);
}

std::shared_ptr<View> Window::rootView() const
{
    return m_frameView ? m_frameView : m_contentView;
}

Rect Window::frame() const
{
    const QRect g = m_host->geometry();
    return Rect(g.x(), g.y(), g.width(), g.height());
}

void Window::setFrame(const Rect &frame, bool)
{
    m_host->setGeometry(int(std::lround(frame.origin.x)), int(std::lround(frame.origin.y)),
                        int(std::lround(frame.size.width)), int(std::lround(frame.size.height)));
    layoutFrameView();
}

namespace {

// Set on a window's host while its frame is one saved by name: the outer
// frame as the user left it, the menu bar of a document window included.
const char *const savedFrameProperty = "sorvinaSavedFrame";

int chromeHeight(const QMainWindow *host)
{
    int extra = 0;
    if (QWidget *menu = host->menuWidget(); menu && !menu->isHidden())
        extra += menu->sizeHint().height();
    for (QToolBar *bar : host->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly))
        if (!bar->isHidden())
            extra += bar->sizeHint().height();
    return extra;
}

} // namespace

double Window::heightAboveContent() const
{
    return (m_frameView ? SmallTitleBarHeight : 0) + chromeHeight(m_host);
}

Rect Window::frameRectForContentRect(const Rect &contentRect) const
{
    const double above = heightAboveContent();
    return Rect(contentRect.origin.x, contentRect.origin.y - above, contentRect.size.width,
                contentRect.size.height + above);
}

Rect Window::contentRectForFrameRect(const Rect &frameRect) const
{
    const double above = heightAboveContent();
    return Rect(frameRect.origin.x, frameRect.origin.y + above, frameRect.size.width,
                std::max(0.0, frameRect.size.height - above));
}

void Window::layoutFrameView()
{
    if (!m_frameView || !m_frameView->widget())
        return;
    const int w = m_host->width();
    const int h = std::max(0, m_host->height() - chromeHeight(m_host));
    m_frameView->widget()->resize(w, h);
    m_frameView->setFrame(Rect(0, 0, w, h));
    // The content view fills the rest even when the size stayed (a caller
    // may have moved it).
    if (m_contentView) {
        const Rect content = static_cast<WindowFrameView &>(*m_frameView).contentRect();
        if (!(m_contentView->frame() == content))
            m_contentView->setFrame(content);
    }
}

void Window::setContentSize(const Size &size)
{
    // The size asked for now is the content's, not a saved frame's.
    m_host->setProperty(savedFrameProperty, QVariant());
    const int w = std::max(1, int(std::lround(size.width)));
    const int h = std::max(1, int(std::lround(size.height)));
    if (m_frameView) {
        m_host->resize(w, h + int(SmallTitleBarHeight) + chromeHeight(m_host));
        layoutFrameView();
        return;
    }
    m_host->resize(w, h + chromeHeight(m_host));
    if (m_contentView && m_contentView->widget()) {
        m_contentView->widget()->resize(w, h);
        m_contentView->setFrame(Rect(0, 0, w, h));
    }
}

Size Window::contentSize() const
{
    return m_contentView ? m_contentView->frame().size : Size();
}

void Window::center()
{
    QScreen *screen = m_host->screen() ? m_host->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect g = m_host->frameGeometry();
    g.moveCenter(available.center());
    g.moveTop(std::max(available.top(), available.top() + (available.height() - g.height()) / 3));
    m_host->move(g.topLeft());
}

// --- title and document

void Window::applyTitle()
{
    // "[*]" is where Qt shows the edited mark.
    m_host->setWindowTitle(m_title + QStringLiteral("[*]"));
    m_host->setWindowModified(m_documentEdited);
    m_host->setWindowFilePath(m_representedFilename);
    if (m_frameView)
        m_frameView->setNeedsDisplayInRect(
            static_cast<WindowFrameView &>(*m_frameView).titleBarRect());
}

void Window::setTitle(const QString &title)
{
    m_title = title;
    applyTitle();
    if (auto *app = Application::instance())
        app->setNeedsMenuUpdate();
}

void Window::setRepresentedFilename(const QString &path)
{
    m_representedFilename = path;
    applyTitle();
}

void Window::setTitleWithRepresentedFilename(const QString &path)
{
    m_representedFilename = path;
    m_title = QFileInfo(path).fileName();
    applyTitle();
}

void Window::setDocumentEdited(bool edited)
{
    m_documentEdited = edited;
    applyTitle();
}

// --- delegate and controller

WindowDelegate *Window::delegate() const
{
    if (m_delegate)
        return m_delegate;
    return dynamic_cast<WindowDelegate *>(m_delegateObject.lock().get());
}

void Window::setDelegate(WindowDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateObject.reset();
}

void Window::setDelegateObject(const ObjectPtr &delegate)
{
    m_delegate = nullptr;
    m_delegateObject = delegate;
}

void Window::setWindowController(const std::shared_ptr<Responder> &controller)
{
    m_windowController = controller;
}

QList<ObjectPtr> Window::supplementalTargets() const
{
    QList<ObjectPtr> targets;
    if (auto delegate = m_delegateObject.lock())
        targets.append(delegate);
    if (auto controller = m_windowController.lock()) {
        if (controller != m_delegateObject.lock())
            targets.append(controller);
        targets.append(controller->supplementalTargets());
    }
    return targets;
}

// --- first responder

std::shared_ptr<TextView> Window::fieldEditor(bool createFlag, Object *)
{
    if (!m_fieldEditor && createFlag) {
        m_fieldEditor = create<TextView>(Rect(0, 0, 100, 20));
        m_fieldEditor->setFieldEditor(true);
        m_fieldEditor->setRichText(false);
        m_fieldEditor->setVerticallyResizable(false);
        m_fieldEditor->setHorizontallyResizable(false);
        m_fieldEditor->textContainer()->setLineFragmentPadding(1);
    }
    return m_fieldEditor;
}

bool Window::endEditingFor(Object *, bool force)
{
    // The editing field editor: the shared one, or one a control's cell
    // brought along that is first responder now.
    std::shared_ptr<TextView> editor = m_fieldEditor;
    if (auto own = std::dynamic_pointer_cast<TextView>(m_firstResponder.lock());
        own && own != editor && own->isFieldEditor() && own->delegate())
        editor = own;
    if (!editor || !editor->delegate())
        return true;
    if (firstResponder() == editor && makeFirstResponder(nullptr))
        return true;
    if (!editor->delegate())
        return true;
    if (!force)
        return false;
    if (auto *field = dynamic_cast<TextField *>(editor->delegate()))
        field->abortEditing();
    else
        editor->setDelegate(nullptr);
    return true;
}

std::shared_ptr<Responder> Window::firstResponder() const
{
    if (auto responder = m_firstResponder.lock())
        return responder;
    return std::const_pointer_cast<Window>(
        std::static_pointer_cast<const Window>(shared_from_this()));
}

bool Window::makeFirstResponder(const std::shared_ptr<Responder> &responder)
{
    auto current = firstResponder();
    if (current == responder)
        return true;
    if (!responder && current.get() == this)
        return true;
    if (current && current.get() != this && !current->resignFirstResponder())
        return false;
    m_firstResponder.reset();
    if (responder && responder.get() != this) {
        if (!responder->acceptsFirstResponder() || !responder->becomeFirstResponder()) {
            if (auto *app = Application::instance())
                app->setNeedsMenuUpdate();
            return false;
        }
        m_firstResponder = responder;
        if (auto view = std::dynamic_pointer_cast<View>(responder)) {
            if (QWidget *w = view->widget()) {
                if (w->focusPolicy() == Qt::NoFocus)
                    w->setFocusPolicy(Qt::ClickFocus);
                w->setFocus(Qt::OtherFocusReason);
            }
        }
    } else if (m_contentView && m_contentView->widget() && m_host->focusWidget()) {
        m_host->setFocus(Qt::OtherFocusReason);
    }
    if (auto *app = Application::instance())
        app->setNeedsMenuUpdate();
    return true;
}

// --- order and state

void Window::makeKeyAndOrderFront(Object *sender)
{
    orderFront(sender);
    m_host->activateWindow();
    m_host->raise();
    if (auto *app = Application::instance())
        app->windowActivated(this);
}

void Window::orderFront(Object *)
{
    if (auto *app = Application::instance())
        app->registerWindow(std::static_pointer_cast<Window>(shared_from_this()));
    applyTitle();
    if (auto main = Application::instance() ? Application::instance()->mainMenu() : nullptr) {
        // Document windows carry the main menu in their menu bar; a window
        // run modally (a dialog) has none: the menus are shut while it runs.
        const bool modal = Application::instance()->isRunningModally(*this);
        if (canBecomeMainWindow() && !modal && !m_host->menuWidget() && main->qMenu()) {
            // The menu bar is added above the content, which keeps its size;
            // a frame saved by name was saved with the menu bar in it and
            // stays as it was saved, the content giving up the bar's height.
            const bool savedFrame = m_host->property(savedFrameProperty).toBool();
            const QRect frame = m_host->geometry();
            const Size content = contentSize();
            auto *bar = new QMenuBar(m_host);
            for (const MenuItemPtr &item : main->itemArray())
                if (item->submenu())
                    bar->addMenu(item->submenu()->qMenu());
            m_host->setMenuBar(bar);
            if (savedFrame) {
                setContentSize(contentRectForFrameRect(
                                   Rect(frame.x(), frame.y(), frame.width(), frame.height()))
                                   .size);
                m_host->setGeometry(frame);
                layoutFrameView();
            } else {
                setContentSize(content);
            }
        }
    }
    std::shared_ptr<TextField> initialField;
    const auto initialView = m_initialFirstResponder.lock();
    // A window shown again after its first responder was taken away keeps
    // the focus on itself: that is nothing focused too.
    const QWidget *focused = m_host->focusWidget();
    const bool nothingFocused = m_firstResponder.expired() && (!focused || focused == m_host);
    if (auto view = initialView; view && m_firstResponder.expired()) {
        makeFirstResponder(view);
        initialField = std::dynamic_pointer_cast<TextField>(view);
    }
    if (!m_host->isVisible()) {
        placeOnScreen(*this, *m_host, m_styleMask);
        layoutFrameView();
    }
    m_host->show();
    m_host->raise();
    // A text field that takes the keyboard first starts editing its text, so
    // typing replaces it and Tab goes on to the next field.
    if (initialField && firstResponder() == initialField)
        initialField->selectText(nullptr);
    // A dialog (run modally, or a sheet) that names no control to start
    // with gives the keyboard to the first of its key-view loop, where Tab
    // would go: Qt would give it to the control made first, often the
    // Cancel button, and a sheet would open with nothing focused.
    auto *app = Application::instance();
    const bool dialog = !m_sheetParent.expired() || (app && app->isRunningModally(*this));
    if (!initialView && nothingFocused && dialog)
        giveKeyboardToFirstKeyView(*this);
}

bool giveKeyboardToFirstKeyView(Window &window)
{
    QWidget *first = keyViewWidgetFollowing(window.widget(), nullptr, true);
    if (!first)
        return false;
    View *owner = nullptr;
    for (QWidget *each = first; each && !owner; each = each->parentWidget())
        if (auto *host = dynamic_cast<ViewHost *>(each))
            owner = host->view();
    auto *field = dynamic_cast<TextField *>(owner);
    if (!field || !field->isEditable() || !field->selectText(nullptr))
        first->setFocus(Qt::OtherFocusReason);
    return true;
}

void Window::orderOut(Object *)
{
    // The application's list owns a window only while it is ordered in: out
    // of sight it stays listed, weakly, and belongs to its owner alone (a
    // dialog's controller, a panel's singleton), so a dialog that ends by
    // ordering its window out is freed with its controller.
    auto keep = std::static_pointer_cast<Window>(shared_from_this());
    m_host->hide();
    auto *app = Application::instance();
    if (!app)
        return;
    app->windowDeactivated(this);
    auto &shown = app->m_windows;
    if (auto it = std::find(shown.begin(), shown.end(), keep); it != shown.end()) {
        shown.erase(it);
        app->m_closedWindows.push_back(keep);
        app->setNeedsMenuUpdate();
        // Dialogs order their window out from inside one of its widgets'
        // events (the OK button's click, which no host event scope covers):
        // when this was the last reference, the window and its widgets go
        // once Qt is back in its event loop.
        app->releaseWhenIdle(keep);
    }
}

bool Window::isVisible() const
{
    return m_host && m_host->isVisible();
}

bool Window::isKeyWindow() const
{
    auto *app = Application::instance();
    return app && app->keyWindow().get() == this;
}

bool Window::isMainWindow() const
{
    auto *app = Application::instance();
    return app && app->mainWindow().get() == this;
}

bool Window::canBecomeKeyWindow() const
{
    return (m_styleMask & TitledWindowMask) || (m_styleMask & ResizableWindowMask);
}

bool Window::canBecomeMainWindow() const
{
    return canBecomeKeyWindow() && !(m_styleMask & DocModalWindowMask) && !m_sheetParent.lock();
}

void Window::becomeKeyWindow()
{
    if (auto *d = delegate())
        d->windowDidBecomeKey(*this);
    NotificationCenter::defaultCenter()->post(WindowDidBecomeKeyNotification, shared_from_this());
}

void Window::resignKeyWindow()
{
    if (auto *d = delegate())
        d->windowDidResignKey(*this);
    NotificationCenter::defaultCenter()->post(WindowDidResignKeyNotification, shared_from_this());
}

void Window::becomeMainWindow()
{
    if (auto *d = delegate())
        d->windowDidBecomeMain(*this);
    NotificationCenter::defaultCenter()->post(WindowDidBecomeMainNotification, shared_from_this());
}

void Window::resignMainWindow()
{
    if (auto *d = delegate())
        d->windowDidResignMain(*this);
    NotificationCenter::defaultCenter()->post(WindowDidResignMainNotification, shared_from_this());
}

void Window::performClose(Object *)
{
    if (auto *d = delegate(); d && !d->windowShouldClose(*this)) {
        beep();
        return;
    }
    close();
}

void Window::close()
{
    if (m_closing)
        return;
    auto keep = std::static_pointer_cast<Window>(shared_from_this());
    m_closing = true;
    if (auto *d = delegate())
        d->windowWillClose(*this);
    NotificationCenter::defaultCenter()->post(WindowWillCloseNotification, keep);
    for (const auto &record : std::vector<std::shared_ptr<SheetRecord>>(m_sheets))
        endSheet(record->sheet, ModalResponseAbort);
    if (!m_frameAutosaveName.isEmpty())
        saveFrameUsingName(m_frameAutosaveName);
    m_host->close();
    m_host->hide();
    m_closing = false;
    if (auto *app = Application::instance()) {
        app->modalWindowWillClose(*this);
        app->windowDeactivated(this);
        app->unregisterWindow(this);
        app->lastWindowMayHaveClosed();
    }
    // Closed from inside one of its widgets' events (the close button, a key
    // equivalent): when this was the last reference, the window and its
    // widgets go once Qt is back in its event loop.
    if (hostIsHandlingEvent()) {
        if (auto *app = Application::instance())
            app->releaseWhenIdle(keep);
        else
            QTimer::singleShot(0, qApp, [keep] {});
    }
}

void Window::performMiniaturize(Object *)
{
    m_host->showMinimized();
}

void Window::performZoom(Object *)
{
    if (m_host->isMaximized())
        m_host->showNormal();
    else
        m_host->showMaximized();
}

std::shared_ptr<UndoManager> Window::undoManager() const
{
    auto self =
        std::const_pointer_cast<Window>(std::static_pointer_cast<const Window>(shared_from_this()));
    if (auto *d = delegate())
        if (auto manager = d->windowWillReturnUndoManager(*self))
            return manager;
    for (const ObjectPtr &target : supplementalTargets())
        if (auto *owner = dynamic_cast<UndoManagerOwner *>(target.get()))
            if (auto manager = owner->undoManager())
                return manager;
    if (!m_ownUndoManager)
        m_ownUndoManager = create<UndoManager>();
    return m_ownUndoManager;
}

void Window::undo(Object *sender)
{
    // The first responder's manager: a text view may keep its own.
    auto first = firstResponder();
    auto manager = first.get() != this ? first->undoManager() : undoManager();
    (void)sender;
    if (manager && manager->canUndo())
        manager->undo();
}

void Window::redo(Object *)
{
    auto first = firstResponder();
    auto manager = first.get() != this ? first->undoManager() : undoManager();
    if (manager && manager->canRedo())
        manager->redo();
}

bool Window::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == QLatin1String("undo:") || action == QLatin1String("redo:")) {
        auto first = firstResponder();
        auto manager = first.get() != this ? first->undoManager() : undoManager();
        const bool isUndo = action == QLatin1String("undo:");
        const bool enabled = manager && (isUndo ? manager->canUndo() : manager->canRedo());
        if (auto *menuItem = dynamic_cast<const MenuItem *>(&item)) {
            const QString title = !manager
                                      ? (isUndo ? QStringLiteral("Undo") : QStringLiteral("Redo"))
                                  : isUndo ? manager->undoMenuItemTitle()
                                           : manager->redoMenuItemTitle();
            const_cast<MenuItem *>(menuItem)->setTitle(title);
        }
        return enabled;
    }
    if (action == QLatin1String("performClose:"))
        return m_styleMask & ClosableWindowMask;
    if (action == QLatin1String("performMiniaturize:"))
        return m_styleMask & MiniaturizableWindowMask;
    if (action == QLatin1String("performZoom:"))
        return m_styleMask & ResizableWindowMask;
    if (action == QLatin1String("toggleToolbarShown:"))
        return bool(m_toolbar);
    return Responder::validateUserInterfaceItem(item);
}

// --- panels

void Window::setFloatingPanel(bool floating)
{
    m_floating = floating;
    const bool visible = m_host->isVisible();
    Qt::WindowFlags flags = m_host->windowFlags();
    flags &= ~(Qt::Tool | Qt::WindowStaysOnTopHint);
    flags |= floating ? (Qt::Tool | Qt::WindowStaysOnTopHint) : Qt::Window;
    m_host->setWindowFlags(flags);
    if (visible)
        m_host->show();
}

// --- sheets

void Window::beginSheet(const WindowPtr &sheet, std::function<void(long)> completion)
{
    if (!sheet)
        return;
    auto record = std::make_shared<SheetRecord>();
    record->sheet = sheet;
    record->completion = std::move(completion);
    m_sheets.push_back(record);
    if (m_sheets.size() > 1)
        return; // waits for the sheet before it
    auto showSheet = [this](SheetRecord &r) {
        r.shown = true;
        r.sheet->m_sheetParent = std::static_pointer_cast<Window>(shared_from_this());
        WindowHost *host = r.sheet->host();
        host->setParent(m_host, Qt::Dialog);
        host->setWindowModality(Qt::WindowModal);
        r.sheet->makeKeyAndOrderFront(nullptr);
        // Centred horizontally on the window, at its top edge.
        const QRect parent = m_host->geometry();
        host->move(parent.x() + (parent.width() - host->width()) / 2, parent.y());
    };
    showSheet(*record);
}

void Window::endSheet(const WindowPtr &sheet, long response)
{
    auto it = std::find_if(m_sheets.begin(), m_sheets.end(),
                           [&](const auto &r) { return r->sheet == sheet; });
    if (it == m_sheets.end())
        return;
    auto record = *it;
    m_sheets.erase(it);
    sheet->m_host->hide();
    sheet->m_host->setWindowModality(Qt::NonModal);
    sheet->m_host->setParent(nullptr, Qt::Window);
    sheet->m_sheetParent.reset();
    // The sheet goes back to its owner: the window list lets go of it as
    // when it closes.
    if (auto *app = Application::instance()) {
        app->windowDeactivated(sheet.get());
        app->unregisterWindow(sheet.get());
    }
    if (record->completion)
        record->completion(response);
    if (!m_sheets.empty() && !m_sheets.front()->shown) {
        auto next = m_sheets.front();
        m_sheets.erase(m_sheets.begin());
        beginSheet(next->sheet, next->completion);
    } else if (isVisible()) {
        makeKeyAndOrderFront(nullptr);
    }
}

WindowPtr Window::attachedSheet() const
{
    for (const auto &record : m_sheets)
        if (record->shown)
            return record->sheet;
    return nullptr;
}

// --- toolbar

void Window::setToolbar(const std::shared_ptr<Toolbar> &toolbar)
{
    if (m_toolbar && m_toolbar->qToolBar())
        m_host->removeToolBar(m_toolbar->qToolBar());
    m_toolbar = toolbar;
    if (toolbar) {
        m_host->addToolBar(toolbar->qToolBar());
        toolbar->qToolBar()->setVisible(toolbar->isVisible());
    }
}

void Window::toggleToolbarShown(Object *)
{
    if (m_toolbar)
        m_toolbar->setVisible(!m_toolbar->isVisible());
}

// --- frame autosave and restoration

bool Window::setFrameAutosaveName(const QString &name)
{
    auto &names = autosaveNames();
    if (!name.isEmpty() && names.contains(name) && names.value(name) != this)
        return false;
    if (!m_frameAutosaveName.isEmpty())
        names.remove(m_frameAutosaveName);
    m_frameAutosaveName = name;
    if (name.isEmpty())
        return true;
    names.insert(name, this);
    setFrameUsingName(name);
    return true;
}

void Window::saveFrameUsingName(const QString &name) const
{
    const QRect g = m_host->geometry();
    UserDefaults::standardUserDefaults()->setObject(
        QStringLiteral("%1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()),
        frameKey(name));
}

bool Window::setFrameUsingName(const QString &name)
{
    const QString saved = UserDefaults::standardUserDefaults()->stringForKey(frameKey(name));
    const QStringList parts = saved.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return false;
    m_host->setGeometry(values[0], values[1], values[2], values[3]);
    m_host->setProperty(savedFrameProperty, true);
    return true;
}

QVariantMap Window::encodeRestorableState() const
{
    return {};
}

void Window::restoreState(const QVariantMap &) {}

void Window::frameChanged(bool moved)
{
    if (!m_frameAutosaveName.isEmpty() && m_host->isVisible())
        saveFrameUsingName(m_frameAutosaveName);
    if (auto *d = delegate()) {
        if (moved)
            d->windowDidMove(*this);
        else
            d->windowDidResize(*this);
    }
    if (!moved)
        NotificationCenter::defaultCenter()->post(WindowDidResizeNotification, shared_from_this());
}

// --- panel

Panel::Panel()
    : Panel(Rect(0, 0, 240, 320), TitledWindowMask | ClosableWindowMask | UtilityWindowMask)
{
}

Panel::Panel(const Rect &contentRect, unsigned styleMask) : Window(contentRect, styleMask)
{
    setReleasedWhenClosed(false);
    host()->setWindowFlags(drawsOwnTitleBar(styleMask) ? Qt::Tool | Qt::FramelessWindowHint
                                                       : Qt::Tool);
}

bool Panel::canBecomeKeyWindow() const
{
    return true;
}

} // namespace platform
