#include "QORWebView.h"

#include "QORWebEngine.h"

#include "Foundation/NotificationCenter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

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
    return QORWebEngine::isAvailable();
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
    // Documents are content, not programs: the engine runs no scripts or
    // plug-ins, and local content cannot reach the network.
    QORWebEngine::Callbacks callbacks;
    callbacks.selectionChanged = [weak] {
        if (auto self = weak.lock())
            self->selectionChanged();
    };
    callbacks.scrolled = [weak] {
        if (auto self = weak.lock())
            platform::NotificationCenter::defaultCenter()->post(QORWebViewDidScrollNotification,
                                                                self);
    };
    callbacks.loadFinished = [weak](bool ok) {
        if (auto self = weak.lock())
            if (self->loadFinished)
                self->loadFinished(ok);
    };
    m_engine = QORWebEngine::make(widget(), std::move(callbacks));
    if (m_engine) {
        m_widget = m_engine->widget();
    } else {
        auto *label =
            new QLabel(QStringLiteral("Web content cannot be shown in this build."), widget());
        label->setAlignment(Qt::AlignCenter);
        m_widget = label;
    }
    layout->addWidget(m_widget);
}

void QORWebView::selectionChanged()
{
    m_selectionTimer->start();
}

bool QORWebView::allowsScripts() const
{
    if (QORWebEngine *web = engine())
        return web->allowsScripts();
    return false;
}

void QORWebView::loadHTML(const QString &html, const QUrl &baseURL)
{
    if (QORWebEngine *web = engine()) {
        web->loadHTML(html, baseURL);
        return;
    }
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
