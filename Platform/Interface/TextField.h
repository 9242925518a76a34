#pragma once

#include "Graphics/Color.h"
#include "Interface/Control.h"
#include "Interface/ControlTextEditingDelegate.h"
#include "Text/TextView.h"

#include <functional>

namespace platform {

// A one-line text field; the action goes when editing ends (Return, or the
// field loses focus), with each change when continuous.
//
// A click or Tab focus into the field edits it in its window's shared field
// editor (Window::fieldEditor), which lies over the field while it edits:
// Return, Tab, Backtab and a loss of focus end editing and commit the text
// through the formatter (text the formatter refuses keeps editing), Escape
// ends editing and restores the value. While editing, the field is the field
// editor's delegate.
class TextField : public Control, public TextViewDelegate
{
    PLATFORM_OBJECT(TextField, Control)

    TextField() = default;
    explicit TextField(const Rect &frame) : Control(frame) {}
    ~TextField() override;

    ControlTextEditingDelegate *delegate() const { return m_delegate; }
    void setDelegate(ControlTextEditingDelegate *delegate) { m_delegate = delegate; }
    // The field editor while the field is being edited, else null.
    TextView *currentEditor() const { return m_editor.get(); }
    // Starts editing with all of the text selected; false when the field is
    // not editable, not enabled or not in a window.
    bool selectText(Object *sender);
    // Ends editing without taking the edited text.
    void abortEditing();
    // Takes the edited text now (through the formatter) and goes on editing;
    // false when the formatter refuses it.
    bool validateEditing();

    // The field editor's delegate.
    bool textShouldBeginEditing(TextView &) override;
    bool textShouldEndEditing(TextView &) override;
    void textDidBeginEditing(TextView &) override;
    void textDidChange(TextView &) override;
    void textDidEndEditing(TextView &, TextMovement movement) override;
    bool textViewDoCommandBySelector(TextView &, const QString &command) override;
    QStringList textViewCompletions(TextView &, const QStringList &words,
                                    const Range &partialWordRange, long *index) override;
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    QString placeholderString() const { return m_placeholder; }
    void setPlaceholderString(const QString &text);
    // A label: a field neither editable nor selectable lets clicks through
    // to the view behind it and never takes the keyboard.
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable);
    // The frame around the text, the background behind it and the text's
    // colour (the style's when unset).
    bool isBezeled() const { return m_bezeled; }
    void setBezeled(bool bezeled);
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool draws);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color &color);
    // Called with the text when editing ends, before the action goes.
    std::function<void(TextField &)> didEndEditing;

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;
    // Where the field editor lies while the field edits (view coordinates).
    virtual Rect editingFrame() const;

private:
    friend class FieldEditingFilter;
    void endEditing();
    // Puts the window's field editor over the field; selects all, or places
    // the insertion point at a point of the field (view coordinates).
    bool beginFieldEditing(bool selectAll, const Point *at);
    // Parses the text through the formatter; false when it refuses.
    bool parse(const QString &text, QVariant *value) const;
    void moveFocusAfterEditing(TextMovement movement);
    bool m_editable = true;
    bool m_selectable = true;
    bool m_bezeled = true;
    bool m_drawsBackground = true;
    enum LookFlag : unsigned {
        LookSelectable = 1,
        LookBezel = 2,
        LookBackground = 4,
        LookTextColor = 8
    };
    unsigned m_lookSet = 0; // the look's parts set through the setters
    Color m_textColor = Color::black();
    QString m_placeholder;
    ControlTextEditingDelegate *m_delegate = nullptr;
    std::shared_ptr<TextView> m_editor; // while editing
    // While editing, until the user types: the editor still holds the text
    // the editing began with, so a value given to the field then may replace
    // it (see updateWidgetFromCell).
    bool m_untypedEditing = false;
    QObject *m_filter = nullptr;
};

} // namespace platform
