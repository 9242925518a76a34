/*
 * Turns two page-number fields into a range of page indexes and deletes that range from the
 * document when the form is committed. The range is prepared before the view is built, because the
 * captions and fields are filled from it. When a field ends editing, its number goes through the
 * range's validation, which may change or refuse it, and the field's action rewrites both fields
 * from the range. Committing ends an open edit first, so the deletion works on validated ends.
 */
#include "Dialogs/VRNKPLRemovePageRangeDialog/VRNKPLRemovePageRangeDialog.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"

#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Alert.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/TextView.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNKPLRemovePageRangeDialog, [](Class &c) {
    c.addAction(QStringLiteral("rangeFieldChanged:"),
                &VRNKPLRemovePageRangeDialog::rangeFieldChanged);
})

VRNKPLRemovePageRangeDialog::VRNKPLRemovePageRangeDialog()
    : VRNDialogFormController(QStringLiteral("VRNKPLRemovePageRangeDialogAdditional"), {360, 120})
{
}

std::shared_ptr<VRNKPLRemovePageRangeDialog>
VRNKPLRemovePageRangeDialog::createForDocument(const std::shared_ptr<VRNDocument> &document,
                                               quint64 proposedPageIndex)
{
    auto dialog = create<VRNKPLRemovePageRangeDialog>();
    dialog->m_document = document;
    dialog->m_range.prepare(*document, proposedPageIndex);
    // showRange() writes into the labels and fields that loadView() makes, so the view has to
    // exist before it runs.
    dialog->view();
    dialog->showRange();
    return dialog;
}

long VRNKPLRemovePageRangeDialog::showRemovePageRangeDialog(
    const std::shared_ptr<VRNDocument> &document, quint64 proposedPageIndex)
{
    return runInDialogWindow(createForDocument(document, proposedPageIndex));
}

void VRNKPLRemovePageRangeDialog::loadView()
{
    VRNDialogFormBuilder form = beginForm();
    const auto field = [&](const Rect &at) {
        auto made = form.countField(at, 9999, QStringLiteral("rangeFieldChanged:"));
        // Being the delegate is what brings the end of an edit in this field to
        // controlTextShouldEndEditing().
        made->setDelegate(this);
        return made;
    };
    form.label(formText(QStringLiteral("LabelFrom")), {16, 14, 90, 22});
    m_from = field({110, 12, 70, 24});
    form.label(formText(QStringLiteral("LabelTo")), {190, 14, 70, 22});
    m_to = field({264, 12, 70, 24});
    m_minLabel = form.label(formText(QStringLiteral("LabelMin")), {16, 46, 330, 20});
    m_maxLabel = form.label({}, {16, 68, 330, 20});
    m_errorLabel = form.label({}, {16, 92, 330, 20});
}

void VRNKPLRemovePageRangeDialog::showRange()
{
    // Indexes count from 0 and the fields from 1, so a range of 0 to 4 shows as 1 and 5.
    m_maxLabel->setStringValue(formText(QStringLiteral("LabelMax")).arg(m_range.maximumPages));
    m_from->setIntegerValue(long(m_range.startPageIndex + 1));
    m_to->setIntegerValue(long(m_range.endPageIndex + 1));
}

bool VRNKPLRemovePageRangeDialog::controlTextShouldEndEditing(Control &control, TextView &editor)
{
    auto *field = dynamic_cast<VRNNumberField *>(&control);
    if (!field || !field->validateEditing())
        return true; // the formatter keeps refused text in editing itself
    const long number = field->integerValue();
    // A number below 1 counts as page 1. Without the clamp, 0 would become -1 and wrap to a huge
    // unsigned index.
    quint64 index = quint64(std::max(1L, number) - 1);
    Error error;
    // The index goes in by reference and may come back changed. With 10 pages, typing 12 passes
    // 11, gets 9 back, and the editor is then set to 10.
    const bool accepted = field == m_from.get() ? m_range.validateStartPageIndex(index, &error)
                                                : m_range.validateEndPageIndex(index, &error);
    if (!accepted) {
        m_errorLabel->setStringValue(error.localizedDescription());
        beep();
        return false;
    }
    m_errorLabel->setStringValue({});
    // An end pulled back shows as the page it became.
    if (quint64(number) != index + 1)
        editor.setString(QString::number(index + 1));
    return true;
}

void VRNKPLRemovePageRangeDialog::rangeFieldChanged(Object *)
{
    // Validating one end can move the other, so both fields are rewritten.
    showRange();
}

bool VRNKPLRemovePageRangeDialog::commitEditing()
{
    // Giving up the first responder ends the edit in progress; if its field refuses, the form
    // stays open and nothing is deleted.
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    const auto document = m_document.lock();
    Error error;
    if (!document)
        return true;
    if (!m_range.apply(*document, &error)) {
        // A range error can be corrected in the form, so it stays open. Other errors go to the
        // document and the form ends.
        if (error.domain() == VRNKPLRemovePageRange::errorDomain()) {
            m_errorLabel->setStringValue(error.localizedDescription());
            beep();
            return false;
        }
        document->presentError(error);
    }
    return true;
}
