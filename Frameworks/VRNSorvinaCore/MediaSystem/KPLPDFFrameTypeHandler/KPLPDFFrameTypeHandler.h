#pragma once

#include "DocumentModel/KPLContentPipe/KPLPipeableContentTypeProtocol.h"
#include "Graphics/PDFImageRep.h"
#include "MediaSystem/KPLMediaFrameTypeHandler/KPLMediaFrameTypeHandler.h"

#include "Graphics/ImageRep.h"
#include "Graphics/RepresentedImage.h"

// The content type handler of placed PDF files (KPLPDFContentType). A PDF
// content shows one page of the PDF file its medium holds ("TH:PDF"); the
// frames of one content pipe show consecutive pages, from the pipe's start
// page ("PDFH:firstPage", 0 when absent). Opacity ("TH:Transparency") and
// blend mode ("TH:BlendMode") are stored only when they differ from 1.0 and
// -1.
//
// The pages are PDF image representations kept in the content's cache
// under "KPLPDFFrameTypeHandler:Image", shared by every frame of the
// content. Drawing places the page itself: vectors into PDF output (the
// page becomes one form object), rendered by poppler on the screen.
//
// PostScript and EPS files are converted to PDF by Ghostscript in a process
// of its own (no shell, -dSAFER, a time limit), SVG files by librsvg without
// loading the files they name; the PDF is embedded.
class KPLPDFFrameTypeHandler : public KPLMediaFrameTypeHandler,
                               public KPLPipeableContentTypeProtocol
{
    PLATFORM_OBJECT(KPLPDFFrameTypeHandler, KPLMediaFrameTypeHandler)

    KPLPDFFrameTypeHandler() = default;

    QString mediaAttributeKey() const override;
    // The types placed as PDF, in order: PDF, EPS, Illustrator, SVG,
    // PostScript.
    static QStringList supportedUTIsForImportList();
    QStringList supportedUTIsForImport() const override { return supportedUTIsForImportList(); }
    QStringList supportedObjectClassNamesForImport() const override;
    // What an edit sent back by a live-link partner is read from, in order:
    // PDF, a URL, an image (not the types placed by conversion).
    QStringList readableTypesForPasteboard(const platform::Pasteboard &) const override;
    QString pasteActionName() const override;
    QString importActionName() const override;

    // ---- The document
    // The first page's representation, which knows the page count; null
    // with the error when the medium gives no PDF.
    platform::RepresentedImagePtr imageForContent(KPLContent *content,
                                                  platform::Error *error = nullptr);
    // The page's representation (shared by the content's frames), or null.
    // The first page as a picture (two pixels per point), for other
    // programs.
    QImage pictureForPasteboard(KPLContent *content) const override;
    platform::PDFImageRepPtr pageRepresentation(KPLContent *content, qint64 pageIndex);
    qint64 PDFPageCountOfContent(KPLContent *content);
    // The bytes of the content's PDF file; empty without one.
    QByteArray PDFDataOfContent(const KPLContent *content) const;
    // A new embedded medium of the PDF data; empty data removes the medium.
    bool setPDFData(const QByteArray &data, const QString &name, KPLContent *content,
                    platform::Error *error);

    // ---- Pages of pipes
    qint64 PDFStartPageIndexOfContentPipe(const KPLContentPipe *pipe) const;
    // Only for a valid content and an index below its page count.
    void setPDFStartPageIndex(qint64 index, KPLContentPipe *pipe);
    // Start page + the representation's place in its pipe; Range::NotFound
    // when that is past the last page or there is no pipe.
    qint64 PDFPageIndexForContentRepresentation(KPLContentRepresentation *representation);

    // ---- Settings
    double opacityOfContent(const KPLContent *content) const override;
    void setOpacityOfContent(double opacity, KPLContent *content) override;

    // ---- Content type handler
    platform::Size originalSizeForContentRepresentation(KPLContentRepresentation *) override;
    platform::Rect boundsOfContent(KPLContent *content,
                                   KPLContentRepresentation *representation) override;
    void hasBeenAddedToObject(KPLObject *object) override;
    void willBeRemovedFromObject(KPLObject *object) override;
    // PDF and Illustrator files are linked as they are; EPS and PostScript
    // are converted and embedded; anything else fails with
    // NSURLErrorDomain -3001.
    void contentReadDataAtURL(KPLContent *content, const QUrl &url,
                              const QVariantMap &importOptions,
                              const ReadCompletion &completion) override;
    // PDF bytes (a QByteArray).
    bool setContentData(const QVariant &data, const QString &type, const QUrl &sourceURL,
                        KPLContent *content, platform::Error *error) override;
    bool setContentDataAsSubContent(const QVariant &data, KPLContent *parent, KPLContent *content,
                                    platform::Error *error) override;
    void drawContentsRect(const platform::Rect &rect, quint64 flags, int phase,
                          KPXAbstractView *view, KPLContentRepresentation *representation) override;

    // An SVG drawing as a one-page PDF of its size (librsvg, which loads no
    // file the drawing names); empty with the error when it cannot be read.
    static QByteArray pdfDataForSVG(const QByteArray &svg, platform::Error *error = nullptr);

    // ---- PDF documents (qpdf): null data when a document cannot be read
    static QByteArray mergedPDFData(const QByteArray &first, const QByteArray &second,
                                    platform::Error *error = nullptr);
    // The pages before the index and those from it on.
    static bool cutPDFData(const QByteArray &data, qint64 pageIndex, QByteArray *head,
                           QByteArray *tail, platform::Error *error = nullptr);
    // The document without the pages first..last (indexes from 0, in either
    // order). A range past the last page, or one holding every page (a PDF
    // keeps at least one page), fails with the error.
    static QByteArray PDFDataWithoutPages(const QByteArray &data, qint64 first, qint64 last,
                                          platform::Error *error = nullptr);

    // ---- Piping
    KPLContentFlowState
    flowStateOfPipeableContentRepresentationView(KPXAbstractView *view) override;
    KPLContentFlowState flowStateOfContentRepresentation(KPLContentRepresentation *representation);
    unsigned
    flagsOfPipeableContentRepresentation(KPLContentRepresentation *representation) override;
    void setTypeDependentValuesToContentPipe(KPLContentPipe *pipe) override;
    std::shared_ptr<KPLContentPipe> mergeContentPipe(const std::shared_ptr<KPLContentPipe> &first,
                                                     const std::shared_ptr<KPLContentPipe> &second,
                                                     qint64 *contentCutIndex,
                                                     platform::Error *error) override;
    bool splitContentPipe(const std::shared_ptr<KPLContentPipe> &pipe, qint64 contentIndex,
                          std::shared_ptr<KPLContentPipe> *leftPipe,
                          std::shared_ptr<KPLContentPipe> *rightPipe, unsigned preferredContentPart,
                          platform::Error *error) override;
    qint64 contentCutIndexForContentRepresentationView(KPXAbstractView *view,
                                                       unsigned cutMode) override;
    void contentPipeHasBeenInitedWithCoder(KPLContentPipe *, platform::KeyedUnarchiver &) override
    {
    }
};
