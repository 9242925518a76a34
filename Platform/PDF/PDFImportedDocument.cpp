/*
 * Offers an existing PDF file for reading while leaving the parsing to a module loaded on first
 * use. open fetches the module's function table, lets it read the data and wraps the resulting
 * PDFReadFile, to which the page queries and formXObject are passed straight on. A document is
 * handed out only with its file in place, so those calls go without a null check.
 */
#include "PDFImportedDocument.h"

#include "PDF/PDFFileModule.h"
#include "Runtime/FileReadError.h"
#include "Runtime/LoadedLibrary.h"

#include <QFile>

namespace platform {

struct PDFImportedDocument::Impl
{
    std::unique_ptr<PDFReadFile> file;
};

PDFImportedDocument::PDFImportedDocument() : d(new Impl) {}
PDFImportedDocument::~PDFImportedDocument() = default;

std::unique_ptr<PDFImportedDocument> PDFImportedDocument::open(const QByteArray &data, Error *error)
{
    QString unavailable;
    const PDFFileFunctions *functions = pdfFileFunctions(&unavailable);
    if (!functions) {
        setError(error, corruptFileError(
                            QStringLiteral("The PDF data cannot be read: %1").arg(unavailable)));
        return nullptr;
    }
    std::unique_ptr<PDFReadFile> file = functions->open(data, error);
    if (!file)
        return nullptr;
    std::unique_ptr<PDFImportedDocument> document(new PDFImportedDocument);
    document->d->file = std::move(file);
    return document;
}

// A path that cannot be opened gets its own error here; trouble with the content is reported by
// open.
std::unique_ptr<PDFImportedDocument> PDFImportedDocument::openFile(const QString &path,
                                                                   Error *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, Error::withDescription(
                            PlatformErrorDomain, FileNoSuchFileError,
                            QStringLiteral("The file “%1” cannot be opened.").arg(path)));
        return nullptr;
    }
    return open(file.readAll(), error);
}

int PDFImportedDocument::pageCount() const
{
    return d->file->pageCount();
}

QRectF PDFImportedDocument::pageBox(int pageIndex, Box box) const
{
    return d->file->pageBox(pageIndex, box);
}

int PDFImportedDocument::pageRotation(int pageIndex) const
{
    return d->file->pageRotation(pageIndex);
}

QString PDFImportedDocument::documentInfoText(const QString &key) const
{
    return d->file->documentInfoText(key);
}

PDFReference PDFImportedDocument::formXObject(PDFWriter &writer, int pageIndex, Box box,
                                              Error *error)
{
    return d->file->formXObject(writer, pageIndex, box, error);
}

// The lookup runs once, and C++ makes other threads wait for it. A failed load is not tried again:
// later callers get null and the same stored reason.
const PDFFileFunctions *pdfFileFunctions(QString *reason)
{
    // Declared before functions, whose initialiser writes the reason into it.
    static QString failure;
    static const PDFFileFunctions *const functions = [] {
        const auto table = LoadedLibrary::moduleFunction<const PDFFileFunctions *(*)()>(
            reinterpret_cast<const void *>(&pdfFileFunctions),
            QStringLiteral(SORVINA_PDF_FILE_MODULE), PLATFORM_PDF_FILE_FUNCTIONS, &failure);
        // The module exports a function that answers with the table, not the table itself, hence
        // the second call.
        return table ? table() : nullptr;
    }();
    if (!functions && reason)
        *reason = failure;
    return functions;
}

} // namespace platform
