#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAbstractButton;
class QMessageBox;

namespace platform {

class Window;

enum class AlertStyle {
    Warning = 0,
    Informational = 1,
    Critical = 2,
};

// Answers of runModal(): the first button gives FirstButtonReturn, the second
// FirstButtonReturn + 1, and so on.
constexpr int FirstButtonReturn = 1000;

// A modal alert: a message, an informative text, a style and its buttons
// ("OK" when none are added).
class Alert
{
public:
    const QString &messageText() const { return m_messageText; }
    void setMessageText(const QString &text) { m_messageText = text; }
    const QString &informativeText() const { return m_informativeText; }
    void setInformativeText(const QString &text) { m_informativeText = text; }
    AlertStyle alertStyle() const { return m_style; }
    void setAlertStyle(AlertStyle style) { m_style = style; }
    const QStringList &buttonTitles() const { return m_buttons; }
    void addButtonWithTitle(const QString &title) { m_buttons.append(title); }

    // A "Do not show this message again" check box, hidden unless asked for.
    bool showsSuppressionButton() const { return m_showsSuppressionButton; }
    void setShowsSuppressionButton(bool shows) { m_showsSuppressionButton = shows; }
    // Whether the user ticked it. The user answers while the alert runs, so
    // the state can be set on a shown alert (a modal handler gets it const).
    bool suppressionButtonState() const { return m_suppressionButtonState; }
    void setSuppressionButtonState(bool checked) const { m_suppressionButtonState = checked; }

    // Shows the alert and waits for the user's answer. Without a screen (no
    // GUI application, or the offscreen platform) the alert is logged and
    // answered with its first button, so a program without a display never
    // waits on an alert no one can see.
    int runModal() const;
    // Shows the alert as a sheet on the window (window-modal: the rest of
    // the application goes on) and calls the handler with the answer, always
    // after this call returned. Without a screen, or with a replaced modal
    // handler, it is answered as runModal would answer it.
    void beginSheetModalForWindow(const std::shared_ptr<Window> &window,
                                  std::function<void(int response)> completion) const;

    // Replaces how alerts are shown (for tests and for scripted runs); an
    // empty handler restores the default. Gives the previous handler.
    using ModalHandler = std::function<int(const Alert &)>;
    static ModalHandler setModalHandler(ModalHandler handler);
    // Shows alerts on the offscreen platform too, as real boxes (for tests
    // that work an alert's own buttons). Gives the previous setting.
    static bool setShowsOffscreen(bool shows);

private:
    // Sets up a box with this alert's icon, texts and buttons (in order).
    QList<QAbstractButton *> fillBox(QMessageBox &box) const;

    QString m_messageText;
    QString m_informativeText;
    AlertStyle m_style = AlertStyle::Warning;
    QStringList m_buttons;
    bool m_showsSuppressionButton = false;
    mutable bool m_suppressionButtonState = false;
};

// The system beep, through a replaceable handler (for tests).
void beep();
using BeepHandler = std::function<void()>;
BeepHandler setBeepHandler(BeepHandler handler);

} // namespace platform
