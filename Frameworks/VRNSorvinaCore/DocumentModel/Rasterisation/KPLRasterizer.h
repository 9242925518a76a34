#pragma once

#include "DocumentModel/KPLGenericStyle/KPLGenericStyleUsageProtocol.h"
#include "DocumentModel/KPLObject/KPLObject.h"
#include "DocumentModel/Rasterisation/KPLRasterizerSources.h"

#include "Geometry/BezierPath.h"
#include "Geometry/Rect.h"

#include <atomic>

class KPLRenderingContext;
class KPLRepresentation;
class KPLRasterizer;
using KPLRasterizerPtr = std::shared_ptr<KPLRasterizer>;

// Keys of the named links rasterizers keep their styles under (archived).
extern const QString KPLStrokeRasterizerLinkColor;
extern const QString KPLStrokeRasterizerLinkGradationDrawingStyle;
extern const QString KPLStrokeRasterizerLinkLineStartStyle;
extern const QString KPLStrokeRasterizerLinkLineEndStyle;
extern const QString KPLStrokeRasterizerLinkShadow;
extern const QString KPLBackgroundRasterizerLinkColor;
extern const QString KPLDimensionStrokeRasterizerLinkDimensionTextStyle;
extern const QString KPLPathTextRasterizerLinkPathTextTextStyle;
extern const QString KPLPathDecoratorRasterizerLinkDecorationObject;
extern const QString kKPLRasterizerPasteboardType;

// Classes of drawing effect (type()).
enum KPLRasterizerType : unsigned {
    KPLRasterizerTypeGeneric = 0,
    KPLRasterizerTypeStroke = 1,
    KPLRasterizerTypeBackground = 3,
    KPLRasterizerTypeGroup = 255,
};

// Drawing flag of output that does not go to the screen (print, export).
inline constexpr quint64 KPLDrawingNotToScreen = 0x10000000;

// A drawing effect that turns a path into marks on the page. The base class
// draws nothing and reaches no further than the proposal; a disabled
// rasterizer draws nothing and adds no oversize.
//
// Archived under "name", "enabled" and "KPLRasterizerClipping" after the
// tree's keys. The clipping mode is stored and shown, never read by drawing.
class KPLRasterizer : public KPLObject,
                      public KPLSubobjectObserver,
                      public KPLGenericStyleUsageProtocol
{
    PLATFORM_OBJECT(KPLRasterizer, KPLObject)

    KPLRasterizer() = default;
    // Stops observing the sub-objects it observes (they outlive it only
    // when someone else holds them).
    ~KPLRasterizer() override;

    void init() override;
    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }

    QString name() const;
    void setName(const QString &name);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    qint64 clipping() const { return m_clipping; }
    void setClipping(qint64 clipping);
    void setClippingWithoutNotifying(qint64 clipping) { m_clipping = clipping; }

    // The name, or the class name without one.
    QString label() const;
    virtual bool isValid() const { return false; }
    virtual QString styleScript() const;
    bool needsDisplay() const { return true; }
    virtual unsigned type() const { return KPLRasterizerTypeGeneric; }
    // The style that owns the rasterizer directly or through groups; null
    // without one.
    KPLObjectPtr enclosingStyle() const;
    // Whether the enclosing style allows its styles to be replaced silently.
    bool allowSilentReplacementOfStyle(const platform::ObjectPtr &style) const;

    // Style replacement. A rasterizer owns the styles it links, so the style
    // managers reach it among a style's owners when they replace or remove
    // the style. Subclasses answer for the links they hold; the base holds
    // none it could replace.
    virtual bool shouldReplaceStyle(const platform::ObjectPtr &oldStyle,
                                    const platform::ObjectPtr &newStyle) const;
    virtual void replaceStyle(const platform::ObjectPtr &oldStyle,
                              const platform::ObjectPtr &newStyle);
    bool allowSilentReplacementOfStyle(KPLGenericStyle *style) override;
    bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement) override;
    void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) override;

    // The rectangle covering everything drawn for the representation; it
    // always contains the proposal. The mitre flag is passed on unread.
    virtual platform::Rect boundsOversize(KPLRepresentation *representation,
                                          const platform::Rect &proposal, bool ignoringMitreLimit);
    // Draws the path (page coordinates) into the current graphics context.
    // The caller's path is never changed.
    virtual void renderPath(const platform::BezierPath &path, KPLRenderingContext &context);

    QSet<QString> observableKeyPaths() const override;
    QString presentablePropertyNameForKey(const QString &key) const override;

    void observableWasAdded(KPLObject *subObject) override;
    void observableWillBeRemoved(KPLObject *subObject) override;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 5 ? 3 : spec; }

    QString description() const override;

protected:
    // Announces a change of a drawing property (and of "needsDisplay").
    void announce(const QString &key, const std::function<void()> &change);
    // Counts the changes that can alter what the rasterizer draws: its own
    // properties (announced), the styles it links coming and going, and
    // changes those styles announce. What a subclass derives for drawing
    // stays valid while the count stays the same.
    quint64 drawingGeneration() const { return m_drawingGeneration.load(); }
    // The representation's shape interface when it has a valid shape.
    static KPLRasterizerShape *validShape(KPLRepresentation *representation);
    // Links, relinks or (for null) unlinks a named link.
    void setLink(const QString &key, const platform::ObjectPtr &object);
    // Whether a class of that name exists and the object is kind of it.
    static bool isKindOfClassNamed(const platform::Object *object, const QString &className);

private:
    void drawingDidChange() { ++m_drawingGeneration; }

    QString m_name;
    bool m_enabled = true;
    qint64 m_clipping = 0;
    std::atomic<quint64> m_drawingGeneration{0};
};

// Helpers of the rasterizers.
namespace KPLRasterizing {
// The colour of a linked colour style (invalid when it has none).
platform::Color colorOf(const platform::ObjectPtr &colorStyle);
// The union that treats an empty rectangle as nothing.
platform::Rect unite(const platform::Rect &a, const platform::Rect &b);
platform::Rect grow(const platform::Rect &rect, double dx, double dy);
} // namespace KPLRasterizing
