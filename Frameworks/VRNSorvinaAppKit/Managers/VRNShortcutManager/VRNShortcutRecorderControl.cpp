/*
 * Turns key presses into a shortcut descriptor and shows it as text. The frame widget passes
 * clicks, focus changes and keys to the control, which holds the recording flag and the value. A
 * key goes from keyPressEvent() to recordKeyEvent(), is tested there against the two optional
 * callbacks, and ends in userTook(), which stores it and tells the listeners. The frame points
 * back to the control without owning it, so the control's destructor has to cut that link.
 */
#include "Managers/VRNShortcutManager/VRNShortcutRecorderControl.h"

#include "VRNSorvinaAppKit.h"

#include "Interface/Alert.h"
#include "Interface/Event.h"
#include "Runtime/Log.h"

#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNShortcutRecorderControl, [](Class &) {})

const QString VRNShortcutRecorderControl::CharactersKey = QStringLiteral("characters");

namespace {

// Other modifier bits an event carries are masked off with this, so they neither count as a
// modifier nor reach the stored shortcut.
constexpr quint64 RecorderModifierMask =
    ShiftKeyMask | ControlKeyMask | AlternateKeyMask | CommandKeyMask;

// The frame the control shows: the shortcut (or what to do) and the clear
// button. It takes the keys while it has the focus, before any shortcut of
// the window does.
class VRNShortcutRecorderFrame : public QFrame
{
public:
    VRNShortcutRecorderFrame(VRNShortcutRecorderControl *control, QWidget *parent)
        : QFrame(parent), m_control(control)
    {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setFocusPolicy(Qt::StrongFocus);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(6, 0, 2, 0);
        row->setSpacing(2);
        label = new QLabel(this);
        label->setObjectName(QStringLiteral("shortcutLabel"));
        row->addWidget(label, 1);
        clear = new QToolButton(this);
        clear->setObjectName(QStringLiteral("clearShortcutButton"));
        clear->setText(QStringLiteral("\u00d7"));
        clear->setToolTip(QStringLiteral("Clear the shortcut"));
        clear->setAutoRaise(true);
        // A click on the button must not take the focus from the frame, because losing it ends the
        // recording.
        clear->setFocusPolicy(Qt::NoFocus);
        row->addWidget(clear);
        // The frame is the connection's context, so the connection ends with it. Exceptions are
        // caught here because they must not pass through Qt's signal delivery.
        QObject::connect(clear, &QToolButton::clicked, this, [this] {
            try {
                if (m_control)
                    m_control->clearShortcut();
            } catch (const std::exception &failure) {
                platform::log(QStringLiteral("Clearing a shortcut failed: %1")
                                  .arg(QString::fromUtf8(failure.what())));
            }
        });
    }

    // Afterwards the handlers find a null control: keys go to QFrame, and clicks and focus changes
    // record nothing.
    void detach() { m_control = nullptr; }

    QLabel *label = nullptr;
    QToolButton *clear = nullptr;

protected:
    bool event(QEvent *event) override
    {
        // While recording every combination is the control's, not a menu's.
        if (event->type() == QEvent::ShortcutOverride && m_control && m_control->isRecording()) {
            // Accepting the override makes Qt deliver the combination as an ordinary key press.
            // Otherwise a menu item with the same shortcut would fire and nothing would be
            // recorded.
            event->accept();
            return true;
        }
        return QFrame::event(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Tab is kept out of the recorder so that the keyboard can still leave the control. Shift
        // is not tested, so Shift+Tab counts as plain too, while Ctrl+Tab can be recorded.
        const bool plainTab =
            (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        bool used = false;
        try {
            used = m_control && !plainTab &&
                   m_control->recordKeyEvent(Event::fromQKeyEvent(*event, Point(), nullptr));
        } catch (const std::exception &failure) {
            // Nothing may leave the event handler: the key records nothing.
            platform::log(QStringLiteral("Recording a shortcut failed: %1")
                              .arg(QString::fromUtf8(failure.what())));
            used = true;
        }
        // The base handler ignores the key, which lets it travel on to the parent widget.
        if (!used)
            QFrame::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Taking the focus already starts the recording through focusInEvent(). The call below is
        // for a frame that has the focus but stopped recording, after Escape for example, where no
        // focus event comes.
        setFocus(Qt::MouseFocusReason);
        if (m_control && m_control->isEnabled())
            m_control->setRecording(true);
        event->accept();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QFrame::focusInEvent(event);
        if (m_control && m_control->isEnabled())
            m_control->setRecording(true);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QFrame::focusOutEvent(event);
        if (m_control)
            m_control->setRecording(false);
    }

private:
    // Not owned; null once the control is gone.
    VRNShortcutRecorderControl *m_control;
};

// Picks the name by the first UTF-16 unit. An empty result means that there is no character, and
// the caller then shows the key code.
QString shortcutKeyName(const QString &characters)
{
    if (characters.isEmpty())
        return {};
    const char16_t c = characters.at(0).unicode();
    // F1FunctionKey + 4 gives "F5"; the range ends with "F35".
    if (c >= F1FunctionKey && c < F1FunctionKey + 35)
        return QStringLiteral("F%1").arg(int(c - F1FunctionKey) + 1);
    switch (c) {
    case UpArrowFunctionKey:
        return QStringLiteral("\u2191");
    case DownArrowFunctionKey:
        return QStringLiteral("\u2193");
    case LeftArrowFunctionKey:
        return QStringLiteral("\u2190");
    case RightArrowFunctionKey:
        return QStringLiteral("\u2192");
    case HomeFunctionKey:
        return QStringLiteral("Home");
    case EndFunctionKey:
        return QStringLiteral("End");
    case PageUpFunctionKey:
        return QStringLiteral("PgUp");
    case PageDownFunctionKey:
        return QStringLiteral("PgDown");
    case DeleteFunctionKey:
        return QStringLiteral("Del");
    case CarriageReturnCharacter:
    case EnterCharacter:
        return QStringLiteral("Return");
    case TabCharacter:
        return QStringLiteral("Tab");
    case ' ':
        return QStringLiteral("Space");
    default:
        return characters.toUpper();
    }
}

} // namespace

VRNShortcutRecorderControl::~VRNShortcutRecorderControl()
{
    // The frame may outlive this part of the control for a moment.
    if (auto *frame = dynamic_cast<VRNShortcutRecorderFrame *>(controlWidget()))
        frame->detach();
}

quint64 VRNShortcutRecorderControl::allowedModifierFlags() const
{
    return RecorderModifierMask;
}

QString VRNShortcutRecorderControl::displayStringForShortcut(const QVariantMap &shortcut)
{
    if (shortcut.isEmpty())
        return {};
    const quint64 flags = shortcut.value(VRNShortcutModifierFlagsKey).toULongLong();
    QString key = shortcutKeyName(shortcut.value(CharactersKey).toString());
    // A descriptor without characters still shows something: key code 18 becomes "#18".
    if (key.isEmpty())
        key = QStringLiteral("#%1").arg(shortcut.value(VRNShortcutKeyCodeKey).toUInt());
    // Command is the Ctrl key here, Control the Meta key.
    QStringList parts;
    // The order is fixed, whatever order the keys were pressed in: Command and Shift with "k" give
    // "Ctrl+Shift+K".
    if (flags & ControlKeyMask)
        parts << QStringLiteral("Meta");
    if (flags & CommandKeyMask)
        parts << QStringLiteral("Ctrl");
    if (flags & AlternateKeyMask)
        parts << QStringLiteral("Alt");
    if (flags & ShiftKeyMask)
        parts << QStringLiteral("Shift");
    parts << key;
    return parts.join(QLatin1Char('+'));
}

QWidget *VRNShortcutRecorderControl::makeWidget(QWidget *parent)
{
    return new VRNShortcutRecorderFrame(this, parent);
}

void VRNShortcutRecorderControl::updateWidgetFromCell()
{
    auto *frame = dynamic_cast<VRNShortcutRecorderFrame *>(controlWidget());
    if (!frame)
        return;
    const QString shown = displayStringForShortcut(shortcut());
    QPalette palette = frame->label->palette();
    palette.setColor(
        QPalette::WindowText,
        frame->palette().color(shown.isEmpty() ? QPalette::PlaceholderText : QPalette::Text));
    frame->label->setPalette(palette);
    // A shortcut already set stays visible while recording, so Escape has no text to restore.
    if (m_recording)
        frame->label->setText(shown.isEmpty() ? QStringLiteral("Type a shortcut") : shown);
    else
        frame->label->setText(shown.isEmpty() ? QStringLiteral("Click to record a shortcut")
                                              : shown);
    // Matches the conditions under which clearShortcut() does anything.
    frame->clear->setEnabled(isEnabled() && !shown.isEmpty());
    frame->setEnabled(isEnabled());
}

void VRNShortcutRecorderControl::setRecording(bool recording)
{
    // A click can ask for recording twice, through the focus and through the press; the second
    // request ends here.
    if (m_recording == recording)
        return;
    m_recording = recording;
    refresh();
}

// False leaves the key to the frame. True means that it was consumed, even if nothing was recorded
// because it cleared, cancelled or was refused.
bool VRNShortcutRecorderControl::recordKeyEvent(const Event &event)
{
    if (!m_recording || !isEnabled() || event.type() != EventType::KeyDown)
        return false;
    const quint64 flags = quint64(event.modifierFlags()) & RecorderModifierMask;
    const QString characters = event.charactersIgnoringModifiers();
    // These keys have their special meaning only without modifiers, so Ctrl+Backspace can still be
    // recorded.
    if (flags == 0 && !characters.isEmpty()) {
        const char16_t c = characters.at(0).unicode();
        if (c == EscapeCharacter) {
            setRecording(false);
            return true;
        }
        // Recording stays on after clearing, so the next key can set a new shortcut at once.
        if (c == DeleteCharacter || c == BackspaceCharacter || c == DeleteFunctionKey) {
            clearShortcut();
            return true;
        }
    }
    // A key that types into text needs Control, Option or Command, unless it
    // may go without them (the function keys).
    const bool commanding = flags & (ControlKeyMask | AlternateKeyMask | CommandKeyMask);
    // Shift alone is not enough: Shift+K beeps and recording goes on, unless the callback allows
    // it. A callback that is not set counts as a no.
    if (!commanding &&
        !(allowsUnconditionally && allowsUnconditionally(*this, flags, event.keyCode()))) {
        beep();
        return true;
    }
    // Letters are stored in lower case, so "K" typed with Shift is kept as "k"; the display raises
    // it again.
    const QVariantMap recorded = {{VRNShortcutKeyCodeKey, quint64(event.keyCode())},
                                  {VRNShortcutModifierFlagsKey, flags},
                                  {CharactersKey, characters.toLower()}};
    // After a refusal recording stays on for another try. Without a callback every combination
    // that got this far is taken.
    if (canRecord && !canRecord(*this, recorded))
        return true;
    // Recording ends first, so that the listeners called by userTook() see a control that is no
    // longer recording.
    setRecording(false);
    userTook(recorded);
    return true;
}

void VRNShortcutRecorderControl::clearShortcut()
{
    // With nothing to clear, no action is sent and valueChanged is not called.
    if (!isEnabled() || shortcut().isEmpty())
        return;
    userTook({});
}

void VRNShortcutRecorderControl::userTook(const QVariantMap &shortcut)
{
    // The value is stored before anyone is told, so a listener that reads shortcut() gets the new
    // one. setShortcut() bypasses this method and does not call valueChanged.
    setObjectValue(shortcut);
    userChangedValue(shortcut, true);
    if (valueChanged)
        valueChanged(shortcut);
}
