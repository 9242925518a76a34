#pragma once

#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

#include <QList>

#include <limits>

class KPLDocController;
class KPLDoc;

// The page sequences a page editor shows, in order (the cover before the
// layout pages in the cover-and-layout editor). Pages and spreads are
// numbered across the sequences. A value type; it holds the managers
// strongly for as long as a caller keeps it.
class DDVPageSequence
{
public:
    static constexpr qint64 NotFound = std::numeric_limits<long long>::max();
    enum Part : unsigned { Layout = 1, Master = 2, Cover = 4 };

    DDVPageSequence() = default;
    // The parts in the order cover, master, layout; a part the model lacks
    // is left out.
    DDVPageSequence(const KPLDoc *model, unsigned parts);
    DDVPageSequence(const KPLDocController *model, unsigned parts);

    const QList<KPLPageLayoutManagerPtr> &managers() const { return m_managers; }
    bool isEmpty() const { return m_managers.isEmpty(); }
    bool contains(const KPLPageLayoutManager *manager) const;

    qint64 countOfPages() const;
    // The pages before the manager's own in the sequence.
    qint64 pageOffsetOf(const KPLPageLayoutManager *manager) const;
    KPLPageRepresentationPtr pageAtIndex(qint64 index) const;
    // The page's index across the sequence, or NotFound for a page of
    // another sequence.
    qint64 indexOfPage(const KPLPageRepresentationPtr &page) const;

    qint64 countOfSpreads() const;
    KPLPageContainerRepresentationPtr spreadAtIndex(qint64 index) const;
    qint64 indexOfSpread(const KPLPageContainerRepresentation &spread) const;

    // Every item is a model object of one of the sequences.
    bool holdsAllItems(const QVariantList &items) const;

private:
    QList<KPLPageLayoutManagerPtr> m_managers;
};
