/*
 * Keeps a sheet's lazily built content, its print marks setting with the bleed box derived from
 * it, and its smart guides, and paints the sheet in two phases. A content builder is stored first
 * and runs when a subview query needs its result, so those queries pass through ensureContent.
 * Phase 0 of drawRect lays down the paper; the other phase puts helplines, veil, bleed line, smart
 * guides and marks over it. The mark helpers share m_printMarksInfo and the graphics state that
 * drawMarks sets up, so they must be entered through drawMarks. The document's model is not stored
 * here but looked up from the current drawing context during a pass.
 */
#include "KPLSheetView.h"

#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentModel/KPLDoc/VRNPrintInfo.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/VRNKPLViewDrawingContext.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKit/QORStringDrawing/QORStringDrawing.h"
#include "AppKitExtensions/BezierPathDrawing.h"
#include "AppKitExtensions/BezierPathShapes.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/Log.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(KPLSheetView, [](platform::Class &c) { c.setVersion(1); })

namespace {

const QString SheetViewStateKey = QStringLiteral("SheetView");
const QString DocumentViewModelKey = QStringLiteral("DocumentViewModel");

const QString &SmartGuidesColorAttribute = KPLSmartGuidesGUIColorTypeAttributeName;

} // namespace

// The model held by a KPLView drawing context wins; the context's keyed state is consulted when
// there is no such context or its variant is invalid. Callers must expect null, which is what they
// get outside a drawing pass.
std::shared_ptr<KPLDocController> KPLDocControllerOfCurrentDrawing()
{
    const std::shared_ptr<VRNContext> context = VRNContext::currentContext();
    if (!context)
        return nullptr;
    QVariant model;
    if (const auto drawing = std::dynamic_pointer_cast<VRNKPLViewDrawingContext>(context))
        model = drawing->documentViewModel();
    if (!model.isValid())
        model = context->stateForKey(DocumentViewModelKey);
    return platform::objectFromVariant<KPLDocController>(model);
}

std::shared_ptr<KPLSheetView> KPLSheetView::sheetViewWithBounds(const platform::Rect &bounds,
                                                                const VRNTransformPrefixPtr &prefix)
{
    return viewWithBounds<KPLSheetView>(bounds, prefix);
}

void KPLSheetView::init()
{
    Super::init();
    // The optional is engaged with a default info, so a new sheet differs from one whose info was
    // cleared with nullopt: it has a bleed box shape from the start.
    m_printMarksInfo = VRNPrintMarksInfo();
    updateBleedBoxShape();
}

// ---- Structure

void KPLSheetView::setContentBuilder(ContentBuilder builder,
                                     const std::optional<platform::Rect> &workArea)
{
    // Nothing is built here. Setting a builder after the earlier one has run makes ensureContent
    // add another subview; the first one is not replaced.
    m_contentBuilder = std::move(builder);
    m_contentWorkArea = workArea;
}

// Const because the const queries below trigger it; the mutable builder doubles as the "still
// pending" flag.
void KPLSheetView::ensureContent() const
{
    if (!m_contentBuilder)
        return;
    // The builder is taken out of the member before it runs, so a builder that queries this sheet
    // re-enters ensureContent and returns at once instead of recursing. The explicit null is
    // needed because a moved-from std::function has an unspecified state. A builder that answers
    // null is used up as well and is not tried again.
    const ContentBuilder builder = std::move(m_contentBuilder);
    m_contentBuilder = nullptr;
    const KPXAbstractViewPtr content = builder();
    if (!content)
        return;
    // The work area is set before the view joins the sheet, so the content is never a subview with
    // its old work area.
    if (m_contentWorkArea)
        content->setWorkArea(*m_contentWorkArea);
    const_cast<KPLSheetView *>(this)->addSubview(content);
}

// This override and the next two build pending content before asking the base class, which would
// otherwise answer from a subview list that still lacks it.
QList<KPXAbstractViewPtr> KPLSheetView::hitableSubviews() const
{
    ensureContent();
    return Super::hitableSubviews();
}

bool KPLSheetView::chooseSubviewsToDisplay(quint64 flags, QList<KPXAbstractViewPtr> &views) const
{
    ensureContent();
    return Super::chooseSubviewsToDisplay(flags, views);
}

QList<KPXAbstractViewPtr> KPLSheetView::subviewsInFocus() const
{
    ensureContent();
    return Super::subviewsInFocus();
}

QList<KPXAbstractViewPtr> KPLSheetView::pageContainerViews() const
{
    ensureContent();
    return subviewsOfKind(&KPLPageContainerView::staticClass());
}

QList<KPXAbstractViewPtr> KPLSheetView::pageContainerLayerViewsInFocus() const
{
    QList<KPXAbstractViewPtr> result;
    // A layer in focus in several spreads is kept at its first position, so the order follows the
    // spreads.
    for (const KPXAbstractViewPtr &spread : pageContainerViews())
        for (const KPXAbstractViewPtr &layer : spread->subviewsInFocus())
            if (!result.contains(layer))
                result.append(layer);
    return result;
}

void KPLSheetView::setEditStateOfSelectedFrameViewsTo(KPXEditState editState)
{
    // The layers are gathered into a finished list before the first state changes, so a change of
    // focus caused by setEditState cannot disturb the outer loop.
    for (const KPXAbstractViewPtr &layer : pageContainerLayerViewsInFocus())
        for (const KPXAbstractViewPtr &frame :
             layer->subviewsOfKind(&KPLFrameView::staticClass(), KPXSearchSelectedOnly))
            frame->setEditState(editState);
}

bool KPLSheetView::isCoverSheetView() const
{
    // The static cast holds because pageContainerViews filters by that very class. One cover
    // spread is enough; a sheet without spreads is no cover.
    for (const KPXAbstractViewPtr &spread : pageContainerViews())
        if (std::static_pointer_cast<KPLPageContainerView>(spread)->isCoverPageContainerView())
            return true;
    return false;
}

// ---- Print marks

void KPLSheetView::setPrintMarksInfo(const std::optional<VRNPrintMarksInfo> &info)
{
    m_printMarksInfo = info;
    if (info) {
        // The rects serve as four separate margins, not as areas, so the maximum is taken per
        // component and not as a union. Current {10, 10, 20, 20}, marks {15, 5, 15, 25} and bleeds
        // {8, 8, 8, 8} give {15, 10, 20, 25}. Clearing the info leaves the work area as it is.
        const platform::Rect current = workArea();
        const platform::Rect marks = info->pageMarkArea();
        const platform::Rect bleeds = info->bleedArea();
        setWorkArea({std::max({current.minX(), marks.minX(), bleeds.minX()}),
                     std::max({current.minY(), marks.minY(), bleeds.minY()}),
                     std::max({current.width(), marks.width(), bleeds.width()}),
                     std::max({current.height(), marks.height(), bleeds.height()})});
    }
    // Must follow the assignment of the info, from which bleedBox takes its margins.
    updateBleedBoxShape();
}

platform::Rect KPLSheetView::bleedBox() const
{
    if (!m_printMarksInfo)
        return pathBounds();
    return VRNPrintMarksInfo::growRect(pathBounds(), m_printMarksInfo->bleedArea());
}

// Stores a snapshot of bleedBox, which itself is computed afresh on each call. Without an info the
// shape stays null, although bleedBox still answers the path bounds.
void KPLSheetView::updateBleedBoxShape()
{
    m_bleedBoxShape.reset();
    if (m_printMarksInfo)
        m_bleedBoxShape =
            KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(bleedBox()));
}

// ---- Smart guides

void KPLSheetView::addSmartGuidePath(const platform::BezierPath &path)
{
    m_smartGuidePaths.append(path);
    setNeedsDisplayInRect(path.bounds());
}

void KPLSheetView::removeAllSmartGuides()
{
    // The old paths are the record of which areas need repainting, so they are invalidated before
    // the list is cleared.
    for (const platform::BezierPath &path : std::as_const(m_smartGuidePaths))
        setNeedsDisplayInRect(path.bounds());
    m_smartGuidePaths.clear();
}

// ---- Drawing

void KPLSheetView::setToContext(VRNContext &context)
{
    context.setObjectToStateForKey(platform::toVariant(self()), SheetViewStateKey);
}

void KPLSheetView::addClip()
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    // On screen the clip reaches to the work area, so that the veil and marks around the paper
    // stay visible. Elsewhere it is the bleed box, which is the bare paper when there is no info.
    if (gc->isDrawingToScreen())
        gc->clipToRect(boundsWithWorkArea());
    else
        gc->clipToRect(bleedBox());
}

void KPLSheetView::drawDocumentDomainHelplinesInRect(const platform::Rect &rect, quint64 flags,
                                                     int phase)
{
    const std::shared_ptr<KPLDocController> model = KPLDocControllerOfCurrentDrawing();
    if (!model)
        return;
    // The helplines belong to the document's domain, found by identifier; without a model or a
    // registered domain nothing is drawn.
    if (const VRNDocumentDomainPtr domain =
            VRNDocumentDomainServer::sharedDocumentDomainServer().domainWithIdentifier(
                model->documentDomainIdentifier()))
        domain->drawHelplinesForSheetView(this, rect, flags, phase);
}

void KPLSheetView::drawRect(const platform::Rect &rect, quint64 flags, int phase)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    const bool printing = flags & KPLDrawingPrinting;
    if (phase == 0) {
        // The white ground and the paper's outline are screen aids and must not reach the printer.
        // The ground covers the work area too, not just the paper.
        if (!printing) {
            gc->saveGState();
            gc->setFillColor(platform::Color::deviceCMYK(0, 0, 0, 0, 1));
            gc->fillRect(boundsWithWorkArea());
            gc->setStrokeColor(platform::Color::calibratedGray(0.5));
            VRNAppKit::strokeAsHelpPath(platform::BezierPath::withRect(pathBounds()));
            gc->restoreGState();
        }
        if (flags & KPLDrawingShowsGuides)
            drawDocumentDomainHelplinesInRect(rect, flags, 0);
    } else {
        if (flags & KPLDrawingShowsGuides) {
            drawDocumentDomainHelplinesInRect(rect, flags, 1);
            // An all-zero bleed area means no bleeds, and then both the veil and the red line are
            // left out.
            if (m_printMarksInfo && m_printMarksInfo->bleedArea() != platform::Rect()) {
                gc->saveGState();
                platform::BezierPath veil = platform::BezierPath::withRect(boundsWithWorkArea());
                // The paper's outline is reversed to cut a hole: by the nonzero winding rule a
                // point on the paper counts 1 - 1 = 0 and stays clear, while a point in the margin
                // counts 1 and gets the 60 % white.
                veil.appendPath(
                    platform::BezierPath::withRect(pathBounds()).bezierPathByReversingPath());
                gc->setFillColor(platform::Color::calibratedGray(1.0, 0.6));
                gc->fillPath(veil);
                gc->setStrokeColor(platform::Color::calibratedRGB(1, 0, 0));
                gc->setLineDash(0, {1, 1});
                VRNAppKit::strokeAsHelpPath(platform::BezierPath::withRect(bleedBox()));
                gc->restoreGState();
            }
            if (!m_smartGuidePaths.isEmpty()) {
                const std::shared_ptr<KPLDocController> model = KPLDocControllerOfCurrentDrawing();
                // Without a model the guides are still drawn, with colour type 0.
                const int type = model ? int(model->unsignedSetting(SmartGuidesColorAttribute)) : 0;
                gc->saveGState();
                gc->setStrokeColor(VRNGUIColor::colorForGUIColorType(type));
                for (const platform::BezierPath &guide : std::as_const(m_smartGuidePaths))
                    VRNAppKit::strokeAsHelpPath(guide);
                gc->restoreGState();
            }
        }
        // Outside the guides test, so marks appear with guides switched off too. Coming after the
        // veil, they are not dimmed by it.
        drawMarks(rect, flags);
    }
    Super::drawRect(rect, flags, phase);
}

// Precondition: m_printMarksInfo is engaged, as drawMarks checks before it calls the helpers. The
// width goes on a copy since the caller's path is const, and on the context as well.
void KPLSheetView::strokeMark(const platform::BezierPath &path) const
{
    platform::BezierPath mark = path;
    mark.setLineWidth(m_printMarksInfo->marksLineWidth());
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    gc->setLineWidth(m_printMarksInfo->marksLineWidth());
    gc->strokePath(mark);
}

void KPLSheetView::drawMarks(const platform::Rect &, quint64)
{
    if (!m_printMarksInfo || m_printMarksInfo->marksMask() == 0 ||
        !m_printMarksInfo->marksVisible())
        return;
    const std::shared_ptr<KPLDocController> model = KPLDocControllerOfCurrentDrawing();
    const std::shared_ptr<KPLColor> registration = model ? model->registrationColor() : nullptr;
    // Marks are drawn in the registration colour or not at all; there is no fallback colour.
    if (!registration) {
        platform::log(
            QStringLiteral("Could not draw marks of sheet. No Registration color found."));
        return;
    }
    const platform::Color color = registration->NSColorObject();
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    gc->saveGState();
    // The cut, bleed and crop helpers set no colour of their own and rely on this one. The save
    // and restore around them keep it from leaking into later drawing.
    gc->setFillAndStrokeColor(color);
    const platform::Rect trim = pathBounds();
    const quint64 mask = m_printMarksInfo->marksMask();
    if (mask & VRNPrintCutMarks)
        drawCutMarks(trim);
    if (mask & VRNPrintBleedMarks)
        drawBleedMarks(trim);
    if (mask & VRNPrintCropMarks)
        drawCropMarks(trim);
    if (mask & (VRNPrintColorBars | VRNPrintGreyBars))
        drawColorBars(trim, color);
    if (mask & VRNPrintInfoLine)
        drawInfoLine(trim, color, model.get());
    gc->restoreGState();
}

// Two lines at each corner extend the paper's edges outward, starting D away so that they never
// touch the trim. With minY 0, D 6 and L 12, the upper lines run from y -6 to -18.
void KPLSheetView::drawCutMarks(const platform::Rect &t) const
{
    const double L = m_printMarksInfo->marksLength();
    const double D = m_printMarksInfo->marksOffset();
    using VRNAppKit::bezierPathWithLineFrom;
    for (const double x : {t.minX(), t.maxX()}) {
        strokeMark(bezierPathWithLineFrom({x, t.minY() - D}, {x, t.minY() - D - L}));
        strokeMark(bezierPathWithLineFrom({x, t.maxY() + D}, {x, t.maxY() + D + L}));
    }
    for (const double y : {t.minY(), t.maxY()}) {
        strokeMark(bezierPathWithLineFrom({t.minX() - D, y}, {t.minX() - D - L, y}));
        strokeMark(bezierPathWithLineFrom({t.maxX() + D, y}, {t.maxX() + D + L, y}));
    }
}

// Each mark fills an L by L square that touches a corner of the bleed box from outside, so the
// bleeds place it and the marks offset plays no part. With minX 0, a left bleed of 9 and L 12, the
// left squares span x -21 to -9.
void KPLSheetView::drawBleedMarks(const platform::Rect &t) const
{
    const double L = m_printMarksInfo->marksLength();
    const double l = m_printMarksInfo->leftBleed(), top = m_printMarksInfo->topBleed();
    const double r = m_printMarksInfo->rightBleed(), b = m_printMarksInfo->bottomBleed();
    using VRNAppKit::bezierPathWithBleedMarkInRect;
    strokeMark(bezierPathWithBleedMarkInRect({t.minX() - l - L, t.minY() - top - L, L, L}, 6));
    strokeMark(bezierPathWithBleedMarkInRect({t.minX() - l - L, t.maxY() + b, L, L}, 5));
    strokeMark(bezierPathWithBleedMarkInRect({t.maxX() + r, t.minY() - top - L, L, L}, 7));
    strokeMark(bezierPathWithBleedMarkInRect({t.maxX() + r, t.maxY() + b, L, L}, 4));
}

// Each mark sits in a square of side 2L, centred on a paper side and D away from it. For a trim
// from x 0 to 100 with minY 0, L 12 and D 6, the upper square spans x 38 to 62 and y -30 to -6.
void KPLSheetView::drawCropMarks(const platform::Rect &t) const
{
    const double L = m_printMarksInfo->marksLength();
    const double D = m_printMarksInfo->marksOffset();
    using VRNAppKit::bezierPathWithCropMarkInRect;
    strokeMark(bezierPathWithCropMarkInRect({t.midX() - L, t.minY() - 2 * L - D, 2 * L, 2 * L}));
    strokeMark(bezierPathWithCropMarkInRect({t.midX() - L, t.maxY() + D, 2 * L, 2 * L}));
    strokeMark(bezierPathWithCropMarkInRect({t.minX() - 2 * L - D, t.midY() - L, 2 * L, 2 * L}));
    strokeMark(bezierPathWithCropMarkInRect({t.maxX() + D, t.midY() - L, 2 * L, 2 * L}));
}

void KPLSheetView::drawColorBars(const platform::Rect &t, const platform::Color &registration) const
{
    const double L = m_printMarksInfo->marksLength();
    const double D = m_printMarksInfo->marksOffset();
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    // One square at the origin serves for all swatches; moving the coordinate system places it.
    const platform::BezierPath square = platform::BezierPath::withRect({0, 0, L, L});
    const auto paint = [&](const platform::Color &fill) {
        gc->setFillColor(fill);
        gc->fillPath(square);
        // The outline keeps the swatch without ink visible. The stroke colour is set on each call,
        // so paint does not depend on what was drawn before.
        gc->setStrokeColor(registration);
        strokeMark(square);
    };
    gc->saveGState();
    // With minY 0, L 12 and D 6 the row spans y -36 to -24. It starts at the left edge and grows
    // to the right by L per swatch.
    gc->translateCTM(t.minX(), t.minY() - 2 * (L + D));
    const platform::Color colors[] = {platform::Color::deviceCMYK(1, 0, 0, 0, 1),
                                      platform::Color::deviceCMYK(0, 1, 0, 0, 1),
                                      platform::Color::deviceCMYK(0, 0, 1, 0, 1),
                                      platform::Color::deviceCMYK(0, 0, 0, 1, 1),
                                      platform::Color::deviceCMYK(0, 1, 1, 0, 1),
                                      platform::Color::deviceCMYK(1, 0, 1, 0, 1),
                                      platform::Color::deviceCMYK(1, 1, 0, 0, 1),
                                      platform::Color::deviceCMYK(0, 0, 0, 0, 1),
                                      registration};
    for (const platform::Color &color : colors) {
        paint(color);
        gc->translateCTM(L, 0);
    }
    // The translations add up, so the state is restored before the second row is placed; otherwise
    // that row would start from where the first one ended.
    gc->restoreGState();
    gc->saveGState();
    // The tints begin flush with the right edge and run leftwards, so the blank swatch is
    // rightmost and the full one leftmost, its left side at maxX - 11L.
    gc->translateCTM(t.maxX() - L, t.minY() - 2 * (L + D));
    // Eleven tints from 0 to 1 in steps of a tenth.
    for (int step = 0; step <= 10; ++step) {
        // Dividing the integer step avoids the rounding drift of adding 0.1 repeatedly and ends at
        // exactly 1. All four inks get the same tint.
        const double tint = step / 10.0;
        paint(platform::Color::deviceCMYK(tint, tint, tint, tint, 1));
        gc->translateCTM(-L, 0);
    }
    gc->restoreGState();
}

void KPLSheetView::drawInfoLine(const platform::Rect &t, const platform::Color &registration,
                                KPLDocController *viewModel) const
{
    // A running print operation takes precedence, as it supplies both the print info and the page
    // being printed. Otherwise the model's print info is used with a default page, and with
    // neither both stay at their defaults.
    const VRNPrintInfo *running = VRNPrintInfo::currentPrintOperation();
    KPLDocExtensions::PrintedPage page;
    platform::PrintInfo printInfo;
    if (running) {
        printInfo = running->basePrintInfo();
        page = running->printedPage();
    } else if (viewModel) {
        printInfo = viewModel->printInfo();
    }
    const std::shared_ptr<KPLDoc> model = viewModel ? viewModel->document() : nullptr;
    const QString line =
        KPLDocExtensions::printInfoLineStringForDocument(printInfo, model.get(), page);
    if (line.isEmpty())
        return;
    const double L = m_printMarksInfo->marksLength();
    const double D = m_printMarksInfo->marksOffset();
    qor::StringAttributes attributes{qor::systemFontOfSize(8), registration};
    // The text starts at the paper's left edge, level with the far side of the lower crop mark,
    // which spans maxY + D to maxY + D + 2L. With maxY 100, D 6 and L 12 that is y 130.
    qor::drawString(*platform::GraphicsContext::current(), line, attributes,
                    {t.minX(), t.maxY() + D + 2 * L}, true);
}
