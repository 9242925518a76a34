#pragma once

#include "Interface/View.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QORWebEngine;
class QTimer;

extern const QString QORWebViewSelectionChangedNotification; // "QORWebViewSelectionChanged"
extern const QString QORWebViewDidScrollNotification;        // "QORWebViewDidScroll"

// A web view for help pages and previews. Documents never run scripts or
// plug-ins, and local content cannot reach the network. The selection stays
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

private:
    void selectionChanged();
    // The engine while its widget lives (null when this build has none).
    QORWebEngine *engine() const { return m_widget ? m_engine : nullptr; }
    QPointer<QWidget> m_widget;
    QORWebEngine *m_engine = nullptr;
    QTimer *m_selectionTimer = nullptr;
};
