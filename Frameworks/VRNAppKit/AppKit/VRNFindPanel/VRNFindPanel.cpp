/*
 * Builds one find window in code and links it to the shared text finder. sharedPanel() creates the
 * panel, loads its widgets and hands it to the finder. The panel's buttons then call its action
 * methods, which pass the same action name on through the application. The finder reads the fields
 * and writes the status line through the getters and setters, which tolerate widgets that do not
 * exist yet. A Qt post routine takes the panel down again.
 */
#include "AppKit/VRNFindPanel/VRNFindPanel.h"

#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Panel.h"
#include "Interface/TextField.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

using namespace platform;

// load() gives these names to setAction() as plain strings, so a renamed action must change in
// both places. The scope action is registered under a name that differs from its method.
PLATFORM_DEFINE_CLASS(VRNFindPanel, [](Class &cls) {
    using C = VRNFindPanel;
    cls.addAction(QStringLiteral("orderFrontFindPanel:"), &C::orderFrontFindPanel);
    cls.addAction(QStringLiteral("findNextAndOrderFindPanelOut:"),
                  &C::findNextAndOrderFindPanelOut);
    cls.addAction(QStringLiteral("takeFindStringFromSelection:"), &C::takeFindStringFromSelection);
    cls.addAction(QStringLiteral("findNext:"), &C::findNext);
    cls.addAction(QStringLiteral("findPrevious:"), &C::findPrevious);
    cls.addAction(QStringLiteral("replace:"), &C::replace);
    cls.addAction(QStringLiteral("replaceAll:"), &C::replaceAll);
    cls.addAction(QStringLiteral("replaceAllInSelection:"), &C::replaceAllInSelection);
    cls.addAction(QStringLiteral("replaceAndFind:"), &C::replaceAndFind);
    cls.addAction(QStringLiteral("replaceAndFindPrevious:"), &C::replaceAndFindPrevious);
    cls.addAction(QStringLiteral("findPanelScopeAction:"), &C::scopeAction);
})

namespace {

// A function-local static gives sharedPanel() and releaseSharedPanel() the same slot, which is
// created empty on first use.
std::shared_ptr<VRNFindPanel> &sharedSlot()
{
    static std::shared_ptr<VRNFindPanel> shared;
    return shared;
}

// The panel's widgets must go before the application object does.
void releaseSharedPanel()
{
    if (!sharedSlot())
        return;
    // The finder lets go of the panel first, so it is not left pointing at a panel whose window is
    // being closed.
    VRNTextFinder::sharedTextFinder()->setPanel(nullptr);
    if (auto window = sharedSlot()->window()) {
        // load() turned this off so that the window survives being closed; this close is the final
        // one.
        window->setReleasedWhenClosed(true);
        window->close();
    }
    sharedSlot().reset();
}

// Return in the find field finds the next match and puts the panel away.
class ReturnFilter : public QObject
{
public:
    // The parent is the line edit being filtered, so Qt deletes the filter together with it. The
    // panel is held as a plain pointer and not owned.
    ReturnFilter(QObject *parent, VRNFindPanel *panel) : QObject(parent), m_panel(panel) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // The cast is valid only because the event type was checked above.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // No sender is needed here: the method sends its search in the name of the Next button.
        m_panel->findNextAndOrderFindPanelOut(nullptr);
        // Returning true keeps the line edit from handling Return as well. Other keys return false
        // above and reach the field as usual.
        return true;
    }

private:
    VRNFindPanel *m_panel;
};

} // namespace

std::shared_ptr<VRNFindPanel> VRNFindPanel::sharedPanel()
{
    if (!sharedSlot()) {
        auto panel = create<VRNFindPanel>();
        // load() calls shared_from_this(), which needs an existing shared owner, so it runs after
        // create() and cannot move into a constructor.
        panel->load();
        VRNTextFinder::sharedTextFinder()->setPanel(panel);
        sharedSlot() = panel;
        // Qt runs the routine while the application object is being destroyed. It is registered
        // once per filling of the slot, not on later calls.
        qAddPostRoutine(releaseSharedPanel);
    }
    return sharedSlot();
}

void VRNFindPanel::load()
{
    // The window pointer doubles as the "already built" mark, which lets the accessors call load()
    // freely.
    if (m_window)
        return;
    m_window = create<Panel>(Rect(0, 0, 460, 170), TitledWindowMask | ClosableWindowMask);
    // The frames below are fitted to this size: the fields end at 84 + 364 = 448 and so does the
    // button row at 376 + 72, which leaves 12 of the 460 at the right.
    m_window->setContentSize({460, 170});
    m_window->setTitle(QStringLiteral("Find"));
    // Closing must not release the window, because m_window is shown again by the next
    // orderFrontFindPanel().
    m_window->setReleasedWhenClosed(false);
    auto content = m_window->contentView();
    auto self = shared_from_this();
    // Turns a text field into a plain caption: no editing, frame, focus or background. It adds the
    // field to the content view and returns it, so the status line can be made the same way.
    const auto label = [&](const QString &text, const Rect &frame) {
        auto field = create<TextField>(frame);
        field->setStringValue(text);
        field->setEditable(false);
        if (auto *edit = qobject_cast<QLineEdit *>(field->controlWidget())) {
            edit->setFrame(false);
            edit->setFocusPolicy(Qt::NoFocus);
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            edit->setStyleSheet(QStringLiteral("background: transparent;"));
        }
        content->addSubview(field);
        return field;
    };
    label(QStringLiteral("Find:"), Rect(8, 136, 70, 22));
    m_find = create<TextField>(Rect(84, 136, 364, 22));
    if (QWidget *edit = m_find->controlWidget())
        edit->installEventFilter(new ReturnFilter(edit, this));
    content->addSubview(m_find);
    label(QStringLiteral("Replace:"), Rect(8, 106, 70, 22));
    m_replace = create<TextField>(Rect(84, 106, 364, 22));
    content->addSubview(m_replace);

    m_ignoreCase =
        create<Button>(Rect(84, 76, 120, 22), QStringLiteral("Ignore case"), ButtonType::Switch);
    m_ignoreCase->setState(1);
    content->addSubview(m_ignoreCase);
    m_entireText =
        create<Button>(Rect(216, 76, 110, 22), QStringLiteral("Entire text"), ButtonType::Radio);
    m_selection =
        create<Button>(Rect(330, 76, 110, 22), QStringLiteral("Selection"), ButtonType::Radio);
    // Both radio buttons share one action, and scopeAction() tells them apart by sender.
    for (auto *radio : {&m_entireText, &m_selection}) {
        (*radio)->setTarget(self);
        (*radio)->setAction(QStringLiteral("findPanelScopeAction:"));
        content->addSubview(*radio);
    }
    m_entireText->setState(1);

    // The status line starts as a right-aligned caption and is then aligned left.
    m_status = label(QString(), Rect(8, 48, 440, 20));
    if (auto *edit = qobject_cast<QLineEdit *>(m_status->controlWidget()))
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    struct Spec
    {
        const char *title;
        const char *action;
        double x, width;
    };
    // Positions leave a gap of 4 between buttons: 8 + 96 = 104 and the next starts at 108. The
    // doubled ampersand shows as a single one, since Qt takes a lone one as a shortcut mark.
    const Spec buttons[] = {{"Replace All", "replaceAll:", 8, 96},
                            {"Replace", "replace:", 108, 78},
                            {"Replace && Find", "replaceAndFind:", 190, 104},
                            {"Previous", "findPrevious:", 298, 74},
                            {"Next", "findNext:", 376, 72}};
    for (const Spec &spec : buttons) {
        auto button =
            create<Button>(Rect(spec.x, 10, spec.width, 30), QString::fromUtf8(spec.title));
        button->setTarget(self);
        button->setAction(QString::fromLatin1(spec.action));
        content->addSubview(button);
        // Next is recognized by its action, gets Return as its key and is kept as the sender for
        // searches started from the find field.
        if (QLatin1String(spec.action) == QLatin1String("findNext:")) {
            button->setKeyEquivalentReturn(true);
            m_next = button;
        }
    }
    m_window->setFrameAutosaveName(QStringLiteral("FindPanel"));
}

WindowPtr VRNFindPanel::window()
{
    load();
    return m_window;
}

std::shared_ptr<TextField> VRNFindPanel::findField()
{
    load();
    return m_find;
}

std::shared_ptr<TextField> VRNFindPanel::replaceField()
{
    load();
    return m_replace;
}

std::shared_ptr<Button> VRNFindPanel::ignoreCaseSwitch()
{
    load();
    return m_ignoreCase;
}

std::shared_ptr<Button> VRNFindPanel::scopeButton(int tag)
{
    load();
    // Every tag other than kEntireTextTag gives the Selection button, not just kSelectionTag.
    return tag == kEntireTextTag ? m_entireText : m_selection;
}

std::shared_ptr<Button> VRNFindPanel::nextButton()
{
    load();
    return m_next;
}

QString VRNFindPanel::findFieldText() const
{
    // Const, so it cannot call load(): before the widgets exist the answer is a null string.
    return m_find ? m_find->stringValue() : QString();
}

void VRNFindPanel::setFindFieldText(const QString &text)
{
    if (!m_find)
        return;
    // The new text is also selected, so that typing replaces it. Two callers below rely on this
    // side effect.
    m_find->setStringValue(text);
    if (auto *edit = qobject_cast<QLineEdit *>(m_find->controlWidget()))
        edit->selectAll();
}

QString VRNFindPanel::replaceFieldText() const
{
    return m_replace ? m_replace->stringValue() : QString();
}

void VRNFindPanel::setReplaceFieldText(const QString &text)
{
    if (m_replace)
        m_replace->setStringValue(text);
}

bool VRNFindPanel::ignoresCase() const
{
    return m_ignoreCase && m_ignoreCase->state() != 0;
}

int VRNFindPanel::replaceAllScopeTag() const
{
    // Without widgets this answers kEntireTextTag, the same scope that load() switches on.
    return m_selection && m_selection->state() != 0 ? kSelectionTag : kEntireTextTag;
}

void VRNFindPanel::setStatusText(const QString &text)
{
    if (m_status)
        m_status->setStringValue(text);
}

QString VRNFindPanel::statusText() const
{
    return m_status ? m_status->stringValue() : QString();
}

void VRNFindPanel::scopeAction(Object *sender)
{
    // The two radio buttons act as one group.
    const bool selection = sender == m_selection.get();
    // Both states are set from the sender, so exactly one button is on afterwards. A sender other
    // than the Selection button, null included, chooses the entire text.
    m_selection->setState(selection ? 1 : 0);
    m_entireText->setState(selection ? 0 : 1);
}

// The null target leaves the choice of receiver to the application. Without an application object
// the action is dropped.
void VRNFindPanel::forward(const QString &action, Object *sender)
{
    if (auto *app = Application::instance())
        app->sendAction(action, nullptr, sender);
}

void VRNFindPanel::orderFrontFindPanel(Object *)
{
    load();
    // Writes the field's own text back merely to select it.
    setFindFieldText(findFieldText());
    m_window->makeKeyAndOrderFront(nullptr);
    m_window->makeFirstResponder(m_find);
}

void VRNFindPanel::findNextAndOrderFindPanelOut(Object *)
{
    load();
    // The outcome is read straight after this call, so the search has to be finished when
    // sendAction() returns. On failure the panel stays open with its search text selected.
    findNext(m_next.get());
    if (VRNTextFinder::sharedTextFinder()->lastFindWasSuccessful())
        m_window->orderOut(nullptr);
    else
        setFindFieldText(findFieldText());
}

void VRNFindPanel::takeFindStringFromSelection(Object *sender)
{
    forward(QStringLiteral("takeFindStringFromSelection:"), sender);
}

void VRNFindPanel::findNext(Object *sender)
{
    forward(QStringLiteral("findNext:"), sender);
}

void VRNFindPanel::findPrevious(Object *sender)
{
    forward(QStringLiteral("findPrevious:"), sender);
}

void VRNFindPanel::replace(Object *sender)
{
    forward(QStringLiteral("replace:"), sender);
}

void VRNFindPanel::replaceAll(Object *sender)
{
    forward(QStringLiteral("replaceAll:"), sender);
}

void VRNFindPanel::replaceAllInSelection(Object *sender)
{
    forward(QStringLiteral("replaceAllInSelection:"), sender);
}

void VRNFindPanel::replaceAndFind(Object *sender)
{
    // Replacing comes first because it acts on the current match; searching first would move on to
    // another one.
    replace(sender);
    findNext(sender);
}

void VRNFindPanel::replaceAndFindPrevious(Object *sender)
{
    replace(sender);
    findPrevious(sender);
}
