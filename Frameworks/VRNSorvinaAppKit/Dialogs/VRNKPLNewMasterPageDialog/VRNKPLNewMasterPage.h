#pragma once

#include "Runtime/Error.h"

#include <QString>

#include <memory>

class KPLPageContainer;
class VRNKPLPageLayoutManagerViewModel;

// The values of the new-master-page form and how they are applied: name,
// colour label, page size, number of pages (at most 2 for facing pages, else
// 1), borders and columns. OK stores the borders and columns as the
// document's own (not undoable; the document is marked edited), appends the
// spread with one new-master-spread command, one undo step named "New Master
// Page", and then gives it a name unique among the master spreads and the
// label. Everything goes to the document that owns the form's master
// sequence, never to whichever document happens to be current. Main thread.
class VRNKPLNewMasterPage
{
public:
    QString name;
    quint64 colorLabel = 0;
    double pageWidth = 0;
    double pageHeight = 0;
    quint64 numberOfPages = 1;
    quint64 maximumPages = 1;
    // Shown only: the command is given the number of pages alone.
    quint64 leftPages = 1;
    quint64 rightPages = 0;
    bool doublePages = false;
    double borderTop = 0, borderLeft = 0, borderBottom = 0, borderRight = 0;
    quint64 columns = 1;
    double columnDistance = 0;

    // Fills the form for the master sequence: the proposed size is that of a
    // new document, the borders and columns the document's own.
    void prepare(const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &masters);
    const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &masters() const { return m_masters; }

    // n pages: right = n / 2, left = the rest (n kept within 1 and the
    // maximum).
    void pagesChanged(quint64 pages);
    // One side set, the other takes what is left of the pages.
    void leftPagesChanged(quint64 left);
    void rightPagesChanged(quint64 right);

    // The unique name the new spread gets among the names in use now.
    QString uniqueName() const;
    // Stores the borders and columns, appends the spread and names it. The
    // new spread, or null with the error (the pages stay as they were; the
    // stored borders and columns stay written).
    std::shared_ptr<KPLPageContainer> apply(platform::Error *error) const;

private:
    std::shared_ptr<VRNKPLPageLayoutManagerViewModel> m_masters;
};
