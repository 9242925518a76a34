#include "Interface/TextField.h"

#include "Foundation/UndoManager.h"
#include "Interface/Event.h"
#include "Interface/Formatter.h"
#include "Interface/Hosts.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

#include <QMouseEvent>
#include <QPalette>

#include <algorithm>

namespace platform {

PLATFORM_DEFINE_CLASS(TextField, [](Class &) {})

namespace {

// Typing in a field is undone step by step only while the field edits: once
// the text is taken or dropped, the field editor's steps leave the undo
// manager (the document's, for a panel's fields), so that the next undo is
// the change the field's action made, not keystrokes in a field that no
// longer edits.
void forgetFieldTyping(TextView &editor)
{
    editor.breakUndoCoalescing();
    if (auto manager = editor.undoManager())
        manager->removeAllActionsWithTarget(&editor);
}

// Above zero while the field stores what its editor holds (and while the
// action that this sends runs): a value set then comes from the editor.
thread_local int storingFromEditor = 0;

struct StoringFromEditor
{
    StoringFromEditor() { ++storingFromEditor; }
    ~StoringFromEditor() { --storingFromEditor; }
    StoringFromEditor(const StoringFromEditor &) = delete;
    StoringFromEditor &operator=(const StoringFromEditor &) = delete;
};

} // namespace

// Starts field editing when the user clicks or tabs into a text field's line
// edit, and hands the click to the field editor.
class FieldEditingFilter : public QObject
{
public:
    FieldEditingFilter(TextField *field, QObject *parent) : QObject(parent), m_field(field) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (!edit)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // The field editor takes the focus at once: the line edit, no
            // longer focused, must not go on to show a caret of its own.
            if (!m_field->m_editor &&
                (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
                return m_field->beginFieldEditing(true, nullptr);
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            const QPointF local = edit->mapTo(m_field->widget(), mouse->position());
            const Point at(local.x(), local.y());
            if (!m_field->m_editor)
                return m_field->beginFieldEditing(false, &at);
            // A press on the rim around the editor: Qt has already given the
            // line edit the keyboard, which would take the typing while the
            // editor still edits. The editor takes it back and the press,
            // as a click in it would (a double click selects a word).
            m_pressedThrough = m_field->m_editor;
            if (QWidget *editorWidget = m_pressedThrough->widget())
                editorWidget->setFocus(Qt::MouseFocusReason);
            const int clicks = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
            sendToEditor(edit, *mouse, EventType::LeftMouseDown, clicks);
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            // The rest of a press handed to the editor goes there too: the
            // line edit holds the mouse until the release.
            if (!m_pressedThrough)
                return false;
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (!(mouse->buttons() & Qt::LeftButton) && event->type() == QEvent::MouseMove) {
                m_pressedThrough.reset(); // a release that never came
                return false;
            }
            if (event->type() == QEvent::MouseMove) {
                sendToEditor(edit, *mouse, EventType::LeftMouseDragged, 1);
            } else if (mouse->button() == Qt::LeftButton) {
                sendToEditor(edit, *mouse, EventType::LeftMouseUp, 1);
                m_pressedThrough.reset();
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    void sendToEditor(QLineEdit *edit, const QMouseEvent &mouse, EventType type, int clicks)
    {
        // Keeps the editor while it handles the event, which may end the
        // editing.
        const std::shared_ptr<TextView> editor = m_pressedThrough;
        auto win = m_field->window();
        double x = 0, y = 0;
        if (!editor || !win || !ViewHost::toWindowLocation(edit, mouse.position(), &x, &y))
            return;
        const Event press =
            Event::mouseEvent(type, Point(x, y), Event::modifierFlagsFromQt(mouse.modifiers()),
                              Event::currentTimestamp(), win, clicks);
        if (type == EventType::LeftMouseDown)
            editor->mouseDown(press);
        else if (type == EventType::LeftMouseDragged)
            editor->mouseDragged(press);
        else
            editor->mouseUp(press);
    }

    TextField *m_field;
    // The editor that a press on the line edit went to, until its release.
    std::shared_ptr<TextView> m_pressedThrough;
};

TextField::~TextField()
{
    if (m_editor && m_editor->delegate() == this)
        m_editor->setDelegate(nullptr);
}

bool TextField::parse(const QString &text, QVariant *value) const
{
    *value = text;
    if (auto formatter = m_cell->formatter()) {
        QVariant parsed;
        QString error;
        if (!formatter->getObjectValue(&parsed, text, &error))
            return false;
        *value = parsed;
    }
    return true;
}

bool TextField::beginFieldEditing(bool selectAll, const Point *at)
{
    auto win = window();
    if (!win || !m_editable || !isEnabled())
        return false;
    if (m_editor)
        return true;
    std::shared_ptr<TextView> editor = m_cell->fieldEditorForView(*this);
    if (!editor)
        editor = win->fieldEditor(true, this);
    if (!editor)
        return false;
    // Another field still editing gives the editor up first.
    if (editor->delegate() && editor->delegate() != this && !win->endEditingFor(nullptr))
        return false;
    if (m_delegate && !m_delegate->controlTextShouldBeginEditing(*this, *editor))
        return false;
    m_editor = editor;
    editor->setFieldEditor(true);
    editor->setDelegate(this);
    editor->setString(m_cell->stringValue());
    editor->setFrame(editingFrame());
    addSubview(editor);
    if (!win->makeFirstResponder(editor)) {
        editor->setDelegate(nullptr);
        editor->removeFromSuperview();
        m_editor.reset();
        return false;
    }
    m_untypedEditing = true;
    if (selectAll || !at) {
        editor->setSelectedRange(Range(0, editor->string().size()));
    } else {
        const Point inEditor = editor->convertPointFromView(*at, this);
        editor->setSelectedRange(Range(editor->characterIndexForInsertionAtPoint(inEditor), 0));
    }
    return true;
}

Rect TextField::editingFrame() const
{
    const Rect field = bounds();
    return Rect(3, 2, std::max(0.0, field.size.width - 6), std::max(0.0, field.size.height - 4));
}

bool TextField::selectText(Object *)
{
    if (m_editor) {
        m_editor->setSelectedRange(Range(0, m_editor->string().size()));
        return true;
    }
    return beginFieldEditing(true, nullptr);
}

void TextField::abortEditing()
{
    m_untypedEditing = false;
    if (!m_editor)
        return;
    auto editor = m_editor;
    editor->setDelegate(nullptr);
    forgetFieldTyping(*editor);
    m_editor.reset();
    editor->removeFromSuperview();
    refresh();
}

bool TextField::validateEditing()
{
    if (!m_editor)
        return true;
    const StoringFromEditor storing;
    QVariant value;
    if (!parse(m_editor->string(), &value))
        return false;
    storeValue(value);
    return true;
}

bool TextField::textShouldBeginEditing(TextView &view)
{
    return !m_delegate || m_delegate->controlTextShouldBeginEditing(*this, view);
}

bool TextField::textShouldEndEditing(TextView &view)
{
    QVariant value;
    if (!parse(view.string(), &value))
        return false;
    return !m_delegate || m_delegate->controlTextShouldEndEditing(*this, view);
}

void TextField::textDidBeginEditing(TextView &view)
{
    if (m_delegate)
        m_delegate->controlTextDidBeginEditing(*this, view);
}

void TextField::textDidChange(TextView &view)
{
    const StoringFromEditor storing;
    m_untypedEditing = false;
    if (m_delegate)
        m_delegate->controlTextDidChange(*this, view);
    if (isContinuous())
        userChangedValue(view.string(), false);
}

void TextField::textDidEndEditing(TextView &view, TextMovement movement)
{
    const StoringFromEditor storing;
    m_untypedEditing = false;
    auto editor = m_editor;
    view.setDelegate(nullptr);
    forgetFieldTyping(view);
    // Escape keeps the value as it was.
    if (movement != TextMovement::Cancel) {
        QVariant value;
        if (parse(view.string(), &value))
            storeValue(value);
    }
    // Told and sent while the editor still stands in the responder chain.
    if (m_delegate)
        m_delegate->controlTextDidEndEditing(*this, view, movement);
    if (movement != TextMovement::Cancel) {
        if (didEndEditing)
            didEndEditing(*this);
        userChangedValue(objectValue(), true);
    }
    if (movement == TextMovement::Return && editor && editor->superview().get() == this) {
        // Return takes the value and goes on with a new editing session on
        // the formatted text, all selected.
        refresh();
        editor->setDelegate(this);
        editor->setString(m_cell->stringValue());
        editor->setSelectedRange(Range(0, editor->string().size()));
        return;
    }
    m_editor.reset();
    if (editor)
        editor->removeFromSuperview();
    refresh(); // shows the formatted value
    moveFocusAfterEditing(movement);
}

void TextField::moveFocusAfterEditing(TextMovement movement)
{
    auto win = window();
    QWidget *edit = controlWidget();
    if (!win || !edit || movement == TextMovement::Other)
        return;
    if (movement == TextMovement::Tab || movement == TextMovement::Backtab) {
        // The next (previous) control of the window's key-view loop.
        win->makeFirstResponder(nullptr);
        win->selectKeyViewFollowingWidget(edit, movement == TextMovement::Tab);
        return;
    }
    // Return and Escape leave the window without a text being edited.
    win->makeFirstResponder(nullptr);
}

bool TextField::textViewDoCommandBySelector(TextView &view, const QString &command)
{
    return m_delegate && m_delegate->controlTextViewDoCommandBySelector(*this, view, command);
}

QStringList TextField::textViewCompletions(TextView &view, const QStringList &words,
                                           const Range &partialWordRange, long *index)
{
    if (!m_delegate)
        return words;
    return m_delegate->controlTextViewCompletions(*this, view, words, partialWordRange, index);
}

QWidget *TextField::makeWidget(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    m_filter = new FieldEditingFilter(this, edit);
    edit->installEventFilter(m_filter);
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] { endEditing(); });
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this](const QString &text) {
        if (isContinuous())
            userChangedValue(text, false);
    });
    return edit;
}

void TextField::endEditing()
{
    auto *edit = qobject_cast<QLineEdit *>(controlWidget());
    // While the field editor edits, the line edit only shows the value.
    if (!edit || m_editor)
        return;
    QVariant value = edit->text();
    if (auto formatter = m_cell->formatter()) {
        QVariant parsed;
        QString error;
        if (formatter->getObjectValue(&parsed, edit->text(), &error))
            value = parsed;
    }
    storeValue(value);
    if (didEndEditing)
        didEndEditing(*this);
    userChangedValue(objectValue(), true);
    refresh(); // shows the formatted value
}

void TextField::updateWidgetFromCell()
{
    auto *edit = qobject_cast<QLineEdit *>(controlWidget());
    if (!edit)
        return;
    const QString text = m_cell->stringValue();
    // A value given to the field while it edits, before the user typed
    // into it (a dialog filling a sheet's fields once it is shown, with its
    // first field editing), goes into the editor too, all selected: ending
    // the editing would otherwise store the text it began with over it.
    // What the user typed is never replaced.
    if (m_editor && storingFromEditor == 0 && m_untypedEditing && m_editor->string() != text) {
        m_editor->setString(text);
        m_editor->setSelectedRange(Range(0, m_editor->string().size()));
    }
    if (edit->text() != text) {
        edit->setText(text);
        // A text wider than the field shows its beginning, as a label
        // reads; editing places its own insertion point.
        if (!edit->hasFocus())
            edit->setCursorPosition(0);
    }
    edit->setReadOnly(!m_editable);
    edit->setPlaceholderText(m_placeholder);
    // The look set through the setters below; a field that never used them
    // keeps whatever its widget was given.
    // Tab reaches only the fields a user edits; a field that shows a text
    // to select takes the keyboard by a click alone, and a label not at all.
    const bool label = !m_editable && !m_selectable;
    if (m_lookSet & LookSelectable)
        edit->setAttribute(Qt::WA_TransparentForMouseEvents, label);
    edit->setFocusPolicy(m_editable ? Qt::StrongFocus : label ? Qt::NoFocus : Qt::ClickFocus);
    if (m_lookSet & LookBezel)
        edit->setFrame(m_bezeled);
    if (m_lookSet & (LookBackground | LookTextColor)) {
        QPalette palette = edit->palette();
        const QPalette standard = QApplication::palette(edit);
        if (m_lookSet & LookBackground)
            palette.setBrush(QPalette::Base, m_drawsBackground ? standard.brush(QPalette::Base)
                                                               : QBrush(Qt::transparent));
        if (m_lookSet & LookTextColor) {
            const RGBA rgb = m_textColor.toRGBA();
            palette.setColor(QPalette::Text, QColor::fromRgbF(float(rgb.red), float(rgb.green),
                                                              float(rgb.blue), float(rgb.alpha)));
        }
        edit->setPalette(palette);
    }
}

void TextField::setSelectable(bool selectable)
{
    m_selectable = selectable;
    m_lookSet |= LookSelectable;
    refresh();
}

void TextField::setBezeled(bool bezeled)
{
    m_bezeled = bezeled;
    m_lookSet |= LookBezel;
    refresh();
}

void TextField::setDrawsBackground(bool draws)
{
    m_drawsBackground = draws;
    m_lookSet |= LookBackground;
    refresh();
}

void TextField::setTextColor(const Color &color)
{
    m_textColor = color;
    m_lookSet |= LookTextColor;
    refresh();
}

void TextField::setEditable(bool editable)
{
    m_editable = editable;
    refresh();
}

void TextField::setPlaceholderString(const QString &text)
{
    m_placeholder = text;
    refresh();
}

} // namespace platform
