#pragma once

#include "Geometry/Rect.h"
#include "Graphics/Image.h"
#include "Graphics/ImageRep.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QTemporaryFile;

namespace platform {

class GraphicsContext;

// A page of a PDF document, drawn through the context's placed-page drawing:
// as vectors into a PDF context, rendered by poppler elsewhere. The page is
// shown as a viewer shows it: its crop box, turned by the page's rotation.
// bounds() is that box in points, origin (0, 0), and the size starts as its
// size.
//
// A representation made from PDF data keeps the data in a temporary file of
// its own for as long as it lives.
class PDFImageRep : public ImageRep
{
    PLATFORM_OBJECT(PDFImageRep, ImageRep)

    PDFImageRep();
    ~PDFImageRep() override;

    // Null with the error filled in when the file or data is not a PDF
    // document, or has no such page. The error names the file, or for data
    // the name given (the file the data came from), never the temporary
    // copy.
    static std::shared_ptr<PDFImageRep> fromFile(const QString &path, int pageIndex = 0,
                                                 Error *error = nullptr);
    static std::shared_ptr<PDFImageRep> fromData(const QByteArray &data, int pageIndex = 0,
                                                 Error *error = nullptr,
                                                 const QString &name = QString());

    // The file the page is drawn from (the temporary copy for data).
    const QString &filePath() const { return m_filePath; }
    int pageIndex() const { return m_pageIndex; }
    int pageCount() const { return m_pageCount; }
    Rect bounds() const { return Rect(Point(), m_displaySize); }

    bool drawInRect(GraphicsContext &context, const Rect &rect) const override;

private:
    bool load(const QString &path, int pageIndex, Error *error, const QString &shownName = {});

    QString m_filePath;
    std::unique_ptr<QTemporaryFile> m_dataFile;
    int m_pageIndex = 0;
    int m_pageCount = 0;
    Rect m_cropBox;     // in the page's default user space
    int m_rotation = 0; // 0, 90, 180 or 270
    Size m_displaySize; // the crop box turned by the rotation
};

using PDFImageRepPtr = std::shared_ptr<PDFImageRep>;

} // namespace platform
