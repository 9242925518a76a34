#pragma once

#include "QORProgress.h"

#include "Documents/WindowController.h"

#include <QCoreApplication>

#include <atomic>
#include <functional>

namespace platform {
class Button;
class TextField;
class Window;
} // namespace platform
class QORProgressBarView;

// The progress display of a long piece of work: a sheet on a document
// window, or a free-standing window. It watches a progress that any thread
// may update, shows its title, bar and description, cancels it from its
// button, ends the display by itself when the work completes or is
// cancelled, and calls the caller's completion block once. The progress's
// own cancellation handler (the worker's) still runs when the display's
// Cancel is pressed.
//
// The entry points run on the main thread; calls from another thread are
// refused with a line in the log. The controller keeps the progress until
// the display ends; the progress holds the controller only weakly.
class QORProcessingWindowController : public platform::WindowController
{
    PLATFORM_OBJECT(QORProcessingWindowController, platform::WindowController)

    using CompletionBlock = std::function<void(const QORProgressPtr &progress)>;

    QORProcessingWindowController();
    ~QORProcessingWindowController() override;

    QORProgressPtr progress() const { return m_progress; }
    std::shared_ptr<platform::Window> parentWindow() const { return m_parentWindow.lock(); }
    bool closeWindowOnCompletion() const { return m_closeWindowOnCompletion; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);

    // Runs the display as a sheet on the window (which must not be null).
    void beginProcessingSheetForWindow(const std::shared_ptr<platform::Window> &window,
                                       const QORProgressPtr &progress, CompletionBlock completion);
    // Shows a free-standing window at the next turn of the main loop
    // (progress must not be null); hideProcessingWindow before that turn
    // means the window never comes on screen.
    void showProcessingWindowWithProgress(const QORProgressPtr &progress,
                                          CompletionBlock completion);
    // Ends the display, sheet or window, without calling the completion
    // block: the caller's work has ended on its own (done or failed).
    void hideProcessingWindow();
    // The cancel button's action.
    void cancel(platform::Object *sender);

    // Whether a delayed show is pending.
    bool hasScheduledShow() const { return bool(m_scheduledShow); }
    // The window's parts, for tests and key handling.
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }
    std::shared_ptr<QORProgressBarView> progressBar() const { return m_bar; }
    QString shownDescription() const;

protected:
    void loadWindow() override;

private:
    void setupWithProgress(const QORProgressPtr &progress);
    void beginObservingProgress();
    void endObservingProgress();
    void handleCompletion();
    void handleCompletionOnMainThread();
    void processingSheetDidEnd();
    void refreshContents();
    void scheduleRefresh();

    QORProgressPtr m_progress;
    std::weak_ptr<platform::Window> m_parentWindow;
    bool m_closeWindowOnCompletion = true;
    CompletionBlock m_completionBlock;
    QString m_title;
    std::shared_ptr<const std::function<void(const platform::ObjectPtr &)>> m_scheduledShow;
    int m_observerToken = 0;
    // While a display is being set up, completion waits for its end.
    bool m_settingUp = false;
    bool m_completionPending = false;
    bool m_inCompletion = false;
    std::shared_ptr<std::atomic_bool> m_refreshQueued = std::make_shared<std::atomic_bool>(false);
    // Whether the cancellation handler added to the held progress still
    // ends this display.
    std::shared_ptr<std::atomic_bool> m_watchesCancellation =
        std::make_shared<std::atomic_bool>(false);

    std::shared_ptr<platform::TextField> m_titleField;
    std::shared_ptr<platform::TextField> m_descriptionField;
    std::shared_ptr<QORProgressBarView> m_bar;
    std::shared_ptr<platform::Button> m_cancelButton;
};
