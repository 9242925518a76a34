#pragma once

// Fixtures of the image, PDF and group frame tests: real picture and PDF
// files made at run time, a document that saves into a package, frames
// placed on its first page, and the frames drawn on a screen bitmap or into
// a PDF file of our writer.

#include "MediaFixtures.h"

#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"

#include "DocumentTestSupport.h"

#include <QColor>
#include <QImage>
#include <QImageIOHandler>

class KPLImageFrameTypeHandler;
class KPLPDFFrameTypeHandler;

namespace mediaframetests {

// A picture of four coloured quadrants: red top left, green top right,
// blue bottom left, yellow bottom right.
QImage quadrants(int width, int height);
// The picture encoded by Qt's writers ("PNG", "JPEG", "TIFF"); a JPEG with
// the orientation tag when a transformation is given.
QByteArray
encoded(const QImage &image, const char *format,
        QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone);
// A PDF of our writer: one page per size, each filled with its colour.
QByteArray pdfOfPages(const QList<QSizeF> &sizes, const QList<QColor> &colors);
QString writeTemporary(const QString &name, const QByteArray &bytes);

KPLImageFrameTypeHandler &imageHandler();
KPLPDFFrameTypeHandler &pdfHandler();

// A document with its first page's layer.
struct MediaScene
{
    MediaScene();
    ~MediaScene();
    // A content of the type read from the file through its handler; null
    // with the error when the handler refuses it.
    KPLContentPtr contentFromFile(const QString &typeIdentifier, const QString &path,
                                  platform::Error *error = nullptr) const;
    // A frame of the size centred on the point on the page, showing the
    // content when one is given; without a size, the size the content's
    // medium prefers.
    KPLShapeRepresentationPtr place(const KPLContentPtr &content, double x, double y,
                                    double width = 0, double height = 0) const;

    coretests::TestDomainScope scope;
    std::shared_ptr<mediatests::PackageDocument> document;
    KPLPageContainerLayerRepresentationPtr layer;
};

// The frames drawn into a white bitmap of the size in points (one pixel
// per point, y down as the document view draws), as the screen or as an
// exported bitmap. On the screen, previews are waited for.
QImage drawFrames(const QList<KPLShapeRepresentationPtr> &frames, const QSize &size, bool onScreen);
// The frames drawn into a one-page PDF of the size; the file's path.
QString drawFramesToPDF(const QList<KPLShapeRepresentationPtr> &frames, const QSizeF &size);
// Whether the colour is within the tolerance of the expected one.
bool near(const QColor &color, const QColor &expected, int tolerance = 40);

} // namespace mediaframetests
