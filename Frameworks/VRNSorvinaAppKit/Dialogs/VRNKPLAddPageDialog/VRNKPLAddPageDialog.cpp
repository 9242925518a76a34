/*
 * Builds the insert-pages form, keeps related controls in step and applies the values when the
 * form is committed. createForDocument prepares m_pages from the document, has the view built,
 * then limits and fills the controls. While the form is open, the size and page range handlers
 * write to m_pages at once; the other values stay in the controls. commitEditing reads all of them
 * back into m_pages before it applies them to the document.
 */
#include "Dialogs/VRNKPLAddPageDialog/VRNKPLAddPageDialog.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

// These action names must match the strings loadView gives to the controls, as the two are
// connected by name only.
PLATFORM_DEFINE_CLASS(VRNKPLAddPageDialog, [](Class &c) {
    using Self = VRNKPLAddPageDialog;
    c.addAction(QStringLiteral("formatPopUpChanged:"), &Self::formatPopUpChanged);
    c.addAction(QStringLiteral("directionChanged:"), &Self::directionChanged);
    c.addAction(QStringLiteral("sizeFieldChanged:"), &Self::sizeFieldChanged);
    c.addAction(QStringLiteral("takeOverLayoutChanged:"), &Self::takeOverLayoutChanged);
    c.addAction(QStringLiteral("rangeFieldChanged:"), &Self::rangeFieldChanged);
    c.addAction(QStringLiteral("positionChanged:"), &Self::positionChanged);
    c.addAction(QStringLiteral("pageNumberChanged:"), &Self::pageNumberChanged);
    c.addAction(QStringLiteral("columnsChanged:"), &Self::columnsChanged);
})

VRNKPLAddPageDialog::VRNKPLAddPageDialog()
    : VRNDialogFormController(QStringLiteral("VRNKPLAddPageDialogAdditional"), {470, 300})
{
}

// The order matters: prepare sets the values, view() has loadView create the controls that the
// next lines dereference, and fillFields comes last, when the pop-up has its items and the number
// controls have their limits.
std::shared_ptr<VRNKPLAddPageDialog>
VRNKPLAddPageDialog::createForDocument(const std::shared_ptr<VRNDocument> &document,
                                       quint64 proposedPageIndex)
{
    auto dialog = create<VRNKPLAddPageDialog>();
    dialog->m_document = document;
    dialog->m_pages.prepare(*document, proposedPageIndex);
    dialog->view();
    dialog->m_masterPopUp->removeAllItems();
    // The items follow the order of masterSpreads, because the selected index is stored as
    // masterIndex and apply uses it to pick from that same list.
    for (const QString &name : VRNKPLAddPages::masterSpreadNames(*document))
        dialog->m_masterPopUp->addItemWithTitle(name);
    // The upper limit is at least 1, so a layout of 12 pages allows 1 to 12 and one without pages
    // still allows 1. pageNumberChanged relies on this, since std::clamp needs an upper bound that
    // is not below the lower one.
    const quint64 count = VRNKPLAddPages::layoutPageCount(*document);
    for (const auto &field : {dialog->m_pageNumber, dialog->m_from, dialog->m_to})
        field->setMaximum(double(std::max<quint64>(1, count)));
    for (const auto &stepper :
         {dialog->m_pageNumberStepper, dialog->m_fromStepper, dialog->m_toStepper})
        stepper->setMaxValue(double(std::max<quint64>(1, count)));
    // A document without a model is captioned as one without facing pages.
    const auto model = document->model();
    const bool facing = model && model->attribute(KPLDoublePageAttributeName).toBool();
    dialog->showSideCaptions(*dialog->m_borders.leftCaption, *dialog->m_borders.rightCaption,
                             facing, QStringLiteral("VRNKPLPageDialog"));
    dialog->fillFields();
    return dialog;
}

long VRNKPLAddPageDialog::showAddPageDialog(const std::shared_ptr<VRNDocument> &document,
                                            quint64 proposedPageIndex)
{
    return runInDialogWindow(createForDocument(document, proposedPageIndex));
}

// A number field and its stepper share one action name, so a change in either reaches the same
// handler, which writes the value to both. Controls built without an action, such as the page
// count, master pop-up and gutter, are read only when the form is committed.
void VRNKPLAddPageDialog::loadView()
{
    VRNDialogFormBuilder form = beginForm();
    const QString position = QStringLiteral("positionChanged:");
    const QString pageNumber = QStringLiteral("pageNumberChanged:");
    const QString range = QStringLiteral("rangeFieldChanged:");

    form.label(formText(QStringLiteral("VRNKPLPageDialogPages")), {16, 12, 70, 22});
    m_count = form.countField({90, 10, 60, 24}, 9999);
    // The 0 and 1 given to the two radios tell them apart: positionChanged takes tag 1 as "after".
    m_before = form.radio(formText(QStringLiteral("VRNKPLPageDialogBefore")), 0, {170, 4, 120, 20},
                          position);
    m_after = form.radio(formText(QStringLiteral("VRNKPLPageDialogAfter")), 1, {170, 24, 120, 20},
                         position);
    // 9999 is a provisional limit here and for the range controls; createForDocument replaces it
    // with the page count.
    m_pageNumber = form.countField({296, 10, 60, 24}, 9999, pageNumber);
    m_pageNumberStepper = form.stepper({358, 10, 20, 24}, 9999, pageNumber);

    form.label(formText(QStringLiteral("VRNKPLPageDialogMaster")), {16, 52, 70, 22});
    m_masterPopUp = form.popUp({90, 48, 200, 28});

    m_takeOver = form.checkBox(formText(QStringLiteral("VRNKPLPageDialogTakeOverLayout")),
                               {16, 84, 230, 22}, QStringLiteral("takeOverLayoutChanged:"));
    m_from = form.countField({250, 82, 56, 24}, 9999, range);
    m_fromStepper = form.stepper({308, 82, 20, 24}, 9999, range);
    form.label(formText(QStringLiteral("VRNKPLPageDialogTo")), {334, 84, 24, 22});
    m_to = form.countField({360, 82, 56, 24}, 9999, range);
    m_toStepper = form.stepper({418, 82, 20, 24}, 9999, range);
    m_format.build(form,
                   {{16, 118, 200, 28},
                    {230, 120, 80, 24},
                    {316, 120, 80, 24},
                    {16, 152, 120, 22},
                    {140, 152, 120, 22}},
                   {QStringLiteral("formatPopUpChanged:"), QStringLiteral("sizeFieldChanged:"),
                    QStringLiteral("directionChanged:")});

    // Only the top and bottom captions are given here; the left and right ones depend on facing
    // pages and are set in createForDocument.
    m_borders = form.edgeFields(
        {.captionX = 16, .fieldX = 80, .secondCaptionX = 220, .secondFieldX = 290, .top = 186},
        formText(QStringLiteral("VRNKPLPageDialogTop")),
        formText(QStringLiteral("VRNKPLPageDialogBottom")));
    form.label(formText(QStringLiteral("VRNKPLPageDialogColumns")), {16, 254, 60, 22});
    // The limit of 99 is repeated in columnsChanged, so the two must be changed together.
    m_columns = form.countField({80, 252, 56, 24}, 99, QStringLiteral("columnsChanged:"));
    m_columnsStepper = form.stepper({138, 252, 20, 24}, 99, QStringLiteral("columnsChanged:"));
    form.label(formText(QStringLiteral("VRNKPLPageDialogGutter")), {220, 254, 70, 22});
    m_gutter = form.lengthField({290, 252, 80, 24});
}

// Copies m_pages into the controls, the reverse of readFields. updateEnabling must follow the
// setting of m_takeOver, because it reads the state from that button and not from m_pages.
void VRNKPLAddPageDialog::fillFields()
{
    m_count->setIntegerValue(long(m_pages.numberOfPages));
    m_before->setState(m_pages.after ? 0 : 1);
    m_after->setState(m_pages.after ? 1 : 0);
    m_pageNumber->setIntegerValue(long(m_pages.pageNumber));
    m_pageNumberStepper->setIntegerValue(long(m_pages.pageNumber));
    // An index of -1 means the document has no master spreads, so the pop-up is empty and there is
    // nothing to select.
    if (m_pages.masterIndex >= 0)
        m_masterPopUp->selectItemAtIndex(int(m_pages.masterIndex));
    m_takeOver->setState(m_pages.takeOverLayout ? 1 : 0);
    m_from->setIntegerValue(long(m_pages.fromPage));
    m_to->setIntegerValue(long(m_pages.toPage));
    m_fromStepper->setIntegerValue(long(m_pages.fromPage));
    m_toStepper->setIntegerValue(long(m_pages.toPage));
    m_borders.top->setDoubleValue(m_pages.borderTop);
    m_borders.bottom->setDoubleValue(m_pages.borderBottom);
    m_borders.left->setDoubleValue(m_pages.borderLeft);
    m_borders.right->setDoubleValue(m_pages.borderRight);
    m_columns->setIntegerValue(long(m_pages.columns));
    m_columnsStepper->setIntegerValue(long(m_pages.columns));
    m_gutter->setDoubleValue(m_pages.columnDistance);
    updateFormat();
    updateEnabling();
}

// Collects the state of all controls into m_pages. Whole numbers are raised to at least 1 before
// the cast to quint64, as a negative number would otherwise wrap to a huge one: -1 becomes 1.
void VRNKPLAddPageDialog::readFields()
{
    m_pages.numberOfPages = quint64(std::max(1L, m_count->integerValue()));
    m_pages.after = m_after->state() != 0;
    m_pages.pageNumber = quint64(std::max(1L, m_pageNumber->integerValue()));
    m_pages.masterIndex = m_masterPopUp->indexOfSelectedItem();
    m_pages.takeOverLayout = m_takeOver->state() != 0;
    m_pages.fromPage = quint64(std::max(1L, m_from->integerValue()));
    m_pages.toPage = quint64(std::max(1L, m_to->integerValue()));
    // The size comes from the width and height fields, not from the chosen format, so a size typed
    // by hand counts.
    m_pages.pageWidth = m_format.fieldSize().width;
    m_pages.pageHeight = m_format.fieldSize().height;
    m_pages.borderTop = m_borders.top->doubleValue();
    m_pages.borderBottom = m_borders.bottom->doubleValue();
    m_pages.borderLeft = m_borders.left->doubleValue();
    m_pages.borderRight = m_borders.right->doubleValue();
    m_pages.columns = quint64(std::max(1L, m_columns->integerValue()));
    m_pages.columnDistance = m_gutter->doubleValue();
}

// Shows the size held in m_pages, so a handler must store the new size there before calling this.
void VRNKPLAddPageDialog::updateFormat()
{
    m_format.showSize(m_pages.pageWidth, m_pages.pageHeight);
}

// Page range and master spread exclude each other: taking over a layout enables the range controls
// and disables the master pop-up. This mirrors apply, which ignores the master when a layout is
// taken over and the range when it is not.
void VRNKPLAddPageDialog::updateEnabling()
{
    const bool takeOver = m_takeOver->state() != 0;
    for (const auto &field : {m_from, m_to}) {
        field->setEnabled(takeOver);
        field->setEditable(takeOver);
    }
    m_fromStepper->setEnabled(takeOver);
    m_toStepper->setEnabled(takeOver);
    m_masterPopUp->setEnabled(!takeOver);
}

void VRNKPLAddPageDialog::formatPopUpChanged(Object *)
{
    // When the chosen entry yields no size, m_pages keeps its old one and updateFormat shows that
    // again.
    if (const auto size = m_format.selectedFormatSize()) {
        m_pages.pageWidth = size->width;
        m_pages.pageHeight = size->height;
    }
    updateFormat();
}

// Reads the fields first, so that the swap works on the size now shown: 210 by 297 becomes 297 by
// 210.
void VRNKPLAddPageDialog::directionChanged(Object *)
{
    m_pages.pageWidth = m_format.fieldSize().width;
    m_pages.pageHeight = m_format.fieldSize().height;
    std::swap(m_pages.pageWidth, m_pages.pageHeight);
    updateFormat();
}

void VRNKPLAddPageDialog::sizeFieldChanged(Object *)
{
    m_pages.pageWidth = m_format.fieldSize().width;
    m_pages.pageHeight = m_format.fieldSize().height;
    updateFormat();
}

void VRNKPLAddPageDialog::takeOverLayoutChanged(Object *)
{
    updateEnabling();
}

// Sets both radios from the clicked one, so that exactly one is on. A sender that is null or not a
// control counts as "before". m_pages.after follows in readFields.
void VRNKPLAddPageDialog::positionChanged(Object *sender)
{
    const auto *clicked = dynamic_cast<Control *>(sender);
    const bool after = clicked && clicked->tag() == 1;
    m_before->setState(after ? 0 : 1);
    m_after->setState(after ? 1 : 0);
}

void VRNKPLAddPageDialog::rangeFieldChanged(Object *sender)
{
    // A field and its stepper show one value; the end that was edited wins.
    const auto *control = dynamic_cast<Control *>(sender);
    // The value is raised to 1 before the unsigned cast; a sender that is not a control also gives
    // 1.
    const quint64 value = quint64(std::max(1L, control ? control->integerValue() : 1L));
    // Any sender other than the "from" field or its stepper is treated as the "to" end.
    if (sender == m_from.get() || sender == m_fromStepper.get())
        m_pages.fromPageChanged(value);
    else
        m_pages.toPageChanged(value);
    // All four controls are rewritten, because changing one end can move the other. With 3 to 5
    // shown, entering 8 as the start gives 8 to 8.
    m_from->setIntegerValue(long(m_pages.fromPage));
    m_to->setIntegerValue(long(m_pages.toPage));
    m_fromStepper->setIntegerValue(long(m_pages.fromPage));
    m_toStepper->setIntegerValue(long(m_pages.toPage));
}

void VRNKPLAddPageDialog::pageNumberChanged(Object *sender)
{
    const auto *control = dynamic_cast<Control *>(sender);
    // The stepper's maximum is the page count set in createForDocument, so in a document of 12
    // pages an entry of 15 becomes 12 and 0 becomes 1.
    const long value = std::clamp(control ? control->integerValue() : 1L, 1L,
                                  long(m_pageNumberStepper->maxValue()));
    m_pageNumber->setIntegerValue(value);
    m_pageNumberStepper->setIntegerValue(value);
}

void VRNKPLAddPageDialog::columnsChanged(Object *sender)
{
    const auto *control = dynamic_cast<Control *>(sender);
    // An entry of 0 becomes 1 and 120 becomes 99; writing the result to both controls also
    // corrects the one that was edited.
    const long value = std::clamp(control ? control->integerValue() : 1L, 1L, 99L);
    m_columns->setIntegerValue(value);
    m_columnsStepper->setIntegerValue(value);
}

bool VRNKPLAddPageDialog::commitEditing()
{
    // Clearing the first responder ends editing in the active field, so it must come before
    // readFields. If that is refused, nothing is read or applied and false is returned. A form
    // that is not in a window skips this step.
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    readFields();
    // The document is held weakly; if it is gone, there is nothing to insert into and the commit
    // counts as done.
    const auto document = m_document.lock();
    if (!document)
        return true;
    Error error;
    // The dialog closes either way; a failure is shown to the user.
    if (!m_pages.apply(*document, &error))
        document->presentError(error);
    return true;
}
