#pragma once

// Printing of the canvas: every sheet of its inner document view is one
// printed page. The pagination answers what a print job asks of the view
// (page range, the rectangle of each page, where it sits on the paper); the
// job itself writes the sheets through our PDF writer, with each page's
// bleed, trim, crop and art boxes, and a printer gets that PDF through CUPS.

#include "Documents/PrintInfo.h"
#include "Geometry/Rect.h"
#include "Runtime/Error.h"
#include "Runtime/Range.h"

#include <QString>

#include <optional>

#include <memory>

class QPrinter;
class VRNDocument;
class VRNSorvinaDocumentView;

namespace VRNSorvinaDocumentViewPrinting {

// A fresh canvas for one print job of the document: its presentation layer
// built and imposed through the document's print imposing controller, which
// lays sheets out for the print info. Null without a model or controller.
std::shared_ptr<VRNSorvinaDocumentView> createViewForPrinting(VRNDocument &document,
                                                              const platform::PrintInfo &printInfo);

// Pages 1 to the number of sheets; null (the printing system paginates by
// itself) without an inner document view, an imposing controller or its
// print info. A change of the print marks or bleeds since the previous
// pagination of the view re-imposes first.
std::optional<platform::Range> knowsPageRange(VRNSorvinaDocumentView &view);
// The sheet of page n (from 1) in the canvas's coordinates, grown by the
// page-mark area when its marks show, else by its bleed.
platform::Rect rectForPage(VRNSorvinaDocumentView &view, qint64 page);
// Where the page rectangle sits on the paper: centred on the axes the print
// info centres, else at the left and the top.
platform::Point locationOfPrintRect(const platform::Rect &rect,
                                    const platform::PrintInfo &printInfo);
// The display name of the view's document.
QString printJobTitle(VRNSorvinaDocumentView &view);
// What the document's domain prints at the foot of each page (the domain
// named by the view model's document), null when it prints none. Printed
// pages have no header.
std::optional<QString> pageFooter(VRNSorvinaDocumentView &view);
std::optional<QString> pageHeader(VRNSorvinaDocumentView &view);

// Writes the sheets as a PDF file: one page each, grown by the mark area,
// with the four page boxes of each sheet, and the page footer, when there is
// one, centred in the paper's bottom margin of every page. Nothing is left under the path
// when it fails (false with the error). `sheets`, when given, names the
// sheets written (indexes from 0).
bool writePDF(VRNSorvinaDocumentView &view, const platform::PrintInfo &printInfo,
              const QString &path, platform::Error *error,
              const std::optional<platform::Range> &sheets = {});
// Prints the sheets on the printer: a printer that prints to a PDF file gets
// our PDF there, of the pages of the printer's page range; any other is sent
// the PDF through CUPS with the printer's copies and page range.
bool print(VRNSorvinaDocumentView &view, const platform::PrintInfo &printInfo, QPrinter &printer,
           platform::Error *error);

} // namespace VRNSorvinaDocumentViewPrinting
