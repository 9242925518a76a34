#pragma once

#include "Documents/WindowController.h"
#include "Geometry/Rect.h"

#include <QList>
#include <QVariantMap>

#include <memory>

class KPLDoc;
class QORArrayController;
class QORBinder;
class VRNColorLabelWidget;
class VRNKPLGenericStyleViewModel;
class VRNShortcutRecorderControl;

namespace platform {
class Button;
class Control;
class TextField;
class View;
} // namespace platform

// What the dialogs that edit styles share (text and paragraph styles,
// plain and gradation colours): a window of a fixed size laid out from its
// top, the rows of the name, the keyboard shortcut and the colour label, OK
// and Cancel, the controls bound through one array controller to the edited
// styles' view models, and the application-modal run.
//
// The view models' setters are undoable property commands carried out at
// once; the caller brackets a run with a command sequence, ends it on OK and
// aborts it otherwise, so an edit is one undo step and Cancel restores every
// value. The name is taken from its field only for one style, and so is the
// shortcut: a shortcut applies one style, and given to several at once one
// key would name them all and apply none for sure. A shortcut taken by a
// menu item or by another style is refused with a beep and a sheet that
// says who has it. The window is made once. Main thread.
class DDVEditStyleDialogController : public platform::WindowController
{
    PLATFORM_OBJECT(DDVEditStyleDialogController, platform::WindowController)

public:
    ~DDVEditStyleDialogController() override;

    // OK (tag 1) and Cancel (tag 0).
    void closeDialog(platform::Object *sender);
    void takeName(platform::Object *sender);

    std::shared_ptr<platform::TextField> styleNameTextField() const { return m_nameField; }
    std::shared_ptr<VRNShortcutRecorderControl> shortcutRecorder() const
    {
        return m_shortcutRecorder;
    }
    std::shared_ptr<VRNColorLabelWidget> colorLabelControl() const { return m_colorLabelControl; }
    std::shared_ptr<platform::Button> okButton() const { return m_okButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }

protected:
    // The window's size and where the common rows stand. The texts of the
    // common parts are those of the inspector table under keyPrefix followed
    // by "Title", "Name", "Shortcut", the colour label row's own name, "OK"
    // and "Cancel".
    struct Form
    {
        const char *keyPrefix;
        const char *title;
        double width;
        double height;
        // The labels stand at the left edge; the controls begin at fieldX.
        double labelWidth;
        double fieldX;
        double nameWidth;
    };
    explicit DDVEditStyleDialogController(const Form &form);

    // A rectangle given by its distance from the top of the window.
    platform::Rect frameFromTop(double x, double top, double width, double height) const;
    // The text of the inspector table's key; the fallback without one.
    static QString dialogString(const char *key, const char *fallback);

    // Makes the window with the name, shortcut and label rows; the form's
    // own controls go into the view it gives, then endForm() adds OK and
    // Cancel and sets the window.
    platform::View &beginForm();
    // The same step by step, for forms whose rows stand elsewhere: the
    // titled window, then the rows, each the given distance from the top.
    platform::View &beginWindow();
    // The name is taken from its field on the field's action and on OK, or
    // written by a binding the kind makes itself.
    enum class NameEditing { TakenFromField, Bound };
    void addNameRow(double top, NameEditing editing = NameEditing::TakenFromField);
    void addShortcutRow(double top);
    // The caption (keyPrefix + name) at captionX, the label control at
    // controlX a little below the caption's top.
    void addColorLabelRow(const char *name, double top, double captionX, double captionWidth,
                          double controlX);
    void endForm();
    std::shared_ptr<platform::TextField> addLabel(const char *key, const char *fallback,
                                                  const platform::Rect &frame);
    // Binds the control to the key of the edited styles: one value where
    // they share it, a dash where they differ; a control that only shows
    // the value does not write it back.
    void bindToStyles(const std::shared_ptr<platform::Control> &control, const QString &key,
                      bool writes = true);
    QORArrayController &arrayController() const { return *m_arrayController; }
    QORBinder &binder() const { return *m_binder; }

    // The edited styles; the kinds keep their own typed lists in step.
    void setEditedStyles(const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &styles);
    const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &editedStyles() const
    {
        return m_editedStyles;
    }
    std::shared_ptr<KPLDoc> documentModel() const { return m_documentModel; }

    // Shows the edited styles (showEditedStyles), runs the window modally
    // with the name field first, lets the kind forget the styles
    // (endEditingStyles) and gives the key back to the window that had it.
    long runModal(const std::shared_ptr<KPLDoc> &documentModel);
    // The controls show the edited styles as the run begins: by default
    // their name, shortcut and label.
    virtual void showEditedStyles();
    virtual void endEditingStyles() = 0;
    // OK keeps the dialog open while a write of a binding was refused.
    virtual bool hasRefusedWrite() const;
    // The label chosen in the control goes to every edited style.
    virtual void takeColorLabel(long labelType);
    // The label control shows the label the edited styles share, none
    // chosen when they differ.
    void showColorLabel();

    void windowDidLoad() override;

private:
    void showShortcut();
    bool mayRecordShortcut(const QVariantMap &shortcut);
    void takeShortcut(const QVariantMap &shortcut);

    Form m_form;
    QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> m_editedStyles;
    std::shared_ptr<KPLDoc> m_documentModel;
    std::shared_ptr<platform::Window> m_madeWindow;
    std::shared_ptr<QORArrayController> m_arrayController;
    std::shared_ptr<QORBinder> m_binder;
    std::shared_ptr<platform::TextField> m_nameField;
    std::shared_ptr<VRNShortcutRecorderControl> m_shortcutRecorder;
    std::shared_ptr<VRNColorLabelWidget> m_colorLabelControl;
    std::shared_ptr<platform::Button> m_okButton;
    std::shared_ptr<platform::Button> m_cancelButton;
    NameEditing m_nameEditing = NameEditing::TakenFromField;
};
