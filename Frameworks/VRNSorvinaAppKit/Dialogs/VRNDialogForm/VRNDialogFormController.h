#pragma once

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"

#include "Documents/ViewController.h"
#include "Geometry/Rect.h"

#include <QString>

#include <memory>

namespace platform {
class TextField;
}

// What the page and document forms share: a view controller shown in a
// VRNAbstractDialogWindowController, whose texts come from one string table
// of the framework and whose view, of a fixed size, is laid out with a
// VRNDialogFormBuilder. OK commits the form (commitEditing), Cancel leaves
// the document as it was. Main thread.
class VRNDialogFormController : public platform::ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(VRNDialogFormController, platform::ViewController)

public:
    // Runs the form modally in a dialog window of its own, which lets the
    // form go when it ends: the modal response (ModalResponseStop on OK).
    static long runInDialogWindow(const std::shared_ptr<VRNDialogFormController> &form);

protected:
    // The texts come from the framework's string table; the form's view is
    // of the size, its title the table's text of the title key.
    VRNDialogFormController(QString stringTable, const platform::Size &size,
                            const QString &titleKey = QStringLiteral("Title"));

    // The text of the key in the form's string table.
    QString formText(const QString &key) const;
    // Makes the form's view, shorter by the height of rows the form leaves
    // out; the builder lays out its controls, which send their actions to
    // the form.
    VRNDialogFormBuilder beginForm(double shorterBy = 0);
    // The captions of the left and right edges (borders, bleeds): inner and
    // outer for facing pages. The texts are the table's keys of the prefix
    // followed by "Left", "Right", "Inner" and "Outer".
    void showSideCaptions(platform::TextField &left, platform::TextField &right, bool facing,
                          const QString &keyPrefix) const;

private:
    QString m_stringTable;
    platform::Size m_size;
};
