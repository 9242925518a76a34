#pragma once

#include "AppKit/QORFieldEditor/QORFieldEditor.h"
#include "Documents/WindowController.h"

#include <QByteArray>
#include <QPoint>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QORLocationTextField;
class QORWebView;
namespace platform {
class Button;
class Menu;
class PopUpButton;
class SegmentedControl;
} // namespace platform

// The user default that keeps the visited addresses, newest first.
extern const QString VRNURLImportPanelHistoryKey; // "URLHistory"

// A small browser from which the user picks a web page or a file to place
// in the layout: an address field (with completion from the addresses
// visited before, load progress and a reload/stop button), back and forward
// buttons, the page itself and the adjust rule the placed content follows.
// OK hands the caller the address shown and, unless it is a local file of
// a kind the layout imports, the page as PDF (one sheet the size of the
// page); the panel imports nothing itself.
//
// Pages browse the web: they run their scripts, but never open windows,
// run plug-ins or start downloads, and only http, https and file addresses
// load. Visited addresses are stored without any user name or password.
//
// One panel per use; main thread only.
class VRNURLImportPanel : public platform::WindowController, public QORControlTextEditingDelegate
{
    PLATFORM_OBJECT(VRNURLImportPanel, platform::WindowController)

public:
    static constexpr long ReturnOK = -1000;
    static constexpr long ReturnCancel = -1001;
    // The history keeps this many addresses.
    static constexpr int HistoryLimit = 17;

    // Return code, the address (empty unless OK), the page as PDF (empty
    // unless OK and the address is not an importable local file), the
    // adjust rule chosen.
    using CompletionHandler = std::function<void(long returnCode, const QUrl &url,
                                                 const QByteArray &pdf, unsigned adjustRule)>;

    VRNURLImportPanel();
    ~VRNURLImportPanel() override;
    void init() override;
    static std::shared_ptr<VRNURLImportPanel> panel();

    // Runs the panel as a sheet on the window (which must be given), loading
    // the address when one is given. The handler is called once, when the
    // panel ends.
    void beginSheetWithURL(const QUrl &url, const platform::WindowPtr &window,
                           CompletionHandler handler);
    // The same in an application-modal window; returns when the panel ended.
    void beginWithURL(const QUrl &url, CompletionHandler handler);

    void ok(platform::Object *sender);
    void cancel(platform::Object *sender);
    // The back/forward control: segment 0 goes back, segment 1 forward.
    void goBackOrForwardFromSegmentedControl(platform::Object *sender);
    // The address field's action: loads what the user typed.
    void takeURLFromLocationField(platform::Object *sender);
    // The address field's reload and stop buttons.
    void reload(platform::Object *sender);
    void stopLoading(platform::Object *sender);
    // The context menu's item: loads its picture's address alone.
    void openImageURL(platform::Object *sender);

    // Loads an address as typed; an address without a scheme is read as a
    // web address. Addresses of other schemes are refused with an error.
    void loadAddress(const QString &text);

    bool canImport() const { return m_canImport; }
    bool canApplyAdjustRule() const { return m_canApplyAdjustRule; }
    unsigned adjustRule() const;
    void setAdjustRule(unsigned rule);
    QStringList locationHistory() const { return m_history; }
    // The address of the page loaded last (empty before one loaded, and
    // after a load failed).
    QUrl currentURL() const { return m_currentURL; }
    // Whether OK hands over the page as PDF: for anything but a local file
    // of an importable kind.
    bool needsToCaptureWebView() const;
    // The history's addresses that the partial text begins: the whole
    // address when it matches from the scheme, else the address from its
    // host on (case-insensitive), in the history's order.
    QStringList completionsForPartialWord(const QString &partial) const;
    // The menu the page's context menu shows (null: none shown).
    std::shared_ptr<platform::Menu> contextMenuForImageURL(const QUrl &imageURL);

    std::shared_ptr<QORWebView> webView() const { return m_webView; }
    std::shared_ptr<QORLocationTextField> locationField() const { return m_locationField; }
    std::shared_ptr<platform::SegmentedControl> backForwardControl() const { return m_backForward; }
    std::shared_ptr<platform::PopUpButton> adjustRulePopUp() const { return m_adjustPopUp; }
    std::shared_ptr<platform::Button> okButton() const { return m_okButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }

    // ---- The address field's completion.
    bool controlTextViewShouldAutoComplete(platform::Control &, platform::TextView &) override
    {
        return true;
    }
    platform::Range controlTextViewRangeForUserCompletion(platform::Control &,
                                                          platform::TextView &textView,
                                                          const platform::Range &) override;
    QStringList controlTextViewCompletions(platform::Control &, platform::TextView &textView,
                                           const QStringList &words, const platform::Range &range,
                                           long *index) override;

    // The close button cancels.
    void windowWillClose(platform::Window &window) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void prepare(const QUrl &url, CompletionHandler handler);
    void updateBackForwardState();
    void updateContentState();
    void loadStarted();
    void loadFinished(bool ok);
    void addToHistory(const QUrl &url);
    void reportLoadError(const QString &description);
    void showContextMenu(const QUrl &imageURL, const QPoint &globalPos);
    // Ends the sheet or the modal run with the code; the handler gets the
    // PDF given here.
    void finish(long returnCode, const QByteArray &pdf = {});
    void invokeCompletionHandler(long returnCode);

    CompletionHandler m_completionHandler;
    std::shared_ptr<QORWebView> m_webView;
    std::shared_ptr<QORLocationTextField> m_locationField;
    std::shared_ptr<platform::SegmentedControl> m_backForward;
    std::shared_ptr<platform::PopUpButton> m_adjustPopUp;
    std::shared_ptr<platform::Button> m_okButton;
    std::shared_ptr<platform::Button> m_cancelButton;
    std::shared_ptr<platform::Menu> m_contextMenu;
    QStringList m_history;
    QUrl m_currentURL;
    QByteArray m_capturedPDF;
    bool m_canImport = false;
    bool m_canApplyAdjustRule = false;
    bool m_capturing = false;
    bool m_ended = false;
    bool m_modal = false;
};
