/*
 * Builds the welcome window in code, lists the recent documents and turns a button, key or double
 * click into a result code. loadWindow creates the views, windowDidLoad fills in their texts, and
 * beginWithCompletionHandler shows the window, reloads the list and stores the handler. The
 * actions end in endWithResult, which closes the window before the handler receives the result and
 * the selected URL. A close from elsewhere goes to the dismissal handler instead. The table
 * callbacks and the result's URL are looked up by row in m_recentDocumentURLEntities, so that list
 * and the table's rows have to stay in step.
 */
#include "Welcome/SorvinaWelcomeWindowController.h"

#include "Runtime/SharedInstance.h"

#include "Shell/SorvinaFlippedView.h"
#include "Shell/SorvinaOptionButton.h"
#include "Welcome/SorvinaWWCTableCellView.h"

#include "Entities/QORFileURLEntity/QORFileURLEntity.h"

#include "Documents/Document.h"
#include "Documents/DocumentController.h"
#include "Foundation/Bundle.h"
#include "Interface/Button.h"
#include "Interface/Window.h"

#include <QHeaderView>
#include <QLocale>
#include <QTableView>

using namespace platform;

// loadWindow refers to these actions by the same strings, so a name changed here has to change
// there too.
PLATFORM_DEFINE_CLASS(SorvinaWelcomeWindowController, [](Class &cls) {
    cls.addAction(QStringLiteral("cancel:"), &SorvinaWelcomeWindowController::cancel);
    cls.addAction(QStringLiteral("openSelection:"), &SorvinaWelcomeWindowController::openSelection);
    cls.addAction(QStringLiteral("openOther:"), &SorvinaWelcomeWindowController::openOther);
    cls.addAction(QStringLiteral("welcomeShowNewDocumentDialog:"),
                  &SorvinaWelcomeWindowController::welcomeShowNewDocumentDialog);
    cls.addAction(QStringLiteral("welcomeShowNewDocumentFromTemplate:"),
                  &SorvinaWelcomeWindowController::welcomeShowNewDocumentFromTemplate);
    cls.addAction(QStringLiteral("welcomeShowHelp:"),
                  &SorvinaWelcomeWindowController::welcomeShowHelp);
    cls.addAction(QStringLiteral("welcomeVisitSorvinaSupportOnline:"),
                  &SorvinaWelcomeWindowController::welcomeVisitSorvinaSupportOnline);
    cls.addAction(QStringLiteral("_handleTableViewDoubleAction:"),
                  &SorvinaWelcomeWindowController::handleTableViewDoubleAction);
    // Return opens the selection, as the default button says; Escape cancels.
    cls.addAction(QStringLiteral("insertNewline:"), &SorvinaWelcomeWindowController::openSelection);
    cls.addAction(QStringLiteral("cancelOperation:"), &SorvinaWelcomeWindowController::cancel);
})

namespace {

constexpr double windowWidth = 760;
constexpr double windowHeight = 440;
// Used for both the table's section height and the cell's frame, so that cells fill their rows.
constexpr double rowHeight = 46;

} // namespace

SorvinaWelcomeWindowController::SorvinaWelcomeWindowController() = default;

SorvinaWelcomeWindowController::~SorvinaWelcomeWindowController()
{
    stopObserving();
    // The table is shared with the content view and with callers of recentTableView(), so it can
    // outlive this object. It was given plain pointers to the controller in loadWindow, which must
    // be cleared before they dangle. The table is null if the window was never loaded.
    if (m_recentTableView) {
        m_recentTableView->setDataSource(nullptr);
        m_recentTableView->setDelegate(nullptr);
    }
}

std::shared_ptr<SorvinaWelcomeWindowController> SorvinaWelcomeWindowController::sharedController()
{
    return platform::sharedInstance<SorvinaWelcomeWindowController>();
}

QString SorvinaWelcomeWindowController::localizedString(const QString &key)
{
    return Bundle::mainBundle()->localizedStringForKey(
        key, key, QStringLiteral("SorvinaWelcomeWindowAdditional"));
}

void SorvinaWelcomeWindowController::loadWindow()
{
    auto window = create<Window>(Rect(0, 0, windowWidth, windowHeight),
                                 TitledWindowMask | ClosableWindowMask);
    // The controller is reused for later showings, so its window has to survive being closed.
    window->setReleasedWhenClosed(false);
    auto content = create<SorvinaFlippedView>(Rect(0, 0, windowWidth, windowHeight));
    // shared_from_this needs a shared_ptr that already owns the controller, so this method cannot
    // be called from the constructor.
    const ObjectPtr self = shared_from_this();

    content->addSubview(SorvinaFlippedView::label(Rect(24, 20, 320, 28),
                                                  localizedString(QStringLiteral("Heading"))));
    m_shortInfoField = SorvinaFlippedView::label(Rect(24, 50, 320, 20), QString());
    m_buildInfoField = SorvinaFlippedView::label(Rect(24, 70, 320, 20), QString());
    content->addSubview(m_shortInfoField);
    content->addSubview(m_buildInfoField);

    // The order is shared with the ordinals in setOptionTexts, and there must be one entry for
    // each element of m_optionButtons, because the loop indexes this array by the button's
    // position.
    const char *actions[] = {"welcomeShowNewDocumentDialog:", "welcomeShowNewDocumentFromTemplate:",
                             "openOther:", "welcomeShowHelp:"};
    for (size_t i = 0; i < m_optionButtons.size(); ++i) {
        // Tops are 62 apart and buttons 56 high, which leaves gaps of 6. The four start at 106,
        // 168, 230 and 292, so the last one ends at 348, short of the support button at 366.
        auto button = create<SorvinaOptionButton>(Rect(24, 106 + double(i) * 62, 320, 56));
        button->setTarget(self);
        button->setAction(QString::fromLatin1(actions[i]));
        button->cell()->setTag(long(i) + 1);
        // Hidden while it has no text; setOptionTexts fills it in and shows it.
        button->setHidden(true);
        content->addSubview(button);
        m_optionButtons[i] = button;
    }
    m_supportButton = SorvinaFlippedView::button(
        Rect(24, 362 + 4, 320, 28), localizedString(QStringLiteral("SupportButton")),
        ButtonType::MomentaryPushIn, self, QStringLiteral("welcomeVisitSorvinaSupportOnline:"));
    content->addSubview(m_supportButton);

    content->addSubview(SorvinaFlippedView::label(
        Rect(372, 20, 364, 22), localizedString(QStringLiteral("RecentDocuments"))));
    m_recentTableView = create<TableView>(Rect(372, 46, 364, 300));
    auto column = create<TableColumn>(QStringLiteral("RecentDocument"));
    column->setTitle(localizedString(QStringLiteral("RecentDocuments")));
    column->setWidth(362);
    m_recentTableView->addTableColumn(column);
    m_recentTableView->setDataSource(this);
    m_recentTableView->setDelegate(this);
    m_recentTableView->setTarget(self);
    m_recentTableView->setDoubleAction(QStringLiteral("_handleTableViewDoubleAction:"));
    content->addSubview(m_recentTableView);
    // The header settings go straight to the Qt widget and are skipped if the control is not
    // backed by a QTableView. The column title is hidden with the header, so the label above the
    // table serves as its heading.
    if (auto *table = qobject_cast<QTableView *>(m_recentTableView->controlWidget())) {
        table->verticalHeader()->setDefaultSectionSize(int(rowHeight));
        table->verticalHeader()->hide();
        table->horizontalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
    }
    m_selectedRecentField = SorvinaFlippedView::label(Rect(372, 352, 364, 20), QString());
    content->addSubview(m_selectedRecentField);

    m_cancelButton = SorvinaFlippedView::button(
        Rect(520, 392, 100, 30), localizedString(QStringLiteral("Cancel")),
        ButtonType::MomentaryPushIn, self, QStringLiteral("cancel:"));
    m_openButton = SorvinaFlippedView::button(
        Rect(630, 392, 106, 30), localizedString(QStringLiteral("Open")),
        ButtonType::MomentaryPushIn, self, QStringLiteral("openSelection:"));
    m_openButton->setKeyEquivalentReturn(true);
    content->addSubview(m_cancelButton);
    content->addSubview(m_openButton);

    window->setContentView(content);
    window->setInitialFirstResponder(m_recentTableView);
    setWindow(window);
}

void SorvinaWelcomeWindowController::windowDidLoad()
{
    WindowController::windowDidLoad();
    window()->setFloatingPanel(true);
    const auto bundle = Bundle::mainBundle();
    m_shortInfoField->setStringValue(
        QStringLiteral("Version %1")
            .arg(bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"))
                     .toString()));
    m_buildInfoField->setStringValue(
        QStringLiteral("Build %1")
            .arg(bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString()));
    setOptionTexts();
    window()->setTitle(localizedString(QStringLiteral("WelcomeWindowTitle")));
    window()->center();
}

void SorvinaWelcomeWindowController::setOptionTexts()
{
    // Each button's keys are built from its position: button 0 looks up "FirstOptionTitle" and
    // "FirstOptionText", button 3 "FourthOptionTitle" and "FourthOptionText". Reordering the
    // actions in loadWindow therefore means reordering these texts as well.
    const QStringList ordinals = {QStringLiteral("First"), QStringLiteral("Second"),
                                  QStringLiteral("Third"), QStringLiteral("Fourth")};
    for (size_t i = 0; i < m_optionButtons.size(); ++i) {
        const auto &button = m_optionButtons[i];
        button->setHidden(false);
        button->setOptionTitle(localizedString(ordinals[int(i)] + QStringLiteral("OptionTitle")),
                               localizedString(ordinals[int(i)] + QStringLiteral("OptionText")));
    }
}

// --- showing and ending

void SorvinaWelcomeWindowController::beginWithCompletionHandler(CompletionHandler handler)
{
    // Comes first because updateRecentDocumentURLEntities uses the table without a null check, and
    // the table exists only after loadWindow has run.
    showWindow(nullptr);
    updateRecentDocumentURLEntities();
    m_completionHandler = std::move(handler);
    // A document window that becomes key ends the welcome as a cancellation.
    stopObserving();
    // A strong capture in the observer would keep the controller alive for as long as the observer
    // stays registered.
    std::weak_ptr<SorvinaWelcomeWindowController> weakSelf =
        std::static_pointer_cast<SorvinaWelcomeWindowController>(shared_from_this());
    m_keyWindowObserver = NotificationCenter::defaultCenter()->addObserver(
        WindowDidBecomeKeyNotification, nullptr, [weakSelf](const NotificationPtr &notification) {
            const auto self = weakSelf.lock();
            if (!self || !self->window()->isVisible())
                return;
            // The notification's object is the window that became key. Windows without a
            // controller, or whose controller has no document, leave the welcome window open.
            const auto key = std::dynamic_pointer_cast<Window>(notification->object());
            const auto controller =
                key ? std::dynamic_pointer_cast<WindowController>(key->windowController())
                    : nullptr;
            if (controller && controller->document()) {
                // Removed before cancelling, so that key window changes set off by the close do
                // not enter this block again. The local self keeps the controller alive meanwhile.
                self->stopObserving();
                self->cancel(nullptr);
            }
        });
}

// May be called at any time: the token is tested and then reset, so a repeated call does nothing.
// Several ending paths rely on this, since one ending can pass through here more than once.
void SorvinaWelcomeWindowController::stopObserving()
{
    if (m_keyWindowObserver)
        NotificationCenter::defaultCenter()->removeObserver(m_keyWindowObserver);
    m_keyWindowObserver.reset();
}

void SorvinaWelcomeWindowController::windowWillClose(Window &window)
{
    stopObserving();
    WindowController::windowWillClose(window);
    // The flag is set while endWithResult closes the window, and there the completion handler
    // reports the ending. Without the test, one ending would reach both handlers.
    if (!m_endingWithResult && m_dismissalHandler) {
        // Called through a copy, so a handler that calls setDismissalHandler does not destroy the
        // function that is running.
        const auto handler = m_dismissalHandler;
        handler();
    }
}

void SorvinaWelcomeWindowController::endWithResult(long result)
{
    // Raised only around close(), so that windowWillClose can tell this close from the user's. The
    // completion handler runs after the flag is lowered and may therefore show the window again.
    m_endingWithResult = true;
    close();
    m_endingWithResult = false;
    invokeCompletionHandlerWithResult(result);
}

void SorvinaWelcomeWindowController::invokeCompletionHandlerWithResult(long result)
{
    stopObserving();
    // The selected row's URL is passed with every result, including a cancellation, so the handler
    // must go by the result code. With no table, no selection or a row outside the list, the URL
    // stays empty, even for OpenSelectionResult.
    QUrl url;
    if (const int row = m_recentTableView ? m_recentTableView->selectedRow() : -1;
        row >= 0 && row < m_recentDocumentURLEntities.size())
        url = m_recentDocumentURLEntities[row]->fileURL();
    // Taken first: the handler may begin a new showing.
    const CompletionHandler handler = std::move(m_completionHandler);
    // A moved-from std::function has an unspecified value. Clearing it makes
    // hasCompletionHandler() answer false and keeps a second ending from calling the handler
    // again.
    m_completionHandler = nullptr;
    if (handler)
        handler(result, url);
}

void SorvinaWelcomeWindowController::cancel(Object *)
{
    endWithResult(CancelResult);
}
void SorvinaWelcomeWindowController::openSelection(Object *)
{
    endWithResult(OpenSelectionResult);
}
void SorvinaWelcomeWindowController::openOther(Object *)
{
    endWithResult(OpenOtherResult);
}
void SorvinaWelcomeWindowController::welcomeShowNewDocumentDialog(Object *)
{
    endWithResult(NewDocumentResult);
}
void SorvinaWelcomeWindowController::welcomeShowNewDocumentFromTemplate(Object *)
{
    endWithResult(NewFromTemplateResult);
}
void SorvinaWelcomeWindowController::welcomeShowHelp(Object *)
{
    endWithResult(HelpResult);
}
void SorvinaWelcomeWindowController::welcomeVisitSorvinaSupportOnline(Object *)
{
    endWithResult(SupportResult);
}
// The clicked row only decides whether anything happens; the URL handed over is that of the
// selected row.
void SorvinaWelcomeWindowController::handleTableViewDoubleAction(Object *)
{
    // A double click below the rows opens nothing.
    if (m_recentTableView->clickedRow() < 0)
        return;
    endWithResult(OpenSelectionResult);
}

// --- recent documents

void SorvinaWelcomeWindowController::updateRecentDocumentURLEntities()
{
    // The limit counts the entries kept, not the URLs looked at. Given 13 URLs of which only the
    // second is not a local file, the list takes the first and the third to eleventh, which makes
    // ten, and stops at the twelfth.
    m_recentDocumentURLEntities.clear();
    for (const QUrl &url : DocumentController::sharedDocumentController()->recentDocumentURLs()) {
        if (m_recentDocumentURLEntities.size() == MaximumRecentDocuments)
            break;
        if (url.isLocalFile())
            m_recentDocumentURLEntities.append(create<QORFileURLEntity>(url));
    }
    // Reloaded before selecting, so that the table knows row 0 of the new list.
    m_recentTableView->reloadData();
    if (!m_recentDocumentURLEntities.isEmpty())
        m_recentTableView->selectRowIndexes(IndexSet(0), false);
    // Called directly so that the date is also refreshed when no selection change is reported, for
    // instance when the list is now empty and the old text has to go.
    showSelectedRecentDate();
}

int SorvinaWelcomeWindowController::numberOfRowsInTableView(TableView &)
{
    return int(m_recentDocumentURLEntities.size());
}

QVariant SorvinaWelcomeWindowController::objectValueForTableColumn(TableView &, TableColumn *,
                                                                   int row)
{
    // The list is cleared and refilled before the table reloads, so a row number from the table's
    // earlier state may lie past the end.
    if (row < 0 || row >= m_recentDocumentURLEntities.size())
        return {};
    return m_recentDocumentURLEntities[row]->displayName();
}

std::shared_ptr<View>
SorvinaWelcomeWindowController::viewForTableColumn(TableView &, TableColumn *column, int row)
{
    if (row < 0 || row >= m_recentDocumentURLEntities.size())
        return nullptr;
    const auto &entity = m_recentDocumentURLEntities[row];
    auto cell =
        create<SorvinaWWCTableCellView>(Rect(0, 0, column ? column->width() : 360, rowHeight));
    cell->setObjectValue(entity->displayName());
    // The path label is used unchecked: it exists because the cell's init creates it and adds it
    // as a subview.
    cell->pathTextField()->setStringValue(entity->abbreviatedPath());
    return cell;
}

void SorvinaWelcomeWindowController::selectionDidChange(TableView &)
{
    showSelectedRecentDate();
}

void SorvinaWelcomeWindowController::showSelectedRecentDate()
{
    const int row = m_recentTableView->selectedRow();
    // Starts empty, so that having no selection or no valid date clears the text of the row shown
    // before.
    QString text;
    if (row >= 0 && row < m_recentDocumentURLEntities.size()) {
        const QDateTime date = m_recentDocumentURLEntities[row]->lastOpenDate();
        if (date.isValid())
            text = QStringLiteral("%1 %2").arg(localizedString(QStringLiteral("LastOpened")),
                                               QLocale().toString(date, QLocale::ShortFormat));
    }
    m_selectedRecentField->setStringValue(text);
}
