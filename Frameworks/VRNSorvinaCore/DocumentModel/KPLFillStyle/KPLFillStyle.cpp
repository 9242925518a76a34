/*
 * Implements a fill made of a linked colour and a drawing style for gradations, together with the
 * manager that creates such fills. Both parts are stored as sub-styles under link keys, and their
 * getters look them up there each time. Drawing goes to the current graphics context and either
 * paints the plain colour or draws a gradation clipped to the path. Colours come from the
 * document's colour manager, found by property name, or from a default manager when the document
 * offers none.
 */
#include "KPLFillStyle.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"

#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Text/TextAttributes.h"

// Keys for storing the sub-styles, separate from the property names: the colour is linked as
// "FillColor" but observed as "color". Getter, setter and copying must use the same link key.
const QString KPLFillStyleLinkFillColor = QStringLiteral("FillColor");
const QString KPLFillStyleLinkGradationColorDrawingStyle =
    QStringLiteral("KPLFillStyleLinkGradationColorDrawingStyle");

PLATFORM_DEFINE_CLASS(KPLFillStyle, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("color"), &KPLFillStyle::color, &KPLFillStyle::setColor);
    c.addProperty(QStringLiteral("gradationColorDrawingStyle"),
                  &KPLFillStyle::gradationColorDrawingStyle,
                  &KPLFillStyle::setGradationColorDrawingStyle);
})
PLATFORM_DEFINE_CLASS(KPLFillStyleManager, [](platform::Class &c) { c.setVersion(1); })

KPLGenericStyleManagerPtr KPLStyleManagerOfDocument(const KPLObjectPtr &document,
                                                    const QString &property)
{
    if (!document)
        return nullptr;
    // The manager is read through the class's property table, so this code needs no knowledge of
    // the document's concrete type. A null document or an unknown property gives null, which lets
    // callers choose a fallback.
    const platform::PropertyAccessor *accessor = document->objectClass().findProperty(property);
    if (!accessor)
        return nullptr;
    return platform::cachedPointerCast<KPLGenericStyleManager>(
        platform::objectFromVariant(accessor->get(*document)));
}

std::shared_ptr<KPLColorManager> KPLColorManagerForDocument(const KPLObjectPtr &document)
{
    if (auto manager = platform::cachedPointerCast<KPLColorManager>(
            KPLStyleManagerOfDocument(document, QStringLiteral("colorManager"))))
        return manager;
    return KPLDefaultStyleManager<KPLColorManager>();
}

void KPLFillStyle::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyle::initForDocument(document);
    // All parts are fetched and asserted before the first setter runs, so no colour is linked
    // unless a drawing style was obtained as well.
    const auto manager = KPLColorManagerForDocument(document);
    PLATFORM_ASSERT(manager != nullptr,
                    QStringLiteral("Cannot initialize fill style. No color manager found."));
    auto color = platform::cachedPointerCast<KPLColor>(manager->currentStyleForLinkOperation());
    PLATFORM_ASSERT(color != nullptr,
                    QStringLiteral("Cannot initialize fill style. No color found."));
    auto drawingStyle = createForDocument<KPLGradationColorDrawingStyle>(document);
    PLATFORM_ASSERT(drawingStyle != nullptr,
                    QStringLiteral("Cannot initialize fill style. No drawing style found."));
    setColor(color);
    setGradationColorDrawingStyle(drawingStyle);
    setName(localized(QStringLiteral("DefaultFillStyleName"), QStringLiteral("KPLStyle")));
}

KPLColorPtr KPLFillStyle::color() const
{
    return platform::cachedPointerCast<KPLColor>(subStyleForKey(KPLFillStyleLinkFillColor));
}

void KPLFillStyle::setColor(const KPLColorPtr &color)
{
    // The announcement encloses the sub-style change because observers watch the property "color",
    // not the link key.
    willChangeValueForKey(QStringLiteral("color"));
    setSubStyle(color, KPLFillStyleLinkFillColor);
    didChangeValueForKey(QStringLiteral("color"));
}

KPLGradationColorDrawingStylePtr KPLFillStyle::gradationColorDrawingStyle() const
{
    return platform::cachedPointerCast<KPLGradationColorDrawingStyle>(
        subStyleForKey(KPLFillStyleLinkGradationColorDrawingStyle));
}

void KPLFillStyle::setGradationColorDrawingStyle(const KPLGradationColorDrawingStylePtr &style)
{
    willChangeValueForKey(QStringLiteral("gradationColorDrawingStyle"));
    setSubStyle(style, KPLFillStyleLinkGradationColorDrawingStyle);
    didChangeValueForKey(QStringLiteral("gradationColorDrawingStyle"));
}

void KPLFillStyle::set() const
{
    if (const KPLColorPtr color = this->color())
        color->set();
}

void KPLFillStyle::setWithOverrideColor(const platform::Color &overrideColor) const
{
    // A valid override takes the place of the style's colour completely: without a current context
    // nothing is set, and the style's own colour is not used instead. An invalid override means no
    // override and leads to set().
    if (overrideColor.isValid()) {
        if (auto *context = platform::GraphicsContext::current())
            context->setFillAndStrokeColor(overrideColor);
        return;
    }
    set();
}

void KPLFillStyle::fillPath(const platform::BezierPath &path) const
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    const KPLColorPtr color = this->color();
    if (!context || !color)
        return;
    // Gradations are tested first because they are colours too and would otherwise be painted as a
    // plain fill.
    if (auto gradation = platform::cachedPointerCast<KPLGradationColor>(color)) {
        context->saveGState();
        // The gradation is drawn over the whole bounding rectangle, and the clip confines it to
        // the path. Saving and restoring the state around it keeps the clip from limiting later
        // drawing.
        context->clipToPath(path);
        gradation->drawGradationColorInRect(path.bounds(), gradationColorDrawingStyle().get());
        context->restoreGState();
        return;
    }
    // The saved state keeps this colour from remaining the context's fill colour after the call.
    context->saveGState();
    color->setFill();
    context->fillPath(path);
    context->restoreGState();
}

bool KPLFillStyle::matchesObject(const platform::Object *object) const
{
    // The cast accepts any generic style; whether attributes and sub-styles agree is left to the
    // inherited comparison. An object that is no style never matches.
    const auto *other = platform::cachedCast<const KPLGenericStyle>(object);
    return other && matchesAttributesAndSubstyles(*other);
}

bool KPLFillStyle::shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement)
{
    // Compares by identity, so an equal but separate colour does not count. Only the linked colour
    // can be exchanged this way, and only for another colour; the gradation drawing style is left
    // out.
    return style && style == color().get() && platform::cachedCast<KPLColor>(replacement);
}

void KPLFillStyle::replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement)
{
    if (style && style == color().get())
        setColor(platform::cachedPointerCast<KPLColor>(replacement));
}

QSet<QString> KPLFillStyle::observableKeyPaths() const
{
    QSet<QString> paths = KPLGenericStyle::observableKeyPaths();
    paths << QStringLiteral("color");
    return paths;
}

void KPLFillStyle::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                          const platform::KeyValueChange &change, void *context)
{
    // A change inside the linked colour alters how this fill looks although the link stays the
    // same, so it is passed on as a need to redisplay. Other notifications belong to the base
    // class.
    if (context == observationContext() && platform::cachedCast<KPLColor>(object)) {
        linkedObjectChangeNeedsDisplay(change);
        return;
    }
    KPLGenericStyle::observeValueForKeyPath(keyPath, object, change, context);
}

platform::ObjectPtr KPLFillStyle::copyWithZone(void *zone, QORReferenceTable &refTable,
                                               QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result =
        KPLGenericStyle::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // A result that is this very object, or a copy made by reference, needs no relinking.
    // Otherwise the colour link is shared with the copy, while the drawing style is left to the
    // base class.
    if (result.get() != this && !isReferenceSpec(copySpec)) {
        // The copy uses the same document colour.
        shareLinkedObjectsWithCopy(*static_cast<KPLFillStyle *>(result.get()),
                                   {KPLFillStyleLinkFillColor});
    }
    return result;
}

void KPLFillStyleManager::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyleManager::initForDocument(document);
    auto style = createForDocument<KPLFillStyle>(document);
    // Replaces the colour the new style was created with, so the manager's first current style
    // starts from standard colour 0 whatever colour is current in the document.
    style->setColor(KPLColorManagerForDocument(document)->standardColor(0));
    setCurrentStyle(style);
}

QString KPLFillStyleManager::managedStyleTypeName() const
{
    return localized(QStringLiteral("FillStyleTypeName"), QStringLiteral("KPLStyle"));
}

KPLFillStylePtr KPLFillStyleManager::fillStyleForTextAttributes(const QVariantMap &attributes)
{
    auto style = platform::cachedPointerCast<KPLFillStyle>(currentStyleForLinkOperation());
    if (!style)
        return nullptr;
    const auto colors = KPLColorManagerForDocument(styleDocument());
    const QVariant foreground = attributes.value(platform::ForegroundColorAttributeName);
    // Both tests are needed: the attribute can be missing or of another type, and a colour value
    // can itself be invalid. In each of these cases the style gets standard colour 1, not the
    // colour 0 used at set-up.
    if (foreground.canConvert<platform::Color>() && foreground.value<platform::Color>().isValid())
        style->setColor(colors->colorWithNSColor(foreground.value<platform::Color>()));
    else
        style->setColor(colors->standardColor(1));
    return style;
}
