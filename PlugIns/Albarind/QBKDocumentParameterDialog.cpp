#include "QBKDocumentParameterDialog.h"

#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"

#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(QBKDocumentParameterDialog, [](Class &c) {
    using Self = QBKDocumentParameterDialog;
    c.addAction(QStringLiteral("changeFlagsChanged:"), &Self::changeFlagsChanged);
    c.addAction(QStringLiteral("bookTypeChanged:"), &Self::bookTypeChanged);
    c.addAction(QStringLiteral("formatChanged:"), &Self::formatChanged);
    c.addAction(QStringLiteral("columnsChanged:"), &Self::columnsChanged);
})

namespace {

constexpr double QBKParameterDialogWidth = 520;
constexpr double QBKParameterDialogHeight = 300;

Rect qbkParameterFrame(double x, double y, double width, double height)
{
    return Rect(x, QBKParameterDialogHeight - y - height, width, height);
}

std::shared_ptr<TextField> addQBKParameterLabel(View &view, const QString &title, const Rect &frame)
{
    auto label = create<TextField>(frame);
    label->setStringValue(title);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    view.addSubview(label);
    return label;
}

// Moves the menu's items into the pop-up and selects the item of the tag,
// else the first one.
void fillQBKParameterPopUp(PopUpButton &popUp, Menu &menu, qint64 tag)
{
    popUp.removeAllItems();
    for (const MenuItemPtr &item : std::vector<MenuItemPtr>(menu.itemArray())) {
        menu.removeItem(item);
        popUp.addItem(item);
    }
    const int index = popUp.indexOfItemWithTag(long(tag));
    popUp.selectItemAtIndex(index >= 0 ? index : 0);
}

qint64 qbkSelectedTag(const PopUpButton &popUp)
{
    const auto item = popUp.selectedItem();
    return item ? qint64(item->tag()) : QBKNotFound;
}

// The document's window shows the editor the domain prefers for it (the
// cover editor once the book has a cover).
void qbkShowPreferredEditor(VRNDocument &document)
{
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto current = manager ? std::dynamic_pointer_cast<VRNEditorViewController>(
                                       manager->currentEditorViewController())
                                 : nullptr;
    const auto window = current ? current->editorWindowController() : nullptr;
    if (!window)
        return;
    const QString identifier =
        QBKDocumentDomain::sharedDomain()->identifierOfPreferredEditorViewControllerForDocument(
            document);
    if (identifier.isEmpty() || identifier == current->identifier())
        return;
    const auto replaced = window->replaceEditorViewController(current, identifier);
    if (const auto editor = std::dynamic_pointer_cast<VRNDocumentEditorViewController>(replaced))
        editor->setupForDocumentAndScheduleReloadData();
}

} // namespace

std::shared_ptr<QBKDocumentParameterDialog>
QBKDocumentParameterDialog::createForDocument(const std::shared_ptr<VRNDocument> &document)
{
    QBKDocumentParameters parameters;
    if (!document || !parameters.reloadFromDocument(*document))
        return nullptr;
    auto dialog = create<QBKDocumentParameterDialog>();
    dialog->setTitle(QBKLocalizedString(QStringLiteral("QBKDocumentParameterDialogTitle")));
    dialog->m_document = document;
    dialog->m_parameters = parameters;
    dialog->view();
    const auto layout =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    dialog->fillFields(layout && layout->doublePages());
    return dialog;
}

bool QBKDocumentParameterDialog::showForDocument(const std::shared_ptr<VRNDocument> &document)
{
    const auto dialog = createForDocument(document);
    if (!dialog) {
        beep();
        return false;
    }
    const auto window = create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(dialog);
    window->runModal();
    return true;
}

void QBKDocumentParameterDialog::loadView()
{
    auto content = create<View>(Rect(0, 0, QBKParameterDialogWidth, QBKParameterDialogHeight));
    setView(content);
    View &v = *content;
    const auto self = shared_from_this();
    auto length = [&](const Rect &frame) {
        auto field = create<VRNNumberField>(frame);
        // Shown in the page unit, kept in points.
        field->setFieldStyle(1);
        field->setNormalizeToPointUnitType(true);
        field->numberFormatter()->setMaximumFractionDigits(3);
        field->setMinimum(0);
        field->setMaximum(14400);
        v.addSubview(field);
        return field;
    };
    auto button = [&](const QString &key, const Rect &frame) {
        auto made = create<Button>(frame, QBKLocalizedString(key), ButtonType::Switch);
        made->setTarget(self);
        made->setAction(QStringLiteral("changeFlagsChanged:"));
        v.addSubview(made);
        return made;
    };
    auto popUp = [&](const Rect &frame, const QString &action) {
        auto made = create<PopUpButton>(frame);
        made->setTarget(self);
        if (!action.isEmpty())
            made->setAction(action);
        v.addSubview(made);
        return made;
    };
    auto label = [&](const QString &key, const Rect &frame) {
        return addQBKParameterLabel(v, QBKLocalizedString(key), frame);
    };

    m_changePhotoBook =
        button(QStringLiteral("QBKParameterChangePhotoBook"), qbkParameterFrame(12, 10, 180, 22));
    label(QStringLiteral("QBKNewDocumentProduct"), qbkParameterFrame(200, 12, 90, 22));
    m_bookType = popUp(qbkParameterFrame(292, 8, 220, 26), QStringLiteral("bookTypeChanged:"));
    label(QStringLiteral("QBKNewDocumentFormat"), qbkParameterFrame(200, 42, 90, 22));
    m_format = popUp(qbkParameterFrame(292, 38, 220, 26), QStringLiteral("formatChanged:"));
    label(QStringLiteral("QBKNewDocumentSize"), qbkParameterFrame(200, 72, 90, 22));
    m_formatSize = addQBKParameterLabel(v, {}, qbkParameterFrame(292, 72, 220, 22));
    label(QStringLiteral("QBKNewDocumentPages"), qbkParameterFrame(200, 102, 90, 22));
    m_numberOfPages = popUp(qbkParameterFrame(292, 98, 120, 26), {});
    label(QStringLiteral("QBKNewDocumentName"), qbkParameterFrame(200, 132, 90, 22));
    m_bookName = create<TextField>(qbkParameterFrame(292, 130, 220, 24));
    v.addSubview(m_bookName);

    m_changeBorders =
        button(QStringLiteral("QBKParameterChangeBorders"), qbkParameterFrame(12, 172, 180, 22));
    label(QStringLiteral("QBKNewDocumentTop"), qbkParameterFrame(200, 174, 70, 22));
    m_top = length(qbkParameterFrame(272, 170, 80, 24));
    label(QStringLiteral("QBKNewDocumentBottom"), qbkParameterFrame(200, 204, 70, 22));
    m_bottom = length(qbkParameterFrame(272, 200, 80, 24));
    m_leftLabel = addQBKParameterLabel(v, {}, qbkParameterFrame(362, 174, 70, 22));
    m_left = length(qbkParameterFrame(432, 170, 80, 24));
    m_rightLabel = addQBKParameterLabel(v, {}, qbkParameterFrame(362, 204, 70, 22));
    m_right = length(qbkParameterFrame(432, 200, 80, 24));

    m_changeColumns =
        button(QStringLiteral("QBKParameterChangeColumns"), qbkParameterFrame(12, 252, 180, 22));
    label(QStringLiteral("QBKNewDocumentColumns"), qbkParameterFrame(200, 254, 70, 22));
    m_columns = create<VRNNumberField>(qbkParameterFrame(272, 250, 56, 24));
    m_columns->numberFormatter()->setMaximumFractionDigits(0);
    m_columns->setMinimum(1);
    m_columns->setMaximum(99);
    m_columns->setTarget(self);
    m_columns->setAction(QStringLiteral("columnsChanged:"));
    v.addSubview(m_columns);
    m_columnsStepper = create<Stepper>(qbkParameterFrame(330, 250, 20, 24));
    m_columnsStepper->setMinValue(1);
    m_columnsStepper->setMaxValue(99);
    m_columnsStepper->setTarget(self);
    m_columnsStepper->setAction(QStringLiteral("columnsChanged:"));
    v.addSubview(m_columnsStepper);
    label(QStringLiteral("QBKNewDocumentGutter"), qbkParameterFrame(362, 254, 70, 22));
    m_gutter = length(qbkParameterFrame(432, 250, 80, 24));
}

void QBKDocumentParameterDialog::fillFields(bool facingPages)
{
    const QBKDocumentParameters &p = m_parameters;
    fillQBKParameterPopUp(*m_bookType, *QBKMenuWithProductTypes(p.type), p.type);
    fillQBKParameterPopUp(*m_format, *QBKMenuWithFormatsForProductType(p.type), p.format);
    fillQBKParameterPopUp(*m_numberOfPages,
                          *QBKMenuWithAvailablePageNumbersForProductAndFormatType(p.type, p.format),
                          p.pageCount);
    m_bookName->setStringValue(p.name);
    m_top->setDoubleValue(p.borderTop);
    m_bottom->setDoubleValue(p.borderBottom);
    m_left->setDoubleValue(p.borderLeft);
    m_right->setDoubleValue(p.borderRight);
    m_columns->setIntegerValue(long(p.columns));
    m_columnsStepper->setIntegerValue(long(p.columns));
    m_gutter->setDoubleValue(p.columnDistance);
    m_changePhotoBook->setState(0);
    m_changeBorders->setState(0);
    m_changeColumns->setState(0);
    m_leftLabel->setStringValue(QBKLocalizedString(
        facingPages ? QStringLiteral("QBKNewDocumentInner") : QStringLiteral("QBKParameterLeft")));
    m_rightLabel->setStringValue(QBKLocalizedString(
        facingPages ? QStringLiteral("QBKNewDocumentOuter") : QStringLiteral("QBKParameterRight")));
    updateEnabling();
}

void QBKDocumentParameterDialog::readFields()
{
    QBKDocumentParameters &p = m_parameters;
    p.changePhotoBook = m_changePhotoBook->state() != 0;
    p.changeBorders = m_changeBorders->state() != 0;
    p.changeColumns = m_changeColumns->state() != 0;
    p.type = qbkSelectedTag(*m_bookType);
    p.format = qbkSelectedTag(*m_format);
    p.pageCount = qbkSelectedTag(*m_numberOfPages);
    p.name = m_bookName->stringValue();
    p.borderTop = m_top->doubleValue();
    p.borderBottom = m_bottom->doubleValue();
    p.borderLeft = m_left->doubleValue();
    p.borderRight = m_right->doubleValue();
    p.columns = quint64(std::max(1L, m_columns->integerValue()));
    p.columnDistance = m_gutter->doubleValue();
}

void QBKDocumentParameterDialog::updateEnabling()
{
    const bool book = m_changePhotoBook->state() != 0;
    m_bookType->setEnabled(book);
    m_format->setEnabled(book);
    m_numberOfPages->setEnabled(book);
    m_bookName->setEnabled(book);
    const bool borders = m_changeBorders->state() != 0;
    for (const auto &field : {m_top, m_bottom, m_left, m_right})
        field->setEnabled(borders);
    const bool columns = m_changeColumns->state() != 0;
    m_columns->setEnabled(columns);
    m_columnsStepper->setEnabled(columns);
    m_gutter->setEnabled(columns);
    m_formatSize->setStringValue(QBKPageSizeAsStringForProductAndFormat(qbkSelectedTag(*m_bookType),
                                                                        qbkSelectedTag(*m_format)));
}

void QBKDocumentParameterDialog::changeFlagsChanged(Object *)
{
    updateEnabling();
}

void QBKDocumentParameterDialog::bookTypeChanged(Object *)
{
    const qint64 format = qbkSelectedTag(*m_format);
    fillQBKParameterPopUp(*m_format, *QBKMenuWithFormatsForProductType(qbkSelectedTag(*m_bookType)),
                          format);
    formatChanged(nullptr);
}

void QBKDocumentParameterDialog::formatChanged(Object *)
{
    const qint64 count = qbkSelectedTag(*m_numberOfPages);
    fillQBKParameterPopUp(*m_numberOfPages,
                          *QBKMenuWithAvailablePageNumbersForProductAndFormatType(
                              qbkSelectedTag(*m_bookType), qbkSelectedTag(*m_format)),
                          count);
    updateEnabling();
}

void QBKDocumentParameterDialog::columnsChanged(Object *sender)
{
    // The field and its stepper show one value.
    const auto *control = dynamic_cast<Control *>(sender);
    const long value = std::clamp(control ? control->integerValue() : 1L, 1L, 99L);
    m_columns->setIntegerValue(value);
    m_columnsStepper->setIntegerValue(value);
}

bool QBKDocumentParameterDialog::commitEditing()
{
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    readFields();
    const auto document = m_document.lock();
    if (!document)
        return true;
    Error error;
    bool productChanged = false;
    // The dialog closes either way; a failure is shown to the user.
    if (!m_parameters.apply(*document, &productChanged, &error))
        document->presentError(error);
    else if (productChanged)
        qbkShowPreferredEditor(*document);
    return true;
}
