#pragma once

#include "Runtime/Error.h"

#include <QtGlobal>

class VRNDocument;

// The values of the remove-pages form: a range of layout pages, indexes
// from 0 with both ends included, kept in order (the end the user edits
// pulls the other along) and never covering every page. OK deletes the
// range with one delete-pages command, one undo step named "Remove Pages".
// Main thread.
class VRNKPLRemovePageRange
{
public:
    static QString errorDomain(); // "….VRNKPLRemovePageRangeDialog"
    static constexpr qint64 RangeCoversEveryPage = 1;

    quint64 maximumPages = 0;
    quint64 startPageIndex = 0;
    quint64 endPageIndex = 0;

    // The range starts as the proposed page alone (the last page when the
    // proposal lies beyond it).
    void prepare(VRNDocument &document, quint64 proposedStartPageIndex);
    // Validation of a proposed end: beyond the last page it is pulled back
    // (the value replaced), the other end follows; a range of every page
    // fails with the range error.
    bool validateStartPageIndex(quint64 &start, platform::Error *error);
    bool validateEndPageIndex(quint64 &end, platform::Error *error);
    // Deletes the pages of the range, in page order.
    bool apply(VRNDocument &document, platform::Error *error) const;

private:
    bool coversEveryPage(quint64 start, quint64 end, platform::Error *error) const;
};
