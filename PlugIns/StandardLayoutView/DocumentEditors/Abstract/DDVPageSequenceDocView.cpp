/*
 * Steps through the pages or spreads of a document view by index. Subclasses choose the model
 * parts and whether spreads or pages count; the lookups here then build a DDVPageSequence and ask
 * it. The current index changes in two ways: setCurrentEditorObjectIndex stores it and displays
 * the object, and updateIndexOfCurrentEditorObject finds the object under the centre of the
 * visible area. m_isSettingNewIndex keeps the second from overriding the first while a move is in
 * progress.
 */
#include "DDVPageSequenceDocView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerController.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageController.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/ScrollView.h"
#include "Runtime/Exception.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(DDVPageSequenceDocView, [](Class &c) { c.setVersion(1); })

namespace {

// Pages and spreads are looked for through every level of the sheet.
constexpr quint64 SearchFlags = 1025;

} // namespace

// Built anew on each call and not cached here. A method that does several lookups, such as
// updateIndexOfCurrentEditorObject, builds it once and passes it on.
DDVPageSequence DDVPageSequenceDocView::sequence(bool fromModel) const
{
    if (fromModel)
        return DDVPageSequence(documentModel().get(), sequenceParts());
    return DDVPageSequence(documentViewModel().get(), sequenceParts());
}

unsigned long long DDVPageSequenceDocView::numberOfEditorObjects() const
{
    const DDVPageSequence pages = sequence();
    return (unsigned long long)(editsSpreads() ? pages.countOfSpreads() : pages.countOfPages());
}

// Display numbers start at 1 and indices at 0, so a typed 3 gives index 2. DDVCoverLayoutDocView
// overrides this to skip its cover pages.
unsigned long long DDVPageSequenceDocView::editorObjectIndexForDisplayObject(const QVariant &object)
{
    return (unsigned long long)(object.toLongLong() - 1);
}

ObjectPtr DDVPageSequenceDocView::editorObjectForIndex(unsigned long long index)
{
    const DDVPageSequence pages = sequence();
    if (editsSpreads())
        return pages.spreadAtIndex(qint64(index));
    return pages.pageAtIndex(qint64(index));
}

unsigned long long DDVPageSequenceDocView::indexOfEditorObject(const ObjectPtr &object)
{
    PLATFORM_PARAMETER_ASSERT(object != nullptr);
    const DDVPageSequence pages = sequence();
    qint64 index = DDVPageSequence::NotFound;
    if (editsSpreads()) {
        // The cast gives null for an object that is not a spread, and indexOfSpread takes a
        // reference, so the check must come first; the index then stays NotFound.
        if (const auto spread = std::dynamic_pointer_cast<KPLPageContainerRepresentation>(object))
            index = pages.indexOfSpread(*spread);
    } else {
        index = pages.indexOfPage(std::dynamic_pointer_cast<KPLPageRepresentation>(object));
    }
    // The sequence and the view each have their own NotFound, so the one is translated into the
    // other rather than cast.
    return index == DDVPageSequence::NotFound ? NotFound : (unsigned long long)index;
}

void DDVPageSequenceDocView::setCurrentEditorObjectIndex(unsigned long long index, bool zoomToFit)
{
    m_currentIndex = index;
    const ObjectPtr item = editorObjectForIndex(index);
    if (!item)
        return;
    // Displaying the item can move the visible area and so lead back to
    // documentVisibleRectChanged. With the flag set, the recomputation there returns the stored
    // index and no notification is posted.
    m_isSettingNewIndex = true;
    displayItems({toVariant(item)}, zoomToFit);
    DDVDocView::setCurrentEditorObjectIndex(index, zoomToFit);
    m_isSettingNewIndex = false;
}

unsigned long long DDVPageSequenceDocView::updateIndexOfCurrentEditorObject()
{
    if (m_isSettingNewIndex)
        return m_currentIndex;
    const auto root = documentView();
    const ScrollView *scroll = enclosingScrollView();
    if (!root)
        return NotFound;
    const Rect visible =
        root->inverseTransformRect(scroll ? scroll->documentVisibleRect() : Rect());
    const Point centre = visible.center();
    // The visible sheets are brought up to date for this rectangle first, because the loop below
    // reads them.
    root->updateVisibleSheetViewsWithRect(visible);
    const DDVPageSequence pages = sequence();
    for (const KPLSheetViewPtr &sheet : root->visibleSheetViews()) {
        // A sheet needs the centre in its own coordinates. The first sheet with an object there
        // wins; if none has one, m_currentIndex keeps its old value although NotFound is returned.
        const unsigned long long found =
            editorObjectIndexAtSheetPoint(sheet, sheet->inverseTransformPoint(centre), pages);
        if (found != NotFound) {
            m_currentIndex = found;
            return found;
        }
    }
    return NotFound;
}

unsigned long long DDVPageSequenceDocView::editorObjectIndexAtSheetPoint(
    const KPLSheetViewPtr &sheet, const Point &point, const DDVPageSequence &pages)
{
    if (editsSpreads()) {
        const auto spreads =
            sheet->subviewsOfKindAtPoint(&KPLPageContainerView::staticClass(), point, SearchFlags);
        if (spreads.isEmpty())
            return NotFound;
        const auto *view = static_cast<KPLPageContainerView *>(spreads.last().get());
        const auto *controller = view->pageContainerController();
        // A view without a controller, or a controller without a spread, counts as nothing found.
        const auto spread = controller ? controller->pageContainerRepresentation() : nullptr;
        const qint64 index = spread ? pages.indexOfSpread(*spread) : DDVPageSequence::NotFound;
        return index == DDVPageSequence::NotFound ? NotFound : (unsigned long long)index;
    }
    const auto indexOfPageView = [&](const KPXAbstractViewPtr &view) {
        const auto *page = dynamic_cast<KPLPageView *>(view.get());
        const qint64 index =
            page ? pages.indexOfPage(page->pageRepresentation()) : DDVPageSequence::NotFound;
        return index == DDVPageSequence::NotFound ? NotFound : (unsigned long long)index;
    };
    const auto pageViews =
        sheet->subviewsOfKindAtPoint(&KPLPageView::staticClass(), point, SearchFlags);
    if (!pageViews.isEmpty())
        return indexOfPageView(pageViews.last());
    // A single-page spread: its empty area around the page still means it.
    const auto spreads =
        sheet->subviewsOfKindAtPoint(&KPLPageContainerView::staticClass(), point, SearchFlags);
    // The fallback needs exactly one spread with exactly one page. In the empty area of a two-page
    // spread it would be unclear which page is meant, so the result is NotFound.
    if (spreads.size() == 1) {
        const auto *spread = static_cast<KPLPageContainerView *>(spreads.first().get());
        const auto inside = spread->pageViews();
        if (inside.size() == 1)
            return indexOfPageView(inside.first());
    }
    return NotFound;
}

bool DDVPageSequenceDocView::shouldDisplayItems(const QVariantList &items)
{
    return sequence().holdsAllItems(items);
}

// Takes the first page of the first part that has pages: with an empty cover, the first layout
// page is shown. If no part has a page, nothing is displayed.
void DDVPageSequenceDocView::displayDefaultItems()
{
    const DDVPageSequence shown = sequence(true);
    for (const KPLPageLayoutManagerPtr &manager : shown.managers()) {
        const auto pages = manager->pageRepresentations();
        if (!pages.isEmpty()) {
            displayItems({toVariant(pages.first())}, true);
            return;
        }
    }
}

void DDVPageSequenceDocView::documentVisibleRectChanged(const Rect &rect)
{
    DDVDocView::documentVisibleRectChanged(rect);
    // Read before the update, which overwrites m_currentIndex; read afterwards, the two values
    // would match and no change would be announced.
    const unsigned long long before = m_currentIndex;
    const unsigned long long found = updateIndexOfCurrentEditorObject();
    if (found != NotFound && found != before && !m_isSettingNewIndex)
        NotificationCenter::defaultCenter()->post(
            VRNSorvinaDocumentViewCurrentEditorObjectDidChangeNotification, self());
}
