/*
 * Shows the state of a progress in a small window, as a sheet or free-standing, and ends that
 * display with the completion block. Both entry points follow one order: raise m_settingUp, take
 * the progress, observe it, load and fill the window, present it, lower the flag, then check for
 * work already over. The progress may call back on any thread, so its callbacks just post blocks
 * to the main thread, where refreshContents and handleCompletion touch the views. m_progress and
 * m_observerToken belong together: the observer has to be removed while its progress is still at
 * hand.
 */
#include "QORProcessingWindowController.h"

#include "QORProgressBarView.h"

#include "Categories/ObjectExtensions.h"

#include "Foundation/Bundle.h"
#include "Foundation/Threading.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

using platform::Rect;

PLATFORM_DEFINE_CLASS(QORProcessingWindowController, [](platform::Class &cls) {
    cls.addAction(QStringLiteral("cancel:"), &QORProcessingWindowController::cancel);
})

namespace {

QString defaultTitle()
{
    const auto bundle =
        platform::Bundle::bundleForClass(QORProcessingWindowController::staticClass());
    const QString text =
        bundle ? bundle->localizedStringForKey(QStringLiteral("DefaultTitle"), QString(),
                                               QStringLiteral("QORProgressWindow"))
               : QString();
    // A null string becomes an empty one, so the title is never null, with or without a bundle.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// Both entry points call this before they change a member, so a refused call leaves a running
// display as it was.
void requireParameter(bool condition, const char *text)
{
    if (!condition)
        throw platform::Exception(
            QStringLiteral("NSInternalInconsistencyException"),
            QStringLiteral("Invalid parameter not satisfying: %1").arg(QLatin1String(text)));
}

} // namespace

QORProcessingWindowController::QORProcessingWindowController() : m_title(defaultTitle()) {}

QORProcessingWindowController::~QORProcessingWindowController()
{
    // Tokens start at 1, so 0 means that nothing is observed. The observer holds this controller
    // weakly; removing it keeps a longer-lived progress from carrying a dead entry.
    if (m_progress && m_observerToken)
        m_progress->removeObserver(m_observerToken);
}

void QORProcessingWindowController::setTitle(const QString &title)
{
    m_title = title;
    // Before loading, storing the title is enough, as loadWindow reads m_title. Calling window()
    // unguarded would load the window just to name it.
    if (m_titleField)
        m_titleField->setStringValue(title);
    if (isWindowLoaded())
        window()->setTitle(title);
}

void QORProcessingWindowController::loadWindow()
{
    // The parts are stacked without overlap in the height of 118: button 6 to 32, description 36
    // to 56, bar 62 to 76, title 84 to 104. They share the right edge at 400 (20 + 380, 310 + 90).
    auto w = platform::create<platform::Window>(Rect(0, 0, 420, 118), 1u);
    w->setTitle(m_title);
    auto content = w->contentView();
    m_titleField = platform::create<platform::TextField>(Rect(20, 84, 380, 20));
    m_titleField->setEditable(false);
    m_titleField->setStringValue(m_title);
    content->addSubview(m_titleField);
    m_bar = platform::create<QORProgressBarView>(Rect(20, 62, 380, 14));
    content->addSubview(m_bar);
    m_descriptionField = platform::create<platform::TextField>(Rect(20, 36, 380, 20));
    m_descriptionField->setEditable(false);
    content->addSubview(m_descriptionField);
    m_cancelButton = platform::create<platform::Button>(
        Rect(310, 6, 90, 26), QCoreApplication::translate("QORProcessingWindow", "Cancel"));
    // The name must match the action registered with the class above. The target is set later, in
    // refreshContents.
    m_cancelButton->setAction(QStringLiteral("cancel:"));
    m_cancelButton->setKeyEquivalentEscape(true);
    content->addSubview(m_cancelButton);
    setWindow(w);
    refreshContents();
}

QString QORProcessingWindowController::shownDescription() const
{
    return m_descriptionField ? m_descriptionField->stringValue() : QString();
}

void QORProcessingWindowController::refreshContents()
{
    // Cleared before the progress is read: an update that arrives during the reading then queues
    // another refresh instead of being lost.
    m_refreshQueued->store(false);
    if (!m_bar)
        return;
    if (m_cancelButton)
        m_cancelButton->setTarget(shared_from_this());
    // Without a progress the bar and description keep what they last showed, and there is nothing
    // to cancel.
    if (!m_progress) {
        m_cancelButton->setEnabled(false);
        return;
    }
    m_bar->setProgress(m_progress->fractionCompleted(), m_progress->isIndeterminate());
    m_descriptionField->setStringValue(m_progress->localizedDescription());
    m_cancelButton->setEnabled(m_progress->isCancellable() && !m_progress->isCancelled());
}

void QORProcessingWindowController::scheduleRefresh()
{
    // Many updates from a worker make one refresh per turn of the main loop.
    if (m_refreshQueued->exchange(true))
        return;
    // Held weakly, so a queued refresh does not prolong the controller's life.
    std::weak_ptr<QORProcessingWindowController> weak =
        std::static_pointer_cast<QORProcessingWindowController>(shared_from_this());
    QORFoundation::performBlockOnMainThread(
        nullptr,
        [weak](const platform::ObjectPtr &) {
            if (auto self = weak.lock())
                self->refreshContents();
        },
        false);
}

void QORProcessingWindowController::beginProcessingSheetForWindow(
    const std::shared_ptr<platform::Window> &parent, const QORProgressPtr &progress,
    CompletionBlock completion)
{
    requireParameter(bool(parent), "aWindow != nil");
    if (!platform::isMainThread()) {
        platform::log(QStringLiteral("-beginProgressSheetForWindow:completionHandler: It is not "
                                     "allowed to invoke this method from a concurrent thread."));
        return;
    }
    // Raised before setupWithProgress, because a progress that is already cancelled runs the added
    // handler at once. Its completion must not close a window that is still being presented.
    m_settingUp = true;
    m_parentWindow = parent;
    m_completionBlock = std::move(completion);
    setupWithProgress(progress);
    beginObservingProgress();
    std::weak_ptr<QORProcessingWindowController> weak =
        std::static_pointer_cast<QORProcessingWindowController>(shared_from_this());
    // On a first display there is no bar yet and this returns early; window() below then loads the
    // window, which fills itself. On a later display this replaces the contents left from the one
    // before.
    refreshContents();
    parent->beginSheet(window(), [weak](long) {
        if (auto self = weak.lock())
            self->processingSheetDidEnd();
    });
    m_settingUp = false;
    // Work that was over before the display began ends it at once.
    if (m_completionPending ||
        (m_progress && (m_progress->isFinished() || m_progress->isCancelled())))
        handleCompletion();
}

void QORProcessingWindowController::showProcessingWindowWithProgress(const QORProgressPtr &progress,
                                                                     CompletionBlock completion)
{
    requireParameter(bool(progress), "progress != nil");
    if (!platform::isMainThread()) {
        platform::log(QStringLiteral("-showProcessingWindowWithCompletionHandler: It is not "
                                     "allowed to invoke this method from a concurrent thread."));
        return;
    }
    m_settingUp = true;
    m_completionBlock = std::move(completion);
    setupWithProgress(progress);
    beginObservingProgress();
    window(); // loads it, hidden
    refreshContents();
    // The block is kept so that hiding or completing can withdraw it before its turn comes.
    m_scheduledShow = QORFoundation::performBlock(
        shared_from_this(),
        [](const platform::ObjectPtr &target) {
            auto self = std::static_pointer_cast<QORProcessingWindowController>(target);
            // Dropped first, so that hasScheduledShow is false from here and a later hide does not
            // try to withdraw a block that has run.
            self->m_scheduledShow.reset();
            self->window()->center();
            self->window()->makeKeyAndOrderFront(nullptr);
        },
        0.0);
    m_settingUp = false;
    // For work already over, handleCompletion withdraws the scheduled show, so the window does not
    // flash up, and still calls the completion block.
    if (m_completionPending || m_progress->isFinished() || m_progress->isCancelled())
        handleCompletion();
}

void QORProcessingWindowController::hideProcessingWindow()
{
    if (!platform::isMainThread()) {
        platform::log(QStringLiteral("-hideProgressWindow: It is not allowed to invoke this "
                                     "method from a concurrent thread."));
        return;
    }
    // Keep this controller alive while its window goes.
    const auto keep = shared_from_this();
    if (isWindowLoaded()) {
        if (m_scheduledShow) {
            QORFoundation::cancelPreviousPerformRequests(shared_from_this(), m_scheduledShow);
            m_scheduledShow.reset();
        }
        // A sheet ends on its window; a free-standing window closes.
        const auto w = window();
        if (const auto parent = w->sheetParent())
            parent->endSheet(w);
        w->close();
    }
    // Needed for a free-standing window or one never loaded; after a sheet whose end handler
    // already ran, these two lines find nothing left to do.
    endObservingProgress();
    m_progress.reset();
}

// Does not end the display itself. The progress runs the worker's handler, then the one added in
// setupWithProgress, which posts the completion to the main thread.
void QORProcessingWindowController::cancel(platform::Object *)
{
    if (m_progress)
        m_progress->cancel();
}

void QORProcessingWindowController::setupWithProgress(const QORProgressPtr &progress)
{
    if (m_progress) {
        endObservingProgress();
        // The old progress keeps its worker's handler; this display no
        // longer answers its cancellation.
        m_watchesCancellation->store(false);
        m_progress.reset();
    }
    m_progress = progress;
    // A completion noted for an earlier display must not end this one.
    m_completionPending = false;
    if (!m_progress)
        return;
    std::weak_ptr<QORProcessingWindowController> weak =
        std::static_pointer_cast<QORProcessingWindowController>(shared_from_this());
    // After the handler the worker gave the progress (which stops the work):
    // the display ends when the progress is cancelled.
    const auto watching = std::make_shared<std::atomic_bool>(true);
    // Each display has a flag of its own, shared with its handler: switching off the old one
    // leaves the new handler working.
    m_watchesCancellation = watching;
    m_progress->addCancellationHandler([weak, watching] {
        if (!watching->load())
            return;
        QORFoundation::performBlockOnMainThread([weak] {
            if (auto self = weak.lock())
                self->handleCompletionOnMainThread();
        });
    });
}

void QORProcessingWindowController::beginObservingProgress()
{
    // A token other than 0 means an observer is in place; a second one would double each refresh
    // and lose the first token.
    if (!m_progress || m_observerToken)
        return;
    std::weak_ptr<QORProcessingWindowController> weak =
        std::static_pointer_cast<QORProcessingWindowController>(shared_from_this());
    m_observerToken = m_progress->addObserver([weak](QORProgress &progress) {
        auto self = weak.lock();
        if (!self)
            return;
        self->scheduleRefresh();
        // Only counting to the end is handled here; cancellation arrives through the handler added
        // in setupWithProgress.
        if (progress.isFinished())
            QORFoundation::performBlockOnMainThread([weak] {
                if (auto again = weak.lock())
                    again->handleCompletionOnMainThread();
            });
    });
}

// Call this before m_progress is reset, or the observer can no longer be removed from it.
void QORProcessingWindowController::endObservingProgress()
{
    if (m_progress && m_observerToken)
        m_progress->removeObserver(m_observerToken);
    m_observerToken = 0;
}

void QORProcessingWindowController::handleCompletionOnMainThread()
{
    // Just noted during setup; the entry point looks at the flag once the window is presented.
    if (m_settingUp) {
        m_completionPending = true;
        return;
    }
    handleCompletion();
}

void QORProcessingWindowController::handleCompletion()
{
    // Keep this controller alive while its window goes.
    auto keep = shared_from_this();
    // Tells processingSheetDidEnd, if ending the sheet runs it, to leave the progress and observer
    // to the end of this method.
    m_inCompletion = true;
    // Ending a sheet drops the progress; the block still gets it.
    const QORProgressPtr progress = m_progress;
    const bool cancelled = progress && progress->isCancelled();
    // A cancelled display closes even when m_closeWindowOnCompletion is false.
    if ((m_closeWindowOnCompletion || cancelled) && isWindowLoaded()) {
        auto w = window();
        // A show still waiting would bring the closed window back on screen.
        if (m_scheduledShow) {
            QORFoundation::cancelPreviousPerformRequests(shared_from_this(), m_scheduledShow);
            m_scheduledShow.reset();
        }
        if (auto parent = w->sheetParent()) {
            parent->endSheet(w);
        } else if (auto app = platform::Application::sharedApplication();
                   app && app->modalWindow() == w) {
            app->abortModal();
        }
        w->close();
    }
    if (m_completionBlock) {
        // Moved out and cleared before the call, so a repeated completion finds no block and the
        // caller hears of the end once.
        CompletionBlock block = std::move(m_completionBlock);
        m_completionBlock = nullptr;
        block(progress);
    }
    m_inCompletion = false;
    if (progress && m_observerToken)
        progress->removeObserver(m_observerToken);
    m_observerToken = 0;
    m_progress.reset();
}

// Cleans up when the sheet ended by another way than completion, such as hideProcessingWindow. The
// parent is forgotten in either case.
void QORProcessingWindowController::processingSheetDidEnd()
{
    // Observation stops in handleCompletion when that ended the sheet.
    if (m_progress && !m_inCompletion) {
        endObservingProgress();
        m_progress.reset();
    }
    m_parentWindow.reset();
}
