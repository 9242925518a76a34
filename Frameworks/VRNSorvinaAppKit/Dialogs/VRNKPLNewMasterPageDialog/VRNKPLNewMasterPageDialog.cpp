/*
 * Builds the form for adding master pages, moves its values between the controls and m_form, and
 * applies them on OK. createForMasterPageManager prepares m_form, loads the view and then copies
 * the values into the fields. After that the action methods write a change into m_form and show it
 * again from there, so controls that depend on each other stay in step. commitEditing ends the
 * edit in progress, reads the fields back and calls apply. The view must be loaded before a
 * control is touched, because loadView creates the controls.
 */
#include "Dialogs/VRNKPLNewMasterPageDialog/VRNKPLNewMasterPageDialog.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Alert.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

// The names registered here are the ones loadView hands to the controls as action strings. They
// are matched as text, so renaming one means changing it in both places.
PLATFORM_DEFINE_CLASS(VRNKPLNewMasterPageDialog, [](Class &c) {
    using Self = VRNKPLNewMasterPageDialog;
    c.addAction(QStringLiteral("pagesFieldChanged:"), &Self::pagesFieldChanged);
    c.addAction(QStringLiteral("leftRightPagesChanged:"), &Self::leftRightPagesChanged);
    c.addAction(QStringLiteral("formatPopUpChanged:"), &Self::formatPopUpChanged);
    c.addAction(QStringLiteral("directionChanged:"), &Self::directionChanged);
    c.addAction(QStringLiteral("sizeFieldChanged:"), &Self::sizeFieldChanged);
})

VRNKPLNewMasterPageDialog::VRNKPLNewMasterPageDialog()
    : VRNDialogFormController(QStringLiteral("VRNKPLNewMasterPageDialogAdditional"), {420, 330})
{
}

// The order matters: prepare sets the values and the page maximum, view() makes loadView create
// the controls, and only then can limits, captions and values be set on them.
std::shared_ptr<VRNKPLNewMasterPageDialog> VRNKPLNewMasterPageDialog::createForMasterPageManager(
    const KPLPageLayoutManagerPtr &masterPageManager)
{
    auto dialog = create<VRNKPLNewMasterPageDialog>();
    dialog->m_form.prepare(
        VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(masterPageManager));
    dialog->view();
    // At most two pages for facing pages, one otherwise.
    const double maximum = double(dialog->m_form.maximumPages);
    // Replaces the limit of 99 given in loadView, which runs without knowing the maximum. With
    // facing pages the field and the steppers stop at 2, otherwise at 1.
    dialog->m_pages->setMaximum(maximum);
    dialog->m_pagesStepper->setMaxValue(maximum);
    for (const auto &stepper : {dialog->m_leftPagesStepper, dialog->m_rightPagesStepper})
        stepper->setMaxValue(maximum);
    const bool facing = dialog->m_form.doublePages;
    // The captions are dereferenced, so this has to come after loadView has assigned m_borders.
    // Their text depends on whether the pages face each other.
    dialog->showSideCaptions(*dialog->m_borders.leftCaption, *dialog->m_borders.rightCaption,
                             facing, QStringLiteral("VRNKPLPageDialog"));
    dialog->fillFields();
    return dialog;
}

long VRNKPLNewMasterPageDialog::showAddMasterPageDialogForMasterPageManager(
    const KPLPageLayoutManagerPtr &masterPageManager)
{
    // The form is created anew for each call, so nothing typed in an earlier run carries over.
    return runInDialogWindow(createForMasterPageManager(masterPageManager));
}

// Creates the controls and their actions but puts no form values in them; fillFields does that
// once the limits are known.
void VRNKPLNewMasterPageDialog::loadView()
{
    VRNDialogFormBuilder form = beginForm();
    form.label(formText(QStringLiteral("VRNKPLPageDialogName")), {16, 12, 70, 22});
    m_name = form.textField({90, 10, 180, 24});
    form.label(formText(QStringLiteral("VRNKPLPageDialogLabel")), {290, 12, 50, 22});
    m_label = form.colorLabelPopUp({342, 8, 60, 28});
    form.label(formText(QStringLiteral("VRNKPLPageDialogSize")), {16, 48, 70, 22});
    m_format.build(form,
                   {{90, 44, 200, 28},
                    {90, 80, 80, 24},
                    {180, 80, 80, 24},
                    {90, 110, 120, 22},
                    {214, 110, 120, 22}},
                   {QStringLiteral("formatPopUpChanged:"), QStringLiteral("sizeFieldChanged:"),
                    QStringLiteral("directionChanged:")});

    const QString pagesChanged = QStringLiteral("pagesFieldChanged:");
    const QString sidesChanged = QStringLiteral("leftRightPagesChanged:");
    form.label(formText(QStringLiteral("VRNKPLPageDialogPages")), {16, 148, 70, 22});
    m_pages = form.countField({90, 146, 50, 24}, 99, pagesChanged);
    m_pagesStepper = form.stepper({142, 146, 20, 24}, 99, pagesChanged);
    form.label(formText(QStringLiteral("VRNKPLPageDialogLeftPages")), {16, 180, 90, 22});
    // The two count fields get no action, unlike the pages field, because the user cannot type in
    // them; changes arrive through the steppers.
    m_leftPages = form.countField({110, 178, 40, 24}, 99);
    m_leftPagesStepper = form.stepper({152, 178, 20, 24}, 99, sidesChanged);
    form.label(formText(QStringLiteral("VRNKPLPageDialogRightPages")), {210, 180, 90, 22});
    m_rightPages = form.countField({304, 178, 40, 24}, 99);
    m_rightPagesStepper = form.stepper({346, 178, 20, 24}, 99, sidesChanged);
    // The counts of left and right pages are shown; their steppers set them.
    for (const auto &count : {m_leftPages, m_rightPages}) {
        // A side may have no pages: a single page is split into left 1 and right 0, so the minimum
        // has to be 0.
        count->setMinimum(0);
        count->setEditable(false);
    }
    for (const auto &stepper : {m_leftPagesStepper, m_rightPagesStepper})
        stepper->setMinValue(0);

    m_borders = form.edgeFields({.captionX = 16,
                                 .fieldX = 90,
                                 .secondCaptionX = 210,
                                 .secondFieldX = 304,
                                 .top = 216,
                                 .secondCaptionWidth = 80},
                                formText(QStringLiteral("VRNKPLPageDialogTop")),
                                formText(QStringLiteral("VRNKPLPageDialogBottom")));
    form.label(formText(QStringLiteral("VRNKPLPageDialogColumns")), {16, 290, 70, 22});
    m_columns = form.countField({90, 288, 80, 24}, 99);
    form.label(formText(QStringLiteral("VRNKPLPageDialogGutter")), {210, 290, 80, 22});
    m_gutter = form.lengthField({304, 288, 80, 24});
}

// Copies m_form into the controls, the reverse of readFields. A value added to one of the two
// belongs in the other as well.
void VRNKPLNewMasterPageDialog::fillFields()
{
    m_name->setStringValue(m_form.name);
    // The index is capped at 7 before the cast, so a larger label value selects item 7 instead of
    // overflowing int.
    m_label->selectItemAtIndex(int(std::min<quint64>(m_form.colorLabel, 7)));
    m_format.showSize(m_form.pageWidth, m_form.pageHeight);
    showPageCounts();
    m_borders.top->setDoubleValue(m_form.borderTop);
    m_borders.bottom->setDoubleValue(m_form.borderBottom);
    m_borders.left->setDoubleValue(m_form.borderLeft);
    m_borders.right->setDoubleValue(m_form.borderRight);
    m_columns->setIntegerValue(long(m_form.columns));
    m_gutter->setDoubleValue(m_form.columnDistance);
}

// Writes the three counts to both the field and the stepper of each, so that a stepper's next
// click starts from the number shown beside it.
void VRNKPLNewMasterPageDialog::showPageCounts()
{
    m_pages->setIntegerValue(long(m_form.numberOfPages));
    m_pagesStepper->setIntegerValue(long(m_form.numberOfPages));
    m_leftPages->setIntegerValue(long(m_form.leftPages));
    m_leftPagesStepper->setIntegerValue(long(m_form.leftPages));
    m_rightPages->setIntegerValue(long(m_form.rightPages));
    m_rightPagesStepper->setIntegerValue(long(m_form.rightPages));
}

// Collects what the controls show just before OK applies it. Left and right counts are not read,
// since their steppers have already stored them in m_form.
void VRNKPLNewMasterPageDialog::readFields()
{
    m_form.name = m_name->stringValue();
    // A negative index would wrap to a huge number as quint64, so it is taken as label 0.
    m_form.colorLabel = quint64(std::max(0, m_label->indexOfSelectedItem()));
    m_form.pageWidth = m_format.fieldSize().width;
    m_form.pageHeight = m_format.fieldSize().height;
    const quint64 pages = quint64(std::max(1L, m_pages->integerValue()));
    // pagesChanged splits the pages afresh, so it runs only if the number differs. Otherwise a
    // split chosen with the steppers would be lost: with 2 pages set to left 2 and right 0,
    // calling it again would give 1 and 1.
    if (pages != m_form.numberOfPages)
        m_form.pagesChanged(pages);
    m_form.borderTop = m_borders.top->doubleValue();
    m_form.borderBottom = m_borders.bottom->doubleValue();
    m_form.borderLeft = m_borders.left->doubleValue();
    m_form.borderRight = m_borders.right->doubleValue();
    m_form.columns = quint64(std::max(1L, m_columns->integerValue()));
    m_form.columnDistance = m_gutter->doubleValue();
}

void VRNKPLNewMasterPageDialog::pagesFieldChanged(Object *sender)
{
    const auto *control = dynamic_cast<Control *>(sender);
    // Field and stepper share this action, so the value is taken from whichever sent it. A value
    // below 1, or a sender that is not a control, counts as 1. Two facing pages become left 1 and
    // right 1.
    m_form.pagesChanged(quint64(std::max(1L, control ? control->integerValue() : 1L)));
    showPageCounts();
}

void VRNKPLNewMasterPageDialog::leftRightPagesChanged(Object *sender)
{
    const auto *control = dynamic_cast<Control *>(sender);
    const quint64 value = quint64(std::max(0L, control ? control->integerValue() : 0L));
    // The right stepper is recognised by its pointer; another sender is treated as the left one.
    // The total stays the same: with 2 pages, setting right to 2 leaves left at 0.
    if (sender == m_rightPagesStepper.get())
        m_form.rightPagesChanged(value);
    else
        m_form.leftPagesChanged(value);
    showPageCounts();
}

// An entry without a size of its own leaves m_form as it is, and showSize then puts the current
// size back on display.
void VRNKPLNewMasterPageDialog::formatPopUpChanged(Object *)
{
    if (const auto size = m_format.selectedFormatSize()) {
        m_form.pageWidth = size->width;
        m_form.pageHeight = size->height;
    }
    m_format.showSize(m_form.pageWidth, m_form.pageHeight);
}

void VRNKPLNewMasterPageDialog::directionChanged(Object *)
{
    // Whichever button was clicked, the sides swap.
    const Size shown = m_format.fieldSize();
    // The swap starts from the size in the fields, not the one in m_form, so 595 by 842 becomes
    // 842 by 595 even if the fields hold a newer size.
    m_form.pageWidth = shown.height;
    m_form.pageHeight = shown.width;
    m_format.showSize(m_form.pageWidth, m_form.pageHeight);
}

// Passing the typed size back through showSize lets the format choice follow it, as it does after
// the other size changes.
void VRNKPLNewMasterPageDialog::sizeFieldChanged(Object *)
{
    m_form.pageWidth = m_format.fieldSize().width;
    m_form.pageHeight = m_format.fieldSize().height;
    m_format.showSize(m_form.pageWidth, m_form.pageHeight);
}

// Returns false, with nothing applied, when a field refuses to end editing or the name is empty.
bool VRNKPLNewMasterPageDialog::commitEditing()
{
    // Taking the focus away makes the field being edited hand over its text, so this must come
    // before readFields. A view that is in no window has no such edit to end.
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    readFields();
    if (m_form.name.isEmpty()) {
        beep();
        return false;
    }
    Error error;
    if (!m_form.apply(&error)) {
        // The error goes to the document that owns the master pages, found by way of the view
        // model, its manager and the manager's model. A null or a different type at one of these
        // links skips the report.
        const auto manager = m_form.masters() ? m_form.masters()->pageLayoutManager() : nullptr;
        const auto model =
            manager ? std::dynamic_pointer_cast<KPLDoc>(manager->documentModel()) : nullptr;
        if (const auto document =
                model ? std::dynamic_pointer_cast<VRNDocument>(model->baseDocumentOfModel())
                      : nullptr)
            document->presentError(error);
    }
    // Also reached after a failed apply: the error has been handed to the document, and the form
    // does not ask for another try.
    return true;
}

// The name starts with the focus; it is the one value that OK refuses when empty.
std::shared_ptr<View> VRNKPLNewMasterPageDialog::initialFirstResponder() const
{
    return m_name;
}
