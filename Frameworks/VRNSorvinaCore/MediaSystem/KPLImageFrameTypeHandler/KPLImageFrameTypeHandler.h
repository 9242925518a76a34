#pragma once

#include "Graphics/BitmapImageRep.h"
#include "MediaSystem/KPLMediaFrameTypeHandler/KPLMediaFrameTypeHandler.h"

#include "Graphics/Image.h"
#include "Graphics/ImageRep.h"
#include "Graphics/RepresentedImage.h"

#include <QImage>
#include <QPointF>
#include <QVector>

class VRNColorProfile;

// The corrections of a placed picture, in the order they run.
enum class KPLImageFilterSetting {
    Exposure,
    Saturation,
    Contrast,
    HighlightAmount,
    ShadowAmount,
    NoiseLevel,
    Sharpness,
    Temperature,
    Tint,
    Gamma,
};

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
//
// Corrections (KPLImageFrameTypeHandler.Filtering.cpp): exposure,
// saturation, contrast, highlights and shadows, noise reduction and
// sharpness, temperature and tint, black and white levels, gamma and
// automatic enhancement, stored as "TH:" attributes (absent: the default),
// and a colour profile ("TH:ColorProfile"). They run as our own filters on
// float RGBA in a fixed order, always from the stored settings (so nothing
// is lost when caches are emptied); the screen ends with a colour cube that
// takes each colour through the profile and back (lcms2), print and PDF
// get the picture converted into the profile's own colour space.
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
    // That bitmap, for other programs.
    QImage pictureForPasteboard(KPLContent *content) const override;

    // ---- Settings
    double imageFractionOfContent(const KPLContent *content) const;
    void setImageFraction(double fraction, KPLContent *content);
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

    // ---- Corrections
    struct FilterRange
    {
        QString attribute;
        double defaultValue;
        double minimum;
        double maximum;
    };
    static const FilterRange &filterRange(KPLImageFilterSetting setting);
    double filterValueOfContent(KPLImageFilterSetting setting, const KPLContent *content) const;
    // A value equal to the default removes the attribute. Exposure and
    // saturation are kept within their bounds: a value outside is stored as
    // the nearest bound.
    void setFilterValue(KPLImageFilterSetting setting, double value, KPLContent *content);
    // The bounds of exposure (a quarter of the usual range of exposure
    // values) and of saturation, as the inspector's controls offer them.
    static double minExposure() { return filterRange(KPLImageFilterSetting::Exposure).minimum; }
    static double maxExposure() { return filterRange(KPLImageFilterSetting::Exposure).maximum; }
    static double minSaturation() { return filterRange(KPLImageFilterSetting::Saturation).minimum; }
    static double maxSaturation() { return filterRange(KPLImageFilterSetting::Saturation).maximum; }
    // (black level, white level); (0, 1) when not set.
    QPointF levelAdjustOfContent(const KPLContent *content) const;
    void setLevelAdjust(const QPointF &levels, KPLContent *content);
    bool shouldAutoEnhanceImageForContent(const KPLContent *content) const;
    void setShouldAutoEnhanceImage(bool enhance, KPLContent *content);
    std::shared_ptr<VRNColorProfile> colorProfileOfContent(const KPLContent *content) const;
    void setColorProfile(const std::shared_ptr<VRNColorProfile> &profile, KPLContent *content);
    // The stored profile, else the one embedded in the picture.
    std::shared_ptr<VRNColorProfile> effectiveColorProfileOfContent(KPLContent *content);
    // Stores none when the profile is the embedded one.
    void setEffectiveColorProfile(const std::shared_ptr<VRNColorProfile> &profile,
                                  KPLContent *content);
    bool supportsColorProfileForContent(const KPLContent *content) const;
    bool supportsFilteringOfContent(const KPLContent *content) const;
    // Any correction away from its default, or auto-enhancement on (the
    // profile does not count).
    bool canResetFilteringOfContent(const KPLContent *content) const;
    bool needsFilteringForContent(const KPLContent *content) const;
    // The thirteen correction attributes and the content's values (an
    // invalid value for an absent one).
    QVariantMap imageFilterAttributesOfContent(const KPLContent *content) const;
    void invalidateAllFilteringCachesForContent(KPLContent *content);
    // The picture run through the content's corrections (ARGB32, sRGB);
    // with the colour cube of its profile unless printing.
    QImage filteredImage(const QImage &image, KPLContent *content, bool printing);
    // The cube of N x N x N RGBA float entries (red fastest) taking each
    // linear RGB colour through the profile and back; empty when lcms2
    // cannot make the transform.
    static QVector<float> colorCubeForProfile(const VRNColorProfile &profile, int gridPoints);
    // Slider positions -1 .. 1 (0 the default; 0 .. 1 when the default is
    // the maximum) and filter values.
    static double imageFilterValueForSliderValue(double slider, double defaultValue, double minimum,
                                                 double maximum);
    static double sliderValueForImageFilterValue(double value, double defaultValue, double minimum,
                                                 double maximum);

private:
    // The picture in the profile's colour space for print and PDF output
    // (kept per content, so its frames share one).
    platform::Image printedImage(const platform::Image &full, KPLContent *content);
    // The screen preview corrected, kept until a setting or the preview's
    // size changes.
    QImage filteredPreview(const QImage &preview, KPLContent *content);
    static platform::Rect invalidMediaRect(KPLContentRepresentation *representation);
    static void drawInvalidMediaImage(platform::GraphicsContext &context,
                                      const platform::Rect &rect);
    void drawScreenPreview(platform::GraphicsContext &context, const platform::Rect &rect,
                           KPLContent *content);
    // Draws a picture larger than a bitmap context shows it from a decode at
    // the bitmap's resolution; false when the full picture is to be drawn.
    bool drawScaledForBitmap(platform::GraphicsContext &context, const platform::Rect &rect,
                             KPLContent *content);
};
