#include "Dialogs/VRNKPLDocumentSetupViewController/VRNKPLDocumentSetupViewController.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Documents/DocumentController.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <QSizeF>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNKPLDocumentSetupViewController, [](Class &c) {
    using Self = VRNKPLDocumentSetupViewController;
    c.addAction(QStringLiteral("pageFormatPopUpChanged:"), &Self::pageFormatPopUpChanged);
    c.addAction(QStringLiteral("pageFormatDirectionChanged:"), &Self::pageFormatDirectionChanged);
    c.addAction(QStringLiteral("pageSizeFieldChanged:"), &Self::pageSizeFieldChanged);
    c.addAction(QStringLiteral("pageFlagsChanged:"), &Self::pageFlagsChanged);
    c.addAction(QStringLiteral("valueFieldChanged:"), &Self::valueFieldChanged);
})

namespace {

const QString SetupViewTable = QStringLiteral("VRNDefaultDocumentDomainAdditional");
constexpr double SetupViewWidth = 440;
constexpr double SetupViewHeight = 250;

QString setupText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, SetupViewTable);
}

Rect setupFrame(double x, double y, double width, double height)
{
    return Rect(x, SetupViewHeight - y - height, width, height);
}

std::shared_ptr<TextField> addSetupLabel(View &view, const QString &title, const Rect &frame)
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

} // namespace

VRNKPLDocumentSetupViewController::VRNKPLDocumentSetupViewController()
{
    setTitle(setupText(QStringLiteral("VRNDocumentSetupTitle")));
}

void VRNKPLDocumentSetupViewController::loadView()
{
    auto content = create<View>(Rect(0, 0, SetupViewWidth, SetupViewHeight));
    setView(content);
    View &v = *content;
    const auto self = shared_from_this();
    auto number = [&](bool length, const Rect &frame, const QString &action) {
        auto field = create<VRNNumberField>(frame);
        if (length) {
            // Shown in the page unit, kept in points.
            field->setFieldStyle(1);
            field->setNormalizeToPointUnitType(true);
            field->numberFormatter()->setMaximumFractionDigits(3);
            field->setMinimum(0);
            field->setMaximum(14400);
        } else {
            field->numberFormatter()->setMaximumFractionDigits(0);
            field->setMinimum(1);
            field->setMaximum(9999);
        }
        field->setTarget(self);
        field->setAction(action);
        v.addSubview(field);
        return field;
    };
    auto button = [&](const QString &title, ButtonType type, const Rect &frame,
                      const QString &action) {
        auto made = create<Button>(frame, title, type);
        made->setTarget(self);
        made->setAction(action);
        v.addSubview(made);
        return made;
    };
    const QString valueChanged = QStringLiteral("valueFieldChanged:");

    addSetupLabel(v, setupText(QStringLiteral("VRNNewDocumentDialogPages")),
                  setupFrame(16, 12, 130, 22));
    m_pageCount = number(false, setupFrame(150, 10, 80, 24), valueChanged);

    addSetupLabel(v, setupText(QStringLiteral("VRNNewDocumentDialogFormat")),
                  setupFrame(16, 44, 130, 22));
    m_formatPopUp = create<PopUpButton>(setupFrame(150, 40, 200, 28));
    m_formatPopUp->setTarget(self);
    m_formatPopUp->setAction(QStringLiteral("pageFormatPopUpChanged:"));
    v.addSubview(m_formatPopUp);
    m_formatMenu = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    const MenuPtr items = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    for (const MenuItemPtr &item : std::vector<MenuItemPtr>(items->itemArray())) {
        items->removeItem(item);
        m_formatPopUp->addItem(item);
    }

    addSetupLabel(v, setupText(QStringLiteral("VRNNewDocumentDialogWidth")),
                  setupFrame(16, 78, 130, 22));
    m_width = number(true, setupFrame(150, 76, 90, 24), QStringLiteral("pageSizeFieldChanged:"));
    addSetupLabel(v, setupText(QStringLiteral("VRNNewDocumentDialogHeight")),
                  setupFrame(16, 108, 130, 22));
    m_height = number(true, setupFrame(150, 106, 90, 24), QStringLiteral("pageSizeFieldChanged:"));
    m_width->setMinimum(1);
    m_height->setMinimum(1);
    m_portrait =
        button(setupText(QStringLiteral("VRNNewDocumentDialogPortrait")), ButtonType::Radio,
               setupFrame(260, 76, 160, 22), QStringLiteral("pageFormatDirectionChanged:"));
    m_portrait->setTag(0);
    m_landscape =
        button(setupText(QStringLiteral("VRNNewDocumentDialogLandscape")), ButtonType::Radio,
               setupFrame(260, 106, 160, 22), QStringLiteral("pageFormatDirectionChanged:"));
    m_landscape->setTag(1);

    m_doublePages =
        button(setupText(QStringLiteral("VRNNewDocumentDialogDoublePages")), ButtonType::Switch,
               setupFrame(16, 140, 190, 22), QStringLiteral("pageFlagsChanged:"));
    m_firstPageRight =
        button(setupText(QStringLiteral("VRNNewDocumentDialogFirstPageRight")), ButtonType::Switch,
               setupFrame(210, 140, 220, 22), QStringLiteral("pageFlagsChanged:"));

    addSetupLabel(v, setupText(QStringLiteral("VRNDocumentSetupBleeds")),
                  setupFrame(16, 172, 200, 22));
    addSetupLabel(v, setupText(QStringLiteral("VRNNewDocumentDialogTop")),
                  setupFrame(16, 196, 60, 22));
    m_topBleed = number(true, setupFrame(80, 194, 80, 24), valueChanged);
    addSetupLabel(v, setupText(QStringLiteral("VRNNewDocumentDialogBottom")),
                  setupFrame(16, 224, 60, 22));
    m_bottomBleed = number(true, setupFrame(80, 222, 80, 24), valueChanged);
    m_leftLabel = addSetupLabel(v, {}, setupFrame(220, 196, 70, 22));
    m_leftBleed = number(true, setupFrame(290, 194, 80, 24), valueChanged);
    m_rightLabel = addSetupLabel(v, {}, setupFrame(220, 224, 70, 22));
    m_rightBleed = number(true, setupFrame(290, 222, 80, 24), valueChanged);
}

void VRNKPLDocumentSetupViewController::reloadDataForDocument(
    const std::shared_ptr<VRNDocument> &document)
{
    view();
    m_document = document;
    m_setup.reloadFromDocument(document.get());
    fillFields();
}

void VRNKPLDocumentSetupViewController::fillFields()
{
    m_pageCount->setIntegerValue(long(m_setup.numberOfPages));
    m_doublePages->setState(m_setup.doublePageMode ? 1 : 0);
    m_firstPageRight->setState(m_setup.firstPageIsRightPage ? 1 : 0);
    m_topBleed->setDoubleValue(m_setup.topBleed);
    m_bottomBleed->setDoubleValue(m_setup.bottomBleed);
    m_leftBleed->setDoubleValue(m_setup.leftBleed);
    m_rightBleed->setDoubleValue(m_setup.rightBleed);
    updatePageFormat();
    updateLabels();
}

void VRNKPLDocumentSetupViewController::readFields()
{
    m_setup.numberOfPages = quint64(std::max(0L, m_pageCount->integerValue()));
    m_setup.pageWidth = m_width->doubleValue();
    m_setup.pageHeight = m_height->doubleValue();
    m_setup.doublePageMode = m_doublePages->state() != 0;
    m_setup.firstPageIsRightPage = m_setup.doublePageMode && m_firstPageRight->state() != 0;
    m_setup.topBleed = m_topBleed->doubleValue();
    m_setup.bottomBleed = m_bottomBleed->doubleValue();
    m_setup.leftBleed = m_leftBleed->doubleValue();
    m_setup.rightBleed = m_rightBleed->doubleValue();
}

void VRNKPLDocumentSetupViewController::updatePageFormat()
{
    int direction = 2;
    const qint64 index = KPLPageFormat::indexOfStandardPageFormatWithSize(
        Size(float(m_setup.pageWidth), float(m_setup.pageHeight)), *m_formatMenu, &direction);
    m_formatPopUp->selectItemAtIndex(int(index));
    m_width->setDoubleValue(m_setup.pageWidth);
    m_height->setDoubleValue(m_setup.pageHeight);
    const bool enabled = direction == 0 || direction == 1;
    m_portrait->setEnabled(enabled);
    m_landscape->setEnabled(enabled);
    m_portrait->setState(enabled && direction == 0 ? 1 : 0);
    m_landscape->setState(enabled && direction == 1 ? 1 : 0);
}

void VRNKPLDocumentSetupViewController::updateLabels()
{
    const bool facing = m_doublePages->state() != 0;
    m_firstPageRight->setEnabled(facing);
    m_leftLabel->setStringValue(setupText(facing ? QStringLiteral("VRNNewDocumentDialogInner")
                                                 : QStringLiteral("VRNNewDocumentDialogLeft")));
    m_rightLabel->setStringValue(setupText(facing ? QStringLiteral("VRNNewDocumentDialogOuter")
                                                  : QStringLiteral("VRNNewDocumentDialogRight")));
}

void VRNKPLDocumentSetupViewController::pageFormatPopUpChanged(Object *)
{
    const auto item = m_formatPopUp->selectedItem();
    const QVariant size = item ? item->representedObject() : QVariant();
    if (!size.canConvert<QSizeF>() || size.toSizeF().isEmpty()) {
        updatePageFormat(); // the user-defined item keeps the size
        return;
    }
    m_setup.pageWidth = size.toSizeF().width();
    m_setup.pageHeight = size.toSizeF().height();
    updatePageFormat();
}

void VRNKPLDocumentSetupViewController::pageFormatDirectionChanged(Object *sender)
{
    auto *clicked = dynamic_cast<Control *>(sender);
    readFields();
    if (clicked)
        m_setup.chooseOrientation(int(clicked->tag()));
    updatePageFormat();
}

void VRNKPLDocumentSetupViewController::pageSizeFieldChanged(Object *)
{
    m_setup.pageWidth = m_width->doubleValue();
    m_setup.pageHeight = m_height->doubleValue();
    updatePageFormat();
}

void VRNKPLDocumentSetupViewController::pageFlagsChanged(Object *)
{
    updateLabels();
}

void VRNKPLDocumentSetupViewController::valueFieldChanged(Object *sender)
{
    if (sender != m_pageCount.get())
        return;
    quint64 count = quint64(std::max(0L, m_pageCount->integerValue()));
    if (VRNKPLDocumentSetup::validateNumberOfPages(count, document().get(), nullptr))
        m_pageCount->setIntegerValue(long(count)); // a domain's constraint shows
}

void VRNKPLDocumentSetupViewController::presentSetupError(const Error &error)
{
    if (const auto shown = document())
        shown->presentError(error);
    else if (auto controller = DocumentController::sharedDocumentController())
        controller->presentError(error);
}

bool VRNKPLDocumentSetupViewController::commitEditing()
{
    const auto shown = isViewLoaded() ? view()->window() : nullptr;
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    readFields();
    Error error;
    quint64 count = m_setup.numberOfPages;
    if (!VRNKPLDocumentSetup::validateNumberOfPages(count, document().get(), &error)) {
        presentSetupError(error);
        return false;
    }
    m_setup.numberOfPages = count;
    const auto target = document();
    if (!target) {
        m_setup.applyToDefaults();
        return true;
    }
    if (!m_setup.applyToDocument(*target, &error)) {
        presentSetupError(error);
        return false;
    }
    return true;
}
