#pragma once

#include "Text/TextView.h"

// The find bar's own field editor. While the user types in the search
// field, the find commands (performTextFinderAction:) and the jump to the
// selection (centerSelectionInVisibleArea:) go on up to the view that owns
// the search instead of stopping at the editor. A locked editor keeps the
// keyboard: it refuses to resign as first responder.
class QORStringMatchFinderFieldEditor : public platform::TextView
{
    PLATFORM_OBJECT(QORStringMatchFinderFieldEditor, platform::TextView)

public:
    QORStringMatchFinderFieldEditor() = default;
    explicit QORStringMatchFinderFieldEditor(const platform::Rect &frame)
        : platform::TextView(frame)
    {
    }
    void init() override;

    bool lockFirstResponderState() const { return m_lockFirstResponderState; }
    void setLockFirstResponderState(bool locked) { m_lockFirstResponderState = locked; }

    bool resignFirstResponder() override;
    // Handed to the next responder with the same sender.
    void performTextFinderAction(platform::Object *sender);
    void centerSelectionInVisibleArea(platform::Object *sender);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;

private:
    bool m_lockFirstResponderState = false;
};
