#pragma once

// The product catalogue of the photo-book printing service, compiled in as
// constant tables, and the functions that look it up. Every product type
// (0-12) lists its formats; for each product and format the tables give
// the page size and bleed, the allowed page counts, and where the product
// has a cover its size, bleed and spine. All lengths are in points.
//
// No function reports an error: a product or format that is QBKNotFound,
// or that the tables do not list, answers the not-found result (a zero
// size, 0 for widths, QBKNotFound for page counts, an empty menu).
//
// The tables are read-only and may be read on any thread; the menu, name
// and text functions make interface objects and localized texts and run on
// the main thread.

#include "Geometry/Size.h"
#include "Runtime/Range.h"

#include <QString>

#include <memory>

class KPLDoc;
namespace platform {
class Bundle;
class Menu;
} // namespace platform

// No product, no format, no page count.
inline constexpr qint64 QBKNotFound = platform::Range::NotFound;

// The plug-in's string table of every domain text.
extern const QString QBKDocumentDomainStringTable; // "QBKDocumentDomainAdditional"
// The plug-in's bundle (found by its identifier), null before it is known.
std::shared_ptr<platform::Bundle> QBKPlugInBundle();
// A text of that table of the plug-in bundle; the key when there is none.
QString QBKLocalizedString(const QString &key);

// ---- Document attributes (each string is its own name)
extern const QString QBKKPLPhotoBookNameKey;
extern const QString QBKKPLPhotoBookTypeKey;
extern const QString QBKKPLPhotoBookFormatKey;
extern const QString QBKKPLPhotoBookNumberOfPagesToCreate;
extern const QString QBKKPLPhotoBookProductIDKey;

// Reads the product and format attributes of a model root: true only when
// both are there (the type is stored even when the format is missing).
bool QBKGetProductAndFormatTypeFromDocument(const KPLDoc &document, qint64 *type, qint64 *format);
// The product name attribute (empty without one).
QString QBKGetNameFromDocument(const KPLDoc &document);

// ---- Products
bool QBKProductTypeHasCover(qint64 type);
// 2 for product 5, 1 for any other product with a cover, 0 without cover.
qint64 QBKNumberOfCoverPagesForProductType(qint64 type);
bool QBKAddCoverBackPageForProductTypeWithFormatType(qint64 type, qint64 format);
// Whether new documents may be made of the product, and of the format.
bool QBKProductTypeIsOffered(qint64 type);
bool QBKFormatTypeIsOffered(qint64 type, qint64 format);
// The product group: 0 for products 0-7 and 12, 1 for 8, 2 for the rest.
qint64 QBKProductNumber(qint64 type);
// Products 7, 8 and 12 are laid out in a photo application and printed
// from its PDF: they cannot be made as blank documents.
bool QBKProductIsMadeFromPhotoApplicationPDF(qint64 type);

// ---- Sizes (points)
platform::Size QBKPageSizeForProductAndFormat(qint64 type, qint64 format);
double QBKBleedWidthForProductAndFormat(qint64 type, qint64 format);
platform::Size QBKCoverPageSizeForProductAndFormat(qint64 type, qint64 format);
double QBKCoverBleedWidthForProductAndFormat(qint64 type, qint64 format);
// The cover's bleed at the left and right sides: wider than the cover
// bleed by QBKWideCoverSideBleedExtra for the hard covers of product 7
// (formats 32, 34, 35) and product 12 (formats 36, 37).
inline constexpr double QBKWideCoverSideBleedExtra = 56.7;
double QBKCoverSideBleedWidthForProductAndFormat(qint64 type, qint64 format);
// 0 without a cover, a cover record or pages.
double QBKBookSpineWidthForProductAndFormat(qint64 type, qint64 format, quint64 pageCount);
double QBKHardcoverSpineWidthForPageCount(quint64 pageCount);
// "%.2f x %.2f unit" in the user's page unit; decimal commas when the
// plug-in's language is not English. Empty for a zero size.
QString QBKPageSizeAsStringForProductAndFormat(qint64 type, qint64 format);

// ---- Page counts (QBKNotFound for an unlisted product or format)
qint64 QBKGetNumberOfMiniumPages(qint64 type, qint64 format);
qint64 QBKGetNumberOfMaximumPages(qint64 type, qint64 format);
qint64 QBKGetNumberOfDefaultPages(qint64 type, qint64 format);
// The step in which pages are added and removed (0: the count is fixed).
qint64 QBKGetNumberOfMinimumPagesChange(qint64 type, qint64 format);

// ---- Names and menus
// The catalogue name, with the localized name in brackets when it differs;
// empty for a code without one.
QString QBKGetNameOfProductType(qint64 type);
QString QBKGetNameOfFormatType(qint64 format);
QString QBKGetUnlocalizedNameOfProductType(qint64 type);
QString QBKGetUnlocalizedNameOfFormatType(qint64 format);
// The offered products with a page table, and the current one even when it
// is not offered; tags are the product types.
std::shared_ptr<platform::Menu> QBKMenuWithProductTypes(qint64 currentType);
// The offered formats of the product, in table order, titled with their
// size; tags are the format types.
std::shared_ptr<platform::Menu> QBKMenuWithFormatsForProductType(qint64 type);
// Every allowed page count from the minimum to the maximum in steps; for
// the calendar (8) titled with its months.
std::shared_ptr<platform::Menu>
QBKMenuWithAvailablePageNumbersForProductAndFormatType(qint64 type, qint64 format);
// The numbers of pages that may be added to a document of usedPages pages.
std::shared_ptr<platform::Menu>
QBKMenuWithAvailablePageNumbersForProductAndFormatTypeAndNumberOfUsedPages(qint64 type,
                                                                           qint64 format,
                                                                           qint64 usedPages);
