// The web engine of the interface kit's web view, in a module of its own
// (see QORWebEngine.h).
#include "AppKit/QORWebView/QORWebEngine.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

class QORWebEngineView final : public QWebEngineView, public QORWebEngine
{
public:
    QORWebEngineView(QWidget *parent, Callbacks callbacks)
        : QWebEngineView(parent), m_callbacks(std::move(callbacks))
    {
        QWebEngineSettings *settings = this->settings();
        // Documents are content, not programs.
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        QObject::connect(page(), &QWebEnginePage::selectionChanged, this, [this] {
            if (m_callbacks.selectionChanged)
                m_callbacks.selectionChanged();
        });
        QObject::connect(page(), &QWebEnginePage::scrollPositionChanged, this,
                         [this](const QPointF &) {
                             if (m_callbacks.scrolled)
                                 m_callbacks.scrolled();
                         });
        QObject::connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (m_callbacks.loadFinished)
                m_callbacks.loadFinished(ok);
        });
    }

    QWidget *widget() override { return this; }
    void loadHTML(const QString &html, const QUrl &baseURL) override { setHtml(html, baseURL); }
    void loadURL(const QUrl &url) override { load(url); }
    QString selectedText() const override { return QWebEngineView::selectedText(); }
    void selectAll() override { page()->triggerAction(QWebEnginePage::SelectAll); }
    QString title() const override { return QWebEngineView::title(); }
    bool allowsScripts() const override
    {
        return settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
    }

private:
    Callbacks m_callbacks;
};

} // namespace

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
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
