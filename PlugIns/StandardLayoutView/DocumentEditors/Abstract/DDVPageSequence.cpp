/*
 * Joins the pages and spreads of up to three layout managers into one continuous numbering. The
 * list of managers is fixed at construction, but their counts are asked for at each call, so an
 * index holds only until pages are added or removed. Lookups by index walk the managers and
 * subtract their counts; lookups by object add up the counts of the managers before the one that
 * owns it.
 */
#include "DDVPageSequence.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include "Runtime/IndexSet.h"

namespace {

// A template because KPLDoc and KPLDocController offer the same three accessors. The order is
// cover, master, layout, whatever the flags. Null managers are dropped here, so the methods below
// use the entries without a check; a null model gives an empty sequence.
template <typename Model>
QList<KPLPageLayoutManagerPtr> managersOf(const Model *model, unsigned parts)
{
    QList<KPLPageLayoutManagerPtr> managers;
    if (!model)
        return managers;
    const auto add = [&](const KPLObjectPtr &object) {
        if (auto manager = std::dynamic_pointer_cast<KPLPageLayoutManager>(object))
            managers.append(manager);
    };
    if (parts & DDVPageSequence::Cover)
        add(model->coverPageManager());
    if (parts & DDVPageSequence::Master)
        add(model->masterPageManager());
    if (parts & DDVPageSequence::Layout)
        add(model->layoutPageManager());
    return managers;
}

} // namespace

DDVPageSequence::DDVPageSequence(const KPLDoc *model, unsigned parts)
    : m_managers(managersOf(model, parts))
{
}

DDVPageSequence::DDVPageSequence(const KPLDocController *model, unsigned parts)
    : m_managers(managersOf(model, parts))
{
}

bool DDVPageSequence::contains(const KPLPageLayoutManager *manager) const
{
    for (const auto &own : m_managers)
        if (own.get() == manager)
            return true;
    return false;
}

qint64 DDVPageSequence::countOfPages() const
{
    qint64 count = 0;
    for (const auto &manager : m_managers)
        count += manager->countOfPageRepresentations();
    return count;
}

// With managers of 2, 3 and 10 pages the offsets are 0, 2 and 5.
qint64 DDVPageSequence::pageOffsetOf(const KPLPageLayoutManager *manager) const
{
    qint64 offset = 0;
    for (const auto &own : m_managers) {
        if (own.get() == manager)
            return offset;
        offset += own->countOfPageRepresentations();
    }
    return NotFound;
}

// With managers of 2, 3 and 10 pages, index 4 passes the first as 4 - 2 = 2 and finds page 2 of
// the second.
KPLPageRepresentationPtr DDVPageSequence::pageAtIndex(qint64 index) const
{
    if (index < 0)
        return nullptr;
    for (const auto &manager : m_managers) {
        const qint64 count = manager->countOfPageRepresentations();
        if (index < count) {
            const auto pages =
                manager->pageRepresentationsForGlobalPageIndexRange(platform::Range(index, 1));
            return pages.isEmpty() ? nullptr : pages.last();
        }
        index -= count;
    }
    return nullptr;
}

qint64 DDVPageSequence::indexOfPage(const KPLPageRepresentationPtr &page) const
{
    if (!page)
        return NotFound;
    const auto manager = KPLPageLayoutManager::pageLayoutManagerOfObject(*page);
    const qint64 offset = pageOffsetOf(manager.get());
    if (!manager || offset == NotFound)
        return NotFound;
    const platform::IndexSet indexes =
        KPLPageLayoutManager::globalPageIndexesForPageRepresentations({page});
    // The page must stand at exactly one index within its manager; none or several give no clear
    // answer.
    if (indexes.count() != 1)
        return NotFound;
    return offset + indexes.firstIndex();
}

qint64 DDVPageSequence::countOfSpreads() const
{
    qint64 count = 0;
    for (const auto &manager : m_managers)
        count += manager->countPageContainerRepresentations();
    return count;
}

KPLPageContainerRepresentationPtr DDVPageSequence::spreadAtIndex(qint64 index) const
{
    if (index < 0)
        return nullptr;
    for (const auto &manager : m_managers) {
        const qint64 count = manager->countPageContainerRepresentations();
        if (index < count)
            return manager->pageContainerRepresentationAtIndex(index);
        index -= count;
    }
    return nullptr;
}

qint64 DDVPageSequence::indexOfSpread(const KPLPageContainerRepresentation &spread) const
{
    qint64 offset = 0;
    for (const auto &manager : m_managers) {
        const qint64 index = manager->indexOfPageContainerRepresentation(&spread);
        // Both bounds are tested, so a "not found" value is rejected whether it is negative or
        // very large.
        if (index >= 0 && index < manager->countPageContainerRepresentations())
            return offset + index;
        offset += manager->countPageContainerRepresentations();
    }
    return NotFound;
}

// An empty list of items counts as held, unless the sequence has no managers. An item that is no
// KPLObject, or whose manager is not in the sequence, makes the answer false.
bool DDVPageSequence::holdsAllItems(const QVariantList &items) const
{
    if (m_managers.isEmpty())
        return false;
    for (const QVariant &item : items) {
        const auto object = platform::objectFromVariant<KPLObject>(item);
        if (!object || !contains(KPLPageLayoutManager::pageLayoutManagerOfObject(*object).get()))
            return false;
    }
    return true;
}
