/*
 * Shows a modal form for the properties of master spreads and applies them only on OK. run() opens
 * the editing session in m_form, has the view built, fills the fields from m_form and then shows
 * the window. The size actions in between rewrite only the size controls; commitEditing() is what
 * sends the field values to m_form's setters. commitEditing() and discardEditing() both end the
 * session through m_form.finish() and leave the outcome in m_finished, m_finishedWell and
 * m_finishError, which run() reads once the window has closed.
 */
#include "Dialogs/VRNKPLEditMasterPageDialog/VRNKPLEditMasterPageDialog.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Alert.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

// loadView() hands these same strings to m_format.build(), so a name changed here must change
// there too.
PLATFORM_DEFINE_CLASS(VRNKPLEditMasterPageDialog, [](Class &c) {
    using Self = VRNKPLEditMasterPageDialog;
    c.addAction(QStringLiteral("formatPopUpChanged:"), &Self::formatPopUpChanged);
    c.addAction(QStringLiteral("directionChanged:"), &Self::directionChanged);
    c.addAction(QStringLiteral("sizeFieldChanged:"), &Self::sizeFieldChanged);
})

VRNKPLEditMasterPageDialog::VRNKPLEditMasterPageDialog()
    : VRNDialogFormController(QStringLiteral("VRNKPLEditMasterPageDialogAdditional"), {400, 264})
{
}

bool VRNKPLEditMasterPageDialog::editMasterPageContainerViewModels(
    const QList<ObjectPtr> &spreadViewModels,
    const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &masters, Error *error)
{
    return run(create<VRNKPLEditMasterPageDialog>(), spreadViewModels, masters, error);
}

// The order matters: m_form.begin() comes before anything that reads values from m_form, and
// view() before anything that touches a control, since loadView() creates the controls.
bool VRNKPLEditMasterPageDialog::run(
    const std::shared_ptr<VRNKPLEditMasterPageDialog> &dialog,
    const QList<ObjectPtr> &spreadViewModels,
    const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &masters, Error *error)
{
    dialog->setTitle(dialog->text(QStringLiteral("Title")));
    // editsSpreads() is asked first, so a refusal by a derived class opens no command sequence
    // that would then need ending.
    if (!dialog->editsSpreads(spreadViewModels) || !dialog->m_form.begin(spreadViewModels, masters))
        return true; // nothing to edit: the dialog never shows
    // Kept only for presenting errors from commitEditing(). When the manager's model is no KPLDoc
    // the pointer stays empty, and a failed OK beeps instead.
    if (const auto manager = masters ? masters->pageLayoutManager() : nullptr)
        if (const auto model = std::dynamic_pointer_cast<KPLDoc>(manager->documentModel()))
            dialog->m_document =
                std::dynamic_pointer_cast<VRNDocument>(model->baseDocumentOfModel());
    dialog->view();
    // Only the captions depend on facing pages. The field captioned "Inner" still reads and writes
    // leftBorderInset, and "Outer" rightBorderInset.
    const bool facing = dialog->m_form.doublePages();
    dialog->m_borders.leftCaption->setStringValue(
        dialog->text(facing ? QStringLiteral("Inner") : QStringLiteral("Left")));
    dialog->m_borders.rightCaption->setStringValue(
        dialog->text(facing ? QStringLiteral("Outer") : QStringLiteral("Right")));
    dialog->fillFields();
    runInDialogWindow(dialog);
    // If the window closed without OK or Cancel finishing the session, the sequence is still open;
    // it is aborted here so that the outcome read below is final.
    if (!dialog->m_finished)
        dialog->discardEditing();
    // The result says whether the sequence could be ended or aborted, not which button was used: a
    // Cancel that went well returns true as well.
    setError(error, dialog->m_finishError);
    return dialog->m_finishedWell;
}

QString VRNKPLEditMasterPageDialog::text(const QString &which) const
{
    // "Title" is looked up as it stands, any other word with a prefix: "Name" becomes
    // "VRNKPLPageDialogName".
    return formText(which == QLatin1String("Title") ? which
                                                    : QStringLiteral("VRNKPLPageDialog") + which);
}

bool VRNKPLEditMasterPageDialog::editsSpreads(const QList<ObjectPtr> &) const
{
    return true;
}

void VRNKPLEditMasterPageDialog::loadView()
{
    // Without the size the rows below it move up by the size's three rows.
    const bool size = offersPageSize();
    // Everything below the size is shifted by this amount. Without the size the border rows start
    // at 150 - 104 = 46 and the "Columns" caption moves from 220 to 116.
    const double up = size ? 0 : 104;
    VRNDialogFormBuilder form = beginForm(up);
    form.label(text(QStringLiteral("Name")), {16, 12, 70, 22});
    m_name = form.textField({90, 10, 180, 24});
    form.label(text(QStringLiteral("Label")), {280, 12, 44, 22});
    m_label = form.colorLabelPopUp({326, 8, 60, 28});
    if (size) {
        form.label(text(QStringLiteral("Size")), {16, 48, 70, 22});
        m_format.build(form,
                       {{90, 44, 200, 28},
                        {90, 80, 80, 24},
                        {180, 80, 80, 24},
                        {90, 110, 120, 22},
                        {214, 110, 120, 22}},
                       {QStringLiteral("formatPopUpChanged:"), QStringLiteral("sizeFieldChanged:"),
                        QStringLiteral("directionChanged:")});
    }
    auto at = [up](double x, double y, double width, double height) {
        return Rect(x, y - up, width, height);
    };
    m_borders = form.edgeFields(
        {.captionX = 16, .fieldX = 90, .secondCaptionX = 210, .secondFieldX = 290, .top = 150 - up},
        text(QStringLiteral("Top")), text(QStringLiteral("Bottom")));
    form.label(text(QStringLiteral("Columns")), at(16, 220, 70, 22));
    m_columns = form.countField(at(90, 218, 80, 24), 99);
    form.label(text(QStringLiteral("Gutter")), at(210, 220, 70, 22));
    m_gutter = form.lengthField(at(290, 218, 80, 24));
}

void VRNKPLEditMasterPageDialog::fillFields()
{
    m_name->setStringValue(m_form.name());
    // The item index is the label value itself, and commitEditing() writes it back unconverted.
    // Values above 7 are held at 7, so a label of 12 selects item 7.
    m_label->selectItemAtIndex(int(std::min<quint64>(m_form.colorLabel(), 7)));
    // m_format is built only when the size is offered, so it may be filled only under the same
    // condition.
    if (offersPageSize()) {
        const Size size = m_form.pageSize();
        m_format.showSize(size.width, size.height);
    }
    m_borders.top->setDoubleValue(m_form.borderInset(QStringLiteral("topBorderInset")));
    m_borders.bottom->setDoubleValue(m_form.borderInset(QStringLiteral("bottomBorderInset")));
    m_borders.left->setDoubleValue(m_form.borderInset(QStringLiteral("leftBorderInset")));
    m_borders.right->setDoubleValue(m_form.borderInset(QStringLiteral("rightBorderInset")));
    // A count of 0, which m_form also gives when there is no page to read, shows as one column.
    m_columns->setIntegerValue(long(std::max<quint64>(1, m_form.columnCount())));
    m_gutter->setDoubleValue(m_form.columnBarWidth());
}

void VRNKPLEditMasterPageDialog::formatPopUpChanged(Object *)
{
    // A pop-up choice that carries no size of its own leaves the size in the fields as it is.
    const Size size = m_format.selectedFormatSize().value_or(m_format.fieldSize());
    m_format.showSize(size.width, size.height);
}

void VRNKPLEditMasterPageDialog::sizeFieldChanged(Object *)
{
    // Showing the typed size again brings the format pop-up in line with it.
    const Size size = m_format.fieldSize();
    m_format.showSize(size.width, size.height);
}

void VRNKPLEditMasterPageDialog::directionChanged(Object *)
{
    // Whichever button was clicked, the sides swap.
    const Size size = m_format.fieldSize();
    // 595 x 842 becomes 842 x 595. Only the controls change; the pages keep their size until OK.
    m_format.showSize(size.height, size.width);
}

bool VRNKPLEditMasterPageDialog::commitEditing()
{
    const auto shown = view()->window();
    // Giving up the first responder ends any edit in progress, so the values read below include
    // the text just typed. A field that refuses to end its edit keeps the dialog open.
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    // An empty name is turned down before the first setter runs, so nothing has been changed yet.
    if (m_name->stringValue().isEmpty()) {
        beep();
        return false;
    }
    Error error;
    // The chain stops at the first setter that fails, and the changes before it stay in the open
    // sequence. A second OK is harmless for those, because m_form's setters skip values that are
    // already in place. With no label selected, index -1 is taken as label 0.
    const bool applied =
        m_form.setName(m_name->stringValue(), &error) &&
        m_form.setColorLabel(quint64(std::max(0, m_label->indexOfSelectedItem())), &error) &&
        (!offersPageSize() || m_form.setPageSize(m_format.fieldSize(), &error)) &&
        m_form.setBorderInset(QStringLiteral("topBorderInset"), m_borders.top->doubleValue(),
                              &error) &&
        m_form.setBorderInset(QStringLiteral("bottomBorderInset"), m_borders.bottom->doubleValue(),
                              &error) &&
        m_form.setBorderInset(QStringLiteral("leftBorderInset"), m_borders.left->doubleValue(),
                              &error) &&
        m_form.setBorderInset(QStringLiteral("rightBorderInset"), m_borders.right->doubleValue(),
                              &error) &&
        m_form.setColumnCount(quint64(std::max(1L, m_columns->integerValue())), &error) &&
        m_form.setColumnBarWidth(m_gutter->doubleValue(), &error);
    if (!applied) {
        // The dialog stays open with what was done so far; Cancel takes it
        // back.
        if (const auto document = m_document.lock())
            document->presentError(error);
        else
            beep();
        return false;
    }
    // The form counts as finished even if ending the sequence fails: m_form has let go of the
    // sequence by then, so another OK could not end it. The dialog closes and run() passes the
    // error on.
    m_finished = true;
    m_finishedWell = m_form.finish(true, &m_finishError);
    return true;
}

void VRNKPLEditMasterPageDialog::discardEditing()
{
    // Without this check a Cancel after OK would call finish() with no sequence left, get true,
    // and overwrite a failure recorded by commitEditing().
    if (m_finished)
        return;
    m_finished = true;
    m_finishedWell = m_form.finish(false, &m_finishError);
}

std::shared_ptr<View> VRNKPLEditMasterPageDialog::initialFirstResponder() const
{
    return m_name;
}
