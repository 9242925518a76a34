#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QListWidget;
class QPushButton;

// The controller of the hyphenation plug-in's information panel: what the
// plug-in is, the languages it has dictionaries for, and the folder where the
// user's own dictionaries and exception lists go. Its window is built in code
// when it is first needed and owned by the controller. Texts come from the
// plug-in's string table "VRNHyphenator".
class VRNHyphenatorInfoPanelController
{
public:
    VRNHyphenatorInfoPanelController();
    ~VRNHyphenatorInfoPanelController();
    VRNHyphenatorInfoPanelController(const VRNHyphenatorInfoPanelController &) = delete;
    VRNHyphenatorInfoPanelController &operator=(const VRNHyphenatorInfoPanelController &) = delete;

    // What the close button does (the owner's close action); without one it
    // closes the panel itself.
    void setCloseAction(std::function<void()> action) { m_closeAction = std::move(action); }

    // The panel's window, built on first use; null when the process has no
    // widget application.
    QDialog *window();

    // Fills the panel and runs it modally until close() is called. Without a
    // screen to show it on (no widget application, or an offscreen platform)
    // it logs one line and returns at once.
    void runModal(const QStringList &localeIdentifiers, const QString &userFolder);
    // Orders the window out and ends the modal run.
    void close();
    bool isRunning() const { return m_running; }

private:
    QString text(const QString &key) const;

    std::unique_ptr<QDialog> m_window;
    QLabel *m_title = nullptr;
    QListWidget *m_dictionaries = nullptr;
    QLabel *m_folder = nullptr;
    QPushButton *m_closeButton = nullptr;
    std::function<void()> m_closeAction;
    bool m_running = false;
};
