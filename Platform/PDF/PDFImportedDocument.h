#pragma once

#include "PDF/PDFObject.h"
#include "Runtime/Error.h"

#include <QByteArray>
#include <QRectF>

#include <map>
#include <memory>

namespace platform {

class PDFWriter;

// A PDF file whose pages are placed into the PDF being written. Each page comes
// in as a form XObject that carries the page's own content stream, fonts,
// images and colour spaces (copied object by object), so vectors and text stay
// as they were. Read with qpdf; a damaged file is refused with an error.
class PDFImportedDocument
{
public:
    enum class Box { Media, Crop, Bleed, Trim, Art };

    static std::unique_ptr<PDFImportedDocument> open(const QByteArray &data,
                                                     Error *error = nullptr);
    static std::unique_ptr<PDFImportedDocument> openFile(const QString &path,
                                                         Error *error = nullptr);
    ~PDFImportedDocument();

    int pageCount() const;
    // A page box in the page's default user space, x and y being the lower
    // left corner. Boxes the page lacks fall back as the PDF standard says
    // (crop to media, the others to crop). Rotation is not applied.
    QRectF pageBox(int pageIndex, Box box = Box::Crop) const;
    // The page's /Rotate, normalised to 0, 90, 180 or 270.
    int pageRotation(int pageIndex) const;
    // A text entry of the document information dictionary (such as
    // "Creator" or "Producer"), in UTF-8; empty when it is missing or no text.
    QString documentInfoText(const QString &key) const;

    // Writes the page as a form XObject into the writer (once per writer,
    // page and box; later calls give the same reference). The form draws the
    // page in its default user space, without its /Rotate, clipped to the
    // chosen box (its /BBox). Null with an error when the page cannot be copied.
    PDFReference formXObject(PDFWriter &writer, int pageIndex, Box box = Box::Crop,
                             Error *error = nullptr);

private:
    PDFImportedDocument();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
