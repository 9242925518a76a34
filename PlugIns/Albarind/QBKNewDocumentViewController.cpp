/*
 * Lays out the photo-book creation form and moves its values between the controls and the
 * photo-book defaults. prepareWithDefaults loads the stored dictionary into the controls, and
 * commitEditing writes them back in one go. The pop-up items carry product, format and page count
 * as tags, and those tags, not titles or positions, are what is read and stored. The menus depend
 * on each other in that order, so a change of one rebuilds those after it and then refreshes the
 * picture and size text through updateUI.
 */
#include "QBKNewDocumentViewController.h"

#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/ImageView.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <QIcon>

#include <algorithm>
#include <vector>

using namespace platform;

PLATFORM_DEFINE_CLASS(QBKNewDocumentViewController, [](Class &c) {
    using Self = QBKNewDocumentViewController;
    // loadView connects the controls by these same strings, so a name changed here has to change
    // there too.
    c.addAction(QStringLiteral("productTypeChanged:"), &Self::productTypeChanged);
    c.addAction(QStringLiteral("productFormatChanged:"), &Self::productFormatChanged);
    c.addAction(QStringLiteral("columnsStepperChanged:"), &Self::columnsStepperChanged);
    c.addAction(QStringLiteral("startPDFImportAssistant:"), &Self::startPDFImportAssistant);
    c.addAction(QStringLiteral("showiPhotoNote:"), &Self::showiPhotoNote);
})

namespace {

constexpr double QBKCreationViewWidth = 472;
constexpr double QBKCreationViewHeight = 340;
// The limit holds twice: as the stepper's upper end and as the cap on a typed number in
// commitEditing.
constexpr long QBKMaximumColumns = 99;

// The pop-up takes the menu's items, in order.
void fillPopUp(PopUpButton &popUp, Menu &menu)
{
    popUp.removeAllItems();
    // The loop runs over a copy of the item list because removeItem changes the menu's own list on
    // every pass. Each item leaves its old menu before the pop-up takes it.
    for (const MenuItemPtr &item : std::vector<MenuItemPtr>(menu.itemArray())) {
        menu.removeItem(item);
        popUp.addItem(item);
    }
}

} // namespace

void QBKNewDocumentViewController::loadView()
{
    auto content = create<View>(Rect(0, 0, QBKCreationViewWidth, QBKCreationViewHeight));
    setView(content);
    // shared_from_this needs the controller to be owned by a shared_ptr already, so the view must
    // not be loaded from a constructor.
    VRNDialogFormBuilder form(*content, shared_from_this());
    auto label = [&](const char *key, const Rect &at) {
        form.label(QBKLocalizedString(QLatin1String(key)), at);
    };

    label("QBKNewDocumentProduct", {16, 12, 110, 22});
    m_productTypePopUp = form.popUp({130, 8, 326, 28}, QStringLiteral("productTypeChanged:"));
    label("QBKNewDocumentFormat", {16, 46, 110, 22});
    m_productFormatPopUp = form.popUp({130, 42, 326, 28}, QStringLiteral("productFormatChanged:"));
    label("QBKNewDocumentSize", {16, 80, 110, 22});
    // Starts empty and is kept as a member because updateUI writes the page size into it.
    m_formatSize = form.label({}, {130, 80, 326, 22});
    label("QBKNewDocumentPages", {16, 112, 110, 22});
    // Has no action, unlike the two pop-ups above: no other control depends on the page count,
    // which is read when the format changes and on commit.
    m_numberOfPagesPopUp = form.popUp({130, 108, 160, 28});
    label("QBKNewDocumentName", {16, 146, 110, 22});
    m_bookName = form.textField({130, 144, 326, 24});

    label("QBKNewDocumentTop", {16, 184, 60, 22});
    m_borderTop = form.lengthField({80, 182, 80, 24});
    label("QBKNewDocumentBottom", {16, 214, 60, 22});
    m_borderBottom = form.lengthField({80, 212, 80, 24});
    // Photo books have facing pages: the left border is the inner one.
    label("QBKNewDocumentInner", {200, 184, 80, 22});
    m_borderLeft = form.lengthField({284, 182, 80, 24});
    label("QBKNewDocumentOuter", {200, 214, 80, 22});
    m_borderRight = form.lengthField({284, 212, 80, 24});

    label("QBKNewDocumentColumns", {16, 254, 60, 22});
    m_columns = form.textField({80, 252, 56, 24});
    m_columnsStepper = form.stepper({140, 252, 20, 24}, double(QBKMaximumColumns),
                                    QStringLiteral("columnsStepperChanged:"));
    label("QBKNewDocumentGutter", {200, 254, 80, 22});
    m_columnDistance = form.lengthField({284, 252, 80, 24});
    // The image view and the buttons below are not made by the form builder, so their rectangles
    // go through form.frame and they are added to the content by hand.
    m_coverImage = create<ImageView>(form.frame({376, 180, 80, 96}));
    content->addSubview(m_coverImage);

    // Books and calendars laid out in a photo application come from its PDF.
    const auto self = shared_from_this();
    auto button = [&](const char *key, const Rect &at, const QString &action) {
        auto made = create<Button>(form.frame(at), QBKLocalizedString(QLatin1String(key)));
        made->setTarget(self);
        made->setAction(action);
        content->addSubview(made);
        return made;
    };
    m_importButton = button("QBKNewDocumentImportPDF", {16, 296, 180, 30},
                            QStringLiteral("startPDFImportAssistant:"));
    m_noteButton =
        button("QBKNewDocumentImportNote", {206, 296, 250, 30}, QStringLiteral("showiPhotoNote:"));
}

void QBKNewDocumentViewController::startPDFImportAssistant(Object *sender)
{
    // The new-document window's session ends; the assistant runs its own.
    Application::sharedApplication()->stopModal();
    const auto control = dynamic_cast<View *>(sender);
    // A sender that is null or not a view falls back to the window of the controller's own view.
    // The window goes out before the assistant starts.
    if (const auto window = control ? control->window() : (view() ? view()->window() : nullptr))
        window->orderOut(nullptr);
    QBKDocumentDomain::sharedDomain()->startPDFImportAssistant(this);
}

void QBKNewDocumentViewController::showiPhotoNote(Object *sender)
{
    QBKDocumentDomain::sharedDomain()->showiPhotoNote(sender);
}

QString QBKNewDocumentViewController::pictureNameForProductType(qint64 type)
{
    // For example, 4 gives QBKProductPicture4, 7 gives QBKProductPicturePDFBook and 13 falls to
    // QBKProductPicture0. The empty name makes updateUI clear the image.
    switch (type) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
        return QStringLiteral("QBKProductPicture%1").arg(type);
    case 7:
    case 12:
        return QStringLiteral("QBKProductPicturePDFBook");
    case 2:
    case 5:
    case QBKNotFound:
        return {};
    default:
        return QStringLiteral("QBKProductPicture0");
    }
}

qint64 QBKNewDocumentViewController::selectedTag(const PopUpButton &popUp) const
{
    const MenuItemPtr item = popUp.selectedItem();
    // No selection must not read as 0, because 0 is a product code with a picture of its own.
    return item ? qint64(item->tag()) : QBKNotFound;
}

void QBKNewDocumentViewController::prepareWithDefaults()
{
    // Called for its effect: it loads the view, and the controls used below exist only after that.
    view();
    const QVariantMap node = QBKDocumentDomain::photoBookDefaults();
    // A key absent from the dictionary reads as 0 here, and likewise for the format and page
    // count.
    const qint64 type = node.value(QBKDefaultProductTypeKey).toLongLong();
    const qint64 format = node.value(QBKDefaultFormatTypeKey).toLongLong();
    const qint64 pageCount = node.value(QBKDefaultPageCountKey).toLongLong();

    // A stored product that is no longer offered has no item; its formats
    // and pages are still shown until the user picks a product.
    fillPopUp(*m_productTypePopUp, *QBKMenuWithProductTypes(QBKNotFound));
    m_productTypePopUp->selectItemAtIndex(m_productTypePopUp->indexOfItemWithTag(long(type)));
    fillPopUp(*m_productFormatPopUp, *QBKMenuWithFormatsForProductType(type));
    m_productFormatPopUp->selectItemAtIndex(m_productFormatPopUp->indexOfItemWithTag(long(format)));
    fillPopUp(*m_numberOfPagesPopUp,
              *QBKMenuWithAvailablePageNumbersForProductAndFormatType(type, format));
    // The index is looked up only after the menu is filled, since it counts within the new items.
    m_numberOfPagesPopUp->selectItemAtIndex(
        m_numberOfPagesPopUp->indexOfItemWithTag(long(pageCount)));

    m_bookName->setStringValue(node.value(QBKDefaultProductNameKey).toString());
    m_borderTop->setDoubleValue(node.value(QBKDefaultDocBorderTop).toFloat());
    m_borderLeft->setDoubleValue(node.value(QBKDefaultDocBorderLeft).toFloat());
    m_borderBottom->setDoubleValue(node.value(QBKDefaultDocBorderBottom).toFloat());
    m_borderRight->setDoubleValue(node.value(QBKDefaultDocBorderRight).toFloat());
    m_columnDistance->setDoubleValue(node.value(QBKDefaultDocColumnsDistance).toFloat());
    const qulonglong columnCount = node.value(QBKDefaultDocColumns).toULongLong();
    m_columns->setIntegerValue(long(columnCount));
    m_columnsStepper->setIntegerValue(long(columnCount));
    // Comes after the pop-ups are set because it reads their selected tags, not the stored values.
    updateUI();
}

bool QBKNewDocumentViewController::commitEditing()
{
    // Ending the field editor's session takes the text of the field being
    // edited, or fails on a refused one.
    const auto window = isViewLoaded() ? view()->window() : nullptr;
    // A refused text stops here, before anything is written, so the stored defaults stay as they
    // were.
    if (window && !window->makeFirstResponder(nullptr))
        return false;
    // A view that was never loaded has no controls to read; the defaults stand unchanged and that
    // counts as success.
    if (!isViewLoaded())
        return true;

    // Starting from the stored dictionary keeps entries that have no control in this form.
    QVariantMap node = QBKDocumentDomain::photoBookDefaults();
    node.insert(QBKDefaultProductTypeKey, selectedTag(*m_productTypePopUp));
    node.insert(QBKDefaultFormatTypeKey, selectedTag(*m_productFormatPopUp));
    node.insert(QBKDefaultPageCountKey, selectedTag(*m_numberOfPagesPopUp));
    node.insert(QBKDefaultProductNameKey, m_bookName->stringValue());
    // Lengths are stored as float, the type prepareWithDefaults reads them back as.
    node.insert(QBKDefaultDocBorderTop, float(m_borderTop->doubleValue()));
    node.insert(QBKDefaultDocBorderLeft, float(m_borderLeft->doubleValue()));
    node.insert(QBKDefaultDocBorderBottom, float(m_borderBottom->doubleValue()));
    node.insert(QBKDefaultDocBorderRight, float(m_borderRight->doubleValue()));
    node.insert(QBKDefaultDocColumnsDistance, float(m_columnDistance->doubleValue()));
    // At least one column, and no more than the stepper offers.
    const long columnCount =
        std::clamp<long>(m_columns->stringValue().trimmed().toLong(), 1, QBKMaximumColumns);
    // Empty or non-numeric text converts to 0 and is stored as 1; a typed 150 is stored as 99.
    node.insert(QBKDefaultDocColumns, qulonglong(columnCount));
    UserDefaults::standardUserDefaults()->setObject(node, QBKDefaultNode);
    // A book or calendar laid out in a photo application is ordered from its
    // PDF: the note says so before the domain refuses the blank document.
    const qint64 type = selectedTag(*m_productTypePopUp);
    // The note does not hold up the commit: the defaults are already written and the answer is
    // still true. Product 12 shares its picture with 7 but gets no note.
    if (type == 7 || type == 8)
        showiPhotoNote(this);
    return true;
}

void QBKNewDocumentViewController::productTypeChanged(Object *)
{
    const qint64 type = selectedTag(*m_productTypePopUp);
    fillPopUp(*m_productFormatPopUp, *QBKMenuWithFormatsForProductType(type));
    // Read back after the rebuild, because the format chosen before may not exist for the new
    // product; the page menu has to match the entry selected now.
    const qint64 format = selectedTag(*m_productFormatPopUp);
    fillPopUp(*m_numberOfPagesPopUp,
              *QBKMenuWithAvailablePageNumbersForProductAndFormatType(type, format));
    m_numberOfPagesPopUp->selectItemAtIndex(
        m_numberOfPagesPopUp->indexOfItemWithTag(long(QBKGetNumberOfDefaultPages(type, format))));
    updateUI();
}

void QBKNewDocumentViewController::productFormatChanged(Object *)
{
    // Read before the refill, which empties the pop-up and loses the selection.
    const qint64 pageCount = selectedTag(*m_numberOfPagesPopUp);
    fillPopUp(*m_numberOfPagesPopUp,
              *QBKMenuWithAvailablePageNumbersForProductAndFormatType(
                  selectedTag(*m_productTypePopUp), selectedTag(*m_productFormatPopUp)));
    // The count chosen stays when the new format allows it.
    const int kept = m_numberOfPagesPopUp->indexOfItemWithTag(long(pageCount));
    // A negative index means the new format does not offer that count; the first entry is taken
    // instead.
    m_numberOfPagesPopUp->selectItemAtIndex(kept >= 0 ? kept : 0);
    updateUI();
}

void QBKNewDocumentViewController::columnsStepperChanged(Object *)
{
    // Copies in one direction only. The field is what commitEditing reads, so a stepper value that
    // did not reach it would not be stored.
    m_columns->setIntegerValue(m_columnsStepper->integerValue());
}

void QBKNewDocumentViewController::updateUI()
{
    const QString picture = pictureNameForProductType(selectedTag(*m_productTypePopUp));
    const BundlePtr bundle = QBKPlugInBundle();
    // A missing bundle or an empty picture name both lead to an empty path, and the null image set
    // below then removes the picture of the product selected before.
    const QString path = bundle && !picture.isEmpty()
                             ? bundle->pathForResource(picture, QStringLiteral("svg"))
                             : QString();
    // The icon is drawn at no more than 96 by 96, the height of the image view, whose frame is 80
    // wide.
    m_coverImage->setImage(path.isEmpty() ? QImage() : QIcon(path).pixmap(QSize(96, 96)).toImage());
    m_formatSize->setStringValue(QBKPageSizeAsStringForProductAndFormat(
        selectedTag(*m_productTypePopUp), selectedTag(*m_productFormatPopUp)));
}
