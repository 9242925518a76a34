#pragma once

#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"

class KPLPageLayoutManager;

// Walks the pages of a sequence in order, spread by spread. The sequence
// must outlive it and keep its spreads while it is used.
class KPLPageEnumerator
{
public:
    explicit KPLPageEnumerator(const KPLPageLayoutManager &manager);
    // Null after the last page.
    KPLPageRepresentationPtr nextObject();
    KPLPageContainerRepresentationPtr currentPageContainerRepresentation() const;
    qint64 currentPageContainerRepresentationIndex() const { return m_spreadIndex; }

private:
    KPLObjectList m_spreads;
    qint64 m_spreadIndex = 0;
    QList<KPLPageRepresentationPtr> m_pages;
    qsizetype m_pageIndex = -1;
};
