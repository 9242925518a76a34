/*
 * Builds the form for adding pages to a photo-book document and carries out the insertion.
 * createForDocument checks that the document has a product and room for more pages, has loadView
 * make the controls, then lets fillFields load them from the product tables and the model's
 * defaults. The action methods keep each field level with its stepper and the choices consistent
 * while the user works. On OK, commitEditing collects the controls into a QBKAddPagesValues
 * through values() and hands it to the static addPages, which needs no dialog and can be called
 * with values from elsewhere.
 */
#include "QBKAddPagesDialog.h"

#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"

#include "Dialogs/VRNKPLAddPageDialog/VRNKPLAddPages.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "Commands/ApplicationCommands.h"

#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

// The controls made in loadView name their actions by these strings, so a name changed here must
// be changed there too.
PLATFORM_DEFINE_CLASS(QBKAddPagesDialog, [](Class &c) {
    using Self = QBKAddPagesDialog;
    c.addAction(QStringLiteral("takeOverLayoutChanged:"), &Self::takeOverLayoutChanged);
    c.addAction(QStringLiteral("fromOrToPageChanged:"), &Self::fromOrToPageChanged);
    c.addAction(QStringLiteral("columnsChanged:"), &Self::columnsChanged);
    c.addAction(QStringLiteral("positionChanged:"), &Self::positionChanged);
})

namespace {

constexpr double QBKAddPagesWidth = 500;
constexpr double QBKAddPagesHeight = 250;

// Null when the document has no model or its layout manager is of another class, so a non-null
// result also proves that the model exists.
KPLPageLayoutManagerPtr qbkAddPagesLayout(VRNDocument &document)
{
    const auto model = document.model();
    return model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager())
                 : nullptr;
}

} // namespace

// pageIndex counts from 0, while the form shows pages from 1.
std::shared_ptr<QBKAddPagesDialog>
QBKAddPagesDialog::createForDocument(const std::shared_ptr<VRNDocument> &document,
                                     quint64 pageIndex)
{
    qint64 type = QBKNotFound, format = QBKNotFound;
    if (!document || !document->model() || !qbkAddPagesLayout(*document) ||
        !QBKGetProductAndFormatTypeFromDocument(*document->model(), &type, &format))
        return nullptr;
    // The dialog holds the document weakly and so does not keep it alive; commitEditing copes with
    // a document that has gone in the meantime.
    auto dialog = create<QBKAddPagesDialog>();
    dialog->setTitle(QBKLocalizedString(QStringLiteral("QBKAddPageDialogTitle")));
    dialog->m_document = document;
    // Asking for the view has to come before fillFields, which uses the controls without testing
    // them for null.
    dialog->view();
    dialog->fillFields(*document, pageIndex);
    // The count menu is empty when the book already has its maximum of pages, and for products
    // with a fixed page count such as business cards, whose step is 0. There is nothing to choose
    // then, so no dialog is made.
    if (dialog->m_count->itemArray().empty())
        return nullptr;
    return dialog;
}

// The result tells whether the dialog was shown, not whether pages were added: it is true after a
// cancelled dialog as well. A null dialog also covers a book that can take no more pages.
bool QBKAddPagesDialog::showForDocument(const std::shared_ptr<VRNDocument> &document,
                                        quint64 pageIndex)
{
    const auto dialog = createForDocument(document, pageIndex);
    if (!dialog) {
        beep();
        return false;
    }
    const auto window = create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(dialog);
    window->runModal();
    return true;
}

void QBKAddPagesDialog::loadView()
{
    auto content = create<View>(Rect(0, 0, QBKAddPagesWidth, QBKAddPagesHeight));
    setView(content);
    VRNDialogFormBuilder form(*content, shared_from_this());
    auto label = [&](const char *key, const Rect &at) {
        form.label(QBKLocalizedString(QLatin1String(key)), at);
    };
    // The page numbers' maxima follow the document's pages (fillFields).
    constexpr double anyPage = 9999;
    // All page fields and steppers share one action; fromOrToPageChanged tells them apart by the
    // sender.
    const QString pageChanged = QStringLiteral("fromOrToPageChanged:");
    const QString positionChanged = QStringLiteral("positionChanged:");

    label("QBKAddPageDialogCount", {12, 12, 110, 22});
    m_count = form.popUp({124, 8, 100, 26});
    m_before = form.radio(QBKLocalizedString(QStringLiteral("QBKAddPageDialogBefore")), 0,
                          {236, 10, 80, 22}, positionChanged);
    m_after = form.radio(QBKLocalizedString(QStringLiteral("QBKAddPageDialogAfter")), 1,
                         {316, 10, 80, 22}, positionChanged);
    // The page number field and its stepper show one value.
    m_pageNumber = form.countField({400, 8, 70, 24}, anyPage, pageChanged);
    m_pageStepper = form.stepper({472, 8, 20, 24}, anyPage, pageChanged);

    label("QBKAddPageDialogMaster", {12, 48, 110, 22});
    m_master = form.popUp({124, 44, 200, 26});

    m_takeOver = form.checkBox(QBKLocalizedString(QStringLiteral("QBKAddPageDialogTakeOver")),
                               {12, 82, 220, 22}, QStringLiteral("takeOverLayoutChanged:"));
    label("QBKAddPageDialogFrom", {236, 84, 50, 22});
    m_from = form.countField({286, 80, 60, 24}, anyPage, pageChanged);
    m_fromStepper = form.stepper({348, 80, 20, 24}, anyPage, pageChanged);
    label("QBKAddPageDialogTo", {376, 84, 30, 22});
    m_to = form.countField({408, 80, 60, 24}, anyPage, pageChanged);
    m_toStepper = form.stepper({470, 80, 20, 24}, anyPage, pageChanged);

    // Only the top and bottom captions are fixed here. The left and right ones depend on whether
    // the document has facing pages, so fillFields sets them.
    m_borders = form.edgeFields({.captionX = 12,
                                 .fieldX = 84,
                                 .secondCaptionX = 180,
                                 .secondFieldX = 252,
                                 .top = 120,
                                 .captionWidth = 70,
                                 .captionDrop = 4},
                                QBKLocalizedString(QStringLiteral("QBKNewDocumentTop")),
                                QBKLocalizedString(QStringLiteral("QBKNewDocumentBottom")));
    const QString columnsChanged = QStringLiteral("columnsChanged:");
    label("QBKNewDocumentColumns", {12, 198, 70, 22});
    // The limit of 99 matches the clamp in columnsChanged; change both together.
    m_columns = form.countField({84, 194, 56, 24}, 99, columnsChanged);
    m_columnsStepper = form.stepper({142, 194, 20, 24}, 99, columnsChanged);
    label("QBKNewDocumentGutter", {180, 198, 70, 22});
    m_gutter = form.lengthField({252, 194, 80, 24});
}

// Expects what createForDocument has checked: a model, a page layout manager and a product. None
// of these is tested again here.
void QBKAddPagesDialog::fillFields(VRNDocument &document, quint64 pageIndex)
{
    const auto model = document.model();
    const auto layout = qbkAddPagesLayout(document);
    qint64 type = QBKNotFound, format = QBKNotFound;
    QBKGetProductAndFormatTypeFromDocument(*model, &type, &format);
    const qint64 pages = qint64(layout->countOfPageRepresentations());
    // The menu holds numbers of pages to add, not resulting totals, and each item's tag carries
    // its number.
    const auto counts = QBKMenuWithAvailablePageNumbersForProductAndFormatTypeAndNumberOfUsedPages(
        type, format, pages);
    m_count->removeAllItems();
    // The loop runs over a copy of the item list because removeItem changes the menu being
    // emptied. Each item leaves its old menu before it joins the pop-up, as an item belongs to one
    // menu at a time.
    for (const MenuItemPtr &item : std::vector<MenuItemPtr>(counts->itemArray())) {
        counts->removeItem(item);
        m_count->addItem(item);
    }
    if (!m_count->itemArray().empty())
        m_count->selectItemAtIndex(0);
    // Turns the 0-based index into a page number within the document: in a book of 24 pages index
    // 4 gives page 5, index 30 gives page 24. A document without pages gives 1.
    const long page = long(std::min<quint64>(pageIndex + 1, quint64(std::max<qint64>(1, pages))));
    m_pageNumber->setMaximum(double(std::max<qint64>(1, pages)));
    m_pageStepper->setMaxValue(double(std::max<qint64>(1, pages)));
    m_pageNumber->setIntegerValue(page);
    m_pageStepper->setIntegerValue(page);
    m_before->setState(1);
    m_after->setState(0);
    for (const auto &field : {m_from, m_to})
        field->setMaximum(double(std::max<qint64>(1, pages)));
    for (const auto &field : {m_fromStepper, m_toStepper})
        field->setMaxValue(double(std::max<qint64>(1, pages)));
    // The range to copy from starts as the whole document.
    m_from->setIntegerValue(1);
    m_fromStepper->setIntegerValue(1);
    m_to->setIntegerValue(long(std::max<qint64>(1, pages)));
    m_toStepper->setIntegerValue(long(std::max<qint64>(1, pages)));
    m_borders.top->setDoubleValue(model->attribute(KPLDocTopBorderAttributeName).toDouble());
    m_borders.left->setDoubleValue(model->attribute(KPLDocLeftBorderAttributeName).toDouble());
    m_borders.bottom->setDoubleValue(model->attribute(KPLDocBottomBorderAttributeName).toDouble());
    m_borders.right->setDoubleValue(model->attribute(KPLDocRightBorderAttributeName).toDouble());
    // A missing attribute reads as 0, and a page has at least one column.
    const long columns =
        std::max(1L, long(model->attribute(KPLDocColumnsAttributeName).toLongLong()));
    m_columns->setIntegerValue(columns);
    m_columnsStepper->setIntegerValue(columns);
    m_gutter->setDoubleValue(model->attribute(KPLDocColumnsDistanceAttributeName).toDouble());
    // On facing pages the left and right borders are named inner and outer, since the two sides
    // mirror each other.
    const bool facing = layout->doublePages();
    m_borders.leftCaption->setStringValue(QBKLocalizedString(
        facing ? QStringLiteral("QBKNewDocumentInner") : QStringLiteral("QBKParameterLeft")));
    m_borders.rightCaption->setStringValue(QBKLocalizedString(
        facing ? QStringLiteral("QBKNewDocumentOuter") : QStringLiteral("QBKParameterRight")));
    m_master->removeAllItems();
    const QStringList names = VRNKPLAddPages::masterSpreadNames(document);
    // The tag is the position in the list of names. values() returns it as masterIndex and
    // addPages looks it up in masterSpreads, so both lists must keep the same order.
    for (qsizetype i = 0; i < names.size(); ++i) {
        m_master->addItemWithTitle(names[i]);
        m_master->itemArray().back()->setTag(long(i));
    }
    if (!names.isEmpty())
        m_master->selectItemAtIndex(0);
    m_takeOver->setState(0);
    // The master and range controls have to be brought in line with the check box that was just
    // cleared.
    updateEnabling();
}

// A master spread and a copied layout exclude each other: with the box ticked the range is open
// and the master pop-up locked, otherwise the reverse. addPages applies the same rule to the
// values.
void QBKAddPagesDialog::updateEnabling()
{
    const bool takeOver = m_takeOver->state() != 0;
    for (const auto &field : {m_from, m_to}) {
        field->setEnabled(takeOver);
        field->setEditable(takeOver);
    }
    m_fromStepper->setEnabled(takeOver);
    m_toStepper->setEnabled(takeOver);
    m_master->setEnabled(!takeOver);
}

void QBKAddPagesDialog::takeOverLayoutChanged(Object *)
{
    updateEnabling();
}

// Copies the sender's value to its partner control. A sender that is null or no control changes
// nothing.
void QBKAddPagesDialog::fromOrToPageChanged(Object *sender)
{
    const auto *control = dynamic_cast<Control *>(sender);
    if (!control)
        return;
    const long value = control->integerValue();
    // The insert position has no tie to the range, so it is done before the range is looked at.
    if (sender == m_pageNumber.get() || sender == m_pageStepper.get()) {
        m_pageNumber->setIntegerValue(value);
        m_pageStepper->setIntegerValue(value);
        return;
    }
    // Whatever sender is left and is not one of the two "to" controls counts as "from".
    const bool to = sender == m_to.get() || sender == m_toStepper.get();
    // The field and its stepper show one value; the range never turns round.
    (to ? m_to : m_from)->setIntegerValue(value);
    (to ? m_toStepper : m_fromStepper)->setIntegerValue(value);
    // The end just changed wins and pulls the other along: with the range 5 to 10, entering 3 as
    // the end gives 3 to 3, and entering 12 as the start gives 12 to 12.
    if (to && value < m_from->integerValue()) {
        m_from->setIntegerValue(value);
        m_fromStepper->setIntegerValue(value);
    } else if (!to && value > m_to->integerValue()) {
        m_to->setIntegerValue(value);
        m_toStepper->setIntegerValue(value);
    }
}

void QBKAddPagesDialog::positionChanged(Object *sender)
{
    // Before and after exclude each other.
    const bool after = sender == m_after.get();
    // Both states are set from the sender alone, so clicking the button that is already on leaves
    // it on.
    m_after->setState(after ? 1 : 0);
    m_before->setState(after ? 0 : 1);
}

// Keeps field and stepper equal and within 1 to 99: 0 becomes 1 and 150 becomes 99. Without a
// control as sender the value is 1.
void QBKAddPagesDialog::columnsChanged(Object *sender)
{
    const auto *control = dynamic_cast<Control *>(sender);
    const long value = std::clamp(control ? control->integerValue() : 1L, 1L, 99L);
    m_columns->setIntegerValue(value);
    m_columnsStepper->setIntegerValue(value);
}

// Reads the controls as they stand. Count and master come from the item tags, not the titles; with
// nothing selected they are 0 and -1.
QBKAddPagesValues QBKAddPagesDialog::values() const
{
    QBKAddPagesValues values;
    const auto count = m_count->selectedItem();
    values.count = count ? qint64(count->tag()) : 0;
    // The lower bound is applied while the number is still signed, because a negative one would
    // turn into a huge page number in the unsigned field. The range and the columns are treated
    // the same way.
    values.pageNumber = quint64(std::max(1L, m_pageNumber->integerValue()));
    values.after = m_after->state() != 0;
    const auto master = m_master->selectedItem();
    values.masterIndex = master ? qsizetype(master->tag()) : -1;
    values.takeOverLayout = m_takeOver->state() != 0;
    values.fromPage = quint64(std::max(1L, m_from->integerValue()));
    values.toPage = quint64(std::max(1L, m_to->integerValue()));
    values.borderTop = m_borders.top->doubleValue();
    values.borderLeft = m_borders.left->doubleValue();
    values.borderBottom = m_borders.bottom->doubleValue();
    values.borderRight = m_borders.right->doubleValue();
    values.columns = quint64(std::max(1L, m_columns->integerValue()));
    values.columnDistance = m_gutter->doubleValue();
    return values;
}

// Works in two stages: the borders and columns are written to the model, then a VRNNewPageCmd is
// set up from the model and run. Only the second stage is a command.
bool QBKAddPagesDialog::addPages(VRNDocument &document, const QBKAddPagesValues &values,
                                 Error *error)
{
    const auto model = document.model();
    const auto layout = qbkAddPagesLayout(document);
    qint64 type = QBKNotFound, format = QBKNotFound;
    // The layout is tested first, which makes it valid to dereference the model in the second
    // test.
    if (!layout || !QBKGetProductAndFormatTypeFromDocument(*model, &type, &format)) {
        beep();
        setError(error, Error::withDescription(
                            QBKDocumentDomainErrorDomain, QBKProductCannotBeCreatedError,
                            QBKLocalizedString(QStringLiteral("QBKNoProductError"))));
        return false;
    }
    // The values become the defaults for new pages, then the pages take them.
    QBKDocumentDomain::setModelAttributeMarkingDocumentChanged(
        document, KPLDocTopBorderAttributeName, float(values.borderTop));
    QBKDocumentDomain::setModelAttributeMarkingDocumentChanged(
        document, KPLDocLeftBorderAttributeName, float(values.borderLeft));
    QBKDocumentDomain::setModelAttributeMarkingDocumentChanged(
        document, KPLDocBottomBorderAttributeName, float(values.borderBottom));
    QBKDocumentDomain::setModelAttributeMarkingDocumentChanged(
        document, KPLDocRightBorderAttributeName, float(values.borderRight));
    QBKDocumentDomain::setModelAttributeMarkingDocumentChanged(document, KPLDocColumnsAttributeName,
                                                               qulonglong(values.columns));
    QBKDocumentDomain::setModelAttributeMarkingDocumentChanged(
        document, KPLDocColumnsDistanceAttributeName, float(values.columnDistance));

    // The insertion index counts from 0: before page 5 is index 4, after page 5 is index 5.
    const qint64 index = values.after ? qint64(values.pageNumber) : qint64(values.pageNumber) - 1;
    const auto pageFormat =
        KPLPageFormat::pageFormatWithSize(QBKPageSizeForProductAndFormat(type, format));
    const QList<KPLPageContainerPtr> masters = VRNKPLAddPages::masterSpreads(document);
    // Stays null when a layout is taken over, when no master was selected, or when the index lies
    // outside the present list.
    const KPLPageContainerPtr master =
        !values.takeOverLayout && values.masterIndex >= 0 && values.masterIndex < masters.size()
            ? masters[values.masterIndex]
            : nullptr;
    // Turns the 1-based inclusive pages into a start and a length: pages 3 to 6 become Range(2,
    // 4). A reversed range, or no layout to take over, gives the empty range.
    const Range templateRange =
        values.takeOverLayout && values.toPage >= values.fromPage
            ? Range(values.fromPage - 1, values.toPage - values.fromPage + 1)
            : Range(0, 0);
    const ObjectPtr target = document.self();
    // The function sets up the command before it is processed. It captures local variables by
    // reference, so it must not be kept beyond this call. Returning false passes on the error from
    // the preparation.
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNNewPageCmd::staticClass(),
        [&](const VRNCommandPtr &made, Error *e) {
            // The cast is unchecked and relies on the class passed just above.
            auto &command = static_cast<VRNNewPageCmd &>(*made);
            command.setTarget(target);
            command.setName(QBKLocalizedString(QStringLiteral("QBKAddPageDialogInsertPages")));
            // Count and index are raised to at least 0 before they become unsigned: page number 0
            // with "before" would give index -1, and becomes 0.
            if (!command.prepareWithPageLayoutManager(
                    layout, quint64(std::max<qint64>(0, values.count)), std::max<qint64>(0, index),
                    pageFormat, master, e))
                return false;
            command.setReformatPages(true);
            command.setTemplateLayoutPageRange(templateRange);
            command.setLayoutCopyFlags(1);
            // Reads the stored defaults back instead of using the values directly, so the new
            // pages match the model, where borders and column distance were stored as float.
            const auto attribute = [&](const QString &key) {
                return model->attribute(key).toDouble();
            };
            command.setColumnCount(model->attribute(KPLDocColumnsAttributeName).toULongLong());
            command.setColumnBarWidth(attribute(KPLDocColumnsDistanceAttributeName));
            KPLPageBorderInsets insets;
            insets.top = attribute(KPLDocTopBorderAttributeName);
            insets.left = attribute(KPLDocLeftBorderAttributeName);
            insets.bottom = attribute(KPLDocBottomBorderAttributeName);
            insets.right = attribute(KPLDocRightBorderAttributeName);
            command.setBorderInsets(insets);
            return true;
        },
        error);
}

// Returns false only when a field refuses to give up its input; nothing has been written or
// inserted at that point.
bool QBKAddPagesDialog::commitEditing()
{
    const auto shown = view()->window();
    // Taking the focus away ends the editing in progress, so that a number still being typed
    // reaches its field before values() reads it.
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    const auto document = m_document.lock();
    // With the document gone there is nothing to add to, and true lets the dialog close.
    if (!document)
        return true;
    Error error;
    // The dialog closes either way; a failure is shown to the user.
    if (!addPages(*document, values(), &error) && !error.isNull())
        document->presentError(error);
    return true;
}
