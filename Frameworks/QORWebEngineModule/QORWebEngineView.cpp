// The web engine of the interface kit's web view, in a module of its own
// (see QORWebEngine.h).
#include "AppKit/QORWebView/QORWebEngine.h"

#include <QContextMenuEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>

namespace {

// A page that follows only addresses of the allowed schemes and never
// makes windows.
class QORGuardedWebEnginePage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

    // An empty list sets no limit. Entries must be in lower case, because the scheme of the
    // address is lowered before the lookup and the entries are not.
    QStringList allowedSchemes;
    std::function<void(const QUrl &url)> refused;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!allowedSchemes.isEmpty() && !allowedSchemes.contains(url.scheme().toLower())) {
            // A refused subframe is dropped silently; only a refusal of the main frame means that
            // the page the owner asked for will not appear.
            if (isMainFrame && refused)
                refused(url);
            return false;
        }
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
};

// Downloads are never started from a page, in any view of the process.
void refuseDownloads(QWebEngineProfile *profile)
{
    // One pointer for the process: the views share the default profile, and without this check
    // each new view would connect the handler once more. QPointer clears itself when the profile
    // is destroyed, so a later profile at the same address is still connected.
    static QPointer<QWebEngineProfile> guarded;
    if (guarded == profile)
        return;
    guarded = profile;
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest *download) { download->cancel(); });
}

// Joins the widget and the engine interface in one object, so that widget() can return the object
// itself. Signals of the view and its page are turned into the owner's callbacks, each of which
// may be empty and is tested before the call.
class QORWebEngineView final : public QWebEngineView, public QORWebEngine
{
public:
    QORWebEngineView(QWidget *parent, Callbacks callbacks)
        : QWebEngineView(parent), m_callbacks(std::move(callbacks))
    {
        // The view is the parent of the page and so deletes it. The page has to be set before
        // settings() and page() are used below, since both refer to the page the view has at that
        // moment.
        auto *guardedPage = new QORGuardedWebEnginePage(QWebEngineProfile::defaultProfile(), this);
        m_page = guardedPage;
        setPage(guardedPage);
        refuseDownloads(guardedPage->profile());
        guardedPage->refused = [this](const QUrl &url) {
            // Remembered before the owner is told, so that the failure the engine may report for
            // the same address can be recognised in the loadingChanged handler and is not reported
            // twice.
            m_refusedURL = url;
            if (m_callbacks.loadFailed)
                m_callbacks.loadFailed(url, QStringLiteral("Addresses of the kind “%1:” are not "
                                                           "opened here.")
                                                .arg(url.scheme()));
        };
        // These are the settings of this view's page, not of the whole profile, so turning scripts
        // on later affects this view only.
        QWebEngineSettings *settings = this->settings();
        // Documents are content, not programs.
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        // Lets makePDF keep the colours and images behind the elements.
        settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
        // A page asking for a window gets none.
        QObject::connect(guardedPage, &QWebEnginePage::newWindowRequested, this,
                         [](QWebEngineNewWindowRequest &) {});
        QObject::connect(page(), &QWebEnginePage::selectionChanged, this, [this] {
            if (m_callbacks.selectionChanged)
                m_callbacks.selectionChanged();
        });
        QObject::connect(page(), &QWebEnginePage::scrollPositionChanged, this,
                         [this](const QPointF &) {
                             if (m_callbacks.scrolled)
                                 m_callbacks.scrolled();
                         });
        QObject::connect(this, &QWebEngineView::loadStarted, this, [this] {
            if (m_callbacks.loadStarted)
                m_callbacks.loadStarted();
        });
        QObject::connect(this, &QWebEngineView::loadProgress, this, [this](int percent) {
            if (m_callbacks.loadProgress)
                m_callbacks.loadProgress(percent);
        });
        QObject::connect(this, &QWebEngineView::urlChanged, this, [this](const QUrl &url) {
            if (m_callbacks.urlChanged)
                m_callbacks.urlChanged(url);
        });
        QObject::connect(this, &QWebEngineView::iconChanged, this, [this](const QIcon &icon) {
            // A page without an icon gives a null image, which tells the owner to drop the
            // previous one.
            if (m_callbacks.iconChanged)
                m_callbacks.iconChanged(icon.isNull() ? QImage() : icon.pixmap(16, 16).toImage());
        });
        QObject::connect(page(), &QWebEnginePage::loadingChanged, this,
                         [this](const QWebEngineLoadingInfo &info) {
                             // The signal also comes for loads that start, succeed or stop, and
                             // these have callbacks of their own below and above.
                             if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
                                 return;
                             // A refused address was reported already; a
                             // load that was cancelled is no fault.
                             constexpr int cancelled = -3;
                             // Compared before the stored address is cleared. Clearing it on every
                             // failure means that one refusal hides at most one failure: if the
                             // same address fails again later for another reason, the owner hears
                             // of it.
                             const bool refused = info.url() == m_refusedURL;
                             m_refusedURL.clear();
                             if (refused || info.errorCode() == cancelled)
                                 return;
                             if (m_callbacks.loadFailed)
                                 m_callbacks.loadFailed(info.url(), info.errorString());
                         });
        // Nothing is filtered here, unlike in the handler above. A load whose failure was held
        // back there can still arrive as finished with ok false.
        QObject::connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (m_callbacks.loadFinished)
                m_callbacks.loadFinished(ok);
        });
    }

    QWidget *widget() override { return this; }
    void loadHTML(const QString &html, const QUrl &baseURL) override { setHtml(html, baseURL); }
    void loadURL(const QUrl &url) override { load(url); }
    // The call names the base class because the method has the same name; unqualified it would
    // call itself without end. The same holds for title, url, reload and stop.
    QString selectedText() const override { return QWebEngineView::selectedText(); }
    void selectAll() override { page()->triggerAction(QWebEnginePage::SelectAll); }
    QString title() const override { return QWebEngineView::title(); }
    bool allowsScripts() const override
    {
        return settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
    }
    void setAllowsScripts(bool on) override
    {
        // Scripts start switched off in the constructor, so this is the one place that can turn
        // them on.
        settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, on);
    }
    void setAllowedSchemes(const QStringList &schemes) override
    {
        // Replaces the whole list. It is consulted when a navigation is requested, so a page
        // already shown stays even if its scheme is no longer listed.
        m_page->allowedSchemes = schemes;
    }

    QUrl url() const override { return QWebEngineView::url(); }
    bool canGoBack() const override { return history()->canGoBack(); }
    bool canGoForward() const override { return history()->canGoForward(); }
    void goBack() override { back(); }
    void goForward() override { forward(); }
    void reload() override { QWebEngineView::reload(); }
    void stop() override { QWebEngineView::stop(); }
    bool isLoading() const override { return page()->isLoading(); }

    void makePDF(std::function<void(const QByteArray &pdf)> done) override
    {
        // The page's content in CSS pixels (96 to the inch) to points; PDF
        // sheets end at 200 inches.
        constexpr double maximum = 14400;
        // A point is 1/72 inch, and 72 / 96 is 0.75. Content of 800 by 1200 pixels thus becomes a
        // sheet of 600 by 900 points.
        const QSizeF content = page()->contentsSize() * 0.75;
        // The limit of 14400 points is 200 inches times 72. The lower bound of one inch gives an
        // empty page a valid sheet. Content 20000 pixels high would need 15000 points and gets a
        // sheet of 14400.
        const QSizeF sheet(std::clamp(content.width(), 72.0, maximum),
                           std::clamp(content.height(), 72.0, maximum));
        // Exact matching keeps the computed size; a looser match could replace it with a standard
        // paper size that is nearly the same.
        const QPageLayout layout(
            QPageSize(sheet, QPageSize::Point, QString(), QPageSize::ExactMatch),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
        // Printing finishes later, perhaps after the view is gone. In that case done is not called
        // at all, so callers must not count on an answer once they have deleted the view.
        QPointer<QORWebEngineView> self(this);
        page()->printToPdf(
            [self, done = std::move(done)](const QByteArray &pdf) {
                if (self)
                    done(pdf);
            },
            layout);
    }

protected:
    // The view's owner decides what the menu offers; the engine's own
    // items (save, open in a new window, inspect) are never shown.
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // Stays empty unless the click was on an image, which is how the owner tells the two cases
        // apart. The request may be null and is tested first.
        QUrl imageURL;
        if (const QWebEngineContextMenuRequest *request = lastContextMenuRequest())
            if (request->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage)
                imageURL = request->mediaUrl();
        if (m_callbacks.contextMenuRequested)
            m_callbacks.contextMenuRequested(imageURL, event->globalPos());
        // Accepted even without a callback, so the event does not travel on to the parent widget
        // and open a menu there.
        event->accept();
    }

private:
    Callbacks m_callbacks;
    // Owned by the view as its child. Kept with its own type because page() returns the base
    // class, which has no allowedSchemes.
    QORGuardedWebEnginePage *m_page = nullptr;
    // The last refused main frame address, empty again after the next failed load.
    QUrl m_refusedURL;
};

} // namespace

// Makes an engine for the given parent and returns it as the interface. C linkage keeps the symbol
// name plain, so it can be looked up by name in the loaded module. A parent widget deletes the
// engine with its other children; without one, nothing here does, and the caller has to.
extern "C" Q_DECL_EXPORT QORWebEngine *QORWebEngineMake(QWidget *parent,
                                                        QORWebEngine::Callbacks callbacks)
{
    return new QORWebEngineView(parent, std::move(callbacks));
}

// The engine shows its pages through Qt Quick; with Qt Quick drawing in
// software, the engine composites its pages in software too. Takes effect
// only before the engine starts, with its first view.
extern "C" Q_DECL_EXPORT void QORWebEngineDrawInSoftware()
{
    // A static setting, so it applies to every Qt Quick window of the process and not just to
    // those of the engine.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
