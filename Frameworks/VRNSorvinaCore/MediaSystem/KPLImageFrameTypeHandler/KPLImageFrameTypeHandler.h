#pragma once

#include "MediaSystem/KPLMediaFrameTypeHandler/KPLMediaFrameTypeHandler.h"

#include "Graphics/Image.h"
#include "Graphics/ImageRep.h"
#include "Graphics/RepresentedImage.h"

// The content type handler of placed pictures (KPLImageContentType). The
// content holds the picture's medium under "TH:Image" and its settings as
// attributes:
//   "TH:Fraction"       opacity 0..1 (1.0 for a new picture; absent reads 0)
//   "TH:BlendMode"      blend mode (absent: -1, none)
//   "TH:ImageRepIndex"  the chosen picture of a file with several
//   "TH:ImageFiltering" a switch kept for the content (absent: off)
//
// The decoded picture is kept in the content's cache under
// "KPLImageFrameTypeHandler:Image" (made once, dropped when the medium's
// data changes). The content's bounds are the picture's size at the
// resolution its file states, centred on the origin; a placed picture gets
// 300 pixels per inch and is scaled by its content representation.
//
// Drawing: on the screen, a preview at the size the view shows it (decoded
// off the main thread, kept by VRNMediaPreviewCache); everywhere else
// (printing, PDF, bitmaps for export) the full-resolution picture, the same
// decoded picture for every frame that shows it, so a PDF embeds it once.
// A missing or unreadable medium shows the invalid-media picture on the
// screen and prints nothing.
class KPLImageFrameTypeHandler : public KPLMediaFrameTypeHandler
{
    PLATFORM_OBJECT(KPLImageFrameTypeHandler, KPLMediaFrameTypeHandler)

    KPLImageFrameTypeHandler() = default;

    QString mediaAttributeKey() const override;

    // ---- The picture
    // The decoded picture (every picture of the file as a bitmap
    // representation); null with the error when the medium gives none.
    platform::RepresentedImagePtr imageForContent(KPLContent *content,
                                                  platform::Error *error = nullptr);
    qint64 numberOfImageRepresentationsOfContent(KPLContent *content);
    // Range::NotFound for a stored index that is too large or a picture
    // without representations.
    qint64 indexOfSelectedImageRepresentationOfContent(KPLContent *content);
    void setIndexOfSelectedImageRepresentation(qint64 index, KPLContent *content);
    platform::BitmapImageRepPtr selectedImageRepresentationOfContent(KPLContent *content);
    void setSelectedImageRepresentation(const platform::ImageRepPtr &rep, KPLContent *content);
    // The full-resolution bitmap of the chosen picture; null without one.
    platform::Image bitmapImageOfContent(KPLContent *content);

    // ---- Settings
    double imageFractionOfContent(const KPLContent *content) const;
    void setImageFraction(double fraction, KPLContent *content);
    qint64 blendModeOfContent(const KPLContent *content) const override;
    void setBlendModeOfContent(qint64 mode, KPLContent *content) override;
    double opacityOfContent(const KPLContent *content) const override
    {
        return imageFractionOfContent(content);
    }
    void setOpacityOfContent(double opacity, KPLContent *content) override
    {
        setImageFraction(opacity, content);
    }
    bool enabledImageFilteringOfContent(const KPLContent *content) const;
    void setEnabledImageFiltering(bool enabled, KPLContent *content);

    // ---- Sizes and resolution
    platform::Size sizeInPixelsOfContentRepresentation(KPLContentRepresentation *representation);
    platform::Size DPIOfContentRepresentation(KPLContentRepresentation *representation);
    // The resolution of the picture placed at a size in points; zero for a
    // zero size or a picture without pixels.
    platform::Size dpiForSize(const platform::Size &size, const KPLContent *content) const;
    QString colorModelNameForContent(const KPLContent *content) const;
    platform::Size originalSizeForContentRepresentation(KPLContentRepresentation *) override;
    platform::Rect boundsOfContent(KPLContent *content,
                                   KPLContentRepresentation *representation) override;

    // ---- Lifecycle
    void hasBeenAddedToObject(KPLObject *object) override;
    void willBeRemovedFromObject(KPLObject *object) override;
    void contentHasBeenInitedWithCoder(KPLContent *content, platform::KeyedUnarchiver &) override;

    // ---- Import
    QStringList supportedUTIsForImport() const override;
    QString pasteActionName() const override;
    QString importActionName() const override;
    void contentReadDataAtURL(KPLContent *content, const QUrl &url,
                              const QVariantMap &importOptions,
                              const ReadCompletion &completion) override;
    // The data is the file's bytes (a QByteArray).
    bool setContentData(const QVariant &data, const QString &type, const QUrl &sourceURL,
                        KPLContent *content, platform::Error *error) override;
    bool setContentDataAsSubContent(const QVariant &data, KPLContent *parent, KPLContent *content,
                                    platform::Error *error) override;
    // After a placement: pictures at or below the resolution threshold
    // ("VRNSVImageResolutionThreshold") are scaled to it, with one warning.
    void didSetContentUsingCommand(VRNCommand *command) override;

    // ---- Drawing
    void drawContentsRect(const platform::Rect &rect, quint64 flags, int phase,
                          KPXAbstractView *view, KPLContentRepresentation *representation) override;

private:
    static platform::Rect invalidMediaRect(KPLContentRepresentation *representation);
    static void drawInvalidMediaImage(platform::GraphicsContext &context,
                                      const platform::Rect &rect);
    void drawScreenPreview(platform::GraphicsContext &context, const platform::Rect &rect,
                           KPLContent *content);
};
