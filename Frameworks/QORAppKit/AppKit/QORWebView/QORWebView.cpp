#include "QORWebView.h"

#include "Foundation/NotificationCenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#ifdef SORVINA_HAVE_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#endif

const QString QORWebViewSelectionChangedNotification = QStringLiteral("QORWebViewSelectionChanged");
const QString QORWebViewDidScrollNotification = QStringLiteral("QORWebViewDidScroll");

PLATFORM_DEFINE_CLASS(QORWebView, [](platform::Class &) {})

QORWebView::~QORWebView()
{
    if (m_selectionTimer)
        m_selectionTimer->stop();
    delete m_selectionTimer;
}

bool QORWebView::isAvailable()
{
#ifdef SORVINA_HAVE_WEBENGINE
    return true;
#else
    return false;
#endif
}

void QORWebView::init()
{
    platform::View::init();
    auto *layout = new QHBoxLayout(widget());
    layout->setContentsMargins(0, 0, 0, 0);
    m_selectionTimer = new QTimer;
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(500);
    std::weak_ptr<QORWebView> weak = std::static_pointer_cast<QORWebView>(shared_from_this());
    QObject::connect(m_selectionTimer, &QTimer::timeout, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        QVariantMap info;
        const QString text = self->selectedText();
        if (!text.isEmpty())
            info.insert(QStringLiteral("currentSelection"), text);
        platform::NotificationCenter::defaultCenter()->post(QORWebViewSelectionChangedNotification,
                                                            self, info);
    });
#ifdef SORVINA_HAVE_WEBENGINE
    auto *view = new QWebEngineView(widget());
    QWebEngineSettings *settings = view->settings();
    // Documents are content, not programs.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    layout->addWidget(view);
    m_engine = view;
    QObject::connect(view->page(), &QWebEnginePage::selectionChanged, view, [weak] {
        if (auto self = weak.lock())
            self->selectionChanged();
    });
    QObject::connect(view->page(), &QWebEnginePage::scrollPositionChanged, view,
                     [weak](const QPointF &) {
                         if (auto self = weak.lock())
                             platform::NotificationCenter::defaultCenter()->post(
                                 QORWebViewDidScrollNotification, self);
                     });
    QObject::connect(view, &QWebEngineView::loadFinished, view, [weak](bool ok) {
        if (auto self = weak.lock())
            if (self->loadFinished)
                self->loadFinished(ok);
    });
#else
    auto *label =
        new QLabel(QStringLiteral("Web content cannot be shown in this build."), widget());
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    m_engine = label;
#endif
}

void QORWebView::selectionChanged()
{
    m_selectionTimer->start();
}

bool QORWebView::allowsScripts() const
{
#ifdef SORVINA_HAVE_WEBENGINE
    if (auto *view = qobject_cast<QWebEngineView *>(m_engine))
        return view->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
#endif
    return false;
}

void QORWebView::loadHTML(const QString &html, const QUrl &baseURL)
{
#ifdef SORVINA_HAVE_WEBENGINE
    if (auto *view = qobject_cast<QWebEngineView *>(m_engine)) {
        view->setHtml(html, baseURL);
        return;
    }
#endif
    (void)html;
    (void)baseURL;
    if (loadFinished)
        loadFinished(false);
}

void QORWebView::loadURL(const QUrl &url)
{
#ifdef SORVINA_HAVE_WEBENGINE
    if (auto *view = qobject_cast<QWebEngineView *>(m_engine)) {
        view->load(url);
        return;
    }
#endif
    (void)url;
    if (loadFinished)
        loadFinished(false);
}

QString QORWebView::selectedText() const
{
#ifdef SORVINA_HAVE_WEBENGINE
    if (auto *view = qobject_cast<QWebEngineView *>(m_engine))
        return view->selectedText();
#endif
    return {};
}

void QORWebView::selectAll()
{
#ifdef SORVINA_HAVE_WEBENGINE
    if (auto *view = qobject_cast<QWebEngineView *>(m_engine))
        view->page()->triggerAction(QWebEnginePage::SelectAll);
#endif
}

QString QORWebView::title() const
{
#ifdef SORVINA_HAVE_WEBENGINE
    if (auto *view = qobject_cast<QWebEngineView *>(m_engine))
        return view->title();
#endif
    return {};
}
