#pragma once

#include "Runtime/Error.h"

#include <QtGlobal>

class VRNDocument;

// The values of the document-parameter form and how they are applied to a
// whole document: four groups, each applied only when its change box is
// on. Page layout (facing pages, first page on the right), page format (the
// size of every master and layout page and the document's preferred size),
// the borders and the columns of every layout page (master pages keep
// theirs). The form shows the values of the first layout page.
//
// OK applies the groups as one command sequence, one undo step named
// "Change Document Parameters"; an OK that changes nothing adds no step,
// and a failing command aborts the sequence, which undoes what it did.
// Main thread.
class VRNGlobalDocumentParameters
{
public:
    bool changePageMode = false;
    bool changePageFormat = false;
    bool changeBorders = false;
    bool changeColumns = false;

    bool doublePages = false;
    bool firstPageRight = false;
    double pageWidth = 0;
    double pageHeight = 0;
    double borderTop = 0, borderLeft = 0, borderBottom = 0, borderRight = 0;
    quint64 columns = 1;
    double columnDistance = 0;

    // Fills every value from the document (the first layout page; zero
    // without pages) and turns the four change boxes off.
    void reloadFromDocument(VRNDocument &document);

    // 0 portrait (narrower than high), 1 landscape, 2 square.
    int orientation() const;
    // Either orientation button swaps width and height.
    void swapWidthAndHeight();

    // Applies the groups whose box is on. A group whose values equal the
    // document's runs no command; a manager without pages is left out of the
    // page format. False with the error of the failing command, the
    // document then as it was.
    bool apply(VRNDocument &document, platform::Error *error) const;
};
