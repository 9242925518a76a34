#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

// The engine behind a web view. It lives in a module of its own that is
// loaded with the first web view a process makes: the engine and the many
// libraries it brings are large, and most processes never show web content.
// An engine is the widget it shows in; the widget's parent owns it.
class QORWebEngine
{
public:
    // What the engine tells its view.
    struct Callbacks
    {
        std::function<void()> selectionChanged;
        std::function<void()> scrolled;
        std::function<void(bool ok)> loadFinished;
        // Navigation of the main frame: a load began, its progress (0 to
        // 100), the address shown changed, the site's icon came, a load
        // failed (not for a load the user stopped) with the engine's
        // description of the fault.
        std::function<void()> loadStarted;
        std::function<void(int percent)> loadProgress;
        std::function<void(const QUrl &url)> urlChanged;
        std::function<void(const QImage &icon)> iconChanged;
        std::function<void(const QUrl &url, const QString &description)> loadFailed;
        // A context menu was asked for over the page: the address of the
        // picture under the mouse (empty over anything else) and the place
        // in global coordinates. The engine shows no menu of its own.
        std::function<void(const QUrl &imageURL, const QPoint &globalPos)> contextMenuRequested;
    };

    virtual ~QORWebEngine() = default;

    virtual QWidget *widget() = 0;
    virtual void loadHTML(const QString &html, const QUrl &baseURL) = 0;
    virtual void loadURL(const QUrl &url) = 0;
    virtual QString selectedText() const = 0;
    virtual void selectAll() = 0;
    virtual QString title() const = 0;
    virtual bool allowsScripts() const = 0;
    // Pages that browse the web run their scripts; they still never open
    // windows, run plug-ins or start downloads.
    virtual void setAllowsScripts(bool on) = 0;
    // Only addresses of these schemes load, typed or followed (lower case);
    // empty lets the engine decide.
    virtual void setAllowedSchemes(const QStringList &schemes) = 0;

    // Navigation.
    virtual QUrl url() const = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;
    virtual void stop() = 0;
    virtual bool isLoading() const = 0;
    // The loaded page as PDF, given to done when the engine has made it
    // (empty when it could not): the whole page on one sheet as wide and
    // as tall as the page's content, as far as PDF allows.
    virtual void makePDF(std::function<void(const QByteArray &pdf)> done) = 0;

    // A new engine in parent, the module loaded on the first call; null
    // when this build or installation has no engine.
    static QORWebEngine *make(QWidget *parent, Callbacks callbacks);
    // Whether make can give an engine (loads the module).
    static bool isAvailable();
};

// The module's entry points, looked up by these names: the maker of
// engines, and the switch that has every engine draw in software, without
// OpenGL (called, if at all, before the first engine is made).
using QORWebEngineMakeFunction = QORWebEngine *(*)(QWidget *parent,
                                                   QORWebEngine::Callbacks callbacks);
#define QOR_WEB_ENGINE_MAKE_FUNCTION "QORWebEngineMake"
using QORWebEngineDrawInSoftwareFunction = void (*)();
#define QOR_WEB_ENGINE_DRAW_IN_SOFTWARE_FUNCTION "QORWebEngineDrawInSoftware"
