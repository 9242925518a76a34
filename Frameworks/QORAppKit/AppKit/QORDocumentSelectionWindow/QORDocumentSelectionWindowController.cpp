/*
 * Runs a window that lets the user pick a recent document, open another file, create a new one or
 * cancel, and reports the choice to a completion handler. beginWithCompletionHandler targets the
 * controls, shows the window, fills the list and stores the handler. The table takes its rows from
 * m_recents, and a selection change updates the date below it. The action methods end in
 * invokeCompletionHandler, which delivers one result and forgets the handler; a file panel that is
 * dismissed leaves the window waiting.
 */
#include "QORDocumentSelectionWindowController.h"

#include "Entities/QORFileURLEntity/QORFileURLEntity.h"

#include "Documents/DocumentController.h"
#include "Foundation/Bundle.h"
#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/SavePanel.h"
#include "Interface/ScrollView.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/IndexSet.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStandardPaths>

using platform::Rect;

// These names must match the action strings set in loadWindow. The Open button and a double click
// on a row lead to the same method.
PLATFORM_DEFINE_CLASS(QORDocumentSelectionWindowController, [](platform::Class &cls) {
    cls.addAction(QStringLiteral("openSelection:"),
                  &QORDocumentSelectionWindowController::openSelection);
    cls.addAction(QStringLiteral("_handleTableViewDoubleAction:"),
                  &QORDocumentSelectionWindowController::openSelection);
    cls.addAction(QStringLiteral("openOther:"), &QORDocumentSelectionWindowController::openOther);
    cls.addAction(QStringLiteral("createDocument:"),
                  &QORDocumentSelectionWindowController::createDocument);
    cls.addAction(QStringLiteral("cancel:"), &QORDocumentSelectionWindowController::cancel);
})

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("QORDocumentSelectionWindow", text);
}

} // namespace

// Passes the table's selection changes on to the controller. The owner is used unchecked, so it
// must be set before the watcher becomes the table's delegate.
struct QORDocumentSelectionWindowController::SelectionWatcher : platform::TableViewDelegate
{
    QORDocumentSelectionWindowController *owner = nullptr;
    void selectionDidChange(platform::TableView &) override { owner->updateDateField(); }
};

QORDocumentSelectionWindowController::QORDocumentSelectionWindowController() = default;

QORDocumentSelectionWindowController::~QORDocumentSelectionWindowController()
{
    // The table was given plain pointers to the controller and its watcher, and the window's view
    // tree may keep it alive longer than both, so they are taken back first.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

void QORDocumentSelectionWindowController::loadWindow()
{
    auto w = platform::create<platform::Window>(Rect(0, 0, 480, 340), 1u);
    w->setTitle(tr("Open a Document"));
    auto content = w->contentView();
    m_table = platform::create<platform::TableView>(Rect(20, 80, 440, 240));
    auto name = platform::create<platform::TableColumn>(QStringLiteral("name"));
    name->setTitle(tr("Name"));
    name->setWidth(260);
    m_table->addTableColumn(name);
    auto folder = platform::create<platform::TableColumn>(QStringLiteral("folder"));
    folder->setTitle(tr("Folder"));
    folder->setWidth(170);
    m_table->addTableColumn(folder);
    m_table->setDataSource(this);
    m_watcher = std::make_unique<SelectionWatcher>();
    m_watcher->owner = this;
    m_table->setDelegate(m_watcher.get());
    m_table->setDoubleAction(QStringLiteral("_handleTableViewDoubleAction:"));
    content->addSubview(m_table);

    m_dateField = platform::create<platform::TextField>(Rect(20, 52, 440, 20));
    m_dateField->setEditable(false);
    content->addSubview(m_dateField);

    struct ButtonSpec
    {
        const char *title;
        const char *action;
        double x;
    };
    // The x position also tells the buttons apart: 370 is Open, which is 90 wide instead of 110
    // and answers Return, and 270 is Cancel, which answers Escape. Moving either one means
    // changing the comparisons below as well.
    for (const ButtonSpec &b :
         {ButtonSpec{"Open Other…", "openOther:", 20},
          ButtonSpec{"New Document…", "createDocument:", 140}, ButtonSpec{"Cancel", "cancel:", 270},
          ButtonSpec{"Open", "openSelection:", 370}}) {
        auto button = platform::create<platform::Button>(Rect(b.x, 12, b.x == 370 ? 90 : 110, 28),
                                                         tr(b.title));
        button->setAction(QString::fromLatin1(b.action));
        if (b.x == 370)
            button->setKeyEquivalentReturn(true);
        button->setKeyEquivalentEscape(b.x == 270);
        content->addSubview(button);
    }
    setWindow(w);
}

void QORDocumentSelectionWindowController::beginWithCompletionHandler(CompletionHandler handler)
{
    // The controller must already be held by a shared pointer, as shared_from_this() relies on it.
    // The loop reaches only direct subviews of the content view, which is where loadWindow puts
    // the table and the buttons.
    auto w = window();
    // The buttons and the table send their actions here.
    for (const auto &view : w->contentView()->subviews())
        if (auto control = std::dynamic_pointer_cast<platform::Control>(view))
            control->setTarget(shared_from_this());
    showWindow(nullptr);
    updateRecentDocumentURLEntities();
    // Replaces a handler that is still waiting, without calling it.
    m_completionHandler = std::move(handler);
}

void QORDocumentSelectionWindowController::updateRecentDocumentURLEntities()
{
    QList<QUrl> urls;
    if (auto controller = platform::DocumentController::sharedDocumentController())
        urls = controller->recentDocumentURLs();
    // Zero means no limit. With a limit of 5, eight URLs are cut to the first five and three stay
    // as they are.
    if (m_numberOfVisibleRecents != 0 && m_numberOfVisibleRecents < quint64(urls.size()))
        urls = urls.mid(0, qsizetype(m_numberOfVisibleRecents));
    m_recents.clear();
    for (const QUrl &url : urls)
        m_recents.push_back(platform::create<QORFileURLEntity>(url));
    // The rows are reloaded before the first one is selected, so that the table knows of them.
    // With that selection Open has a document to act on at once.
    if (m_table) {
        m_table->reloadData();
        if (!m_recents.empty())
            m_table->selectRowIndexes(platform::IndexSet(0), false);
    }
    // Called directly as well, so that the field is right without a selection notice, for example
    // when the list has become empty.
    updateDateField();
}

void QORDocumentSelectionWindowController::updateDateField()
{
    if (!m_dateField || !m_table)
        return;
    const int row = m_table->selectedRow();
    // Clearing the text keeps the date of a previously selected document from staying behind.
    if (row < 0 || row >= int(m_recents.size())) {
        m_dateField->setStringValue(QString());
        return;
    }
    const QDateTime date = m_recents[size_t(row)]->lastOpenDate();
    // The label is printed literally before the date.
    const QString label = platform::Bundle::mainBundle()
                              ? platform::Bundle::mainBundle()->localizedStringForKey(
                                    QStringLiteral("LastOpened"), tr("Last opened:"),
                                    QStringLiteral("QORDocumentSelectionWindowController"))
                              : tr("Last opened:");
    // Both texts go into one arg call, so a "%1" or "%2" inside the label is not taken for a place
    // to fill. Without a valid date the field is empty and does not show the label alone.
    m_dateField->setStringValue(
        date.isValid()
            ? QStringLiteral("%1 %2").arg(label, QLocale().toString(date, QLocale::ShortFormat))
            : QString());
}

int QORDocumentSelectionWindowController::numberOfRowsInTableView(platform::TableView &)
{
    return int(m_recents.size());
}

QVariant QORDocumentSelectionWindowController::objectValueForTableColumn(
    platform::TableView &, platform::TableColumn *column, int row)
{
    if (row < 0 || row >= int(m_recents.size()) || !column)
        return {};
    const auto &entity = m_recents[size_t(row)];
    // The identifier comes from loadWindow; a column with another one shows the name.
    if (column->identifier() == QLatin1String("folder"))
        return entity->abbreviatedPath();
    return entity->displayName();
}

void QORDocumentSelectionWindowController::openSelection(platform::Object *)
{
    if (!m_table)
        return;
    const platform::IndexSet rows = m_table->selectedRowIndexes();
    if (rows.count() == 0)
        return;
    // Only one document is opened: with rows 1 and 3 selected it is row 3. The range check guards
    // against a selection that no longer fits the list.
    const qint64 last = qint64(rows.lastIndex());
    if (last < 0 || last >= qint64(m_recents.size()))
        return;
    // Copied out before closing, so the result does not depend on what happens to the list
    // meanwhile.
    const QUrl url = m_recents[size_t(last)]->fileURL();
    close();
    invokeCompletionHandler(RecentDocument, url);
}

long QORDocumentSelectionWindowController::runPanel(platform::SavePanel &panel, QUrl *chosen)
{
    const long response = panel.runModal();
    // An open panel is a save panel too, so its type is tested first. Its choice is the first of a
    // list, and value(0) gives an empty URL if the list is empty. The URL is set whatever the
    // response, so callers check both.
    if (auto *open = dynamic_cast<platform::OpenPanel *>(&panel))
        *chosen = open->urls().value(0);
    else
        *chosen = panel.url();
    return response;
}

void QORDocumentSelectionWindowController::openOther(platform::Object *)
{
    platform::OpenPanel panel;
    prepareOpenPanel(panel);
    QUrl url;
    if (runPanel(panel, &url) != platform::ModalResponseOK || url.isEmpty())
        return; // the window stays
    close();
    invokeCompletionHandler(OtherDocument, url);
}

void QORDocumentSelectionWindowController::createDocument(platform::Object *)
{
    platform::SavePanel panel;
    prepareSavePanel(panel);
    QUrl url;
    if (runPanel(panel, &url) != platform::ModalResponseOK || url.isEmpty())
        return;
    // The window is still open at this point; invokeCompletionHandler closes it before the handler
    // runs.
    invokeCompletionHandler(NewDocument, url);
}

void QORDocumentSelectionWindowController::cancel(platform::Object *)
{
    close();
    // Cancelling is reported too, with an empty URL, so the caller learns that the choice has
    // ended.
    invokeCompletionHandler(Cancelled, QUrl());
}

bool QORDocumentSelectionWindowController::prepareOpenPanel(platform::OpenPanel &panel)
{
    panel.setAllowedContentTypes(m_allowedFileTypes);
    // One file at most, in keeping with runPanel, which takes only the first URL.
    panel.setAllowsMultipleSelection(false);
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(false);
    return true;
}

bool QORDocumentSelectionWindowController::prepareSavePanel(platform::SavePanel &panel)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Returns before the panel has been changed in any way.
    if (documents.isEmpty())
        return false;
    panel.setAllowedContentTypes(m_allowedFileTypes);
    panel.setDirectoryURL(QUrl::fromLocalFile(documents));
    return true;
}

void QORDocumentSelectionWindowController::invokeCompletionHandler(long result, const QUrl &url)
{
    if (!m_completionHandler)
        return;
    // Taken out of the member before anything else runs: if closing the window leads back here,
    // the second call finds no handler and returns, so the result is delivered once. The member is
    // cleared explicitly because a move alone need not leave it empty. The handler may also begin
    // a new round, whose own handler is then kept.
    CompletionHandler handler = std::move(m_completionHandler);
    m_completionHandler = nullptr;
    // Skipped when the calling action has already closed the window.
    if (isWindowLoaded() && window()->isVisible())
        window()->performClose(nullptr);
    handler(result, url);
}
