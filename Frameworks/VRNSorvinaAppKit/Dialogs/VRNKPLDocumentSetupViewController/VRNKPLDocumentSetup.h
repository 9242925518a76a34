#pragma once

#include "Runtime/Error.h"

#include <QtGlobal>

class VRNDocument;

// The values of the document-setup form and the rules that apply them: the
// number of layout pages, facing pages with a right first page, the page
// size with its orientation and the four bleeds. Filled from a document or,
// without one, from the new-document defaults; applied to the document as
// one undoable command sequence, or written into the defaults.
//
// The widget layer (VRNKPLDocumentSetupViewController) shows and edits
// these values; every rule lives here so it can be worked without a window.
// Main thread.
class VRNKPLDocumentSetup
{
public:
    quint64 numberOfPages = 1;
    bool doublePageMode = false;
    bool firstPageIsRightPage = false;
    double pageWidth = 0;
    double pageHeight = 0;
    double topBleed = 0;
    double bottomBleed = 0;
    double leftBleed = 0;
    double rightBleed = 0;

    // Overwrites every value from the document (null: the new-document
    // defaults). A missing value reads as 0 or false.
    void reloadFromDocument(VRNDocument *document);

    // 0 portrait (narrower than high), 1 landscape, 2 square.
    int orientation() const;
    // Choosing the other orientation swaps width and height; choosing the
    // one shown changes nothing. Answers whether the size changed.
    bool chooseOrientation(int orientation);

    // A count below 1 is refused; otherwise the document's domain (the
    // built-in domain without a document) may constrain it, and the count
    // is replaced by its answer. False with an error when refused.
    static bool validateNumberOfPages(quint64 &count, VRNDocument *document,
                                      platform::Error *error);

    // Applies every value that differs from the document as one command
    // sequence (one undo step named "Document Setup"): bleeds, facing pages,
    // the format of the master and layout pages that have the document's
    // size, the page count (appending pages with the last page's master, or
    // deleting from the end), and the document's size. Values equal to the
    // document's add no step. A failing command aborts the sequence, which
    // undoes what it did, and answers false with the command's error.
    bool applyToDocument(VRNDocument &document, platform::Error *error) const;
    // Writes the values into the new-document defaults (no undo).
    void applyToDefaults() const;
};
