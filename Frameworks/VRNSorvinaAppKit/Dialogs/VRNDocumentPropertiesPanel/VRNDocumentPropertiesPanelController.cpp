/*
 * Keeps one panel in step with the main window and passes typed text to the form that holds it
 * until commit. Notifications lead to inspectWindow, which notes the window and finds its document
 * at once or on the next turn of the event loop. inspectDocument then commits the old document's
 * edits, switches the form and refreshes the fields through showValues. Typing goes the other way,
 * from the text delegate methods into the form. While the application is inactive, the remembered
 * main window keeps the panel on its document.
 */
#include "Dialogs/VRNDocumentPropertiesPanel/VRNDocumentPropertiesPanelController.h"

#include "Interface/Panel.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Inspectors/VRNInspectionSet.h"

#include "Foundation/Notification.h"
#include "Foundation/NotificationCenter.h"
#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/SharedInstance.h"
#include "Text/TextView.h"

#include <QLocale>
#include <QTimer>

using namespace platform;

// The action string is also compared in validateMenuItem, so the two must stay the same.
PLATFORM_DEFINE_CLASS(VRNDocumentPropertiesPanelController, [](Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("toggleDocumentPropertiesPanel:"),
                &VRNDocumentPropertiesPanelController::toggleDocumentPropertiesPanel);
})

namespace {

const QString PropertiesTable = QStringLiteral("VRNDocumentPropertiesPanel");
constexpr double PropertiesWidth = 380;
constexpr double PropertiesHeight = 236;

QString propertiesText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, PropertiesTable);
}

std::shared_ptr<TextField> propertiesLabel(const Rect &frame, const QString &text)
{
    auto label = create<TextField>(frame);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    label->setStringValue(text);
    return label;
}

// An invalid date shows as a dash, and a valid one is converted to local time first.
QString propertiesDate(const QDateTime &date)
{
    return date.isValid() ? QLocale().toString(date.toLocalTime(), QLocale::ShortFormat)
                          : QStringLiteral("\u2013");
}

// Decides which windows the panel follows: those whose controller implements the inspectable
// protocol. A null window or one without a controller does not qualify.
bool propertiesInspectable(const std::shared_ptr<Window> &window)
{
    const auto controller = window ? window->windowController() : nullptr;
    return dynamic_cast<VRNInspectableControllerProtocol *>(controller.get()) != nullptr;
}

// Gives null for a null window or for a controller of another class, which inspectDocument then
// treats as nothing to show.
ObjectPtr propertiesDocumentOf(const std::shared_ptr<Window> &shown)
{
    const auto controller =
        std::dynamic_pointer_cast<WindowController>(shown ? shown->windowController() : nullptr);
    return controller ? ObjectPtr(controller->document()) : nullptr;
}

} // namespace

std::shared_ptr<VRNDocumentPropertiesPanelController>
VRNDocumentPropertiesPanelController::sharedController()
{
    return platform::sharedInstance<VRNDocumentPropertiesPanelController>();
}

VRNDocumentPropertiesPanelController::~VRNDocumentPropertiesPanelController()
{
    // The observers were registered with this object as their owner, so one call removes them all.
    if (m_listening)
        NotificationCenter::defaultCenter()->removeObserver(this);
}

void VRNDocumentPropertiesPanelController::loadWindow()
{
    auto panel = create<Panel>(Rect(0, 0, PropertiesWidth, PropertiesHeight),
                               TitledWindowMask | ClosableWindowMask | UtilityWindowMask);
    panel->setContentSize({PropertiesWidth, PropertiesHeight});
    panel->setTitle(propertiesText(QStringLiteral("PanelTitle")));
    panel->setFloatingPanel(true);
    // The panel has to outlive closing, because the same one is shown again later.
    panel->setReleasedWhenClosed(false);
    const auto content = panel->contentView();
    // The content view is not flipped: rows from the top down.
    struct Row
    {
        // Each row points at the member that receives its field, so the loop below both lays out
        // the panel and sets the members.
        const char *key;
        std::shared_ptr<TextField> *field;
        bool editable;
    };
    const Row rows[] = {{"Title", &m_title, true},
                        {"Author", &m_author, true},
                        {"Comment", &m_comment, true},
                        {"Created", &m_created, false},
                        {"Modified", &m_modified, false}};
    // Rows are 40 points apart: with a height of 236 they start at y 196, 156, 116, 76 and 36. The
    // value column runs from 112 to 368, which leaves 12 points at the right edge.
    double y = PropertiesHeight - 40;
    for (const Row &row : rows) {
        content->addSubview(
            propertiesLabel(Rect(12, y + 3, 96, 22), propertiesText(QString::fromLatin1(row.key))));
        // The fields for typing alone get the delegate; the two dates are plain labels.
        if (row.editable) {
            *row.field = create<TextField>(Rect(112, y, PropertiesWidth - 124, 26));
            (*row.field)->setDelegate(this);
        } else
            *row.field = propertiesLabel(Rect(112, y + 3, PropertiesWidth - 124, 22), QString());
        content->addSubview(*row.field);
        y -= 40;
    }
    setWindow(panel);
}

void VRNDocumentPropertiesPanelController::windowDidLoad()
{
    // Runs at once and not queued, so the fields are filled by the time loading ends. loadWindow
    // has already created them.
    inspectWindow(Application::sharedApplication()->mainWindow(), false);
    startListening();
    if (const auto panel = window()) {
        panel->setIdentifier(defaultWindowIdentifier());
        panel->setRestorable(true);
        // This name must match the one given in registerRestorationClass, or restoration would not
        // find the handler.
        panel->setRestorationClass(QStringLiteral("VRNDocumentPropertiesPanelController"));
    }
    WindowController::windowDidLoad();
}

QString VRNDocumentPropertiesPanelController::defaultWindowIdentifier()
{
    return QStringLiteral("DocumentProperties");
}

void VRNDocumentPropertiesPanelController::registerRestorationClass()
{
    Application::registerRestorationClass(
        QStringLiteral("VRNDocumentPropertiesPanelController"),
        [](const QString &, const QVariantMap &) -> std::shared_ptr<Window> {
            // Hands back the shared controller's window, so restoring never makes a second panel.
            return sharedController()->window();
        });
}

void VRNDocumentPropertiesPanelController::startListening()
{
    if (m_listening)
        return;
    m_listening = true;
    const auto &center = NotificationCenter::defaultCenter();
    // The handlers capture a weak pointer, so their registration does not keep the controller
    // alive.
    const auto weak = std::weak_ptr<VRNDocumentPropertiesPanelController>(
        std::static_pointer_cast<VRNDocumentPropertiesPanelController>(shared_from_this()));
    const auto windowOf = [](const NotificationPtr &note) {
        return std::dynamic_pointer_cast<Window>(note->object());
    };
    // Limited to the panel's own window: leaving the panel commits what was typed in it.
    center->addObserver(
        WindowDidResignKeyNotification, window(),
        [weak](const NotificationPtr &) {
            if (const auto self = weak.lock())
                self->commitEditing();
        },
        this);
    center->addObserver(
        WindowDidBecomeMainNotification, nullptr,
        [weak, windowOf](const NotificationPtr &note) {
            const auto self = weak.lock();
            const auto shown = windowOf(note);
            // The window remembered at deactivation is skipped, since the activation handler below
            // inspects it itself.
            if (!self || !shown || shown == self->m_lastMainWindowBeforeAppSwitch.lock())
                return;
            if (propertiesInspectable(shown))
                self->inspectWindow(shown, true);
        },
        this);
    center->addObserver(
        WindowDidResignMainNotification, nullptr,
        [weak](const NotificationPtr &) {
            const auto self = weak.lock();
            // A remembered window means that the application is being left, not that the user
            // chose another window, so the panel keeps its document.
            if (!self || self->m_lastMainWindowBeforeAppSwitch.lock())
                return;
            // Nothing is main now, or another document window becomes main
            // before the queued inspection runs and is shown instead.
            const auto main = Application::sharedApplication()->mainWindow();
            // When the main window is one that can't be inspected, the panel stays as it is.
            if (!main || propertiesInspectable(main))
                self->inspectWindow(nullptr, true);
        },
        this);
    center->addObserver(
        WindowWillCloseNotification, nullptr,
        [weak, windowOf](const NotificationPtr &note) {
            const auto self = weak.lock();
            const auto closing = windowOf(note);
            if (!self || !closing)
                return;
            // Edits are committed at once, while the closing window is still there. An inspection
            // already queued does no harm, as it reads the noted window, now null.
            if (closing == self->m_lastWindowAskedToInspect.lock()) {
                self->commitEditing();
                self->inspectWindow(nullptr, false);
                self->m_lastMainWindowBeforeAppSwitch.reset();
            } else if (closing == self->m_lastMainWindowBeforeAppSwitch.lock())
                self->m_lastMainWindowBeforeAppSwitch.reset();
        },
        this);
    const ObjectPtr app = Application::sharedApplication();
    center->addObserver(
        ApplicationWillResignActiveNotification, app,
        [weak](const NotificationPtr &) {
            if (const auto self = weak.lock())
                self->m_lastMainWindowBeforeAppSwitch =
                    Application::sharedApplication()->mainWindow();
        },
        this);
    center->addObserver(
        ApplicationDidBecomeActiveNotification, app,
        [weak](const NotificationPtr &) {
            const auto self = weak.lock();
            if (!self)
                return;
            const auto remembered = self->m_lastMainWindowBeforeAppSwitch.lock();
            // Cleared before inspecting, so that later main window changes are followed again.
            self->m_lastMainWindowBeforeAppSwitch.reset();
            if (remembered && propertiesInspectable(remembered))
                self->inspectWindow(remembered, true);
        },
        this);
}

void VRNDocumentPropertiesPanelController::inspectWindow(const std::shared_ptr<Window> &shown,
                                                         bool queued)
{
    // Noted before anything else, because a queued inspection reads this member when it runs and
    // not the window it was queued for. If windows A, none and B are asked for in one turn, one
    // timer fires and shows B's document.
    m_lastWindowAskedToInspect = shown;
    if (!queued) {
        inspectDocument(propertiesDocumentOf(shown));
        return;
    }
    if (m_inspectionQueued)
        return;
    m_inspectionQueued = true;
    const auto weak = std::weak_ptr<VRNDocumentPropertiesPanelController>(
        std::static_pointer_cast<VRNDocumentPropertiesPanelController>(shared_from_this()));
    // A zero timer runs once control is back in the event loop, after the current run of
    // notifications.
    QTimer::singleShot(0, [weak] {
        const auto self = weak.lock();
        if (!self || !self->m_inspectionQueued)
            return;
        self->m_inspectionQueued = false;
        // If the window has gone by now, the lock gives null and the panel is emptied.
        self->inspectDocument(propertiesDocumentOf(self->m_lastWindowAskedToInspect.lock()));
    });
}

void VRNDocumentPropertiesPanelController::inspectDocument(const ObjectPtr &document)
{
    const auto next = std::dynamic_pointer_cast<VRNDocument>(document);
    if (next == m_form.inspectedDocument())
        return;
    // Has to come before the form switches. The form commits by itself as well, but it knows
    // nothing of text still held in a field's editor, which this call collects first.
    commitEditing();
    m_form.inspectDocument(next);
    showValues();
}

void VRNDocumentPropertiesPanelController::commitEditing()
{
    // What a field holds while it is edited is pending in the form.
    for (const auto &field : {m_title, m_author, m_comment})
        if (field && field->currentEditor())
            controlTextDidChange(*field, *field->currentEditor());
    m_form.commitEditing();
    // Shows the values again as the document now holds them, including the modification date.
    showValues();
}

void VRNDocumentPropertiesPanelController::showValues()
{
    // Before the window is loaded there are no fields to fill; windowDidLoad brings them up to
    // date.
    if (!m_title)
        return;
    // Ending an editor or setting a field may call the delegate methods. The flag makes them
    // return early, so that values being shown are not recorded as typed.
    m_showingValues = true;
    const bool shown = bool(m_form.inspectedDocument());
    for (const auto &field : {m_title, m_author, m_comment}) {
        // An open editor is ended before the new text is set. Its text is dropped, so callers that
        // want to keep it commit first.
        if (field->currentEditor())
            field->abortEditing();
        field->setEnabled(shown);
    }
    m_title->setStringValue(m_form.title());
    m_author->setStringValue(m_form.author());
    m_comment->setStringValue(m_form.comment());
    m_created->setStringValue(shown ? propertiesDate(m_form.creationDate()) : QString());
    m_modified->setStringValue(shown ? propertiesDate(m_form.modificationDate()) : QString());
    m_showingValues = false;
}

void VRNDocumentPropertiesPanelController::controlTextDidChange(Control &control, TextView &editor)
{
    if (m_showingValues)
        return;
    const QString text = editor.string();
    // The control is told apart by address, and text from other controls is ignored. This only
    // makes the text pending; the document is not touched.
    if (&control == m_title.get())
        m_form.setTitle(text);
    else if (&control == m_author.get())
        m_form.setAuthor(text);
    else if (&control == m_comment.get())
        m_form.setComment(text);
}

void VRNDocumentPropertiesPanelController::controlTextDidEndEditing(Control &control,
                                                                    TextView &editor, TextMovement)
{
    if (m_showingValues)
        return;
    // The final text is recorded first, so the commit includes it even if no change was reported
    // for it.
    controlTextDidChange(control, editor);
    m_form.commitEditing();
}

void VRNDocumentPropertiesPanelController::toggleDocumentPropertiesPanel(Object *)
{
    const auto panel = window();
    // The panel is hidden only when it is both visible and key. If it is visible behind another
    // key window, the command brings it forward, so hiding it takes a second call.
    if (panel->isVisible() && panel->isKeyWindow()) {
        // Committed while the editors are still open, before the panel leaves the screen.
        commitEditing();
        panel->orderOut(nullptr);
        return;
    }
    panel->makeKeyAndOrderFront(nullptr);
}

bool VRNDocumentPropertiesPanelController::validateMenuItem(MenuItem &item)
{
    // The loaded check comes first so that validating a menu does not ask for a window that has
    // not been needed yet. The item's title follows visibility alone, while the toggle also looks
    // at the key state.
    if (item.action() == QLatin1String("toggleDocumentPropertiesPanel:"))
        VRNSorvinaAppKit::validateToggleItem(item, isWindowLoaded() && window()->isVisible(),
                                             propertiesText(QStringLiteral("Hide Document Info")),
                                             propertiesText(QStringLiteral("Show Document Info")));
    return true;
}
