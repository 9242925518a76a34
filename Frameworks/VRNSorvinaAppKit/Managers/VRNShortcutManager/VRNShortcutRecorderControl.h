#pragma once

#include "Managers/VRNShortcutManager/VRNShortcutManager.h"

#include "Interface/Control.h"

#include <QVariantMap>

#include <functional>

namespace platform {
class Event;
}

// The control in which the user records a keyboard shortcut: a click (or the
// keyboard focus) starts recording, the next key with its modifiers is the
// shortcut, shown as "Ctrl+Alt+1"; the button at its end clears it, as do
// Backspace and Delete, and Escape stops recording without a change.
//
// Its value is the shortcut descriptor (VRNShortcutKeyCodeKey,
// VRNShortcutModifierFlagsKey and CharactersKey), an empty map for none.
// A combination must hold Control, Option or Command, unless
// allowsUnconditionally answers true for it (the function keys); it is then
// offered to canRecord, which may refuse it (and tell the user why). A taken
// combination sends the action and calls valueChanged. Main thread only.
class VRNShortcutRecorderControl : public platform::Control, public VRNShortcutRecorder
{
    PLATFORM_OBJECT(VRNShortcutRecorderControl, platform::Control)

public:
    // The key's character without modifiers, kept beside the key code so
    // that the shortcut can be shown and compared with menu items.
    static const QString CharactersKey; // "characters"

    VRNShortcutRecorderControl() = default;
    explicit VRNShortcutRecorderControl(const platform::Rect &frame) : platform::Control(frame) {}
    ~VRNShortcutRecorderControl() override;

    QVariantMap shortcut() const { return objectValue().toMap(); }
    void setShortcut(const QVariantMap &shortcut) { setObjectValue(shortcut); }
    // "Ctrl+Alt+1", "F5"; empty for none.
    static QString displayStringForShortcut(const QVariantMap &shortcut);

    // Shift, Option, Command and Control may be part of a shortcut; none is
    // required on its own (see above).
    quint64 requiredModifierFlags() const override { return 0; }
    quint64 allowedModifierFlags() const override;

    std::function<bool(VRNShortcutRecorderControl &, const QVariantMap &shortcut)> canRecord;
    std::function<bool(VRNShortcutRecorderControl &, quint64 flags, quint16 keyCode)>
        allowsUnconditionally;
    std::function<void(const QVariantMap &shortcut)> valueChanged;

    bool isRecording() const { return m_recording; }
    void setRecording(bool recording);
    // A key pressed while recording; true when the control used it.
    bool recordKeyEvent(const platform::Event &event);
    // Clears the shortcut as the clear button does.
    void clearShortcut();

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    void userTook(const QVariantMap &shortcut);
    bool m_recording = false;
};
