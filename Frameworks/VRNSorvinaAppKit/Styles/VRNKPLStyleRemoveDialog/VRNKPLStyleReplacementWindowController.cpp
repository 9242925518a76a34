/*
 * Builds and runs a modal window with a question, a list of candidate styles and two buttons, then
 * hands the pressed button's tag and the selected style to a completion. The caller sets the title
 * and the candidates before it starts the run, and the table reads its rows from that candidate
 * list through the data source methods. A button press enters the dismiss action, which stops the
 * modal run with the tag, and control returns to the waiting run method.
 */
#include "Styles/VRNKPLStyleRemoveDialog/VRNKPLStyleReplacementWindowController.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"

#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/TableColumn.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNKPLStyleReplacementWindowController, [](Class &c) {
    c.setVersion(1);
    // The buttons reach dismissDialogAction through this name, so it must stay identical to the
    // action name set in loadWindow.
    c.addAction(QStringLiteral("_dismissDialogAction:"),
                &VRNKPLStyleReplacementWindowController::dismissDialogAction);
})

namespace {

// The frames derive from these two sizes: at 440 by 300 the title spans y 256 to 284, the table 60
// to 248 and the buttons 16 to 46.
constexpr double ReplacementWindowWidth = 440;
constexpr double ReplacementWindowHeight = 300;

QString replacementWindowText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key,
                                             QStringLiteral("VRNKPLStyleRemoveDialogAdditional"));
}

} // namespace

void VRNKPLStyleReplacementWindowController::loadWindow()
{
    auto made = create<Window>(Rect(0, 0, ReplacementWindowWidth, ReplacementWindowHeight),
                               TitledWindowMask);
    made->setContentSize({ReplacementWindowWidth, ReplacementWindowHeight});
    made->setTitle(replacementWindowText(QStringLiteral("ReplacementWindowTitle")));
    // The controller holds on to the window for later runs, so closing it must not release it.
    made->setReleasedWhenClosed(false);
    const auto self = shared_from_this();
    const auto content = made->contentView();

    // The content view is not flipped: the buttons sit at the bottom.
    m_titleField =
        create<TextField>(Rect(16, ReplacementWindowHeight - 44, ReplacementWindowWidth - 32, 28));
    m_titleField->setEditable(false);
    m_titleField->setSelectable(false);
    m_titleField->setBezeled(false);
    m_titleField->setDrawsBackground(false);
    m_titleField->setStringValue(m_title);
    content->addSubview(m_titleField);

    m_table =
        create<TableView>(Rect(16, 60, ReplacementWindowWidth - 32, ReplacementWindowHeight - 112));
    auto column = create<TableColumn>(QStringLiteral("name"));
    column->setTitle(replacementWindowText(QStringLiteral("ColumnName")));
    column->setWidth(ReplacementWindowWidth - 50);
    m_table->addTableColumn(column);
    m_table->setDataSource(this);
    content->addSubview(m_table);

    m_cancelButton = create<Button>(Rect(ReplacementWindowWidth - 208, 16, 92, 30),
                                    replacementWindowText(QStringLiteral("Cancel")));
    // dismissDialogAction passes the tag on as the modal code, so the two tags are what the
    // completion receives.
    m_cancelButton->setTag(0);
    m_replaceButton = create<Button>(Rect(ReplacementWindowWidth - 108, 16, 92, 30),
                                     replacementWindowText(QStringLiteral("Replace")));
    m_replaceButton->setTag(1);
    m_replaceButton->setKeyEquivalentReturn(true);
    m_cancelButton->setKeyEquivalentEscape(true);
    for (const auto &button : {m_cancelButton, m_replaceButton}) {
        button->setTarget(self);
        button->setAction(QStringLiteral("_dismissDialogAction:"));
        content->addSubview(button);
    }
    setWindow(made);
}

void VRNKPLStyleReplacementWindowController::setTitle(const QString &title)
{
    m_title = title;
    // Before loadWindow has run there is no field yet; the stored title is then put in when the
    // field is made.
    if (m_titleField)
        m_titleField->setStringValue(title);
}

void VRNKPLStyleReplacementWindowController::setReplacementStyleArray(
    const QList<std::shared_ptr<KPLGenericStyle>> &styles)
{
    m_candidates = styles;
    if (m_table) {
        m_table->reloadData();
        // A row index left from the previous list would point at a different style, so a new list
        // starts without a selection.
        m_table->selectRowIndexes(IndexSet(), false);
    }
}

void VRNKPLStyleReplacementWindowController::runModalWithCompletionHandler(
    const Completion &completion)
{
    // The field and the table used below are made in loadWindow, so the window is fetched before
    // they are touched.
    const WindowPtr shown = window();
    m_titleField->setStringValue(m_title);
    m_table->reloadData();
    shown->center();
    const auto app = Application::sharedApplication();
    const WindowPtr previous = app->keyWindow();
    const long code = app->runModalForWindow(shown);
    // Focus goes back to the former key window unless that window was hidden during the run.
    if (previous && previous != shown && previous->isVisible())
        previous->makeKeyAndOrderFront(nullptr);
    // The last selected row is the choice.
    std::shared_ptr<KPLGenericStyle> selected;
    const IndexSet rows = m_table->selectedRowIndexes();
    // With rows 1 and 3 selected among four candidates, lastIndex() is 3 and the fourth is taken;
    // no selection leaves the result null.
    if (!rows.isEmpty() && rows.lastIndex() < m_candidates.size())
        selected = m_candidates[rows.lastIndex()];
    // Cancelling with a row selected still passes that style, so the completion has to judge by
    // the code first.
    if (completion)
        completion(code, selected);
    setReplacementStyleArray({});
}

void VRNKPLStyleReplacementWindowController::dismissDialogAction(Object *sender)
{
    // A null sender, or one that is no Control, ends the run with 0, the same code as Cancel.
    long code = 0;
    if (auto *control = dynamic_cast<Control *>(sender))
        code = control->tag();
    window()->orderOut(nullptr);
    Application::sharedApplication()->stopModalWithCode(code);
}

int VRNKPLStyleReplacementWindowController::numberOfRowsInTableView(TableView &)
{
    return int(m_candidates.size());
}

QVariant VRNKPLStyleReplacementWindowController::objectValueForTableColumn(TableView &,
                                                                           TableColumn *, int row)
{
    if (row < 0 || row >= m_candidates.size() || !m_candidates[row])
        return {};
    return m_candidates[row]->name();
}
