#pragma once

#include "Runtime/Error.h"

#include <QList>
#include <QString>

#include <memory>

class KPLPageContainer;
class VRNDocument;

// The values of the insert-pages form and how they are applied: how many
// pages, before or after which page (numbers from 1), the size, the master
// spread or a page range whose layout the new pages take over, and the
// borders and columns. OK stores the borders and columns as the document's
// own (not undoable, as the document's settings for new pages; the document
// is marked edited) and inserts the pages with one new-pages command, one
// undo step named "Insert Pages". Main thread.
class VRNKPLAddPages
{
public:
    quint64 numberOfPages = 1;
    bool after = false;
    quint64 pageNumber = 1;
    double pageWidth = 0;
    double pageHeight = 0;
    // Index into masterSpreads(); -1 for none.
    qsizetype masterIndex = -1;
    bool takeOverLayout = false;
    quint64 fromPage = 1;
    quint64 toPage = 1;
    double borderTop = 0, borderLeft = 0, borderBottom = 0, borderRight = 0;
    quint64 columns = 1;
    double columnDistance = 0;

    // Fills the form for the document with a proposed page index (from 0;
    // beyond the last page it becomes the last). The size proposed is the
    // new-document default, the borders and columns the document's own, the
    // master the first master spread.
    void prepare(VRNDocument &document, quint64 proposedPageIndex);
    // The document's master spreads in order, and their names.
    static QList<std::shared_ptr<KPLPageContainer>> masterSpreads(VRNDocument &document);
    static QStringList masterSpreadNames(VRNDocument &document);
    // The layout pages of the document.
    static quint64 layoutPageCount(VRNDocument &document);
    // The page index the first new page gets: before page N is N - 1,
    // after page N is N.
    qint64 insertionIndex() const;
    // Keeps the take-over range in order: the end that was edited wins.
    void fromPageChanged(quint64 page);
    void toPageChanged(quint64 page);
    // Stores the borders and columns, then inserts the pages. False with
    // the command's error when they could not be inserted (the pages stay
    // as they were).
    bool apply(VRNDocument &document, platform::Error *error) const;
};
