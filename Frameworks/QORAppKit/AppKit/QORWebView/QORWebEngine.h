#pragma once

#include <QString>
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
    };

    virtual ~QORWebEngine() = default;

    virtual QWidget *widget() = 0;
    virtual void loadHTML(const QString &html, const QUrl &baseURL) = 0;
    virtual void loadURL(const QUrl &url) = 0;
    virtual QString selectedText() const = 0;
    virtual void selectAll() = 0;
    virtual QString title() const = 0;
    virtual bool allowsScripts() const = 0;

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
