#pragma once

#include "PDF/PDFImportedDocument.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <memory>

namespace platform {

class PDFWriter;

// What reads and edits existing PDF files (placed PDF pages, pages joined
// and cut) lives in a module beside this library (Frameworks/PDFFileModule),
// loaded with the first PDF file read: the PDF library it uses and what that
// brings (a TLS stack among them) are then mapped only by processes that
// read PDF files. These are the module's interfaces; the library's own
// classes (PDFImportedDocument) and functions wrap them.

// One PDF file read by the module, as PDFImportedDocument describes it.
class PDFReadFile
{
public:
    virtual ~PDFReadFile() = default;
    virtual int pageCount() const = 0;
    virtual QRectF pageBox(int pageIndex, PDFImportedDocument::Box box) const = 0;
    virtual int pageRotation(int pageIndex) const = 0;
    virtual QString documentInfoText(const QString &key) const = 0;
    virtual PDFReference formXObject(PDFWriter &writer, int pageIndex, PDFImportedDocument::Box box,
                                     Error *error) = 0;
};

// A page's chosen box (llx lly urx ury) and its /Rotate normalised to
// 0..359, as a placed page is drawn.
struct PDFPageGeometry
{
    double box[4] = {0, 0, 0, 0};
    int rotate = 0;
};

// An edit of a file's pages whose page numbers do not fit the file: nothing
// is done, and the caller says why from the file's page count.
inline constexpr qint64 PDFPagesOutOfRange = -1;

// The module's functions. Those that may fail give the reason in failure
// (qpdf's own words, for the caller to put in its message) unless they
// return PDFPagesOutOfRange.
struct PDFFileFunctions
{
    // The data read as a PDF file; null with an error when it cannot be read,
    // lists a page more than once, or holds no page.
    std::unique_ptr<PDFReadFile> (*open)(const QByteArray &data, Error *error);
    // The page of the file at path; false with the reason when it cannot be
    // read or has no such page (failure empty then).
    bool (*pageGeometry)(const QString &path, int pageIndex, PDFImportedDocument::Box box,
                         PDFPageGeometry *geometry, QString *failure);
    // The pages of first followed by those of second, written as one file.
    bool (*joinPages)(const QByteArray &first, const QByteArray &second, QByteArray *joined,
                      QString *failure);
    // The pages before pageIndex (head) and the others (tail); 1, or
    // PDFPagesOutOfRange when pageIndex leaves either part empty; 0 with
    // failure when the file cannot be read or written. pageCount is the
    // file's page count once read.
    qint64 (*cutPages)(const QByteArray &data, qint64 pageIndex, QByteArray *head, QByteArray *tail,
                       qint64 *pageCount, QString *failure);
    // The file without pages first..last (0-based, in order): 1, or
    // PDFPagesOutOfRange when they are not all in the file or are all of
    // its pages; 0 with failure when the file cannot be read or written.
    qint64 (*removePages)(const QByteArray &data, qint64 first, qint64 last, QByteArray *rest,
                          qint64 *pageCount, QString *failure);
};

// The name under which the module exports its function table, a
// `const PDFFileFunctions *(*)()`.
#define PLATFORM_PDF_FILE_FUNCTIONS "PlatformPDFFileFunctions"

// The module's functions, loaded once for the process; null, with the
// reason when asked, when the module cannot be had.
const PDFFileFunctions *pdfFileFunctions(QString *reason = nullptr);

} // namespace platform
