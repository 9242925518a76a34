/*
 * Puts a web engine's widget inside a view and passes calls one way and events the other. Calls go
 * to the engine through engine(), which gives null when there is no engine or its widget has been
 * destroyed, so each of them has an answer for that case. Events come back through callbacks that
 * init builds before it makes the engine; they hold the view weakly and end in one of the view's
 * public function members or in a notification. Changes of the selection take a detour through a
 * timer, which merges a run of them into one notification.
 */
#include "QORWebView.h"

#include "QORWebEngine.h"

#include "Foundation/NotificationCenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <algorithm>

const QString QORWebViewSelectionChangedNotification = QStringLiteral("QORWebViewSelectionChanged");
const QString QORWebViewDidScrollNotification = QStringLiteral("QORWebViewDidScroll");

// The names end in a colon because the methods take a sender. The sender is not used, so code may
// call them without one.
PLATFORM_DEFINE_CLASS(QORWebView, [](platform::Class &c) {
    c.addAction(QStringLiteral("goBack:"), &QORWebView::goBack);
    c.addAction(QStringLiteral("goForward:"), &QORWebView::goForward);
    c.addAction(QStringLiteral("reload:"), &QORWebView::reload);
    c.addAction(QStringLiteral("stopLoading:"), &QORWebView::stopLoading);
})

QORWebView::~QORWebView()
{
    // The timer is made without a parent, so it has to be deleted here; it is null if init never
    // ran. The engine is not deleted here, since its widget belongs to the parent it was made in.
    if (m_selectionTimer)
        m_selectionTimer->stop();
    delete m_selectionTimer;
}

bool QORWebView::isAvailable()
{
    // The first call may be slow, as it loads the module; the answer is then kept for the life of
    // the process, a failure included.
    return QORWebEngine::isAvailable();
}

void QORWebView::init()
{
    platform::View::init();
    auto *layout = new QHBoxLayout(widget());
    // Without margins the engine's widget, or the label in its place, covers the whole view.
    layout->setContentsMargins(0, 0, 0, 0);
    m_selectionTimer = new QTimer;
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(500);
    // The view must already be held by a shared pointer here, so this cannot be done in a
    // constructor. The closures keep a weak pointer: a strong one in the timer's connection would
    // keep the view alive for good, as only the view's destructor deletes the timer.
    std::weak_ptr<QORWebView> weak = std::static_pointer_cast<QORWebView>(shared_from_this());
    QObject::connect(m_selectionTimer, &QTimer::timeout, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        QVariantMap info;
        // The text is read when the timer fires, not when the selection changed, so the
        // notification carries the selection as it is after the rest.
        const QString text = self->selectedText();
        if (!text.isEmpty())
            info.insert(QStringLiteral("currentSelection"), text);
        platform::NotificationCenter::defaultCenter()->post(QORWebViewSelectionChangedNotification,
                                                            self, info);
    });
    // Documents are content, not programs: the engine runs no scripts or
    // plug-ins, and local content cannot reach the network.
    QORWebEngine::Callbacks callbacks;
    callbacks.selectionChanged = [weak] {
        if (auto self = weak.lock())
            self->selectionChanged();
    };
    // Unlike the selection, scrolling is not delayed: each report from the engine is posted at
    // once.
    callbacks.scrolled = [weak] {
        if (auto self = weak.lock())
            platform::NotificationCenter::defaultCenter()->post(QORWebViewDidScrollNotification,
                                                                self);
    };
    // The public function members are looked up at the time of the event, so an owner may set or
    // replace them after init; an empty one is skipped, since calling it would throw.
    callbacks.loadFinished = [weak](bool ok) {
        if (auto self = weak.lock())
            if (self->loadFinished)
                self->loadFinished(ok);
    };
    callbacks.loadStarted = [weak] {
        if (auto self = weak.lock())
            if (self->loadStarted)
                self->loadStarted();
    };
    callbacks.loadProgress = [weak](int percent) {
        // The percentage is held to 0 to 100 and divided as a floating-point number: 37 becomes
        // 0.37, and 120 becomes 1.0.
        if (auto self = weak.lock())
            if (self->loadProgress)
                self->loadProgress(std::clamp(percent, 0, 100) / 100.0);
    };
    callbacks.urlChanged = [weak](const QUrl &url) {
        if (auto self = weak.lock())
            if (self->urlChanged)
                self->urlChanged(url);
    };
    callbacks.iconChanged = [weak](const QImage &icon) {
        if (auto self = weak.lock())
            if (self->iconChanged)
                self->iconChanged(icon);
    };
    callbacks.loadFailed = [weak](const QUrl &url, const QString &description) {
        if (auto self = weak.lock())
            if (self->loadFailed)
                self->loadFailed(url, description);
    };
    callbacks.contextMenuRequested = [weak](const QUrl &imageURL, const QPoint &globalPos) {
        if (auto self = weak.lock())
            if (self->contextMenuRequested)
                self->contextMenuRequested(imageURL, globalPos);
    };
    m_engine = QORWebEngine::make(widget(), std::move(callbacks));
    if (m_engine) {
        // Kept in a guarded pointer that turns null when Qt destroys the widget. engine() tests it
        // before handing out the plain engine pointer, which would otherwise dangle.
        m_widget = m_engine->widget();
    } else {
        // m_widget is set here too, but m_engine stays null, so engine() still gives null.
        auto *label =
            new QLabel(QStringLiteral("Web content cannot be shown in this build."), widget());
        label->setAlignment(Qt::AlignCenter);
        m_widget = label;
    }
    layout->addWidget(m_widget);
}

void QORWebView::selectionChanged()
{
    // Starting a running timer begins its 500 ms anew: changes at 0, 200 and 400 ms give one
    // notification, at about 900 ms.
    m_selectionTimer->start();
}

bool QORWebView::allowsScripts() const
{
    if (QORWebEngine *web = engine())
        return web->allowsScripts();
    return false;
}

void QORWebView::setAllowsScripts(bool on)
{
    // Without an engine the setting is dropped, not remembered, and allowsScripts goes on
    // answering false.
    if (QORWebEngine *web = engine())
        web->setAllowsScripts(on);
}

void QORWebView::setAllowedSchemes(const QStringList &schemes)
{
    if (QORWebEngine *web = engine())
        web->setAllowedSchemes(schemes);
}

QUrl QORWebView::url() const
{
    if (QORWebEngine *web = engine())
        return web->url();
    return {};
}

bool QORWebView::isLoading() const
{
    QORWebEngine *web = engine();
    return web && web->isLoading();
}

bool QORWebView::canGoBack() const
{
    QORWebEngine *web = engine();
    return web && web->canGoBack();
}

bool QORWebView::canGoForward() const
{
    QORWebEngine *web = engine();
    return web && web->canGoForward();
}

void QORWebView::goBack(platform::Object *)
{
    if (QORWebEngine *web = engine())
        web->goBack();
}

void QORWebView::goForward(platform::Object *)
{
    if (QORWebEngine *web = engine())
        web->goForward();
}

void QORWebView::reload(platform::Object *)
{
    if (QORWebEngine *web = engine())
        web->reload();
}

void QORWebView::stopLoading(platform::Object *)
{
    if (QORWebEngine *web = engine())
        web->stop();
}

void QORWebView::makePDF(std::function<void(const QByteArray &pdf)> done)
{
    QORWebEngine *web = engine();
    if (!web) {
        // The answer comes before makePDF returns in this case, so a caller must be ready for done
        // to run at once.
        if (done)
            done({});
        return;
    }
    std::weak_ptr<QORWebView> weak = std::static_pointer_cast<QORWebView>(shared_from_this());
    web->makePDF([weak, done = std::move(done)](const QByteArray &pdf) {
        if (weak.lock() && done)
            done(pdf);
    });
}

void QORWebView::loadHTML(const QString &html, const QUrl &baseURL)
{
    if (QORWebEngine *web = engine()) {
        web->loadHTML(html, baseURL);
        return;
    }
    // With no engine the load ends at once as failed, before this call returns, so an owner
    // waiting for the end of the load is not left waiting. loadFailed is not called.
    if (loadFinished)
        loadFinished(false);
}

void QORWebView::loadURL(const QUrl &url)
{
    if (QORWebEngine *web = engine()) {
        web->loadURL(url);
        return;
    }
    if (loadFinished)
        loadFinished(false);
}

QString QORWebView::selectedText() const
{
    if (QORWebEngine *web = engine())
        return web->selectedText();
    return {};
}

void QORWebView::selectAll()
{
    if (QORWebEngine *web = engine())
        web->selectAll();
}

QString QORWebView::title() const
{
    if (QORWebEngine *web = engine())
        return web->title();
    return {};
}
