/*
 * Runs a modal form over a VRNGlobalDocumentParameters and writes the result to the document.
 * createForDocument reads the document into m_parameters, has the view built and then fills the
 * controls; the control pointers are null until loadView has run, so this order matters. While the
 * form is open the size handlers keep the page size in m_parameters current, because updateFormat
 * shows the size from there. The other values stay in the controls until commitEditing collects
 * them with readFields and applies them.
 */
#include "Dialogs/VRNGlobalDocumentParameterDialog/VRNGlobalDocumentParameterDialog.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

// These names must stay equal to the strings loadView gives the form builder, which is how the
// controls find their handlers.
PLATFORM_DEFINE_CLASS(VRNGlobalDocumentParameterDialog, [](Class &c) {
    using Self = VRNGlobalDocumentParameterDialog;
    c.addAction(QStringLiteral("formatPopUpChanged:"), &Self::formatPopUpChanged);
    c.addAction(QStringLiteral("directionChanged:"), &Self::directionChanged);
    c.addAction(QStringLiteral("sizeFieldChanged:"), &Self::sizeFieldChanged);
    c.addAction(QStringLiteral("pageFlagsChanged:"), &Self::pageFlagsChanged);
    c.addAction(QStringLiteral("changeFlagsChanged:"), &Self::changeFlagsChanged);
    c.addAction(QStringLiteral("columnsChanged:"), &Self::columnsChanged);
})

namespace {

const QString GlobalParameterDialogTable =
    QStringLiteral("VRNGlobalDocumentParameterDialogAdditional");
// Captions looked up through globalParameterLabel come from this table; the title and the four
// change boxes use the dialog's own table.
const QString GlobalParameterLabelTable = QStringLiteral("VRNDefaultDocumentDomainAdditional");
constexpr double GlobalParameterDialogWidth = 500;
constexpr double GlobalParameterDialogHeight = 290;

QString globalParameterText(const QString &key, const QString &table = GlobalParameterDialogTable)
{
    return VRNSorvinaAppKit::localizedString(key, table);
}

QString globalParameterLabel(const char *key)
{
    return globalParameterText(QLatin1String(key), GlobalParameterLabelTable);
}

} // namespace

// The document must not be null: it is dereferenced at once to read the parameters. The dialog
// keeps just a weak reference to it.
std::shared_ptr<VRNGlobalDocumentParameterDialog>
VRNGlobalDocumentParameterDialog::createForDocument(const std::shared_ptr<VRNDocument> &document)
{
    auto dialog = create<VRNGlobalDocumentParameterDialog>();
    dialog->setTitle(globalParameterText(QStringLiteral("Title")));
    dialog->m_document = document;
    dialog->m_parameters.reloadFromDocument(*document);
    // Triggers loadView, which creates the controls fillFields writes to.
    dialog->view();
    dialog->fillFields();
    return dialog;
}

long VRNGlobalDocumentParameterDialog::showGlobalDocumentParameterDialogForDocument(
    const std::shared_ptr<VRNDocument> &document)
{
    const auto window = create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(createForDocument(document));
    return window->runModal();
}

// Lays out one band per group: a change box on the left and the controls it governs on the right.
// The controls get their values and enabled states later, from fillFields.
void VRNGlobalDocumentParameterDialog::loadView()
{
    auto content =
        create<View>(Rect(0, 0, GlobalParameterDialogWidth, GlobalParameterDialogHeight));
    setView(content);
    VRNDialogFormBuilder form(*content, shared_from_this());
    const QString changeFlags = QStringLiteral("changeFlagsChanged:");
    const QString pageFlags = QStringLiteral("pageFlagsChanged:");

    m_changeMode =
        form.checkBox(globalParameterText(QStringLiteral("VRNGlobalDocumentParameterPageMode")),
                      {12, 10, 200, 22}, changeFlags);
    m_doublePages = form.checkBox(globalParameterLabel("VRNNewDocumentDialogDoublePages"),
                                  {220, 10, 130, 22}, pageFlags);
    m_firstPageRight = form.checkBox(globalParameterLabel("VRNNewDocumentDialogFirstPageRight"),
                                     {220, 34, 270, 22}, pageFlags);

    m_changeFormat =
        form.checkBox(globalParameterText(QStringLiteral("VRNGlobalDocumentParameterPageFormat")),
                      {12, 70, 200, 22}, changeFlags);
    form.label(globalParameterLabel("VRNNewDocumentDialogWidth"), {220, 102, 60, 22});
    form.label(globalParameterLabel("VRNNewDocumentDialogHeight"), {368, 102, 60, 22});
    m_format.build(form,
                   {{220, 66, 180, 28},
                    {282, 100, 80, 24},
                    {420, 100, 72, 24},
                    {220, 130, 120, 22},
                    {344, 130, 120, 22}},
                   {QStringLiteral("formatPopUpChanged:"), QStringLiteral("sizeFieldChanged:"),
                    QStringLiteral("directionChanged:")},
                   globalParameterLabel("VRNNewDocumentDialogPortrait"),
                   globalParameterLabel("VRNNewDocumentDialogLandscape"));

    m_changeBorders =
        form.checkBox(globalParameterText(QStringLiteral("VRNGlobalDocumentParameterBorders")),
                      {12, 168, 200, 22}, changeFlags);
    // The top and bottom captions are fixed here. The left and right ones depend on the
    // double-page box, so updateEnabling sets them.
    m_borders = form.edgeFields({.captionX = 220,
                                 .fieldX = 282,
                                 .secondCaptionX = 368,
                                 .secondFieldX = 420,
                                 .top = 166,
                                 .secondCaptionWidth = 60,
                                 .secondFieldWidth = 72},
                                globalParameterLabel("VRNNewDocumentDialogTop"),
                                globalParameterLabel("VRNNewDocumentDialogBottom"));

    m_changeColumns =
        form.checkBox(globalParameterText(QStringLiteral("VRNGlobalDocumentParameterColumns")),
                      {12, 240, 200, 22}, changeFlags);
    form.label(globalParameterLabel("VRNNewDocumentDialogColumns"), {220, 240, 60, 22});
    // The limit of 99 is shared by the field, the stepper and the clamp in columnsChanged; change
    // them together.
    m_columns = form.countField({282, 238, 56, 24}, 99, QStringLiteral("columnsChanged:"));
    m_columnsStepper = form.stepper({340, 238, 20, 24}, 99, QStringLiteral("columnsChanged:"));
    form.label(globalParameterLabel("VRNNewDocumentDialogGutter"), {368, 240, 60, 22});
    m_gutter = form.lengthField({420, 238, 72, 24});
}

// Copies m_parameters into the controls. The two update calls come last because they read the
// states of the boxes set above. Straight after reloadFromDocument the four change flags are
// false, so the form opens with its groups disabled.
void VRNGlobalDocumentParameterDialog::fillFields()
{
    const VRNGlobalDocumentParameters &p = m_parameters;
    m_changeMode->setState(p.changePageMode ? 1 : 0);
    m_changeFormat->setState(p.changePageFormat ? 1 : 0);
    m_changeBorders->setState(p.changeBorders ? 1 : 0);
    m_changeColumns->setState(p.changeColumns ? 1 : 0);
    m_doublePages->setState(p.doublePages ? 1 : 0);
    m_firstPageRight->setState(p.firstPageRight ? 1 : 0);
    m_borders.top->setDoubleValue(p.borderTop);
    m_borders.bottom->setDoubleValue(p.borderBottom);
    m_borders.left->setDoubleValue(p.borderLeft);
    m_borders.right->setDoubleValue(p.borderRight);
    m_columns->setIntegerValue(long(p.columns));
    m_columnsStepper->setIntegerValue(long(p.columns));
    m_gutter->setDoubleValue(p.columnDistance);
    updateFormat();
    updateEnabling();
}

// The reverse of fillFields. It reads the values of disabled groups as well; the change flags
// decide later, in apply, which groups count.
void VRNGlobalDocumentParameterDialog::readFields()
{
    VRNGlobalDocumentParameters &p = m_parameters;
    p.changePageMode = m_changeMode->state() != 0;
    p.changePageFormat = m_changeFormat->state() != 0;
    p.changeBorders = m_changeBorders->state() != 0;
    p.changeColumns = m_changeColumns->state() != 0;
    p.doublePages = m_doublePages->state() != 0;
    p.firstPageRight = m_firstPageRight->state() != 0;
    // Narrowed to float as in reloadFromDocument and apply, so a size left alone compares equal to
    // the document's within the tolerance used there.
    p.pageWidth = float(m_format.fieldSize().width);
    p.pageHeight = float(m_format.fieldSize().height);
    p.borderTop = m_borders.top->doubleValue();
    p.borderBottom = m_borders.bottom->doubleValue();
    p.borderLeft = m_borders.left->doubleValue();
    p.borderRight = m_borders.right->doubleValue();
    // At least one column: a field holding 0 or a negative number gives 1, and the conversion to
    // unsigned cannot wrap.
    p.columns = quint64(std::max(1L, m_columns->integerValue()));
    p.columnDistance = m_gutter->doubleValue();
}

// Shows the size held in m_parameters, not the one in the fields. A handler that takes a size from
// the fields must therefore store it in m_parameters first, or this call puts the old size back.
void VRNGlobalDocumentParameterDialog::updateFormat()
{
    m_format.showSize(m_parameters.pageWidth, m_parameters.pageHeight,
                      m_changeFormat->state() != 0);
}

// Derives captions and enabled states from the boxes alone, so it can be called after a change to
// one of them without knowing which. With double pages the left and right fields are captioned as
// inner and outer; the fields and their values stay the same.
void VRNGlobalDocumentParameterDialog::updateEnabling()
{
    const bool facing = m_doublePages->state() != 0;
    m_borders.leftCaption->setStringValue(
        globalParameterText(facing ? QStringLiteral("VRNNewDocumentDialogInner")
                                   : QStringLiteral("VRNNewDocumentDialogLeft"),
                            GlobalParameterLabelTable));
    m_borders.rightCaption->setStringValue(
        globalParameterText(facing ? QStringLiteral("VRNNewDocumentDialogOuter")
                                   : QStringLiteral("VRNNewDocumentDialogRight"),
                            GlobalParameterLabelTable));
    const bool mode = m_changeMode->state() != 0;
    m_doublePages->setEnabled(mode);
    m_firstPageRight->setEnabled(mode);
    const bool format = m_changeFormat->state() != 0;
    m_format.setEnabled(format);
    updateFormat(); // the orientation buttons follow the size as well
    const bool borders = m_changeBorders->state() != 0;
    for (const auto &field : {m_borders.top, m_borders.bottom, m_borders.left, m_borders.right})
        field->setEnabled(borders);
    const bool columns = m_changeColumns->state() != 0;
    m_columns->setEnabled(columns);
    m_columnsStepper->setEnabled(columns);
    m_gutter->setEnabled(columns);
}

// A choice without a size of its own leaves the stored size as it is, and updateFormat then shows
// that size again.
void VRNGlobalDocumentParameterDialog::formatPopUpChanged(Object *)
{
    if (const auto size = m_format.selectedFormatSize()) {
        m_parameters.pageWidth = size->width;
        m_parameters.pageHeight = size->height;
    }
    updateFormat();
}

// Takes the size from the fields before swapping, so a size just typed is what gets turned: 210 x
// 297 becomes 297 x 210.
void VRNGlobalDocumentParameterDialog::directionChanged(Object *)
{
    m_parameters.pageWidth = m_format.fieldSize().width;
    m_parameters.pageHeight = m_format.fieldSize().height;
    m_parameters.swapWidthAndHeight();
    updateFormat();
}

// Stores the typed size so that updateFormat can match the rest of the format controls to it.
void VRNGlobalDocumentParameterDialog::sizeFieldChanged(Object *)
{
    m_parameters.pageWidth = m_format.fieldSize().width;
    m_parameters.pageHeight = m_format.fieldSize().height;
    updateFormat();
}

void VRNGlobalDocumentParameterDialog::pageFlagsChanged(Object *)
{
    updateEnabling();
}

void VRNGlobalDocumentParameterDialog::changeFlagsChanged(Object *)
{
    updateEnabling();
}

// Clamps to 1..99 and writes the result to both controls, the sender included: 150 becomes 99 and
// 0 becomes 1. A sender that is no Control counts as 1. m_parameters is left alone until
// readFields.
void VRNGlobalDocumentParameterDialog::columnsChanged(Object *sender)
{
    // The field and its stepper show one value.
    const auto *control = dynamic_cast<Control *>(sender);
    const long value = std::clamp(control ? control->integerValue() : 1L, 1L, 99L);
    m_columns->setIntegerValue(value);
    m_columnsStepper->setIntegerValue(value);
}

// False means that a field would not give up editing; nothing has then been read or applied. In
// the other cases the result is true, even when applying fails or the document has gone.
bool VRNGlobalDocumentParameterDialog::commitEditing()
{
    // Ending the editing first makes a number still being typed part of what readFields sees.
    // Without a window there is no editing to end.
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    readFields();
    // The document may have been released while the form was open; there is then nothing to apply
    // to.
    const auto document = m_document.lock();
    if (!document)
        return true;
    Error error;
    // The dialog closes either way; a failure is shown to the user.
    if (!m_parameters.apply(*document, &error))
        document->presentError(error);
    return true;
}
