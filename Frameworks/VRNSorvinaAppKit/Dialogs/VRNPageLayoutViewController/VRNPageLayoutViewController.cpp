/*
 * Edits a private copy of a document's print settings through a paper pop-up, two orientation
 * buttons, a scale field and the domain's accessories. createForDocument makes the copy and
 * collects the accessories before it asks for the view, because loadView sizes the panel by them.
 * Each control's action changes the copy and then calls showPaper, which sets the controls from
 * the copy again, so input that was not taken disappears from the screen. The document is
 * untouched until commitEditing compares the copy with its settings and writes it back.
 */
#include "Dialogs/VRNPageLayoutViewController/VRNPageLayoutViewController.h"

#include "Dialogs/VRNKPLPrintAccessoryController/VRNKPLPrintAccessoryController.h"
#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"
#include "DocumentSystem/VRNSorvinaAppDocument/VRNSorvinaAppDocument.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <QSizeF>

using namespace platform;

// The names registered here must match the strings given to setAction in loadView, since the
// controls reach their handlers by name.
PLATFORM_DEFINE_CLASS(VRNPageLayoutViewController, [](Class &c) {
    using Self = VRNPageLayoutViewController;
    c.addAction(QStringLiteral("paperPopUpChanged:"), &Self::paperPopUpChanged);
    c.addAction(QStringLiteral("orientationChanged:"), &Self::orientationChanged);
    c.addAction(QStringLiteral("scaleChanged:"), &Self::scaleChanged);
})

namespace {

const QString PageLayoutTable = QStringLiteral("VRNDefaultDocumentDomainAdditional");
// Height of the panel's own rows, without accessories. The lowest one, the scale, ends 98 from the
// top, so a further row needs a larger value.
constexpr double PageLayoutPaperHeight = 110;

QString pageLayoutText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, PageLayoutTable);
}

void addPageLayoutLabel(View &view, const QString &title, const Rect &frame)
{
    auto label = create<TextField>(frame);
    label->setStringValue(title);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    view.addSubview(label);
}

} // namespace

// Also gives null for a null document or when preparePageLayout fails, so callers must check the
// result. Only a weak reference to the document is kept.
std::shared_ptr<VRNPageLayoutViewController> VRNPageLayoutViewController::createForDocument(
    const std::shared_ptr<VRNSorvinaAppDocument> &document)
{
    const auto domain = document ? document->documentDomainUI() : nullptr;
    if (!domain || !document->preparePageLayout())
        return nullptr;
    auto panel = create<VRNPageLayoutViewController>();
    panel->setTitle(pageLayoutText(QStringLiteral("VRNPageLayoutTitle")));
    panel->m_document = document;
    // The settings are copied once, here; later changes to the document's own settings do not
    // reach an open panel.
    panel->m_printInfo = std::make_shared<PrintInfo>(document->printInfo());
    panel->m_accessories = domain->printPanelAccessoryControllersForDocument(*document).value_or(
        QList<ViewControllerPtr>());
    // Print accessories are handed the panel's own settings object rather than another copy, and
    // get it before loadView asks for their views.
    for (const ViewControllerPtr &accessory : panel->m_accessories)
        if (auto print = std::dynamic_pointer_cast<VRNKPLPrintAccessoryController>(accessory))
            print->setPrintInfo(panel->m_printInfo);
    // Asking for the view runs loadView, which creates the controls that showPaper fills; the two
    // calls cannot be swapped.
    panel->view();
    panel->showPaper();
    return panel;
}

// Works in two passes: the accessories are measured first, since the height of the whole view must
// be known before anything can be placed from the top, and they are positioned last. The panel is
// at least 420 wide and grows to its widest accessory.
void VRNPageLayoutViewController::loadView()
{
    double width = 420;
    double accessoryHeight = 0;
    for (const ViewControllerPtr &accessory : m_accessories) {
        const Size size = accessory->view()->frame().size;
        width = std::max(width, size.width);
        accessoryHeight += size.height;
    }
    const double height = PageLayoutPaperHeight + accessoryHeight;
    auto content = create<View>(Rect(0, 0, width, height));
    setView(content);
    const auto self = shared_from_this();
    // View coordinates count upwards from the bottom, while the layout below is written from the
    // top. With no accessories the height is 110, so the paper label at 14 from the top with
    // height 22 gets y = 110 - 14 - 22 = 74.
    auto top = [&](double x, double y, double w, double h) {
        return Rect(x, height - y - h, w, h);
    };
    addPageLayoutLabel(*content, pageLayoutText(QStringLiteral("VRNPageLayoutPaper")),
                       top(16, 14, 110, 22));
    m_paperPopUp = create<PopUpButton>(top(130, 10, 220, 28));
    m_paperPopUp->setTarget(self);
    m_paperPopUp->setAction(QStringLiteral("paperPopUpChanged:"));
    content->addSubview(m_paperPopUp);
    // Two equal menus are built: this one stays whole for the size lookup in showPaper, the other
    // gives up its items to the pop-up. An index found in the first is used in the second, so both
    // must be made with the same argument and keep the same order.
    m_paperMenu = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    const MenuPtr items = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    // Loops over a copy of the item array because removeItem changes the menu during the loop.
    for (const MenuItemPtr &item : std::vector<MenuItemPtr>(items->itemArray())) {
        items->removeItem(item);
        m_paperPopUp->addItem(item);
    }
    m_portrait = create<Button>(top(130, 44, 120, 22),
                                pageLayoutText(QStringLiteral("VRNNewDocumentDialogPortrait")),
                                ButtonType::Radio);
    // orientationChanged tells the buttons apart by tag: 1 is landscape, anything else portrait.
    m_portrait->setTag(0);
    m_landscape = create<Button>(top(260, 44, 120, 22),
                                 pageLayoutText(QStringLiteral("VRNNewDocumentDialogLandscape")),
                                 ButtonType::Radio);
    m_landscape->setTag(1);
    for (const auto &radio : {m_portrait, m_landscape}) {
        radio->setTarget(self);
        radio->setAction(QStringLiteral("orientationChanged:"));
        content->addSubview(radio);
    }
    addPageLayoutLabel(*content, pageLayoutText(QStringLiteral("VRNPageLayoutScale")),
                       top(16, 76, 110, 22));
    m_scale = create<VRNNumberField>(top(130, 74, 70, 24));
    // The field holds percent and the settings hold a factor, so the range of 1 to 1000 stands for
    // factors from 0.01 to 10.
    m_scale->numberFormatter()->setMaximumFractionDigits(1);
    m_scale->setMinimum(1);
    m_scale->setMaximum(1000);
    m_scale->setTarget(self);
    m_scale->setAction(QStringLiteral("scaleChanged:"));
    content->addSubview(m_scale);
    // Stacks the accessories downwards in list order, the first right under the scale row. With
    // heights 100 and 60, y starts at 160, the first view sits at 60 and the second at 0.
    double y = accessoryHeight;
    for (const ViewControllerPtr &accessory : m_accessories) {
        const auto view = accessory->view();
        y -= view->frame().size.height;
        view->setFrameOrigin({0, y});
        content->addSubview(view);
    }
}

// Sets every control of the panel itself from the edited copy; accessories are not refreshed here.
// Needs the controls that loadView creates.
void VRNPageLayoutViewController::showPaper()
{
    const Size paper = m_printInfo->paperSize();
    m_paperPopUp->selectItemAtIndex(
        int(KPLPageFormat::indexOfStandardPageFormatWithSize(paper, *m_paperMenu)));
    const bool landscape = m_printInfo->orientation() == PaperOrientation::Landscape;
    m_portrait->setState(landscape ? 0 : 1);
    m_landscape->setState(landscape ? 1 : 0);
    m_scale->setDoubleValue(m_printInfo->scalingFactor() * 100);
}

// An entry that carries no usable size leaves the settings alone, and showPaper then moves the
// selection back to the current paper.
void VRNPageLayoutViewController::paperPopUpChanged(Object *)
{
    const auto item = m_paperPopUp->selectedItem();
    const QVariant size = item ? item->representedObject() : QVariant();
    if (size.canConvert<QSizeF>() && !size.toSizeF().isEmpty()) {
        // The table's sizes are portrait; the paper keeps its orientation.
        QSizeF chosen = size.toSizeF();
        // For example, a 595 x 842 entry is stored as 842 x 595 while landscape is set.
        if (m_printInfo->orientation() == PaperOrientation::Landscape)
            chosen.transpose();
        m_printInfo->setPaperSize(Size(chosen.width(), chosen.height()));
    }
    showPaper();
}

// A sender that is not a control changes nothing. The refresh sets both buttons from the settings,
// so exactly one of them is on.
void VRNPageLayoutViewController::orientationChanged(Object *sender)
{
    const auto *clicked = dynamic_cast<Control *>(sender);
    if (clicked)
        m_printInfo->setOrientation(clicked->tag() == 1 ? PaperOrientation::Landscape
                                                        : PaperOrientation::Portrait);
    showPaper();
}

void VRNPageLayoutViewController::scaleChanged(Object *)
{
    const double percent = m_scale->doubleValue();
    // Zero or a negative number is ignored and the field returns to the old scale; 50 is stored as
    // 0.5.
    if (percent > 0)
        m_printInfo->setScalingFactor(percent / 100);
    showPaper();
}

bool VRNPageLayoutViewController::commitEditing()
{
    // Editing in the window has to end before the comparison below, so that a value still being
    // typed can reach the copy. If the field refuses to give up focus, the result is false and the
    // document stays as it was.
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    const auto document = m_document.lock();
    // Equal settings do not mark the document as changed. If the document is already gone, nothing
    // is written and the commit still succeeds.
    if (document && !(document->printInfo() == *m_printInfo)) {
        document->setPrintInfo(*m_printInfo);
        document->updateChangeCount(DocumentChangeType::Done);
    }
    return true;
}
