/*
 * Scrolls a document made of sheets, keeps two rulers in step with it and pages from sheet to
 * sheet. init() installs the centring clip view and the rulers, then gives them the page unit,
 * which a notification later renews. Each reflected scroll moves the rulers' origin to the current
 * sheet and redraws the rulers whose axis changed. The paging actions share pagingState, which
 * reads the count and current index from the editor document view, and moveToEditorObject, which
 * sets the new index.
 */
#include "Views/VRNDocEditorScrollView/VRNDocEditorScrollView.h"

#include "Views/VRNDocEditorScrollView/VRNDocCenteringClipView.h"
#include "Views/VRNMultiRulerView/VRNMultiRulerView.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"

#include "Interface/Alert.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDocEditorScrollView, [](Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("scrollToBeginningOfDocument:"),
                &VRNDocEditorScrollView::scrollToBeginningOfDocument);
    c.addAction(QStringLiteral("scrollToEndOfDocument:"),
                &VRNDocEditorScrollView::scrollToEndOfDocument);
    c.addAction(QStringLiteral("scrollPageDown:"), &VRNDocEditorScrollView::scrollPageDown);
    c.addAction(QStringLiteral("scrollPageUp:"), &VRNDocEditorScrollView::scrollPageUp);
})

namespace {

// The app unit type of the page unit among the measurement centre's four.
constexpr qint64 PageAppUnitType = 0;

} // namespace

VRNDocEditorScrollView::~VRNDocEditorScrollView()
{
    NotificationCenter::defaultCenter()->removeObserver(m_unitObserver);
}

// The order matters: the base class sets itself up first, the clip view is swapped next, and units
// and offsets come last because they reach only rulers that are already installed.
void VRNDocEditorScrollView::init()
{
    VRNDocumentEditorScrollView::init();
    // The observer outlives no scroll view: it is removed in the destructor
    // and holds the view weakly.
    std::weak_ptr<VRNDocEditorScrollView> weakSelf =
        std::static_pointer_cast<VRNDocEditorScrollView>(shared_from_this());
    m_unitObserver = NotificationCenter::defaultCenter()->addObserver(
        VRNAppUnitDidChangeNotification, nullptr, [weakSelf](const NotificationPtr &notification) {
            if (auto self = weakSelf.lock())
                self->handleVRNAppUnitDidChangeNotification(notification);
        });

    // Both are fetched before the swap, because the document view belongs to the old clip view and
    // has to be set again on the new one.
    const auto oldClip = contentView();
    const auto document = documentView();
    auto clip = create<VRNDocCenteringClipView>(oldClip ? oldClip->frame() : Rect());
    setContentView(clip);
    if (document)
        setDocumentView(document);

    auto self = std::static_pointer_cast<ScrollView>(shared_from_this());
    auto horizontal = create<VRNMultiRulerView>(self, VRNMultiRulerView::Horizontal);
    horizontal->setReservedThicknessForMarkers(0);
    auto vertical = create<VRNMultiRulerView>(self, VRNMultiRulerView::Vertical);
    vertical->setReservedThicknessForMarkers(0);
    setHorizontalRulerView(horizontal);
    setVerticalRulerView(vertical);
    setHasHorizontalRuler(true);
    setHasVerticalRuler(true);
    setRulersVisible(true);

    // Before the rulers are set and switched on, horizontalMultiRuler and verticalMultiRuler
    // return null and this call would silently do nothing.
    applyPageUnit();
    setXOffset(0);
    setYOffset(0);
    clip->setDrawsBackground(true);
    setBorderType(BorderType::BezelBorder);
}

const Class &VRNDocEditorScrollView::rulerViewClass()
{
    return VRNMultiRulerView::staticClass();
}

Color VRNDocEditorScrollView::defaultBackgroundColor()
{
    // The platform's light grey.
    return Color::calibratedGray(2.0 / 3.0);
}

void VRNDocEditorScrollView::setBackgroundColor(const Color &color)
{
    m_backgroundColor = color;
    // The clip view paints this colour, so it is redrawn along with the scroll view itself.
    setNeedsDisplay(true);
    if (auto clip = contentView())
        clip->setNeedsDisplay(true);
}

void VRNDocEditorScrollView::applyPageUnit()
{
    const auto center = VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
    setMeasurementUnits(
        VRNUnitTypeAsString(center->measurementUnitTypeForAppUnitType(PageAppUnitType)));
}

void VRNDocEditorScrollView::handleVRNAppUnitDidChangeNotification(
    const NotificationPtr &notification)
{
    // The centre names the app unit type in the user information.
    bool ok = false;
    // The ok flag is needed because a missing or unreadable value converts to 0, which is also the
    // page unit's type and would pass for a page-unit change.
    const qint64 type = notification->userInfo().value(VRNAppUnitTypeKey).toLongLong(&ok);
    if (ok && type == PageAppUnitType)
        applyPageUnit();
}

std::shared_ptr<VRNMultiRulerView> VRNDocEditorScrollView::horizontalMultiRuler() const
{
    // Null both when the ruler is switched off and when it is of another class, so callers need
    // only one test.
    return hasHorizontalRuler()
               ? std::dynamic_pointer_cast<VRNMultiRulerView>(horizontalRulerView())
               : nullptr;
}

std::shared_ptr<VRNMultiRulerView> VRNDocEditorScrollView::verticalMultiRuler() const
{
    return hasVerticalRuler() ? std::dynamic_pointer_cast<VRNMultiRulerView>(verticalRulerView())
                              : nullptr;
}

void VRNDocEditorScrollView::setMeasurementUnits(const QString &unitName)
{
    if (auto ruler = horizontalMultiRuler())
        ruler->setMeasurementUnits(unitName);
    if (auto ruler = verticalMultiRuler())
        ruler->setMeasurementUnits(unitName);
}

QString VRNDocEditorScrollView::measurementUnits() const
{
    if (auto ruler = horizontalMultiRuler())
        return ruler->measurementUnits();
    if (auto ruler = verticalMultiRuler())
        return ruler->measurementUnits();
    return QStringLiteral("Points");
}

void VRNDocEditorScrollView::setXOffset(double offset)
{
    if (auto ruler = horizontalMultiRuler())
        ruler->setOriginOffset(offset);
}

void VRNDocEditorScrollView::setYOffset(double offset)
{
    if (auto ruler = verticalMultiRuler())
        ruler->setOriginOffset(offset);
}

KPLDocView *VRNDocEditorScrollView::innerDocumentView() const
{
    const auto document = documentView();
    // The document view must offer both interfaces, editor and host. A missing document view fails
    // this first cast and also gives null.
    if (!dynamic_cast<VRNDocumentEditorDocumentView *>(document.get()))
        return nullptr;
    auto *host = dynamic_cast<VRNKPLDocViewProtocol *>(document.get());
    return host ? host->documentView().get() : nullptr;
}

void VRNDocEditorScrollView::updateRulerOrigin()
{
    KPLDocView *inner = innerDocumentView();
    const KPLSheetViewPtr sheet = inner ? inner->currentSheet() : nullptr;
    if (!sheet)
        return;
    const Rect sheetBounds = sheet->transformedBounds();
    // Only the x of this point is used. The vertical offset is the top of the sheet's transformed
    // bounds: for a sheet beginning at y 850, setYOffset gets 850.
    Point origin = inner->transformPoint(Point(0, 0));
    // Without a display-origin transform display coordinates are document
    // coordinates.
    if (const auto fromOrigin = inner->fromCurrentDisplayOriginTransform())
        origin = fromOrigin->transformPoint(origin);
    setXOffset(origin.x);
    setYOffset(sheetBounds.minY());
}

void VRNDocEditorScrollView::reflectScrolledClipView(ClipView *clipView)
{
    VRNDocumentEditorScrollView::reflectScrolledClipView(clipView);
    updateRulerOrigin();
    // A vertical scroll leaves the horizontal ruler as it is, and the other
    // way round (a change of origin offset, unit or markers redraws a ruler
    // by itself).
    const Rect frame = clipView ? clipView->frame() : Rect();
    const Rect bounds = clipView ? clipView->bounds() : Rect();
    // Scrolling down from bounds y 0 to 40 with the sizes unchanged marks only the vertical ruler;
    // a zoom that alters both the width and height of the bounds marks both. The first reflection
    // marks both as well.
    const bool horizontal = !m_reflected || frame.minX() != m_reflectedFrame.minX() ||
                            frame.width() != m_reflectedFrame.width() ||
                            bounds.minX() != m_reflectedBounds.minX() ||
                            bounds.width() != m_reflectedBounds.width();
    const bool vertical = !m_reflected || frame.minY() != m_reflectedFrame.minY() ||
                          frame.height() != m_reflectedFrame.height() ||
                          bounds.minY() != m_reflectedBounds.minY() ||
                          bounds.height() != m_reflectedBounds.height();
    // A call without a clip view clears the flag, so the next reflection redraws both rulers
    // whatever its values.
    m_reflected = clipView != nullptr;
    m_reflectedFrame = frame;
    m_reflectedBounds = bounds;
    if (auto ruler = horizontalMultiRuler(); ruler && horizontal)
        ruler->setNeedsDisplay(true);
    if (auto ruler = verticalMultiRuler(); ruler && vertical)
        ruler->setNeedsDisplay(true);
}

// ---- Paging from sheet to sheet

bool VRNDocEditorScrollView::pagingState(unsigned long long &count,
                                         unsigned long long &current) const
{
    // Reports failure only through the result; the beep is left to the calling actions. The two
    // outputs stay untouched if the document view does not show sheets, which is why callers start
    // them at 0.
    auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(documentView().get());
    if (!editor || !innerDocumentView())
        return false;
    count = editor->numberOfEditorObjects();
    current = editor->indexOfCurrentEditorObject();
    return count > 0;
}

void VRNDocEditorScrollView::moveToEditorObject(unsigned long long index)
{
    if (auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(documentView().get()))
        editor->setCurrentEditorObjectIndex(index, false);
}

void VRNDocEditorScrollView::scrollToBeginningOfDocument(Object *)
{
    unsigned long long count = 0, current = 0;
    if (!pagingState(count, current))
        return platform::beep();
    moveToEditorObject(0);
}

void VRNDocEditorScrollView::scrollToEndOfDocument(Object *)
{
    unsigned long long count = 0, current = 0;
    if (!pagingState(count, current))
        return platform::beep();
    // Cannot wrap below zero, since pagingState succeeds only with at least one object.
    moveToEditorObject(count - 1);
}

void VRNDocEditorScrollView::scrollPageDown(Object *)
{
    unsigned long long count = 0, current = 0;
    // Without a current object the first one follows.
    if (!pagingState(count, current))
        return platform::beep();
    // With 5 objects, current index 1 leads to 2, while index 4 gives 5, which fails the test
    // below and beeps.
    const unsigned long long next =
        current == VRNDocumentEditorDocumentView::NotFound ? 0 : current + 1;
    if (next >= count)
        return platform::beep();
    moveToEditorObject(next);
}

void VRNDocEditorScrollView::scrollPageUp(Object *)
{
    unsigned long long count = 0, current = 0;
    // Index 0 is refused before the subtraction, which would wrap round in an unsigned type.
    // Without a current object this action beeps, whereas scrollPageDown goes to the first one.
    if (!pagingState(count, current) || current == 0 ||
        current == VRNDocumentEditorDocumentView::NotFound)
        return platform::beep();
    moveToEditorObject(current - 1);
}
