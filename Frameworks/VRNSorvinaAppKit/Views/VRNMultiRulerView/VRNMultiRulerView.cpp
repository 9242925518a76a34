/*
 * Draws the marks, labels and sheet gaps of a document ruler and keeps the table of units it can
 * measure in. A drawing pass paints the background, finds the inner document view's visible
 * sheets, and draws one scale for a horizontal ruler or one per sheet for a vertical one. Each
 * scale takes its spacing from verifyCachedValues, which recomputes it when the unit's length on
 * the ruler has changed or the cache was dropped. Positions are converted from the scroll view's
 * document view into ruler coordinates, so without that view no scale appears.
 */
#include "Views/VRNMultiRulerView/VRNMultiRulerView.h"

#include "Views/VRNDocEditorScrollView/VRNDocEditorScrollView.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/ScrollView.h"
#include "Runtime/Exception.h"

#include <QHash>

#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNMultiRulerView, [](Class &) {})

namespace {

// The spacing loops stop long before this; it only bounds them against
// values no screen shows (a unit of 1e300 ruler points).
constexpr int MaximumSpacingSteps = 4000;
constexpr double MinimumMarkDistance = 5;
constexpr double MinimumLabelDistance = 40;
constexpr double LabelFontSize = 9.5;

// Built on first use and then shared by all rulers; registerUnitWithName writes through the
// returned reference. The measurement centre's units go in last, so one that shares a name with a
// standard unit replaces it.
QHash<QString, VRNRulerUnit> &unitTable()
{
    static QHash<QString, VRNRulerUnit> table = [] {
        QHash<QString, VRNRulerUnit> units;
        auto add = [&units](const QString &name, const QString &abbreviation, double factor,
                            QList<float> up, QList<float> down) {
            units.insert(name, VRNRulerUnit{name, abbreviation, factor, up, down});
        };
        add(QStringLiteral("Inches"), QStringLiteral("in"), 72.0, {2.0f}, {0.5f});
        // Stepping down alternates halves and fifths, giving marks at 1, 0.5, 0.1 and 0.05 cm.
        add(QStringLiteral("Centimeters"), QStringLiteral("cm"), 28.35, {2.0f}, {0.5f, 0.2f});
        add(QStringLiteral("Points"), QStringLiteral("pt"), 1.0, {10.0f}, {0.5f});
        add(QStringLiteral("Picas"), QStringLiteral("pc"), 12.0, {2.0f}, {0.5f});
        // The application's five units, as the measurement centre registers
        // them for rulers.
        VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
        for (const VRNRulerUnit &unit : VRNApplicationMeasurementCenter::registeredRulerUnits())
            units.insert(unit.unitName, unit);
        return units;
    }();
    return table;
}

} // namespace

VRNMultiRulerView::VRNMultiRulerView(const std::shared_ptr<ScrollView> &scrollView,
                                     Orientation orientation)
    : VRNDocumentRulerView(orientation == Horizontal ? Rect(0, 0, 100, DefaultRuleThickness)
                                                     : Rect(0, 0, DefaultRuleThickness, 100),
                           orientation == Horizontal),
      m_scrollView(scrollView)
{
    m_unit = unitTable().value(QStringLiteral("Points"));
    if (scrollView)
        setClientView(scrollView->documentView());
}

void VRNMultiRulerView::mouseDown(const Event &event)
{
    const auto scroll = scrollView();
    const auto client = scroll ? scroll->documentView() : nullptr;
    // The cast of a null pointer is null, so a ruler without a scroll view or document view falls
    // through to the base class.
    if (auto *delegate = dynamic_cast<VRNRulerViewDelegate *>(client.get())) {
        delegate->rulerViewHandleMouseDown(*this, event);
        return;
    }
    VRNDocumentRulerView::mouseDown(event);
}

void VRNMultiRulerView::registerUnitWithName(const QString &name, const QString &abbreviation,
                                             double unitToPointsConversionFactor,
                                             const QList<float> &stepUpCycle,
                                             const QList<float> &stepDownCycle)
{
    bool settles = !stepUpCycle.isEmpty() && !stepDownCycle.isEmpty();
    // NaN fails the comparisons and is refused in either cycle; infinity passes the test against 1
    // and needs the extra check.
    for (float up : stepUpCycle)
        settles = settles && up > 1.0f && std::isfinite(up);
    for (float down : stepDownCycle)
        settles = settles && down > 0.0f && down < 1.0f;
    if (!settles)
        throw Exception(
            InvalidArgumentException,
            QStringLiteral("The step cycles of unit %1 cannot settle a scale").arg(name));
    unitTable().insert(name, VRNRulerUnit{name, abbreviation, unitToPointsConversionFactor,
                                          stepUpCycle, stepDownCycle});
}

std::optional<VRNRulerUnit> VRNMultiRulerView::registeredUnit(const QString &name)
{
    const auto found = unitTable().constFind(name);
    if (found == unitTable().constEnd())
        return std::nullopt;
    return *found;
}

void VRNMultiRulerView::setMeasurementUnits(const QString &unitName)
{
    const auto unit = registeredUnit(unitName);
    if (!unit)
        throw Exception(InvalidArgumentException,
                        QStringLiteral("Unknown measurement unit %1").arg(unitName));
    // The ruler keeps its own copy, so registering the name again does not alter it until the unit
    // is set again.
    m_unit = *unit;
    // Needed even if the new unit has the same length: verifyCachedValues compares only lengths
    // and would otherwise keep spacing made from the old unit's cycles.
    invalidateHashMarks();
}

void VRNMultiRulerView::setOriginOffset(double offset)
{
    if (m_originOffset == offset)
        return;
    // The cached spacing stays valid, because the offset moves the scale without changing its
    // distances.
    m_originOffset = offset;
    setNeedsDisplay(true);
}

void VRNMultiRulerView::setRuleThickness(double thickness)
{
    m_ruleThickness = thickness;
    const Rect f = frame();
    setFrameSize(isHorizontal() ? Size(f.width(), requiredThickness())
                                : Size(requiredThickness(), f.height()));
    setNeedsDisplay(true);
}

void VRNMultiRulerView::setReservedThicknessForMarkers(double thickness)
{
    m_reservedThicknessForMarkers = thickness;
    // Going through the setter resizes the frame: a rule of 16 with 10 reserved becomes 26 thick.
    setRuleThickness(m_ruleThickness);
}

void VRNMultiRulerView::invalidateHashMarks()
{
    m_cacheIsValid = false;
    setNeedsDisplay(true);
}

// Both cycles repeat without end. With a step-down cycle of {0.5, 0.2}, k = 0, -1, -2 give 2, 5,
// 2. An empty cycle gives 1, which avoids a remainder by zero.
double VRNMultiRulerView::stepForIndex(qint64 k) const
{
    if (k >= 1) {
        const auto &up = m_unit.stepUpCycle;
        return up.isEmpty() ? 1.0 : double(up.at(qsizetype((k - 1) % up.size())));
    }
    const auto &down = m_unit.stepDownCycle;
    if (down.isEmpty())
        return 1.0;
    // Dividing as float turns 0.2f into exactly 5; in double it would come out slightly below.
    return double(1.0f / down.at(qsizetype((-k) % down.size())));
}

double VRNMultiRulerView::currentUnitToRuler() const
{
    const auto scroll = scrollView();
    const auto document = scroll ? scroll->documentView() : nullptr;
    if (!document)
        return 0;
    const double factor = m_unit.pointsPerUnit;
    // The conversion brings in the magnification: a unit of 72 points at 200% measures 144 on the
    // ruler. The absolute value drops a sign that a flipped axis may introduce.
    const Size size = convertSizeFromView(Size(factor, factor), document.get());
    return std::abs(isHorizontal() ? size.width : size.height);
}

bool VRNMultiRulerView::verifyCachedValues()
{
    // The platform asks for new hash marks when the scale changes; here a
    // changed unit length does the same.
    const double unitToRuler = currentUnitToRuler();
    if (m_cacheIsValid && unitToRuler == m_unitToRuler)
        return true;
    m_cacheIsValid = false;
    // Written as a negated comparison so that NaN is refused along with zero.
    if (!(unitToRuler > 0) || !std::isfinite(unitToRuler))
        return false;
    m_unitToRuler = unitToRuler;

    // The distance is first divided until it is no more than 5, then multiplied back up until it
    // is at least 5, with k tracking the position in the cycles. For 72 ruler points per unit and
    // cycles {2} and {0.5}, it falls through 36, 18 and 9 to 4.5 at k = -4, then returns to 9 at k
    // = -3. Throughout, stepForIndex(k + 1) is the next factor upward.
    double markDistance = unitToRuler;
    qint64 k = 0;
    for (int n = 0; markDistance > MinimumMarkDistance && n < MaximumSpacingSteps; ++n) {
        markDistance /= stepForIndex(k);
        --k;
    }
    double s = stepForIndex(k + 1);
    for (int n = 0; markDistance < MinimumMarkDistance && n < MaximumSpacingSteps; ++n) {
        markDistance *= s;
        s = stepForIndex(k + 2);
        ++k;
    }
    // Catches a loop that ran out of steps before reaching a usable distance.
    if (!(markDistance >= MinimumMarkDistance) || !std::isfinite(markDistance))
        return false;
    m_markDistance = markDistance;
    // The counts follow the next two steps up, so 72 points per unit gives a middle mark every 2
    // marks and a big one every 4. They serve as divisors in the drawing loop and must not fall
    // below 1.
    m_marksToMidMark = std::max<qint64>(1, qint64(std::nearbyint(s)));
    m_marksToBigMark =
        std::max<qint64>(1, qint64(std::nearbyint(stepForIndex(k + 2))) * m_marksToMidMark);

    // Labels continue up the same steps from the mark distance, so they fall on marks: 9 grows
    // through 18 and 36 to 72, one label every 8 marks.
    double labelDistance = markDistance;
    qint64 j = k + 1;
    for (int n = 0; labelDistance < MinimumLabelDistance && n < MaximumSpacingSteps; ++n) {
        labelDistance *= stepForIndex(j);
        ++j;
    }
    m_labelDistance = labelDistance;
    m_marksToLabel = std::max<qint64>(1, qint64(std::nearbyint(labelDistance / markDistance)));

    const double t = labelDistance / unitToRuler;
    if (t >= 1) {
        m_labelFormat = QStringLiteral("%1.f");
    } else {
        // Enough decimals to show the first significant digit of the label step: a step of 0.05
        // units gives log10(20) = 1.3, hence 2 digits and "%.2f".
        const int digits = std::clamp(int(std::ceil(std::log10(1 / t))), 1, 12);
        m_labelFormat = QString::asprintf("%%.%df", digits);
    }
    m_cacheIsValid = true;
    return true;
}

// The returned pointer does not keep the view alive; the drawing methods fetch it anew on each
// call instead of storing it.
KPLDocView *VRNMultiRulerView::innerDocumentView() const
{
    const auto scroll = scrollView();
    const auto document = scroll ? scroll->documentView() : nullptr;
    auto *host = dynamic_cast<VRNKPLDocViewProtocol *>(document.get());
    return host ? host->documentView().get() : nullptr;
}

void VRNMultiRulerView::drawRect(const Rect &dirtyRect, GraphicsContext &context)
{
    const Rect b = bounds();
    context.setFillColor(Color::deviceGray(0.95));
    context.fillRect(dirtyRect);
    context.setFillColor(Color::deviceGray(0.6));
    if (isHorizontal())
        context.fillRect(Rect(b.minX(), b.maxY() - 1, b.width(), 1));
    else
        context.fillRect(Rect(b.maxX() - 1, b.minY(), 1, b.height()));
    drawHashMarksAndLabelsInRect(dirtyRect, context);
    // The lines that mark an extent while objects are made or dragged.
    context.setFillColor(Color::deviceRGB(0.85, 0.1, 0.1));
    for (double line : rulerlineLocations()) {
        if (isHorizontal())
            context.fillRect(Rect(std::round(line), b.minY(), 1, b.height()));
        else
            context.fillRect(Rect(b.minX(), std::round(line), b.width(), 1));
    }
}

void VRNMultiRulerView::drawHashMarksAndLabelsInRect(const Rect &rect, GraphicsContext &context)
{
    KPLDocView *inner = innerDocumentView();
    if (!inner)
        return;
    const QList<KPLSheetViewPtr> visible = inner->visibleSheetViews();
    if (visible.isEmpty())
        return;
    if (isHorizontal()) {
        // One scale, the same for every sheet: drawn once.
        drawHashMarksAndLabelsForSheetView(nullptr, rect, context);
        return;
    }
    const QList<KPLSheetViewPtr> all = inner->sheetViews();
    for (const KPLSheetViewPtr &sheet : visible) {
        drawHashMarksAndLabelsForSheetView(sheet.get(), rect, context);
        // Compared with all sheets, not the visible ones, so the last visible sheet still gets its
        // gap when another follows. Painting it after the scale covers any label that runs into
        // the gap.
        if (!all.isEmpty() && all.last() != sheet)
            drawRulerSeparatorForSheetView(*sheet, rect, context);
    }
}

void VRNMultiRulerView::drawHashMarksAndLabelsForSheetView(const KPLSheetView *sheet,
                                                           const Rect &rect,
                                                           GraphicsContext &context)
{
    const auto scroll = scrollView();
    const auto document = scroll ? scroll->documentView() : nullptr;
    KPLDocView *inner = innerDocumentView();
    const bool vertical = !isHorizontal();
    if (!document || (vertical && (!sheet || !inner)))
        return;
    const double baseline = baselineLocation();
    const qor::StringAttributes attributes{qor::systemFontOfSize(LabelFontSize), Color::black()};

    const Rect docBounds = document->bounds();
    // The sheet's rectangles in the document view's coordinates.
    const Rect sheetBounds =
        vertical ? inner->convertRectToHost(sheet->transformedBounds()) : Rect();
    const double offset = vertical ? sheetBounds.minY() : originOffset();
    // The offset is added to both coordinates because only the one along the ruler is read.
    const Point zeroPoint = convertPointFromView(
        Point(docBounds.minX() + offset, docBounds.minY() + offset), document.get());
    const double zero = vertical ? zeroPoint.y : zeroPoint.x;

    if (!verifyCachedValues())
        return;

    const Rect docRect = convertRectFromView(docBounds, document.get());
    Rect band;
    double start = 0;
    if (vertical) {
        // The scale covers the sheet's work area while its zero comes from the sheet's own bounds,
        // so marks above the sheet's top have negative values.
        const Rect sheetRect = convertRectFromView(
            inner->convertRectToHost(sheet->transformedBoundsWithWorkArea()), document.get());
        const Rect inside = docRect.intersected(sheetRect);
        band = Rect(baseline, inside.minY(), 1, inside.height());
        start = inside.minY();
    } else {
        band = Rect(docRect.minX(), baseline, docRect.width(), 1);
        start = docRect.minX();
    }
    const Rect drawn = band.intersected(rect);
    if (drawn.isEmpty())
        return;
    const double from = vertical ? drawn.minY() : drawn.minX();
    const double to = from + (vertical ? drawn.height() : drawn.width());

    // Marks: one path of hairlines across the ruler.
    const double md = m_markDistance;
    // Takes the marks whose positions lie within the drawn stretch: with zero at 20, a distance of
    // 9 and a stretch from 0 to 50, i runs from -2 (at 2) to 3 (at 47).
    const qint64 first = qint64(std::ceil((from - zero) / md));
    const qint64 last = qint64(std::floor((to - zero) / md));
    context.saveGState();
    context.beginPath();
    for (qint64 i = first; i <= last; ++i) {
        const double p = std::floor(double(i) * md + zero) + 0.5;
        double length = 2;
        // Tested from the longest mark down, since a labelled mark may also be a big or middle
        // one. Negative multiples also leave remainder 0, so the pattern continues before zero.
        if (i % m_marksToLabel == 0)
            length = 11;
        else if (i % m_marksToBigMark == 0)
            length = 6;
        else if (i % m_marksToMidMark == 0)
            length = 4;
        if (vertical) {
            context.moveTo(baseline, p);
            context.lineTo(baseline + length, p);
        } else {
            context.moveTo(p, baseline);
            context.lineTo(p, baseline + length);
        }
    }
    context.setStrokeColor(Color::black());
    context.setLineWidth(0);
    context.strokePath();
    context.restoreGState();

    // Labels.
    const double labelStep = double(m_marksToLabel) * md;
    // Rounding down includes the label that begins before the redrawn stretch, as its text may
    // reach into it. With a step of 100 and zero at 0, redrawing from 250 starts at the label at
    // 200. A label before the scale's own start is skipped.
    const qint64 a = qint64(std::floor((from - zero) / labelStep));
    const qint64 lastLabel = qint64(std::floor((to - zero) / labelStep));
    const qint64 firstLabel = double(a) * labelStep + zero < start ? a + 1 : a;
    const QByteArray format = m_labelFormat.toLatin1();
    for (qint64 j = firstLabel; j <= lastLabel; ++j) {
        const double p = double(j) * labelStep + zero;
        double value = (p - zero) / m_unitToRuler;
        if (value == 0)
            value = 0; // never "-0"
        // The format must hold exactly one floating-point conversion, since the double is its only
        // argument.
        const QString text = QString::asprintf(format.constData(), value);
        const Size size = qor::sizeOfString(text, attributes.font);
        if (vertical) {
            const double x = std::floor(m_ruleThickness + baseline - size.height);
            const double y = std::floor(p + 1 + size.width + 1);
            context.saveGState();
            // Translating, rotating and translating back turns the text about (x, y). It then runs
            // upward from y: for a mark at 100 and a text width of 20, from 122 to 102, just below
            // the mark.
            context.concatCTM(AffineTransform::translation(x, y));
            context.concatCTM(AffineTransform::rotationByDegrees(-90));
            context.concatCTM(AffineTransform::translation(-x, -y));
            qor::drawString(context, text, attributes, Point(x, y), true);
            context.restoreGState();
        } else {
            qor::drawString(context, text, attributes,
                            Point(std::floor(p + 4), std::floor(baseline + 15 - size.height)),
                            true);
        }
    }
}

void VRNMultiRulerView::drawRulerSeparatorForSheetView(const KPLSheetView &sheet, const Rect &rect,
                                                       GraphicsContext &context)
{
    if (isHorizontal())
        return;
    KPLDocView *inner = innerDocumentView();
    const auto scroll = scrollView();
    const auto document = scroll ? scroll->documentView() : nullptr;
    if (!inner || !document)
        return;
    const QList<KPLSheetViewPtr> all = inner->sheetViews();
    qsizetype index = -1;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all.at(i).get() == &sheet)
            index = i;
    // Neither a sheet missing from the list nor the last one has a following gap.
    if (index < 0 || index + 1 >= all.size())
        return;
    const Rect a = convertRectFromView(
        inner->convertRectToHost(sheet.transformedBoundsWithWorkArea()), document.get());
    const Rect c = convertRectFromView(
        inner->convertRectToHost(all.at(index + 1)->transformedBoundsWithWorkArea()),
        document.get());
    const Rect b = bounds();
    // Spans the full ruler width between the two work areas: one ending at 300 and the next
    // starting at 320 leave a strip 20 high.
    const Rect gap(b.minX(), a.maxY(), b.width(), c.minY() - a.maxY());
    const Rect filled = gap.intersected(rect);
    if (filled.isEmpty())
        return;
    auto *editorScroll = dynamic_cast<VRNDocEditorScrollView *>(scroll.get());
    context.setFillColor(editorScroll ? editorScroll->backgroundColor()
                                      : VRNDocEditorScrollView::defaultBackgroundColor());
    context.fillRect(filled);
}
