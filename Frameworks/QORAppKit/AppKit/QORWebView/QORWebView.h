#pragma once

#include "Interface/View.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QORWebEngine;
class QTimer;

extern const QString QORWebViewSelectionChangedNotification; // "QORWebViewSelectionChanged"
extern const QString QORWebViewDidScrollNotification;        // "QORWebViewDidScroll"

// A web view for help pages, previews and browsing. Documents never run
// scripts or plug-ins, and local content cannot reach the network; a view
// that browses may allow scripts, but no page ever opens a window, runs a
// plug-in or starts a download, and a view may be told to load only
// addresses of some schemes. The selection stays
// visible while the view is inactive; a change of the selection is
// announced once it has rested for half a second (user info
// "currentSelection": the selected text, left out when nothing is
// selected), and every scroll is announced.
//
// The engine's own sandbox stays as the library sets it up.
class QORWebView : public platform::View
{
    PLATFORM_OBJECT(QORWebView, platform::View)

    QORWebView() = default;
    explicit QORWebView(const platform::Rect &frame) : platform::View(frame) {}
    ~QORWebView() override;
    void init() override;

    // Whether this build can show web content at all.
    static bool isAvailable();

    void loadHTML(const QString &html, const QUrl &baseURL = QUrl());
    void loadURL(const QUrl &url);
    // Called when a load ends (true when it succeeded).
    std::function<void(bool ok)> loadFinished;

    QString selectedText() const;
    void selectAll();
    // The loaded document's title.
    QString title() const;
    bool maintainsInactiveSelection() const { return true; }
    // The engine's own widget (for tests and key handling).
    QWidget *engineWidget() const { return m_widget; }
    // Whether scripts are allowed (never, for documents).
    bool allowsScripts() const;
    void setAllowsScripts(bool on);
    // Only addresses of these schemes load (lower case; empty: any the
    // engine loads). A refused address is reported through loadFailed.
    void setAllowedSchemes(const QStringList &schemes);

    // ---- Navigation of the main frame. The callbacks run on the main
    // thread; progress is 0 to 1.
    std::function<void()> loadStarted;
    std::function<void(double progress)> loadProgress;
    std::function<void(const QUrl &url)> urlChanged;
    std::function<void(const QImage &icon)> iconChanged;
    // A load failed (a load the user stopped is not reported).
    std::function<void(const QUrl &url, const QString &description)> loadFailed;
    // The user asked for a context menu over the page: the picture's address
    // under the mouse (empty elsewhere) and the place on the screen. No menu
    // shows unless the owner shows one.
    std::function<void(const QUrl &imageURL, const QPoint &globalPos)> contextMenuRequested;

    // The address of the main frame (empty before anything loaded).
    QUrl url() const;
    bool isLoading() const;
    bool canGoBack() const;
    bool canGoForward() const;
    void goBack(platform::Object *sender = nullptr);
    void goForward(platform::Object *sender = nullptr);
    void reload(platform::Object *sender = nullptr);
    void stopLoading(platform::Object *sender = nullptr);
    // The loaded page as PDF, on one sheet the size of its content: given
    // to done once made, empty when it could not be made (or without an
    // engine). done is not called once the view is gone.
    void makePDF(std::function<void(const QByteArray &pdf)> done);

private:
    void selectionChanged();
    // The engine while its widget lives (null when this build has none).
    QORWebEngine *engine() const { return m_widget ? m_engine : nullptr; }
    QPointer<QWidget> m_widget;
    QORWebEngine *m_engine = nullptr;
    QTimer *m_selectionTimer = nullptr;
};
