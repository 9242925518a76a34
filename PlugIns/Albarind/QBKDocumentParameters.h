#pragma once

#include "Documents/PrintInfo.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QString>

#include <memory>

class KPLDoc;
class KPLPageFormat;
class VRNDocument;

// The values of the photo-book parameter dialog and how they are applied:
// three groups, each applied only when its change box is on. The product
// group (product, format, page count and the book's name), the borders and
// the columns of every layout page. The dialog shows the values of the
// first layout page.
//
// OK applies the groups as one command sequence, one undo step. A change of
// product resizes master and layout pages, adds, resizes or removes the
// cover and resets print marks and bleeds for the new product; the print
// settings change by a command of the same step, so undo brings them back.
// An OK that changes nothing adds no step; a failing command aborts the
// sequence, which undoes what it did. Main thread.
class QBKDocumentParameters
{
public:
    bool changePhotoBook = false;
    bool changeBorders = false;
    bool changeColumns = false;

    qint64 type = -1;
    qint64 format = -1;
    qint64 pageCount = 0;
    QString name;
    double borderTop = 0, borderLeft = 0, borderBottom = 0, borderRight = 0;
    quint64 columns = 1;
    double columnDistance = 0;

    // Fills every value from the document (the first layout page; zero
    // without pages) and turns the change boxes off. False when the
    // document names no product and format.
    bool reloadFromDocument(VRNDocument &document);

    // Applies the groups whose box is on. productChanged (may be null) tells
    // whether the product code changed. False with the error of the failing
    // command, the document then as it was.
    bool apply(VRNDocument &document, bool *productChanged, platform::Error *error) const;

    // The print settings of a document of the product and format: marks of
    // every side, line width 0.25, length 15, offset and bleeds the product's
    // bleed; the cover's marks and bleeds the cover bleed. Whether marks are
    // shown is left as it is.
    static platform::PrintInfo printInfoForProduct(const platform::PrintInfo &current, qint64 type,
                                                   qint64 format);

private:
    bool applyProduct(VRNDocument &document, const std::shared_ptr<KPLDoc> &model,
                      qint64 currentType, platform::Error *failure) const;
    bool applyProductCover(const platform::ObjectPtr &target, const std::shared_ptr<KPLDoc> &model,
                           qint64 currentType, const std::shared_ptr<KPLPageFormat> &coverFormat,
                           platform::Error *failure) const;
};
