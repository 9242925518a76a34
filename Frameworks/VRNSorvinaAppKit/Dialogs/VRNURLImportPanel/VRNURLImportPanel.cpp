/*
 * Runs a small browser window in which the user picks a page or file to import, as a sheet or
 * application-modal. Addresses pass through loadAddress to the web view, whose callbacks keep the
 * address field, the buttons and m_currentURL up to date; OK is possible once m_currentURL is set.
 * ok either finishes at once or first has the page made into PDF, and finish then ends the sheet
 * or modal session. That leads to invokeCompletionHandler, which reports the address, the PDF and
 * the chosen rule once. m_ended guards this path, so later attempts to end the panel do nothing.
 */
#include "Dialogs/VRNURLImportPanel/VRNURLImportPanel.h"

#include "VRNSorvinaAppKit.h"

#include "MediaSystem/VRNKPLImport/VRNKPLImport.h"

#include "AppKit/QORLocationTextField/QORLocationTextField.h"
#include "AppKit/QORWebView/QORWebView.h"
#include "AppKitExtensions/AlertSuppression.h"

#include "Foundation/TypeIdentifier.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/SegmentedControl.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"

#include <QFileInfo>
#include <QMenu>
#include <QTimer>

using namespace platform;

// The default holds a list of address strings, with the most recently added first.
const QString VRNURLImportPanelHistoryKey = QStringLiteral("URLHistory");

// Controls and menu items name their actions by these strings, so a change here has to be made in
// loadWindow, windowDidLoad and contextMenuForImageURL too.
PLATFORM_DEFINE_CLASS(VRNURLImportPanel, [](Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("ok:"), &VRNURLImportPanel::ok);
    c.addAction(QStringLiteral("cancel:"), &VRNURLImportPanel::cancel);
    c.addAction(QStringLiteral("goBackOrForwardFromSegmentedControl:"),
                &VRNURLImportPanel::goBackOrForwardFromSegmentedControl);
    c.addAction(QStringLiteral("takeURLFromLocationField:"),
                &VRNURLImportPanel::takeURLFromLocationField);
    c.addAction(QStringLiteral("openImageURL:"), &VRNURLImportPanel::openImageURL);
    // The address field's reload and stop buttons.
    c.addAction(QStringLiteral("reload:"), &VRNURLImportPanel::reload);
    c.addAction(QStringLiteral("stopLoading:"), &VRNURLImportPanel::stopLoading);
})

namespace {

constexpr double URLPanelWidth = 820;
constexpr double URLPanelHeight = 620;
constexpr long URLPanelOpenImageTag = 19;

QString urlPanelText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNURLImportPanelAdditional"));
}

// Only these kinds of address load, typed or followed.
const QStringList &urlPanelSchemes()
{
    // Built once, at the first call. The entries are lower case, so loadAddress and
    // contextMenuForImageURL lower a scheme before they look it up.
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("file")};
    return schemes;
}

} // namespace

VRNURLImportPanel::VRNURLImportPanel() = default;

// The field was given this object as a plain pointer in windowDidLoad and may outlive it. There is
// no field when the window was never loaded.
VRNURLImportPanel::~VRNURLImportPanel()
{
    if (m_locationField)
        m_locationField->setDelegate(nullptr);
}

void VRNURLImportPanel::init()
{
    WindowController::init();
    // Anything but a list of addresses is ignored and replaced at the next
    // load.
    const QVariant stored =
        UserDefaults::standardUserDefaults()->objectForKey(VRNURLImportPanelHistoryKey);
    // A stored list may come back in either of two types, and toList reads both. Entries that are
    // not strings are dropped one by one, so a single bad entry does not cost the rest.
    if (stored.typeId() == QMetaType::QStringList || stored.typeId() == QMetaType::QVariantList)
        for (const QVariant &entry : stored.toList())
            if (entry.typeId() == QMetaType::QString)
                m_history.append(entry.toString());
}

// Each call makes a new panel. History is read in init, so a panel does not see addresses that
// another one adds later.
std::shared_ptr<VRNURLImportPanel> VRNURLImportPanel::panel()
{
    return create<VRNURLImportPanel>();
}

// Creates and places the controls; their link to the web view and the address field's actions
// follow in windowDidLoad. Positions count from the bottom edge, so the top row is placed by
// subtracting from the panel's height.
void VRNURLImportPanel::loadWindow()
{
    auto made = create<Window>(Rect(0, 0, URLPanelWidth, URLPanelHeight),
                               TitledWindowMask | ClosableWindowMask);
    made->setContentSize({URLPanelWidth, URLPanelHeight});
    made->setTitle(urlPanelText(QStringLiteral("Title")));
    const auto self = shared_from_this();
    View &content = *made->contentView();

    m_backForward = create<SegmentedControl>(Rect(12, URLPanelHeight - 38, 64, 26));
    // Momentary segments act like push buttons and keep no selection. Segment 0 is back and 1 is
    // forward, an order that updateBackForwardState and goBackOrForwardFromSegmentedControl depend
    // on.
    m_backForward->setMomentary(true);
    m_backForward->setSegmentCount(2);
    m_backForward->setLabel(QStringLiteral("\u25C0"), 0);
    m_backForward->setLabel(QStringLiteral("\u25B6"), 1);
    m_backForward->setToolTip(urlPanelText(QStringLiteral("BackForward")));
    m_backForward->setTarget(self);
    m_backForward->setAction(QStringLiteral("goBackOrForwardFromSegmentedControl:"));
    content.addSubview(m_backForward);

    QORLocationTextField::installEditorInWindow(*made);
    m_locationField =
        create<QORLocationTextField>(Rect(84, URLPanelHeight - 37, URLPanelWidth - 96, 24));
    m_locationField->setPlaceholderString(urlPanelText(QStringLiteral("AddressPlaceholder")));
    content.addSubview(m_locationField);

    // Fills the space between the bottom row of 56 and the top row of 48: 620 - 56 - 48 = 516
    // high.
    m_webView = create<QORWebView>(Rect(0, 56, URLPanelWidth, URLPanelHeight - 56 - 48));
    content.addSubview(m_webView);

    auto label = create<TextField>(Rect(12, 16, 110, 22));
    label->setStringValue(urlPanelText(QStringLiteral("AdjustTitle")));
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    content.addSubview(label);
    m_adjustPopUp = create<PopUpButton>(Rect(124, 14, 280, 26));
    VRNKPLImport::addAdjustRuleItems(*m_adjustPopUp);
    // Rule 0 is the starting choice, and adjustRule gives the same value when nothing is selected.
    m_adjustPopUp->selectItemWithTag(0);
    content.addSubview(m_adjustPopUp);

    m_cancelButton = create<Button>(Rect(URLPanelWidth - 196, 12, 88, 30),
                                    urlPanelText(QStringLiteral("Cancel")));
    m_cancelButton->setAction(QStringLiteral("cancel:"));
    m_okButton =
        create<Button>(Rect(URLPanelWidth - 100, 12, 88, 30), urlPanelText(QStringLiteral("OK")));
    m_okButton->setAction(QStringLiteral("ok:"));
    m_okButton->setKeyEquivalentReturn(true);
    m_cancelButton->setKeyEquivalentEscape(true);
    for (const auto &button : {m_cancelButton, m_okButton}) {
        button->setTarget(self);
        content.addSubview(button);
    }
    setWindow(made);
}

// Ties the address field and the web view to the panel. The panel owns the web view, so the
// callbacks hold it weakly: a strong pointer in them would form a cycle and keep both alive. Each
// callback does nothing once the panel is gone.
void VRNURLImportPanel::windowDidLoad()
{
    const auto self = std::static_pointer_cast<VRNURLImportPanel>(shared_from_this());
    const std::weak_ptr<VRNURLImportPanel> weak = self;
    // The address field loads what is typed, reloads and stops.
    m_locationField->setTarget(self);
    m_locationField->setAction(QStringLiteral("takeURLFromLocationField:"));
    m_locationField->setReloadAction(QStringLiteral("reload:"));
    m_locationField->setCancelAction(QStringLiteral("stopLoading:"));
    // A plain pointer, which the destructor takes back.
    m_locationField->setDelegate(this);

    m_webView->setAllowsScripts(true);
    m_webView->setAllowedSchemes(urlPanelSchemes());
    m_webView->loadStarted = [weak] {
        if (const auto panel = weak.lock())
            panel->loadStarted();
    };
    // A complete load sets the bar to 0, so it empties instead of staying full.
    m_webView->loadProgress = [weak](double progress) {
        if (const auto panel = weak.lock())
            panel->m_locationField->setProgress(progress >= 1 ? 0 : progress);
    };
    // The web view's address may change while the user is typing; an open editor means the typed
    // text is left alone.
    m_webView->urlChanged = [weak](const QUrl &url) {
        if (const auto panel = weak.lock())
            if (!url.isEmpty() && !panel->m_locationField->currentEditor())
                panel->m_locationField->setReflectedURL(url);
    };
    m_webView->iconChanged = [weak](const QImage &icon) {
        if (const auto panel = weak.lock())
            panel->m_locationField->setImage(icon);
    };
    m_webView->loadFinished = [weak](bool ok) {
        if (const auto panel = weak.lock())
            panel->loadFinished(ok);
    };
    m_webView->loadFailed = [weak](const QUrl &, const QString &description) {
        if (const auto panel = weak.lock())
            panel->reportLoadError(description);
    };
    m_webView->contextMenuRequested = [weak](const QUrl &imageURL, const QPoint &globalPos) {
        if (const auto panel = weak.lock())
            panel->showContextMenu(imageURL, globalPos);
    };
    updateBackForwardState();
    updateContentState();
}

// Common start of both ways to run the panel. The window comes first, because loadAddress and the
// update methods use its controls. Clearing m_ended and the last PDF lets a panel that has ended
// run again; with m_ended still set, ok, cancel and finish would return at once.
void VRNURLImportPanel::prepare(const QUrl &url, CompletionHandler handler)
{
    const WindowPtr shown = window();
    m_ended = false;
    m_capturedPDF.clear();
    if (!url.isEmpty())
        loadAddress(url.toString());
    updateBackForwardState();
    updateContentState();
    m_completionHandler = std::move(handler);
    shown->setInitialFirstResponder(m_locationField);
}

// Returns while the sheet is still open; the handler runs later, when finish ends the sheet. A
// missing parent is refused before prepare, so the panel's state is unchanged when this throws.
void VRNURLImportPanel::beginSheetWithURL(const QUrl &url, const WindowPtr &parent,
                                          CompletionHandler handler)
{
    if (!parent)
        throw Exception(QStringLiteral("NSInternalInconsistencyException"),
                        QStringLiteral("Invalid parameter not satisfying: window != nil"));
    prepare(url, std::move(handler));
    // Tells finish that there is no modal session of its own to stop.
    m_modal = false;
    const auto self = std::static_pointer_cast<VRNURLImportPanel>(shared_from_this());
    // The sheet's handler keeps the panel alive until it ends.
    parent->beginSheet(window(), [self](long response) {
        self->invokeCompletionHandler(response);
        self->m_webView->stopLoading();
    });
    window()->makeFirstResponder(m_locationField);
}

// Blocks until finish stops the modal session with a return code, and calls the handler before it
// returns. m_modal must be set before the session starts, or finish would hide the window and
// leave the session running.
void VRNURLImportPanel::beginWithURL(const QUrl &url, CompletionHandler handler)
{
    prepare(url, std::move(handler));
    m_modal = true;
    const WindowPtr shown = window();
    shown->center();
    const long response = Application::sharedApplication()->runModalForWindow(shown);
    invokeCompletionHandler(response);
    m_webView->stopLoading();
}

// Takes typed text as well as complete addresses. QUrl::fromUserInput fills in what is missing: a
// bare host name gets the http scheme. The check comes after that step, so a host name starting
// with "ftp." is given the ftp scheme and refused with an alert. Blank text is ignored without
// one.
void VRNURLImportPanel::loadAddress(const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return;
    QUrl url = QUrl::fromUserInput(typed);
    if (!url.isValid() || !urlPanelSchemes().contains(url.scheme().toLower())) {
        reportLoadError(urlPanelText(QStringLiteral("UnsupportedAddress")));
        return;
    }
    // Shows the completed address at once, before the web view reports anything.
    m_locationField->setReflectedURL(url);
    m_webView->loadURL(url);
}

void VRNURLImportPanel::takeURLFromLocationField(Object *)
{
    loadAddress(m_locationField->stringValue());
    // Once the address is taken the field stops editing, so that it shows
    // the addresses of the pages that load; the field's own Return handling
    // ends first.
    const std::weak_ptr<VRNURLImportPanel> weak =
        std::static_pointer_cast<VRNURLImportPanel>(shared_from_this());
    // A timer of zero runs once control is back in the event loop. By then the panel may be gone
    // or the editing over, and both are checked.
    QTimer::singleShot(0, [weak] {
        const auto panel = weak.lock();
        if (!panel || !panel->m_locationField->currentEditor())
            return;
        if (const WindowPtr shown = panel->window())
            shown->makeFirstResponder(nullptr);
        // If the page finished while the editor was still open, loadFinished left the field alone,
        // so the address is put in here. During a load this is left to the web view's callbacks.
        if (!panel->m_currentURL.isEmpty() && !panel->m_webView->isLoading())
            panel->m_locationField->setReflectedURL(panel->m_currentURL);
    });
}

// With no page in the web view there is nothing to reload, so the text in the field is loaded
// instead.
void VRNURLImportPanel::reload(Object *)
{
    if (m_webView->url().isEmpty())
        loadAddress(m_locationField->stringValue());
    else
        m_webView->reload();
}

void VRNURLImportPanel::stopLoading(Object *)
{
    m_webView->stopLoading();
    m_locationField->setProgress(0);
}

// The address travels in the menu item's represented object, set by contextMenuForImageURL. Going
// through loadAddress gives it the same scheme check and alert as a typed one; any other sender
// yields an invalid address and is ignored.
void VRNURLImportPanel::openImageURL(Object *sender)
{
    const auto *item = dynamic_cast<MenuItem *>(sender);
    const QUrl url = item ? item->representedObject().toUrl() : QUrl();
    if (url.isValid())
        loadAddress(url.toString());
}

void VRNURLImportPanel::goBackOrForwardFromSegmentedControl(Object *sender)
{
    const auto *control = dynamic_cast<SegmentedControl *>(sender);
    const int segment = control ? control->selectedSegment() : -1;
    // The field shows where the user goes, not what was being typed.
    if (m_locationField->currentEditor())
        window()->makeFirstResponder(nullptr);
    // Covers segment 0 as well as -1, the value for a sender that is no segmented control; both go
    // back.
    if (segment < 1) {
        if (m_webView->canGoBack())
            m_webView->goBack();
    } else if (m_webView->canGoForward()) {
        m_webView->goForward();
    }
}

// Gives 0 before the window is loaded, when there is no pop-up to ask.
unsigned VRNURLImportPanel::adjustRule() const
{
    const auto item = m_adjustPopUp ? m_adjustPopUp->selectedItem() : nullptr;
    return item ? unsigned(item->tag()) : 0u;
}

void VRNURLImportPanel::setAdjustRule(unsigned rule)
{
    window(); // the controls exist once the window does
    m_adjustPopUp->selectItemWithTag(long(rule));
}

void VRNURLImportPanel::updateBackForwardState()
{
    m_backForward->setEnabled(m_webView->canGoBack(), 0);
    m_backForward->setEnabled(m_webView->canGoForward(), 1);
}

// Derives what the user may do from m_currentURL and m_capturing, so it has to be called after
// either changes. During a capture OK is disabled, but the rule can still be chosen.
void VRNURLImportPanel::updateContentState()
{
    m_canImport = m_canApplyAdjustRule = !m_currentURL.isEmpty();
    m_okButton->setEnabled(m_canImport && !m_capturing);
    m_adjustPopUp->setEnabled(m_canApplyAdjustRule);
}

void VRNURLImportPanel::loadStarted()
{
    updateBackForwardState();
    m_locationField->setProgress(0);
}

// The one place that sets m_currentURL, and so decides whether OK is available. A failed load
// empties it, which disables OK and the rule pop-up until another load succeeds.
void VRNURLImportPanel::loadFinished(bool ok)
{
    updateBackForwardState();
    m_locationField->setProgress(0);
    // A page that failed to load is not placed.
    m_currentURL = ok ? m_webView->url() : QUrl();
    if (ok && !m_currentURL.isEmpty()) {
        if (!m_locationField->currentEditor())
            m_locationField->setReflectedURL(m_currentURL);
        addToHistory(m_currentURL);
    }
    updateContentState();
}

// New addresses go to the front, and at the limit the last one makes room. An address already
// listed keeps its place: with A and B stored, loading C gives C, A, B, and loading B again
// changes nothing.
void VRNURLImportPanel::addToHistory(const QUrl &url)
{
    // User names and passwords never go into the stored history.
    const QString address = url.adjusted(QUrl::RemoveUserInfo).toString();
    if (!m_history.contains(address)) {
        if (m_history.size() >= HistoryLimit)
            m_history.removeLast();
        m_history.prepend(address);
    }
    UserDefaults::standardUserDefaults()->setObject(m_history, VRNURLImportPanelHistoryKey);
}

// Serves refused addresses, failed loads and failed captures alike. The text quotes what the
// address field shows, through the place marker in the localized string, and a description is
// added on a line of its own.
void VRNURLImportPanel::reportLoadError(const QString &description)
{
    auto alert = std::make_shared<Alert>();
    alert->setAlertStyle(AlertStyle::Warning);
    alert->addButtonWithTitle(urlPanelText(QStringLiteral("OK")));
    alert->setMessageText(urlPanelText(QStringLiteral("LoadErrorTitle")));
    QString informative =
        urlPanelText(QStringLiteral("LoadErrorText")).arg(m_locationField->stringValue());
    if (!description.isEmpty())
        informative += QLatin1Char('\n') + description;
    alert->setInformativeText(informative);
    VRNBeginAlertSheetForAlert(alert, window()->widget(), QString(), 0, nullptr);
}

std::shared_ptr<Menu> VRNURLImportPanel::contextMenuForImageURL(const QUrl &imageURL)
{
    // The engine's own items never show; over a picture the user may open
    // it alone, to place the picture rather than the page.
    if (imageURL.isEmpty() || !urlPanelSchemes().contains(imageURL.scheme().toLower()))
        return nullptr;
    auto menu = create<Menu>();
    // With automatic enabling off, the item keeps the state set by hand below.
    menu->setAutoenablesItems(false);
    auto item = std::make_shared<MenuItem>(urlPanelText(QStringLiteral("OpenImageURL")),
                                           QStringLiteral("openImageURL:"));
    item->setTarget(shared_from_this());
    item->setTag(URLPanelOpenImageTag);
    item->setEnabled(true);
    item->setRepresentedObject(imageURL);
    menu->addItem(item);
    return menu;
}

// popup returns while the menu is still open, so the member keeps the menu alive until the next
// request replaces it. Without a usable picture address the member becomes null and no menu shows.
void VRNURLImportPanel::showContextMenu(const QUrl &imageURL, const QPoint &globalPos)
{
    m_contextMenu = contextMenuForImageURL(imageURL);
    if (m_contextMenu)
        m_contextMenu->qMenu()->popup(globalPos);
}

// False just for a local file whose type conforms to one of the importable image, text or PDF
// types; such a file can be imported itself. Remote pages and files of unknown type are captured,
// even a picture opened over http. Throws unless a page has loaded, so ok tests m_canImport first.
bool VRNURLImportPanel::needsToCaptureWebView() const
{
    if (!m_canImport)
        throw Exception(QStringLiteral("NSInternalInconsistencyException"),
                        QStringLiteral("Invalid URL. Cannot import"));
    if (!m_currentURL.isLocalFile())
        return true;
    const QString type = TypeIdentifier::identifierForPath(m_currentURL.toLocalFile());
    if (type.isEmpty())
        return true;
    const QStringList importable = VRNKPLImport::UTIsForImportType(
        VRNKPLImportTypeImage | VRNKPLImportTypeText | VRNKPLImportTypePDF);
    for (const QString &accepted : importable)
        if (TypeIdentifier::conformsTo(type, accepted))
            return false;
    return true;
}

// Ends the panel at once for a file that can be imported directly, and otherwise after the
// capture, which reports back through a callback. A second OK during the capture is ignored.
void VRNURLImportPanel::ok(Object *)
{
    if (!m_canImport || m_capturing || m_ended)
        return;
    if (!needsToCaptureWebView()) {
        finish(ReturnOK);
        return;
    }
    // The page is made into PDF first; the panel ends when it is ready.
    m_capturing = true;
    // Disables OK while the capture runs. Cancel stays available, so the panel may have ended by
    // the time the PDF arrives.
    updateContentState();
    const std::weak_ptr<VRNURLImportPanel> weak =
        std::static_pointer_cast<VRNURLImportPanel>(shared_from_this());
    m_webView->makePDF([weak](const QByteArray &pdf) {
        const auto panel = weak.lock();
        if (!panel)
            return;
        // Reset before the checks below, so that OK works again after a failed capture.
        panel->m_capturing = false;
        panel->updateContentState();
        if (panel->m_ended)
            return;
        // Empty data means the capture failed: the panel stays open and the user can try again or
        // cancel.
        if (pdf.isEmpty()) {
            panel->reportLoadError(urlPanelText(QStringLiteral("CaptureFailed")));
            return;
        }
        panel->finish(ReturnOK, pdf);
    });
}

// Also reached from windowWillClose, which may follow an end that has already happened; the test
// keeps that from counting as a second one.
void VRNURLImportPanel::cancel(Object *)
{
    if (m_ended)
        return;
    m_webView->stopLoading();
    finish(ReturnCancel);
}

// Closing the window counts as Cancel, so the sheet or modal session ends and the handler hears of
// it.
void VRNURLImportPanel::windowWillClose(Window &closing)
{
    WindowController::windowWillClose(closing);
    cancel(nullptr);
}

// Ends the panel once. m_ended and the PDF are set before the sheet or session ends: the first
// stops a nested call, for instance from windowWillClose, and the second is read by
// invokeCompletionHandler.
void VRNURLImportPanel::finish(long returnCode, const QByteArray &pdf)
{
    if (m_ended)
        return;
    m_ended = true;
    m_capturedPDF = pdf;
    const WindowPtr shown = window();
    // The parent is looked up while the sheet is still attached. Ending the sheet passes the code
    // to the function given in beginSheetWithURL; a modal panel gets it from the stopped session
    // instead.
    if (const auto parent = shown->sheetParent()) {
        parent->endSheet(shown, returnCode);
        shown->orderOut(nullptr);
        return;
    }
    shown->orderOut(nullptr);
    if (m_modal)
        Application::sharedApplication()->stopModalWithCode(returnCode);
}

// Takes the handler out of the member before calling it, so that it runs at most once, even if the
// call leads back here.
void VRNURLImportPanel::invokeCompletionHandler(long returnCode)
{
    if (!m_completionHandler)
        return;
    const CompletionHandler handler = std::move(m_completionHandler);
    m_completionHandler = nullptr;
    // Anything but OK reports an empty address and no PDF, though the rule is passed in either
    // case. OK with an empty PDF means that the address itself is to be imported.
    const bool ok = returnCode == ReturnOK && m_canImport;
    handler(returnCode, ok ? m_currentURL : QUrl(), ok ? m_capturedPDF : QByteArray(),
            adjustRule());
    m_capturedPDF.clear();
}

// The range covers the whole text, so the scheme and dots typed so far take part in the match.
Range VRNURLImportPanel::controlTextViewRangeForUserCompletion(Control &, TextView &textView,
                                                               const Range &)
{
    // An address is completed whole, not word by word.
    return Range(0, textView.string().size());
}

QStringList VRNURLImportPanel::controlTextViewCompletions(Control &, TextView &textView,
                                                          const QStringList &, const Range &range,
                                                          long *index)
{
    // Offers the first match as the selected one; the caller may pass no index.
    if (index)
        *index = 0;
    return completionsForPartialWord(textView.string().mid(range.location, range.length));
}

// Matches the typed text, ignoring case, against the start of each stored address and then against
// the start of its host. For an entry with scheme http, host docs and path /a, typing "do" offers
// docs/a, while typing "http" offers the whole address. The results keep the history's order, and
// empty text matches nothing.
QStringList VRNURLImportPanel::completionsForPartialWord(const QString &partial) const
{
    QStringList completions;
    if (partial.isEmpty())
        return completions;
    for (const QString &entry : m_history) {
        if (entry.isEmpty())
            continue;
        const QUrl url(entry);
        const QString address = url.toString();
        if (address.startsWith(partial, Qt::CaseInsensitive)) {
            completions.append(address);
        } else if (url.host().startsWith(partial, Qt::CaseInsensitive)) {
            // From the host on, without the scheme.
            const qsizetype at = address.indexOf(url.host(), 0, Qt::CaseInsensitive);
            // indexOf gives -1 when the host is not found in the address text, and that entry is
            // left out.
            if (at >= 0)
                completions.append(address.mid(at));
        }
    }
    return completions;
}
