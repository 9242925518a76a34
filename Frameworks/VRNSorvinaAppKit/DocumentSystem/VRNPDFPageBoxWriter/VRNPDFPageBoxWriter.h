#pragma once

#include "VRNPDFCreationListener/VRNPDFCreationListenerDelegate.h"

#include "Geometry/Size.h"
#include "Runtime/Error.h"

#include <QHash>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// Margins of a printed sheet, in points: left, top, right, bottom.
struct VRNSheetEdges
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// What a printed sheet tells the page boxes: the size of its page area
// (without marks), the area its print marks take around it and the bleed.
struct VRNSheetPrintMarks
{
    platform::Size bounds;
    VRNSheetEdges markArea;
    VRNSheetEdges bleedArea;
};

// The four page boxes of a printed PDF, in points, each [x0 y0 x1 y1].
struct VRNPDFPageBoxes
{
    platform::Rect bleedBox, trimBox, cropBox, artBox;

    // For a page of the media box [x0 y0 x1 y1] with those marks: Trim is the
    // media box less the mark area, Bleed the trim box grown by the bleed,
    // Crop the media box, Art the trim box. Without marks every box is the
    // media box.
    static VRNPDFPageBoxes forMediaBox(double x0, double y0, double x1, double y1,
                                       const std::optional<VRNSheetPrintMarks> &marks);
};

// The delegate of the PDF creation listener while a document prints to PDF
// (saved or previewed): it makes each page's media box the sheet with its
// marks, and writes every page's bleed, trim, crop and art boxes in the
// PDF's incremental update. Sheet n gives the boxes of the n-th page of the
// page tree, in document order.
//
// A PDF whose page tree has no single root or no pages, or a page whose
// media box is not four numbers, gets no boxes at all: the PDF stays as it
// was written, and failed() says what was wrong. Callbacks come on the thread
// that draws the PDF; the sheet source is called there.
class VRNPDFPageBoxWriter : public VRNPDFCreationListenerDelegate
{
public:
    using SheetSource = std::function<std::optional<VRNSheetPrintMarks>(qsizetype sheetIndex)>;

    explicit VRNPDFPageBoxWriter(SheetSource sheets);

    ObjectPtr creationListenerRenderedObject(VRNPDFCreationListener &listener,
                                             const ObjectPtr &object) override;
    void creationListenerWillBeginPageWithMediaBox(VRNPDFCreationListener &listener,
                                                   platform::Rect *mediaBox) override;
    void creationListenerWillRenderReplacements(VRNPDFCreationListener &listener,
                                                std::vector<ObjectPtr> &replacements) override;

    // The reason no boxes were written, or a null error.
    platform::Error failure() const;

    // "number generation" of an indirect object or a reference to it.
    static QString objectKey(const VRNPDFObject &object);

private:
    // The page references in document order; empty with the failure set.
    std::vector<ObjectPtr> resolvePageTree();
    void fail(const QString &reason);

    SheetSource m_sheets;
    mutable std::mutex m_lock;
    QHash<QString, ObjectPtr> m_pageTreeNodes; // dictionaries of /Type /Pages
    QHash<QString, ObjectPtr> m_pages;         // indirect objects of /Type /Page
    qsizetype m_pagesBegun = 0;
    platform::Error m_failure;
};
