/*
 * Shows the spreads of a page layout manager as a grid of thumbnails with page numbers beneath,
 * where pages can be selected, moved by dragging or given a dropped master spread. setFrame
 * derives scale, cell size, columns and margin from the spreads' bounds, and drawing, hit testing
 * and scrolling work from those figures. Clicks fill m_selection, which is what an own drag moves
 * and what a master drag overwrites with its target. Drag updates record where a drop would land,
 * and performDrop passes that to the delegate, which is left to change the document.
 */
#include "Views/VRNPageEditView/VRNPageEditView.h"

#include "Views/VRNPageEditView/VRNDraggedObjectsDescriptor.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/QORStringDrawing/QORStringDrawing.h"

#include "Geometry/BezierPath.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Interface/Menu.h"
#include "Runtime/IndexSet.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNPageEditView, [](Class &) {})

const QString VRNPageEditViewPboardType = QStringLiteral("org.vrn.VRNPageEditViewPboardType");

namespace {

constexpr double PageEditLabelHeight = 10;
constexpr double PageEditLabelGap = 2;
// Upper bound for both sides of a thumbnail. setFrame picks the one scale that keeps the widest
// and the tallest spread within it.
constexpr double PageEditMaximumDrawing = 60;

Color pageEditSelectColor()
{
    return Color::calibratedRGB(65.0 / 255, 140.0 / 255, 229.0 / 255, 1);
}

qor::StringAttributes pageEditLabelAttributes()
{
    qor::StringAttributes attributes;
    attributes.font = qor::systemFontOfSize(10);
    return attributes;
}

QList<KPLPageContainerRepresentationPtr> pageEditSpreads(const KPLPageLayoutManagerPtr &manager)
{
    return manager ? manager->pageContainerRepresentations()
                   : QList<KPLPageContainerRepresentationPtr>();
}

// The index may be out of range, such as the -1 that spreadIndexAtPoint gives for no hit. That, a
// missing manager and a null spread all come back as null, so callers need a single test.
KPLPageContainerPtr pageEditContainer(const KPLPageLayoutManagerPtr &manager, qint64 index)
{
    const auto spread =
        manager && index >= 0 && index < manager->countPageContainerRepresentations()
            ? manager->pageContainerRepresentationAtIndex(index)
            : nullptr;
    return spread ? spread->pageContainer() : nullptr;
}

} // namespace

void VRNPageEditView::init()
{
    View::init();
    // The first type marks pages dragged within this view, the second a master spread;
    // draggingEntered tells them apart.
    registerForDraggedTypes(
        {VRNPageEditViewPboardType, VRNDraggedMasterPageContainerRepresentationPboardType});
}

void VRNPageEditView::setLayoutPageManager(const KPLPageLayoutManagerPtr &manager)
{
    if (manager == m_layoutManager)
        return;
    m_layoutManager = manager;
    // The selection holds pages taken from the former manager, so it cannot carry over. The
    // delegate is not told of this change.
    m_selection.clear();
    sizeToFit();
    setNeedsDisplay(true);
}

void VRNPageEditView::sizeToFit()
{
    m_maximumSize = Size(-1, -1);
    setFrameSize(frame().size);
}

void VRNPageEditView::reloadData()
{
    // Pages that left the sequence leave the selection.
    const QList<KPLPageRepresentationPtr> pages = m_layoutManager
                                                      ? m_layoutManager->pageRepresentations()
                                                      : QList<KPLPageRepresentationPtr>();
    m_selection.removeIf(
        [&](const KPLPageRepresentationPtr &page) { return !pages.contains(page); });
    // The number of spreads and their bounds may have changed, and the grid figures depend on
    // both.
    sizeToFit();
    setNeedsDisplay(true);
}

void VRNPageEditView::viewDidMoveToSuperview()
{
    View::viewDidMoveToSuperview();
    sizeToFit();
}

// Only the origin of the requested rect is used. The height is at least the superview's and grows
// with the rows. The grid figures are computed here and nowhere else, so this has to run again
// after spreads or their bounds change, before anything is drawn or hit tested.
void VRNPageEditView::setFrame(const Rect &requested)
{
    // The overview always takes its superview's width.
    const auto parent = superview();
    const Size available = parent ? parent->bounds().size : Size();
    // Without any spread the -1 stays, the test below fails and the content height remains the
    // superview's.
    m_maximumSize = Size(-1, -1);
    for (const auto &spread : pageEditSpreads(m_layoutManager))
        if (const auto container = spread ? spread->pageContainer() : nullptr) {
            const Size size = container->bounds().size;
            m_maximumSize.width = std::max(m_maximumSize.width, size.width);
            m_maximumSize.height = std::max(m_maximumSize.height, size.height);
        }
    double contentHeight = available.height;
    if (m_maximumSize.width > 0 && m_maximumSize.height != 0) {
        // One scale serves all spreads, so their relative sizes show. The largest width and height
        // may come from different spreads. For 1200 by 800 the scale is min(60 / 1200, 60 / 800) =
        // 0.05, and the largest drawing is 60 by 40.
        m_drawScale = std::min(PageEditMaximumDrawing / m_maximumSize.width,
                               PageEditMaximumDrawing / m_maximumSize.height);
        m_maximumDrawingSize =
            Size(m_maximumSize.width * m_drawScale, m_maximumSize.height * m_drawScale);
        m_cellSize = Size(m_maximumDrawingSize.width + 2 * m_padding.width,
                          m_maximumDrawingSize.height + 2 * m_padding.height + PageEditLabelHeight +
                              PageEditLabelGap);
        // Cut down to whole columns, but at least one even when the view is narrower than a cell,
        // because the lines below divide by the count. A width of 500 with cells 80 wide gives
        // 6.25, so 6 columns.
        m_columnCount = quint64(std::max(1.0, available.width / m_cellSize.width));
        const quint64 spreads = quint64(numberOfSpreads());
        // Rounded up so that a partly filled last row counts: 13 spreads in 6 columns give 2 + 1 =
        // 3 rows.
        m_rowCount =
            std::max<quint64>(1, spreads / m_columnCount + (spreads % m_columnCount ? 1 : 0));
        // The leftover width is shared among the gaps between columns and the two outer edges,
        // hence one more gap than columns: (500 - 480) / 7 rounds up to 3. A view narrower than
        // one cell gets a negative margin.
        m_horizontalMargin =
            std::ceil((available.width - double(m_columnCount) * m_cellSize.width) /
                      double(m_columnCount + 1));
        contentHeight = double(m_rowCount) * m_cellSize.height;
    }
    View::setFrame(
        Rect(requested.origin, Size(available.width, std::max(available.height, contentHeight))));
}

qint64 VRNPageEditView::numberOfSpreads() const
{
    return m_layoutManager ? m_layoutManager->countPageContainerRepresentations() : 0;
}

// Gives the thumbnail's place in view coordinates, or a default Rect for a bad index or while
// there are no columns. The drawing is centred in the part of the cell above the label, so a
// spread smaller than the largest has its spare room split evenly.
Rect VRNPageEditView::spreadRect(qint64 index) const
{
    const auto container = pageEditContainer(m_layoutManager, index);
    if (!container || m_columnCount == 0)
        return Rect();
    const qint64 row = index / qint64(m_columnCount);
    const qint64 column = index % qint64(m_columnCount);
    const Rect bounds = container->bounds();
    const double sw = m_drawScale * bounds.size.width;
    const double sh = m_drawScale * bounds.size.height;
    const double cellX = double(column) * (m_horizontalMargin + m_cellSize.width);
    // Worked out upwards from the lower end of the row: half the spare height, the padding, then
    // 12 for the label and its gap. With a tallest drawing of 40 and a spread 30 high, the spare
    // half is 5.
    const double bottom = std::ceil(double(row + 1) * m_cellSize.height -
                                    ((m_maximumDrawingSize.height - sh) / 2 + m_padding.height)) -
                          (PageEditLabelHeight + PageEditLabelGap);
    return Rect(std::ceil(cellX + m_horizontalMargin + m_padding.width +
                          (m_maximumDrawingSize.width - sw) / 2),
                bottom - sh, sw, sh);
}

Rect VRNPageEditView::labelRect(qint64 index) const
{
    if (index < 0 || index >= numberOfSpreads() || m_columnCount == 0)
        return Rect();
    const qint64 column = index % qint64(m_columnCount);
    const double cellX = double(column) * (m_horizontalMargin + m_cellSize.width);
    // The label hangs from the spread's own lower edge, so it sits higher under a low spread than
    // under a tall one. Its width is the whole cell's, which leaves room for numbers wider than a
    // narrow page.
    const Rect spread = spreadRect(index);
    return Rect(cellX + m_horizontalMargin, spread.maxY() + PageEditLabelGap, m_cellSize.width,
                PageEditLabelHeight);
}

Rect VRNPageEditView::pageRect(qint64 spreadIndex, const KPLPageRepresentation &page) const
{
    const auto container = pageEditContainer(m_layoutManager, spreadIndex);
    if (!container)
        return Rect();
    const Rect spread = spreadRect(spreadIndex);
    const Rect bounds = container->bounds();
    const Rect placed = page.transformedBounds();
    // Whole sizes let drawPage fill the page with strips one unit high and leave no remainder.
    const double width = std::trunc(m_drawScale * placed.size.width);
    const double height = std::trunc(m_drawScale * placed.size.height);
    // The offset is taken from the left edge of the container's bounds, which need not be zero. At
    // scale 0.05 a page 600 to the right of that edge starts 30 to the right of the spread. The
    // page's own vertical position is ignored; it is centred in the spread.
    return Rect(spread.minX() + m_drawScale * (placed.minX() - bounds.minX()),
                spread.minY() + (spread.size.height - height) / 2, width, height);
}

qint64 VRNPageEditView::spreadIndexAtPoint(const Point &point) const
{
    if (m_cellSize.height <= 0 || m_cellSize.width <= 0 || m_columnCount == 0)
        return -1;
    const qint64 row = qint64(std::max(0.0, point.y / m_cellSize.height));
    // Taking off half the margin puts the border between columns in the middle of the gap. With a
    // margin of 10 and cells 80 wide, cell 0 ends at 90 and cell 1 starts at 100, so x = 94 gives
    // column 0 and x = 95 gives column 1.
    const double columnPosition =
        (point.x - m_horizontalMargin / 2) / (m_horizontalMargin + m_cellSize.width);
    // Points beside the grid are clamped to the nearest column, so a drag past the outer edge
    // still finds a spread to insert next to.
    const qint64 column =
        std::min<qint64>(qint64(std::max(0.0, columnPosition)), qint64(m_columnCount) - 1);
    const qint64 index = row * qint64(m_columnCount) + column;
    // Free slots after the last spread, and rows below it, count as no hit.
    return index < numberOfSpreads() ? index : -1;
}

QString VRNPageEditView::labelForSpread(qint64 index) const
{
    const auto container = pageEditContainer(m_layoutManager, index);
    if (!container)
        return {};
    const IndexSet indexes = container->globalPageIndexes();
    if (indexes.count() == 0)
        return {};
    // Page indexes count from zero and labels from one: indexes 3 and 4 read "4 - 5" and a lone 6
    // reads "7". Square brackets mark a spread that is excluded from the page flow.
    const qint64 first = indexes.firstIndex() + 1;
    const qint64 last = indexes.lastIndex() + 1;
    const QString numbers =
        first == last ? QString::number(first) : QStringLiteral("%1 - %2").arg(first).arg(last);
    return container->excludeFromPageFlow() ? QStringLiteral("[%1]").arg(numbers) : numbers;
}

// --- selection -------------------------------------------------------------

Range VRNPageEditView::selectedPageRepresentationIndexRange() const
{
    if (m_selection.isEmpty())
        return Range(Range::NotFound, 0);
    qint64 low = std::numeric_limits<qint64>::max();
    qint64 high = -1;
    for (const auto &page : m_selection) {
        low = std::min(low, page->globalPageIndex());
        high = std::max(high, page->globalPageIndex());
    }
    // The span runs from the lowest to the highest selected page and takes in unselected pages
    // between them: pages 2 and 5 give Range(2, 4).
    return Range(low, high - low + 1);
}

QList<KPLPageContainerPtr> VRNPageEditView::selectedPageContainers() const
{
    QList<KPLPageContainerPtr> containers;
    if (!m_layoutManager)
        return containers;
    // Containers come out in the order their pages were selected, and a spread with several
    // selected pages is listed once.
    for (const auto &page : m_selection)
        if (const auto spread = m_layoutManager->pageContainerRepresentationOfPage(*page))
            if (const auto container = spread->pageContainer();
                container && !containers.contains(container))
                containers.append(container);
    return containers;
}

void VRNPageEditView::selectAllPageRepresentations()
{
    m_selection = m_layoutManager ? m_layoutManager->pageRepresentations()
                                  : QList<KPLPageRepresentationPtr>();
    setNeedsDisplay(true);
    if (m_delegate)
        m_delegate->pageEditViewSelectionDidChange(*this);
}

void VRNPageEditView::deselectAllPageRepresentations()
{
    m_selection.clear();
    setNeedsDisplay(true);
    if (m_delegate)
        m_delegate->pageEditViewSelectionDidChange(*this);
}

// Unlike selecting or deselecting all, this does not notify the delegate. A null page with
// deselectOthers just empties the selection, since the scrolling step ignores null.
void VRNPageEditView::selectPageRepresentation(const KPLPageRepresentationPtr &page,
                                               bool deselectOthers)
{
    if (deselectOthers)
        m_selection.clear();
    if (page && !m_selection.contains(page))
        m_selection.append(page);
    scrollToVisiblePage(page);
    setNeedsDisplay(true);
}

void VRNPageEditView::scrollToVisiblePage(const KPLPageRepresentationPtr &page)
{
    if (!page || !m_layoutManager)
        return;
    const auto spread =
        m_layoutManager->pageContainerRepresentationForGlobalPageIndex(page->globalPageIndex());
    if (!spread)
        return;
    const qint64 index = m_layoutManager->indexOfPageContainerRepresentation(spread.get());
    const Rect area = spreadRect(index).united(labelRect(index));
    // The negative inset enlarges the area, so the spread and its label come into view with some
    // space around them.
    scrollRectToVisible(area.insetBy(-m_horizontalMargin, -m_horizontalMargin));
}

// --- clicks ------------------------------------------------------------------

void VRNPageEditView::mouseDown(const Event &event)
{
    clickAtPoint(event.locationInView(*this), event.modifierFlags(), event.clickCount());
}

void VRNPageEditView::clickAtPoint(const Point &point, EventModifierFlags flags, int clickCount)
{
    // What an earlier press or drag left behind is dropped first, so a press on empty space cannot
    // start a drag with an old target.
    m_pageUnderMouse = nullptr;
    m_spreadUnderMouse = nullptr;
    m_draggingMayBePossible = false;
    m_insertContainer = nullptr;
    m_insertIndex = -1;
    m_insertLeft = true;
    m_insertSide = 0;
    m_masterDrag = false;
    m_ownDrag = false;

    const qint64 index = spreadIndexAtPoint(point);
    const bool doubleClick = clickCount > 1 && index >= 0;
    bool changed = false;
    // A plain click starts a new selection, while Shift and Command build on the present one. The
    // second click of a double click on a cell skips this, so the page chosen by the first click
    // stays selected.
    if (!(flags & (ShiftKeyMask | CommandKeyMask)) && !m_selection.isEmpty() &&
        (clickCount <= 1 || index < 0)) {
        m_selection.clear();
        changed = true;
    }
    KPLPageRepresentationPtr doubleClickedPage;
    KPLPageContainerRepresentationPtr doubleClickedSpread;
    const auto container = pageEditContainer(m_layoutManager, index);
    if (container && spreadRect(index).containsPoint(point)) {
        KPLPageRepresentationPtr hit;
        for (const auto &page : container->pageRepresentations())
            if (pageRect(index, *page).containsPoint(point)) {
                hit = page;
                break;
            }
        if (hit && doubleClick) {
            doubleClickedPage = hit;
        } else if (hit) {
            // Set even if the code below then deselects the page; mouseDragged does nothing when
            // the selection is empty.
            m_draggingMayBePossible = true;
            m_pageUnderMouse = hit;
            const Rect shown = pageRect(index, *hit);
            m_lastScaledPageSize = shown.size;
            if (flags & ShiftKeyMask) {
                if (m_selection.isEmpty()) {
                    m_selection.append(hit);
                } else if (m_selection.size() == 1) {
                    // With one page selected, Shift takes the whole run between it and the page
                    // hit, in either direction: 5 selected and 2 hit give Range(2, 4), which is
                    // pages 2 to 5.
                    const qint64 from =
                        std::min(m_selection.first()->globalPageIndex(), hit->globalPageIndex());
                    const qint64 to =
                        std::max(m_selection.first()->globalPageIndex(), hit->globalPageIndex());
                    m_selection = KPLPageLayoutManager::sortedPageRepresentations(
                        m_layoutManager->pageRepresentationsForGlobalPageIndexRange(
                            Range(from, to - from + 1)));
                } else {
                    m_selection.clear();
                }
            } else if (m_selection.contains(hit)) {
                // Reached only with Command held, since a plain click has already emptied the
                // selection. Command thus toggles a page.
                m_selection.removeAll(hit);
            } else {
                m_selection.append(hit);
            }
            changed = true;
        }
    } else if (container && labelRect(index).containsPoint(point)) {
        if (doubleClick) {
            doubleClickedSpread = m_layoutManager->pageContainerRepresentationAtIndex(index);
        } else {
            // A click on the label takes every page of the spread and adds them to whatever Shift
            // or Command kept.
            for (const auto &page : container->pageRepresentations())
                if (!m_selection.contains(page))
                    m_selection.append(page);
            m_draggingMayBePossible = true;
            m_spreadUnderMouse = container;
            m_lastScaledPageSize = spreadRect(index).size;
            changed = true;
        }
    }
    if (changed && m_delegate)
        m_delegate->pageEditViewSelectionDidChange(*this);
    // The delegate hears of a changed selection before it hears of a double click. A double click
    // on a page or label leaves the selection alone, so these returns skip the redraw.
    if (doubleClickedSpread && m_delegate) {
        m_delegate->pageEditViewDoubleClickOnPageContainerRepresentation(*this, doubleClickedSpread,
                                                                         flags);
        return;
    }
    if (doubleClickedPage && m_delegate) {
        m_delegate->pageEditViewDoubleClickOnPageRepresentation(*this, doubleClickedPage, flags);
        return;
    }
    setNeedsDisplay(true);
}

std::shared_ptr<Menu> VRNPageEditView::menuForEvent(const Event &)
{
    return m_delegate ? m_delegate->contextMenuForPageEditView(*this) : nullptr;
}

// --- drawing -----------------------------------------------------------------

void VRNPageEditView::drawRect(const Rect &dirty, GraphicsContext &context)
{
    context.setFillColor(Color::white());
    context.fillRect(dirty);
    const qint64 spreads = numberOfSpreads();
    if (spreads == 0 || m_cellSize.height <= 0)
        return;
    context.saveGState();
    context.setShouldAntialias(false);
    // Only rows that touch the dirty rect are drawn. lastRow can come out one past the final row
    // when the rect reaches the lower end; the index test in the loop ends that row at once.
    const qint64 firstRow = qint64(dirty.minY() / m_cellSize.height);
    const qint64 lastRow = qint64(std::min(dirty.maxY() / m_cellSize.height, double(m_rowCount)));
    const auto attributes = pageEditLabelAttributes();
    for (qint64 row = firstRow; row <= lastRow; ++row)
        for (qint64 column = 0; column < qint64(m_columnCount); ++column) {
            const qint64 index = row * qint64(m_columnCount) + column;
            if (index >= spreads)
                break;
            const auto container = pageEditContainer(m_layoutManager, index);
            if (!container)
                continue;
            const IndexSet indexes = container->globalPageIndexes();
            const qint64 first = indexes.count() ? indexes.firstIndex() : 0;
            Rect selection;
            const auto pages = container->pageRepresentations();
            for (qsizetype k = 0; k < pages.size(); ++k) {
                const Rect shown = pageRect(index, *pages[k]);
                drawPage(context, *pages[k], shown);
                if (m_selection.contains(pages[k]))
                    selection = selection.united(shown);
                // Page k of the spread has index first + k, and the last page also answers for the
                // place after it. With pages 4 and 5, insert index 5 marks the left edge of page 5
                // and 6 its right edge. The container has to match as well, because 6 may also be
                // the first place of the next spread.
                if (container == m_insertContainer &&
                    (m_insertIndex == first + k ||
                     (m_insertIndex == first + k + 1 && k == pages.size() - 1))) {
                    const Rect spread = spreadRect(index);
                    // Taking off 3, half the marker's width, centres it on the page edge.
                    const double x = m_insertLeft ? shown.minX() - 3 : shown.maxX() - 3;
                    const Rect marker(x, spread.minY() - 3, 6, shown.size.height + 6);
                    const double r = marker.size.width / 2;
                    context.saveGState();
                    context.setStrokeColor(pageEditSelectColor());
                    context.setLineWidth(2);
                    context.beginPath();
                    context.moveTo(marker.minX() + r, marker.minY() + r);
                    context.lineTo(marker.minX() + r, marker.maxY() - r);
                    context.strokePath();
                    for (const double y : {marker.minY() + r, marker.maxY() - r}) {
                        const auto dot =
                            BezierPath::withOvalInRect(Rect(marker.minX(), y - r, 2 * r, 2 * r));
                        context.fillPathInColor(dot, pageEditSelectColor());
                        context.strokePathInColor(dot, Color::black());
                    }
                    context.restoreGState();
                }
            }
            // Stroked after the pages so that they do not paint over it. One frame encloses all
            // selected pages of the spread.
            if (!selection.isEmpty()) {
                context.saveGState();
                context.setStrokeColor(pageEditSelectColor());
                context.setLineWidth(2.5);
                context.strokeRect(selection.insetBy(-1, -1));
                context.restoreGState();
            }
            qor::drawStringCentered(context, labelForSpread(index), attributes, labelRect(index),
                                    true);
        }
    context.restoreGState();
}

void VRNPageEditView::drawPage(GraphicsContext &context, const KPLPageRepresentation &page,
                               const Rect &rect) const
{
    const double x = rect.minX(), y = rect.minY(), w = rect.size.width, h = rect.size.height;
    BezierPath outline;
    BezierPath fold;
    // The folded corner, 5 units wide, is at the upper left on left pages and at the upper right
    // on pages of any other type.
    if (page.pageType() == KPLPageTypeLeft) {
        outline.moveTo(Point(x, y + h));
        outline.lineTo(Point(x, y + 5));
        outline.lineTo(Point(x + 5, y));
        outline.lineTo(Point(x + w, y));
        outline.lineTo(Point(x + w, y + h));
        outline.closePath();
        fold.moveTo(Point(x, y + 5));
        fold.lineTo(Point(x + 5, y + 5));
        fold.lineTo(Point(x + 5, y));
    } else {
        outline.moveTo(Point(x, y + h));
        outline.lineTo(Point(x, y));
        outline.lineTo(Point(x + w - 5, y));
        outline.lineTo(Point(x + w, y + 5));
        outline.lineTo(Point(x + w, y + h));
        outline.closePath();
        fold.moveTo(Point(x + w - 5, y));
        fold.lineTo(Point(x + w - 5, y + 5));
        fold.lineTo(Point(x + w, y + 5));
    }
    const auto master = page.masterPageContainer();
    if (master && master->colorLabelType() != 0) {
        // From the label blended 0.6 towards white at the top to the label
        // at the bottom.
        const RGBA to =
            VRNColorLabelColors::getLabelColorForLabelType(qint64(master->colorLabelType()))
                .toRGBA();
        // Each colour component moves 60 percent of the way to 1, so 0.5 becomes 0.5 + 0.6 * 0.5 =
        // 0.8. Alpha is left as it is.
        RGBA from = to;
        from.red += 0.6 * (1 - to.red);
        from.green += 0.6 * (1 - to.green);
        from.blue += 0.6 * (1 - to.blue);
        // One strip for each whole unit of height. A page lower than one unit gives zero slices,
        // so the loop and its division by slices do not run.
        const int slices = int(h);
        context.saveGState();
        // Without the clip the strips would also fill the cut-off corner.
        context.clipToPath(outline);
        for (int k = 0; k < slices; ++k) {
            const double t = double(k) / slices;
            context.setFillColor(Color::deviceRGB(
                from.red + t * (to.red - from.red), from.green + t * (to.green - from.green),
                from.blue + t * (to.blue - from.blue), from.alpha + t * (to.alpha - from.alpha)));
            context.fillRect(Rect(x, y + k, w, 1));
        }
        context.restoreGState();
    }
    outline.setLineWidth(0);
    fold.setLineWidth(0);
    context.strokePathInColor(outline, Color::black());
    context.strokePathInColor(fold, Color::black());
}

// --- dragging ----------------------------------------------------------------

QImage VRNPageEditView::draggingImage() const
{
    // Leaves one clear pixel on each side: a page of 30 by 40 gives an image of 32 by 42. The
    // lower limit of 4 by 4 below keeps the image valid for very small sizes.
    const QSize size(int(m_lastScaledPageSize.width) + 2, int(m_lastScaledPageSize.height) + 2);
    QImage image(size.expandedTo(QSize(4, 4)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(0.6);
    painter.fillRect(QRect(1, 1, size.width() - 2, size.height() - 2), Qt::white);
    painter.setPen(Qt::black);
    // Qt's one-pixel pen draws an outline one pixel larger than the QRect's size, so 29 by 39 here
    // frames the fill of 30 by 40.
    painter.drawRect(QRect(1, 1, size.width() - 3, size.height() - 3));
    return image;
}

void VRNPageEditView::mouseDragged(const Event &event)
{
    if (m_selection.isEmpty() || !m_draggingMayBePossible ||
        (!m_pageUnderMouse && !m_spreadUnderMouse))
        return;
    // Cleared before the drag starts, so further movement in the same press cannot start a second
    // one.
    m_draggingMayBePossible = false;
    // Set only around the dragPasteboard call, which is how draggingEntered knows that the pages
    // come from this very view. The payload can stay empty because the dragged pages are those in
    // m_selection.
    m_sourceActive = true;
    const unsigned operation = dragPasteboard({VRNPageEditViewPboardType}, {QByteArray()},
                                              draggingImage(), event, DragOperationPrivate);
    Q_UNUSED(operation);
    m_sourceActive = false;
    m_ownDrag = false;
    dragEnded();
}

QUuid VRNPageEditView::draggedMasterSpreadUUID(const QByteArray &payload) const
{
    const auto descriptor = VRNDraggedObjectsDescriptor::fromData(payload);
    const auto model = m_layoutManager ? m_layoutManager->documentModel() : nullptr;
    // Document UUIDs are made anew on each load, so a spread dragged from another document fails
    // the owner test. Exactly one master spread must be named; anything else gives a null UUID,
    // which the caller takes as a refusal.
    if (!descriptor || !model || descriptor->owner() != model->UUID() ||
        descriptor->UUIDs().size() != 1)
        return {};
    return descriptor->UUIDs().first();
}

unsigned VRNPageEditView::dragEnteredWithPayload(bool ownPages, const QByteArray &masterPayload)
{
    if (ownPages) {
        m_ownDrag = true;
        return DragOperationPrivate;
    }
    // Kept until performDrop, which looks the spread up by this UUID.
    m_draggedMaster = draggedMasterSpreadUUID(masterPayload);
    if (m_draggedMaster.isNull())
        return DragOperationNone;
    m_masterDrag = true;
    return DragOperationPrivate;
}

unsigned VRNPageEditView::draggingEntered(const DraggingInfo &info)
{
    // The type alone is not enough, because another view of this class puts the same type on the
    // pasteboard. Its pages are not in this view's selection.
    const bool own = m_sourceActive && info.types().contains(VRNPageEditViewPboardType);
    return dragEnteredWithPayload(
        own, own ? QByteArray()
                 : info.dataForType(VRNDraggedMasterPageContainerRepresentationPboardType));
}

unsigned VRNPageEditView::dragUpdatedAtPoint(const Point &p)
{
    if (!m_ownDrag && !m_masterDrag)
        return DragOperationNone;
    const qint64 index = spreadIndexAtPoint(p);
    const auto container = pageEditContainer(m_layoutManager, index);
    if (!container)
        return DragOperationNone;
    // In a master drag the selection serves as the drop target and is rebuilt on every update: the
    // page under the pointer, or the whole spread when the pointer is over its label.
    if (m_masterDrag)
        m_selection.clear();
    const qint64 leftPages = container->numberOfPagesOfType(KPLPageTypeLeft);
    // Side is 0 for a spread without left or right pages, else 1 for left and 2 for right.
    const bool facing = leftPages + container->numberOfPagesOfType(KPLPageTypeRight) > 0;
    const IndexSet indexes = container->globalPageIndexes();
    const qint64 first = indexes.count() ? indexes.firstIndex() : 0;
    const qint64 last = indexes.count() ? indexes.lastIndex() : 0;
    m_insertContainer = container;
    qint64 place = -1;
    bool left = true;
    qint64 side = 0;
    const Rect spread = spreadRect(index);
    // Beside the spread, pages go before its first or after its last page. For pages 4 and 5 of a
    // facing spread that is place 4 with side 1, or place 6 with side 2.
    if (!m_masterDrag && p.x < spread.minX()) {
        place = first;
        side = facing ? 1 : 0;
    } else if (!m_masterDrag && p.x >= spread.maxX()) {
        place = last + 1;
        left = false;
        side = facing ? 2 : 0;
    } else if (spread.containsPoint(p)) {
        const auto pages = container->pageRepresentations();
        for (qsizetype k = 0; k < pages.size(); ++k) {
            const Rect shown = pageRect(index, *pages[k]);
            if (!shown.containsPoint(p))
                continue;
            // Counts on the left pages standing first in the container's list.
            const qint64 pageSide = facing ? (k < leftPages ? 1 : 2) : 0;
            if (p.x < shown.midX()) {
                place = first + k;
                left = true;
            } else {
                place = first + k + 1;
                // Only the last page shows the marker on its right edge; for the others it is
                // drawn at the left edge of the page that follows.
                left = k != pages.size() - 1;
            }
            side = pageSide;
            if (m_masterDrag && !m_selection.contains(pages[k]))
                m_selection.append(pages[k]);
        }
    } else if (m_masterDrag && labelRect(index).containsPoint(p)) {
        for (const auto &page : container->pageRepresentations())
            if (!m_selection.contains(page))
                m_selection.append(page);
    }
    // Side has to be compared too. In a facing spread with pages 4 and 5, the right half of page 4
    // and the left half of page 5 both give place 5, but with sides 1 and 2, which need different
    // cursors and lead to different drops.
    if (place != m_insertIndex || left != m_insertLeft || side != m_insertSide) {
        m_insertIndex = place;
        m_insertLeft = left;
        m_insertSide = side;
        setNeedsDisplay(true);
        if (!m_masterDrag) {
            const auto cursor = side == 2   ? VRNAppKit::insertRightCursor()
                                : side == 1 ? VRNAppKit::insertLeftCursor()
                                            : Cursor::arrowCursor();
            if (cursor)
                cursor->set();
        }
    }
    if (m_masterDrag) {
        // A master is dropped onto pages, not between them, so no insertion marker may show. The
        // redraw is needed because the selection may have changed even where the place did not.
        m_insertIndex = -1;
        setNeedsDisplay(true);
        return m_selection.isEmpty() ? DragOperationNone : DragOperationPrivate;
    }
    return m_insertIndex >= 0 ? DragOperationPrivate : DragOperationNone;
}

unsigned VRNPageEditView::draggingUpdated(const DraggingInfo &info)
{
    return dragUpdatedAtPoint(convertPointFromView(info.draggingLocation(), nullptr));
}

void VRNPageEditView::draggingExited(const DraggingInfo *)
{
    // Hides the marker. When the pointer returns to the same place, that place differs from -1, so
    // the update repaints it.
    m_insertIndex = -1;
    setNeedsDisplay(true);
}

bool VRNPageEditView::prepareForDragOperation(const DraggingInfo &info)
{
    // Runs the update once more at the drop point, so that performDrop works from the final
    // position and not from an earlier one.
    return draggingUpdated(info) != DragOperationNone;
}

bool VRNPageEditView::performDrop()
{
    if (!m_delegate)
        return false;
    if (m_masterDrag) {
        if (m_selection.isEmpty() || !m_layoutManager)
            return false;
        const auto model = std::dynamic_pointer_cast<KPLDoc>(m_layoutManager->documentModel());
        const auto manager =
            model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->masterPageManager())
                  : nullptr;
        KPLPageContainerPtr master;
        // The master is looked up only now, by UUID, among the document's master spreads. If it is
        // no longer there, the drop fails.
        for (const auto &spread : pageEditSpreads(manager))
            if (spread && spread->UUID() == m_draggedMaster)
                master = spread->pageContainer();
        if (!master)
            return false;
        // The target is the selection that the last drag update left behind, passed as a range of
        // page indexes.
        return m_delegate->pageEditViewApplyMasterContainer(*this, master,
                                                            selectedPageRepresentationIndexRange());
    }
    if (m_insertIndex < 0)
        return false;
    // The index was counted with the dragged pages still in their old places, so whoever moves
    // them must allow for those that stood before it.
    return m_delegate->pageEditViewMovePages(*this, m_selection, m_insertIndex, m_insertSide);
}

bool VRNPageEditView::performDragOperation(const DraggingInfo &)
{
    return performDrop();
}

// Reached from mouseDragged and from concludeDragOperation, so one drag may run it twice; the
// second run changes nothing more. The arrow replaces the insert cursors that dragUpdatedAtPoint
// may have set.
void VRNPageEditView::dragEnded()
{
    m_insertIndex = -1;
    setNeedsDisplay(true);
    if (const auto arrow = Cursor::arrowCursor())
        arrow->set();
}

void VRNPageEditView::concludeDragOperation(const DraggingInfo *)
{
    dragEnded();
}
