/*
 * Edits the size, margins, columns and master of document pages, applying each change as soon as
 * its control reports it. prepare() begins the session in m_form, has the view built and fills the
 * fields from the first page. After that every control action calls a setter of m_form directly
 * and hands a failure to report(). OK and Cancel only end the session with m_form.finish(), and
 * runModal() passes on the error that this leaves.
 */
#include "Dialogs/VRNKPLEditPageDialog/VRNKPLEditPageDialog.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

// loadView() gives these same strings to the controls as their actions, so both places must be
// changed together.
PLATFORM_DEFINE_CLASS(VRNKPLEditPageDialog, [](Class &c) {
    using Self = VRNKPLEditPageDialog;
    c.addAction(QStringLiteral("formatPopUpChanged:"), &Self::formatPopUpChanged);
    c.addAction(QStringLiteral("directionChanged:"), &Self::directionChanged);
    c.addAction(QStringLiteral("sizeFieldChanged:"), &Self::sizeFieldChanged);
    c.addAction(QStringLiteral("borderFieldChanged:"), &Self::borderFieldChanged);
    c.addAction(QStringLiteral("columnsChanged:"), &Self::columnsChanged);
    c.addAction(QStringLiteral("masterPopUpChanged:"), &Self::masterPopUpChanged);
})

VRNKPLEditPageDialog::VRNKPLEditPageDialog()
    : VRNDialogFormController(QStringLiteral("VRNKPLEditPageDialogAdditional"), {440, 230})
{
}

// Returns null when prepare() refuses the document or pages; runModal() takes that as nothing to
// edit and returns true.
std::shared_ptr<VRNKPLEditPageDialog>
VRNKPLEditPageDialog::createForPages(const std::shared_ptr<VRNDocument> &document,
                                     const QList<KPLPageRepresentationPtr> &pages)
{
    auto dialog = create<VRNKPLEditPageDialog>();
    return dialog->prepare(document, pages) ? dialog : nullptr;
}

bool VRNKPLEditPageDialog::prepare(const std::shared_ptr<VRNDocument> &document,
                                   const QList<KPLPageRepresentationPtr> &pages)
{
    // The null test must come first, because begin() is given the dereferenced document.
    if (!document || !m_form.begin(*document, pages))
        return false;
    setTitle(text(QStringLiteral("Title")));
    m_document = document;
    // Called for its side effect: loadView() creates the caption and field objects that the lines
    // below use.
    view();
    const auto model = document->model();
    // A document without a model is treated as having single pages. The captions alone differ; the
    // insets behind them stay left and right.
    const bool facing = model && model->attribute(KPLDoublePageAttributeName).toBool();
    m_borders.leftCaption->setStringValue(
        text(facing ? QStringLiteral("Inner") : QStringLiteral("Left")));
    m_borders.rightCaption->setStringValue(
        text(facing ? QStringLiteral("Outer") : QStringLiteral("Right")));
    fillFields();
    return true;
}

QString VRNKPLEditPageDialog::text(const QString &which) const
{
    // Words other than "Title" get a prefix before the lookup, so "Master" becomes
    // "VRNKPLPageDialogMaster".
    return formText(which == QLatin1String("Title") ? which
                                                    : QStringLiteral("VRNKPLPageDialog") + which);
}

bool VRNKPLEditPageDialog::editPages(const std::shared_ptr<VRNDocument> &document,
                                     const QList<KPLPageRepresentationPtr> &pages, Error *error)
{
    return runModal(createForPages(document, pages), error);
}

// Success is judged by the error left from ending the session, so a Cancel that raised none
// returns true, just like OK.
bool VRNKPLEditPageDialog::runModal(const std::shared_ptr<VRNKPLEditPageDialog> &form, Error *error)
{
    if (!form)
        return true; // nothing to edit: nothing shown, nothing changed
    runInDialogWindow(form);
    if (!form->finishError().isNull()) {
        setError(error, form->finishError());
        return false;
    }
    return true;
}

void VRNKPLEditPageDialog::loadView()
{
    // Without the size the rows below it move up by the size's two rows.
    const bool size = offersPageSize();
    // Without the size the border rows start at 80 - 70 = 10, and the "Columns" caption moves from
    // 148 to 78.
    const double up = size ? 0 : 70;
    VRNDialogFormBuilder form = beginForm(up);
    if (size) {
        m_format.build(form,
                       {{16, 10, 200, 28},
                        {230, 12, 80, 24},
                        {316, 12, 80, 24},
                        {16, 46, 120, 22},
                        {140, 46, 120, 22}},
                       {QStringLiteral("formatPopUpChanged:"), QStringLiteral("sizeFieldChanged:"),
                        QStringLiteral("directionChanged:")});
    }
    // Takes positions as laid out with the size shown and applies the shift, so each row below is
    // written only once.
    auto at = [up](double x, double y, double width, double height) {
        return Rect(x, y - up, width, height);
    };

    const QString borderChanged = QStringLiteral("borderFieldChanged:");
    m_borders = form.edgeFields(
        {.captionX = 16, .fieldX = 80, .secondCaptionX = 220, .secondFieldX = 290, .top = 80 - up},
        text(QStringLiteral("Top")), text(QStringLiteral("Bottom")), borderChanged);

    // The column count and the gutter share one action; columnsChanged() tells them apart by the
    // sender.
    const QString columnsChanged = QStringLiteral("columnsChanged:");
    form.label(text(QStringLiteral("Columns")), at(16, 148, 60, 22));
    m_columns = form.countField(at(80, 146, 80, 24), 99, columnsChanged);
    form.label(text(QStringLiteral("Gutter")), at(220, 148, 70, 22));
    m_gutter = form.lengthField(at(290, 146, 80, 24), columnsChanged);

    form.label(text(QStringLiteral("Master")), at(16, 186, 60, 22));
    m_masterPopUp = form.popUp(at(80, 182, 220, 28), QStringLiteral("masterPopUpChanged:"));
}

void VRNKPLEditPageDialog::fillFields()
{
    // first() needs a non-empty list, so this may run only after m_form.begin() has accepted the
    // pages. With several pages, the fields show the values of the first one.
    const KPLPageRepresentationPtr first = m_form.pages().first();
    if (offersPageSize())
        showSize(m_form.firstPageSize());
    m_borders.top->setDoubleValue(first->topBorderInset());
    m_borders.bottom->setDoubleValue(first->bottomBorderInset());
    m_borders.left->setDoubleValue(first->leftBorderInset());
    m_borders.right->setDoubleValue(first->rightBorderInset());
    // A stored count of 0 is shown as one column, the least that columnsChanged() will send back.
    m_columns->setIntegerValue(long(std::max<quint64>(1, first->columnCount())));
    m_gutter->setDoubleValue(first->columnBarWidth());
    m_masterPopUp->removeAllItems();
    // "NoMaster" takes item 0, so the master at index i sits at item i + 1. masterPopUpChanged()
    // undoes this shift and must follow any change to it.
    m_masterPopUp->addItemWithTitle(text(QStringLiteral("NoMaster")));
    const auto masters = m_form.masterSpreads();
    for (const auto &master : masters)
        m_masterPopUp->addItemWithTitle(master->name());
    // indexOf() gives -1 when the first page's master is not in the list, which selects item 0. If
    // the page uses the second of the masters, 1 + 1 selects item 2.
    const qsizetype shown = masters.indexOf(first->masterPageContainer());
    m_masterPopUp->selectItemAtIndex(int(shown + 1));
}

void VRNKPLEditPageDialog::showSize(const Size &size)
{
    m_format.showSize(size.width, size.height);
}

// Errors go to the document, which is held weakly; once it is gone they are dropped. A null error
// presents nothing.
void VRNKPLEditPageDialog::report(const Error &error)
{
    if (error.isNull())
        return;
    if (const auto document = m_document.lock())
        document->presentError(error);
}

// The common path for a format choice, a typed size and a turn. Both sides are rounded to float
// for m_form, while the controls get the size as it was passed in.
void VRNKPLEditPageDialog::applySize(const Size &size)
{
    Error error;
    if (!m_form.setPageSize(Size(float(size.width), float(size.height)), &error))
        report(error);
    showSize(size);
}

void VRNKPLEditPageDialog::formatPopUpChanged(Object *)
{
    // A choice that carries no size changes no page; the controls just return to the size in the
    // fields.
    if (const auto size = m_format.selectedFormatSize())
        applySize(*size);
    else
        showSize(m_format.fieldSize());
}

void VRNKPLEditPageDialog::directionChanged(Object *)
{
    // Either cell swaps the sides, the one shown too.
    const Size shown = m_format.fieldSize();
    // 595 x 842 is applied as 842 x 595, at once and not on OK.
    applySize(Size(shown.height, shown.width));
}

void VRNKPLEditPageDialog::sizeFieldChanged(Object *)
{
    applySize(m_format.fieldSize());
}

// Serves all four margin fields. The sender's pointer picks the key, so only the edited margin is
// written; a sender that is none of the four changes nothing.
void VRNKPLEditPageDialog::borderFieldChanged(Object *sender)
{
    const std::pair<VRNNumberField *, QString> keys[] = {
        {m_borders.top.get(), QStringLiteral("topBorderInset")},
        {m_borders.bottom.get(), QStringLiteral("bottomBorderInset")},
        {m_borders.left.get(), QStringLiteral("leftBorderInset")},
        {m_borders.right.get(), QStringLiteral("rightBorderInset")}};
    for (const auto &[field, key] : keys)
        if (field == sender) {
            Error error;
            if (!m_form.setBorderInset(key, field->doubleValue(), &error))
                report(error);
        }
}

void VRNKPLEditPageDialog::columnsChanged(Object *sender)
{
    Error error;
    // Any sender other than the column field is taken to be the gutter, so a third control must
    // not share this action. A count below 1 is sent as 1.
    const bool done =
        sender == m_columns.get()
            ? m_form.setColumnCount(quint64(std::max(1L, m_columns->integerValue())), &error)
            : m_form.setColumnBarWidth(m_gutter->doubleValue(), &error);
    if (!done)
        report(error);
}

void VRNKPLEditPageDialog::masterPopUpChanged(Object *)
{
    // The list is fetched again, so the item chosen is right only while m_form returns the masters
    // in the order fillFields() used.
    const auto masters = m_form.masterSpreads();
    // Item 2 stands for masters[1]. Item 0 gives -1, fails the range test and so passes null,
    // meaning no master.
    const int index = m_masterPopUp->indexOfSelectedItem() - 1;
    Error error;
    if (!m_form.setMasterPageContainer(
            index >= 0 && index < masters.size() ? masters[index] : nullptr, &error))
        report(error);
}

bool VRNKPLEditPageDialog::commitEditing()
{
    const auto shown = view()->window();
    // Ending the current edit first lets a value still being typed reach its action while the
    // session is open. If the field refuses, the dialog stays up and the session goes on.
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    // The result is not tested: the dialog closes either way, and runModal() reports a failure
    // from the stored error.
    m_form.finish(true, &m_finishError);
    return true;
}

void VRNKPLEditPageDialog::discardEditing()
{
    // This must come before finish(), so that a change made by the ending edit still falls inside
    // the session being undone. A refusal is ignored here, since it must not block Cancel.
    if (const auto shown = view()->window())
        shown->makeFirstResponder(nullptr); // an unfinished edit is undone with the rest
    m_form.finish(false, &m_finishError);
}
