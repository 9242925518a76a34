/*
 * Declares a rasterizer that keeps its text and layout settings in fields and its text style in a
 * link. Laying out text is tied to two further pieces of state, a cache of layouts and a flag
 * telling whether all the text fitted. Neither is mutable, so the const methods textForPath and
 * widthOfTextForPath cannot change them; that is left to non-const methods such as renderPath.
 */
#pragma once

#include "AppKitExtensions/PathPlacementProtocols.h"
#include "DocumentModel/Rasterisation/KPLRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLAbstractAdornmentRasterizer.h"
#include "Text/Font.h"
#include "Text/TextStorage.h"

#include <QVariantMap>

// A text set along the path in a text style, placed on the baseline, centred
// on the x-height or hanging by the cap height, optionally along the reversed
// path.
//
// Archived under "KPLPathTextRasterizer.placeOption", ".alignment",
// ".layoutMode", ".textString" and ".baselineOffset".
class KPLPathTextRasterizer : public KPLAbstractAdornmentRasterizer
{
    PLATFORM_OBJECT(KPLPathTextRasterizer, KPLAbstractAdornmentRasterizer)

    KPLPathTextRasterizer() = default;

    void initForDocument(const KPLObjectPtr &document) override;

    // Static, so this value belongs to the class and is shared by its instances.
    static double defaultMaximumVerticalOffset();
    static void setDefaultMaximumVerticalOffset(double offset);

    QString textString() const { return m_text; }
    void setTextString(const QString &text);
    platform::ObjectPtr textStyle() const
    {
        // The style has no field of its own; setter and getter have to use this same link key.
        return linkedObjectForKey(KPLPathTextRasterizerLinkPathTextTextStyle);
    }
    void setTextStyle(const platform::ObjectPtr &style);
    unsigned placeOption() const { return m_placeOption; }
    void setPlaceOption(unsigned option);
    unsigned alignment() const { return m_alignment; }
    void setAlignment(unsigned alignment);
    KPLPathTextLayoutMode layoutMode() const { return m_layoutMode; }
    void setLayoutMode(KPLPathTextLayoutMode mode);
    double baselineOffset() const { return m_baselineOffset; }
    void setBaselineOffset(double offset);

    std::shared_ptr<platform::TextStorage> textForPath(const platform::BezierPath &path,
                                                       KPLRenderingContext *context) const;
    double widthOfTextForPath(const platform::BezierPath &path, KPLRenderingContext *context) const;
    double baselineOffsetForFont(const platform::Font &font) const;
    // Drops the stored layouts but leaves the fitted flag as it was.
    void invalidateCache() { m_layoutCache.clear(); }
    // Starts out false, so false can also mean that no text has been laid out yet.
    bool allTextWasFitted() const { return m_allTextFitted; }
    int layoutCacheSize() const { return int(m_layoutCache.size()); }

    using KPLRasterizer::replaceStyle;
    using KPLRasterizer::shouldReplaceStyle;
    // An override hides the base class's other overloads of the same name; the using lines above
    // keep them callable on this class.
    bool shouldReplaceStyle(const platform::ObjectPtr &oldStyle,
                            const platform::ObjectPtr &newStyle) const override;
    void replaceStyle(const platform::ObjectPtr &oldStyle,
                      const platform::ObjectPtr &newStyle) override;

    void renderPath(const platform::BezierPath &path, KPLRenderingContext &context) override;
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit) override;

    QSet<QString> observableKeyPaths() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    QString m_text;
    unsigned m_placeOption = 0;
    unsigned m_alignment = 2;
    KPLPathTextLayoutMode m_layoutMode = KPLPathTextLayoutMode::AlongPath;
    double m_baselineOffset = 0;
    bool m_allTextFitted = false;
    // Layouts by string key. A setting that affects the layout must either be part of the key or
    // clear the map.
    QVariantMap m_layoutCache;
};
