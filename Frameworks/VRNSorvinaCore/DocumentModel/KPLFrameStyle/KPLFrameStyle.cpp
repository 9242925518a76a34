/*
 * Stores the look of a frame as style attributes and linked substyles, and manages the list of
 * such styles for a document. Plain values such as flags, flow mode and distances go through
 * attribute() and setStyleAttribute() under string keys, while fill, line and shadow are separate
 * style objects linked by name. Most setters wrap the write in a change announcement, and the
 * class registration uses the same key names so that observers and property commands meet.
 * Switching on a visibility flag through its public setter also looks for a substyle to show. The
 * manager adds three guarded references to its style list and carries them through archiving and
 * copying.
 */
#include "KPLFrameStyle.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

// Getters, setters and copyWithZone() share these link names. They differ in case from the
// property names: the link is "FillStyle", but the change is announced as "fillStyle".
const QString KPLFrameStyleFillStyleLinkName = QStringLiteral("FillStyle");
const QString KPLFrameStyleLineStyleLinkName = QStringLiteral("LineStyle");
const QString KPLFrameStyleShadowStyleLinkName = QStringLiteral("ShadowStyle");

namespace {
// Each string is the attribute name inside the style, and where a setter announces its change it
// is the announced key too. The spelling therefore has to agree with the names used in the class
// registration below.
const QString WindingRuleKey = QStringLiteral("windingRule");
const QString ClipsKey = QStringLiteral("outlineIsClippingPathState");
const QString OutlineKey = QStringLiteral("outlineVisiblyState");
const QString InteriorKey = QStringLiteral("interiorVisiblyState");
const QString ShadowKey = QStringLiteral("shadowVisiblyState");
const QString FlowModeKey = QStringLiteral("contentFlowMode");
const QString FlowKey = QStringLiteral("contentFlowDistances");
const QString InflowKey = QStringLiteral("contentInflowDistances");
const QString InvertedKey = QStringLiteral("invertedContentFlow");
} // namespace

PLATFORM_DEFINE_CLASS(KPLFrameStyle, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("contentFlowMode"),
                  platform::PropertyAccessor{
                      [](const platform::Object &o) {
                          // The mode travels as a plain number in the variant, the same form in
                          // which setContentFlowMode() stores it.
                          return QVariant(
                              quint64(static_cast<const KPLFrameStyle &>(o).contentFlowMode()));
                      },
                      [](platform::Object &o, const QVariant &value) {
                          // The variable is read only after a successful conversion. A number that
                          // matches no mode leaves the style's present mode untouched.
                          KPLContentFlowMode mode;
                          if (contentFlowModeFromNumber(value.toULongLong(), &mode))
                              static_cast<KPLFrameStyle &>(o).setContentFlowMode(mode);
                      }});
    c.addProperty(QStringLiteral("isFlowAroundActive"), &KPLFrameStyle::isFlowAroundActive);
    c.addProperty(QStringLiteral("isRectangularFlowMode"), &KPLFrameStyle::isRectangularFlowMode);
    // Both properties are computed from the mode and have no setter to announce them, so their
    // observers hear of a change only through these dependencies.
    c.addKeyPathsAffecting(QStringLiteral("isFlowAroundActive"),
                           {QStringLiteral("contentFlowMode")});
    c.addKeyPathsAffecting(QStringLiteral("isRectangularFlowMode"),
                           {QStringLiteral("contentFlowMode")});
    // The four sides live in one stored value, and their setters announce only
    // contentFlowDistances. This dependency passes that on to observers of a single side, so
    // setting the left distance also notifies those watching the right one.
    for (const char *side : {"leftContentFlowDistance", "topContentFlowDistance",
                             "rightContentFlowDistance", "bottomContentFlowDistance"})
        c.addKeyPathsAffecting(QString::fromLatin1(side), {QStringLiteral("contentFlowDistances")});
    // What inspectors set through property commands.
    c.addProperty(QStringLiteral("fillStyle"), &KPLFrameStyle::fillStyle,
                  &KPLFrameStyle::setFillStyle);
    c.addProperty(QStringLiteral("lineStyle"), &KPLFrameStyle::lineStyle,
                  &KPLFrameStyle::setLineStyle);
    c.addProperty(QStringLiteral("shadowStyle"), &KPLFrameStyle::shadowStyle,
                  &KPLFrameStyle::setShadowStyle);
    c.addProperty(QStringLiteral("windingRule"), &KPLFrameStyle::windingRule,
                  &KPLFrameStyle::setWindingRule);
    c.addProperty(QStringLiteral("outlineIsClippingPathState"),
                  &KPLFrameStyle::outlineIsClippingPathState,
                  &KPLFrameStyle::setOutlineIsClippingPathState);
    c.addProperty(QStringLiteral("outlineVisiblyState"), &KPLFrameStyle::outlineVisiblyState,
                  &KPLFrameStyle::setOutlineVisiblyState);
    c.addProperty(QStringLiteral("interiorVisiblyState"), &KPLFrameStyle::interiorVisiblyState,
                  &KPLFrameStyle::setInteriorVisiblyState);
    c.addProperty(QStringLiteral("shadowVisiblyState"), &KPLFrameStyle::shadowVisiblyState,
                  &KPLFrameStyle::setShadowVisiblyState);
    c.addProperty(QStringLiteral("invertedContentFlow"), &KPLFrameStyle::invertedContentFlow,
                  &KPLFrameStyle::setInvertedContentFlow);
    c.addProperty(QStringLiteral("leftContentFlowDistance"),
                  &KPLFrameStyle::leftContentFlowDistance,
                  &KPLFrameStyle::setLeftContentFlowDistance);
    c.addProperty(QStringLiteral("topContentFlowDistance"), &KPLFrameStyle::topContentFlowDistance,
                  &KPLFrameStyle::setTopContentFlowDistance);
    c.addProperty(QStringLiteral("rightContentFlowDistance"),
                  &KPLFrameStyle::rightContentFlowDistance,
                  &KPLFrameStyle::setRightContentFlowDistance);
    c.addProperty(QStringLiteral("bottomContentFlowDistance"),
                  &KPLFrameStyle::bottomContentFlowDistance,
                  &KPLFrameStyle::setBottomContentFlowDistance);
})
PLATFORM_DEFINE_CLASS(KPLFrameStyleManager, [](platform::Class &c) {
    c.setVersion(1);
    // The styles of new frames, announced when set through key-value coding
    // (property commands).
    for (const bool text : {true, false}) {
        const QString key = text ? QStringLiteral("defaultTextFrameStyle")
                                 : QStringLiteral("defaultGraphicsFrameStyle");
        // The accessors run long after the loop has ended, so they capture the flag and the key by
        // value.
        c.addProperty(
            key, platform::PropertyAccessor{
                     [text](const platform::Object &object) {
                         const auto &manager = static_cast<const KPLFrameStyleManager &>(object);
                         return platform::toVariant(text ? manager.defaultTextFrameStyle()
                                                         : manager.defaultGraphicsFrameStyle());
                     },
                     [text, key](platform::Object &object, const QVariant &value) {
                         auto &manager = static_cast<KPLFrameStyleManager &>(object);
                         const auto style = platform::objectFromVariant<KPLFrameStyle>(value);
                         // The manager's setters only swap the pointer under the lock and announce
                         // nothing. The announcement is made here, so a direct call to
                         // setDefaultTextFrameStyle() does not reach observers this way.
                         manager.willChangeValueForKey(key);
                         if (text)
                             manager.setDefaultTextFrameStyle(style);
                         else
                             manager.setDefaultGraphicsFrameStyle(style);
                         manager.didChangeValueForKey(key);
                     }});
    }
})

platform::Rect KPLFrameStyle::rectFromAttribute(const QVariant &value)
{
    // An attribute that is absent or not a list converts to an empty list, fails the size test and
    // gives a default rectangle. The list [4, 2, 6, 8] becomes origin (4, 2) and size (6, 8),
    // which stands for left 4, top 2, right 6 and bottom 8.
    const QVariantList v = value.toList();
    if (v.size() != 4)
        return {};
    return {{v[0].toDouble(), v[1].toDouble()}, {v[2].toDouble(), v[3].toDouble()}};
}

QVariant KPLFrameStyle::attributeFromRect(const platform::Rect &rect)
{
    // The exact inverse of rectFromAttribute(): the order of the four numbers must stay the same
    // in both, or stored distances would change sides.
    return QVariantList{rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

void KPLFrameStyle::initForDocument(const KPLObjectPtr &document)
{
    initBasedOn(nullptr, document);
}

void KPLFrameStyle::initBasedOn(const KPLGenericStylePtr &basedOn, const KPLObjectPtr &document)
{
    // The base part is set up first, because the name and the parent are written into it. The name
    // is only a starting value, which the manager replaces for its built-in styles. A null parent
    // is allowed and simply sets none.
    KPLGenericStyle::initForDocument(document);
    setName(localized(QStringLiteral("DefaultFrameStyleName"), QStringLiteral("KPLStyle")));
    if (basedOn)
        setBasedOn(basedOn);
}

KPLFillStylePtr KPLFrameStyle::fillStyle() const
{
    return platform::cachedPointerCast<KPLFillStyle>(
        subStyleForKey(KPLFrameStyleFillStyleLinkName));
}

void KPLFrameStyle::setFillStyle(const KPLFillStylePtr &style)
{
    // The announcement uses the registered property name rather than the link name, since
    // observableKeyPaths() lists "fillStyle". The line and shadow setters follow the same pattern.
    willChangeValueForKey(QStringLiteral("fillStyle"));
    setSubStyle(style, KPLFrameStyleFillStyleLinkName);
    didChangeValueForKey(QStringLiteral("fillStyle"));
}

void KPLFrameStyle::setLineStyle(const KPLGenericStylePtr &style)
{
    willChangeValueForKey(QStringLiteral("lineStyle"));
    setSubStyle(style, KPLFrameStyleLineStyleLinkName);
    didChangeValueForKey(QStringLiteral("lineStyle"));
}

void KPLFrameStyle::setShadowStyle(const KPLGenericStylePtr &style)
{
    willChangeValueForKey(QStringLiteral("shadowStyle"));
    setSubStyle(style, KPLFrameStyleShadowStyleLinkName);
    didChangeValueForKey(QStringLiteral("shadowStyle"));
}

// Writes and announces a flag without calling createSubstylesIfNeeded(). That lets
// createSubstylesIfNeeded() take a flag back without calling itself again, and lets the manager
// set flags on its built-in styles without having substyles made for them.
void KPLFrameStyle::setBool(const QString &key, bool value)
{
    willChangeValueForKey(key);
    setStyleAttribute(key, value);
    didChangeValueForKey(key);
}

quint64 KPLFrameStyle::windingRule() const
{
    // An invalid variant converts to 0, and in the flag getters below to false, so a value that is
    // set nowhere needs no special case.
    return attribute(WindingRuleKey).toULongLong();
}
void KPLFrameStyle::setWindingRule(quint64 rule)
{
    setStyleAttribute(WindingRuleKey, rule);
}
bool KPLFrameStyle::outlineIsClippingPathState() const
{
    return attribute(ClipsKey).toBool();
}
void KPLFrameStyle::setOutlineIsClippingPathState(bool state)
{
    setBool(ClipsKey, state);
}
bool KPLFrameStyle::outlineVisiblyState() const
{
    return attribute(OutlineKey).toBool();
}
bool KPLFrameStyle::interiorVisiblyState() const
{
    return attribute(InteriorKey).toBool();
}
bool KPLFrameStyle::shadowVisiblyState() const
{
    return attribute(ShadowKey).toBool();
}

void KPLFrameStyle::setOutlineVisiblyState(bool state)
{
    // The flag has to be written first, because createSubstylesIfNeeded() reads it to decide what
    // is needed. If no line style can be made, the flag is cleared again, so after passing true
    // the getter may still answer false.
    setBool(OutlineKey, state);
    createSubstylesIfNeeded();
}

void KPLFrameStyle::setInteriorVisiblyState(bool state)
{
    // An interior without a fill gets a newly created one. Unlike the outline and shadow flags,
    // this one is not taken back afterwards.
    setBool(InteriorKey, state);
    createSubstylesIfNeeded();
}

void KPLFrameStyle::setShadowVisiblyState(bool state)
{
    // The shadow may come from a style manager instead of being created. When none is found the
    // flag returns to false, and observers then see two announcements: one for true and one for
    // false.
    setBool(ShadowKey, state);
    createSubstylesIfNeeded();
}

KPLContentFlowMode KPLFrameStyle::contentFlowMode() const
{
    // The result of the conversion is ignored on purpose of the preset: None stands when the
    // stored number gives no mode, including the 0 read from a missing attribute if that matches
    // none.
    KPLContentFlowMode mode = KPLContentFlowMode::None;
    contentFlowModeFromNumber(attribute(FlowModeKey).toULongLong(), &mode);
    return mode;
}

void KPLFrameStyle::setContentFlowMode(KPLContentFlowMode mode)
{
    // Through the registered dependencies this one announcement also covers isFlowAroundActive and
    // isRectangularFlowMode.
    willChangeValueForKey(FlowModeKey);
    setStyleAttribute(FlowModeKey, quint64(mode));
    didChangeValueForKey(FlowModeKey);
}

platform::Rect KPLFrameStyle::contentFlowDistances() const
{
    return rectFromAttribute(attribute(FlowKey));
}

void KPLFrameStyle::setContentFlowDistances(const platform::Rect &distances)
{
    // Every change of a single side ends up here as well, so this is the one place where the outer
    // distances are written and announced.
    willChangeValueForKey(FlowKey);
    setStyleAttribute(FlowKey, attributeFromRect(distances));
    didChangeValueForKey(FlowKey);
}

platform::Rect KPLFrameStyle::contentInflowDistances() const
{
    return rectFromAttribute(attribute(InflowKey));
}

void KPLFrameStyle::setContentInflowDistances(const platform::Rect &distances)
{
    setStyleAttribute(InflowKey, attributeFromRect(distances));
}

bool KPLFrameStyle::invertedContentFlow() const
{
    return attribute(InvertedKey).toBool();
}
void KPLFrameStyle::setInvertedContentFlow(bool inverted)
{
    setBool(InvertedKey, inverted);
}

// Reads all four distances, replaces one and writes all four back. With [4, 2, 6, 8] stored, a
// left distance of 10 gives [10, 2, 6, 8]. The other three sides become explicit values of this
// style too, even if attribute() had found nothing for them.
void KPLFrameStyle::setLeftContentFlowDistance(double v)
{
    platform::Rect r = contentFlowDistances();
    r.origin.x = v;
    setContentFlowDistances(r);
}

void KPLFrameStyle::setTopContentFlowDistance(double v)
{
    platform::Rect r = contentFlowDistances();
    r.origin.y = v;
    setContentFlowDistances(r);
}

void KPLFrameStyle::setRightContentFlowDistance(double v)
{
    platform::Rect r = contentFlowDistances();
    // The width slot holds the right distance itself, not an extent measured from the left.
    r.size.width = v;
    setContentFlowDistances(r);
}

void KPLFrameStyle::setBottomContentFlowDistance(double v)
{
    platform::Rect r = contentFlowDistances();
    // The height slot likewise holds the bottom distance.
    r.size.height = v;
    setContentFlowDistances(r);
}

// Supplies a substyle for each flag that is on but has none linked; a linked substyle is never
// replaced. All three flags are checked whichever setter made the call, so switching on the
// outline can also fill in a missing shadow or fill.
void KPLFrameStyle::createSubstylesIfNeeded()
{
    // Not the model root's document: the frame style is made for the model
    // it lives in.
    const KPLObjectPtr document = documentModel();
    if (shadowVisiblyState() && !shadowStyle()) {
        // The document's own shadow manager comes first, and the default manager of that class is
        // the fallback. The class is looked up by name at run time and may not be registered,
        // hence the null check.
        KPLGenericStyleManagerPtr manager =
            KPLStyleManagerOfDocument(document, QStringLiteral("shadowStyleManager"));
        if (!manager) {
            const platform::Class *cls = platform::Class::named("KPLShadowStyleManager");
            manager = cls ? KPLGenericStyleManager::defaultStyleManagerOfClass(*cls) : nullptr;
        }
        // The shadow is the manager's current style and so is shared with it, whereas the fill and
        // line below are created for this document.
        const KPLGenericStylePtr shadow =
            manager ? manager->currentStyleForLinkOperation() : nullptr;
        if (shadow)
            setShadowStyle(shadow);
        else
            setBool(ShadowKey, false);
    }
    if (interiorVisiblyState() && !fillStyle()) {
        setFillStyle(createForDocument<KPLFillStyle>(document));
    }
    if (outlineVisiblyState() && !lineStyle()) {
        // The line class is also reached by name. If no object comes back, the outline flag is
        // cleared just as for the shadow.
        const KPLGenericStylePtr line =
            createStyleOfClassNamed(QStringLiteral("KPLLineStyle"), document);
        if (line)
            setLineStyle(line);
        else
            setBool(OutlineKey, false);
    }
}

bool KPLFrameStyle::matchesObject(const platform::Object *object) const
{
    const auto *other = platform::cachedCast<const KPLGenericStyle>(object);
    // An object that the cast does not accept as a style is simply no match.
    return other && matchesAttributesAndSubstyles(*other);
}

// Agrees only when the style is linked here and the replacement is of a kind that fits the same
// link. A fill style offered in place of the current line style is refused. A failed test falls
// through to the next one, because the same object could be linked in more than one role.
bool KPLFrameStyle::shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement)
{
    if (!style || !replacement)
        return false;
    if (style == fillStyle().get() && platform::cachedCast<KPLFillStyle>(replacement))
        return true;
    // If the class is not registered under this name, the pointer is null and the answer for this
    // link is no.
    const platform::Class *line = platform::Class::named("KPLLineStyle");
    if (style == lineStyle().get() && line && replacement->isKindOf(*line))
        return true;
    const platform::Class *shadow = platform::Class::named("KPLShadow");
    return style == shadowStyle().get() && shadow && replacement->isKindOf(*shadow);
}

// The tests are independent, without else, so a style linked in several roles is replaced in each.
// The kind of the replacement is not checked here, as that question belongs to
// shouldReplaceStyle(). The old style is only compared by address and never dereferenced, which
// matters because the first setter may release the last reference to it.
void KPLFrameStyle::replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement)
{
    if (!style)
        return;
    if (style == fillStyle().get())
        setFillStyle(platform::cachedPointerCast<KPLFillStyle>(replacement));
    if (style == lineStyle().get())
        setLineStyle(replacement);
    if (style == shadowStyle().get())
        setShadowStyle(replacement);
}

QSet<QString> KPLFrameStyle::observableKeyPaths() const
{
    // The base paths must be kept; these three are added so that swapping a whole substyle is
    // observed too.
    QSet<QString> paths = KPLGenericStyle::observableKeyPaths();
    paths << QStringLiteral("fillStyle") << QStringLiteral("lineStyle")
          << QStringLiteral("shadowStyle");
    return paths;
}

void KPLFrameStyle::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                           const platform::KeyValueChange &change, void *context)
{
    // The context tells this class's own observations from others, which go on to the base class.
    // The sender must still be one of the linked substyles, so a late notice from a style already
    // replaced causes no redraw. Own notices end here either way.
    if (context == observationContext()) {
        auto *style = platform::cachedCast<KPLGenericStyle>(object);
        if (style && (style == fillStyle().get() || style == lineStyle().get() ||
                      style == shadowStyle().get()))
            linkedObjectChangeNeedsDisplay(change);
        return;
    }
    KPLGenericStyle::observeValueForKeyPath(keyPath, object, change, context);
}

platform::ObjectPtr KPLFrameStyle::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result =
        KPLGenericStyle::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // Links are passed on only to a separate object. When the base returns this very style, or the
    // spec asks for a reference, there is no new copy to equip.
    if (result.get() != this && !isReferenceSpec(copySpec)) {
        // Fill, line and shadow styles are shared with the copy.
        shareLinkedObjectsWithCopy(*static_cast<KPLFrameStyle *>(result.get()),
                                   {KPLFrameStyleFillStyleLinkName, KPLFrameStyleLineStyleLinkName,
                                    KPLFrameStyleShadowStyleLinkName});
    }
    return result;
}

// ---- Manager

void KPLFrameStyleManager::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyleManager::initForDocument(document);
    // The root is made first because the other two are based on it. Its name replaces the general
    // default that initBasedOn() has just set.
    auto root = std::make_shared<KPLFrameStyle>();
    root->initBasedOn(nullptr, document);
    root->setProtected(true);
    root->setName(localized(QStringLiteral("NoneFrameStyleName"), QStringLiteral("KPLStyle")));
    addStyle(root);

    auto graphics = std::make_shared<KPLFrameStyle>();
    graphics->initBasedOn(root, document);
    graphics->setName(
        localized(QStringLiteral("BasicGraphicsFrameStyleName"), QStringLiteral("KPLStyle")));
    KPLGenericStyleManagerPtr fills =
        KPLStyleManagerOfDocument(document, QStringLiteral("fillStyleManager"));
    // The document's fill manager has priority and the default manager stands in for it. The
    // graphics style then links to the manager's current fill instead of making its own.
    if (!fills)
        fills = KPLDefaultStyleManager<KPLFillStyleManager>();
    graphics->setFillStyle(
        platform::cachedPointerCast<KPLFillStyle>(fills->currentStyleForLinkOperation()));
    KPLGenericStyleManagerPtr lines =
        KPLStyleManagerOfDocument(document, QStringLiteral("lineStyleManager"));
    if (!lines) {
        // The line manager class is known only by name here. If neither lookup succeeds, the
        // graphics style is left without a line link.
        if (const platform::Class *cls = platform::Class::named("KPLLineStyleManager"))
            lines = KPLGenericStyleManager::defaultStyleManagerOfClass(*cls);
    }
    if (lines)
        graphics->setLineStyle(lines->currentStyleForLinkOperation());
    graphics->setOutlineIsClippingPathState(true);
    // Goes through setBool() because the public setter would create a line style when none is
    // linked.
    graphics->setBool(QStringLiteral("outlineVisiblyState"), true);
    // These values equal what the getters give for missing attributes, but they are still written
    // out so that the style states them itself.
    graphics->setContentFlowMode(KPLContentFlowMode::None);
    graphics->setContentFlowDistances({});
    graphics->setContentInflowDistances({});
    graphics->setInvertedContentFlow(false);
    addStyle(graphics);

    auto text = std::make_shared<KPLFrameStyle>();
    text->initBasedOn(root, document);
    text->setName(localized(QStringLiteral("BasicTextFrameStyleName"), QStringLiteral("KPLStyle")));
    text->setOutlineIsClippingPathState(true);
    // The text style starts with outline and interior switched off, and no fill or line is linked
    // to it here.
    text->setBool(QStringLiteral("outlineVisiblyState"), false);
    text->setBool(QStringLiteral("interiorVisiblyState"), false);
    text->setContentFlowMode(KPLContentFlowMode::None);
    text->setContentFlowDistances({});
    text->setContentInflowDistances({});
    text->setInvertedContentFlow(false);
    addStyle(text);

    // Index 1 is the graphics style, as the styles were added in the order root, graphics, text.
    // Changing that order means changing this number.
    setIndexOfCurrentStyle(1);
    // The references point to the same objects as the list, not to copies; copyWithZone() has to
    // restore this relation in a copied manager.
    setRootFrameStyle(root);
    setDefaultTextFrameStyle(text);
    setDefaultGraphicsFrameStyle(graphics);
}

QString KPLFrameStyleManager::managedStyleTypeName() const
{
    return localized(QStringLiteral("FrameStyleTypeName"), QStringLiteral("KPLStyle"));
}

KPLFrameStylePtr KPLFrameStyleManager::rootFrameStyle() const
{
    // The returned pointer is copied while the lock is held, so the caller keeps its own reference
    // even if another thread replaces the style straight afterwards. The other getters work alike.
    std::lock_guard guard(m_referencesLock);
    return m_root;
}

void KPLFrameStyleManager::setRootFrameStyle(const KPLFrameStylePtr &style)
{
    std::lock_guard guard(m_referencesLock);
    m_root = style;
}

KPLFrameStylePtr KPLFrameStyleManager::defaultTextFrameStyle() const
{
    std::lock_guard guard(m_referencesLock);
    return m_defaultText;
}

void KPLFrameStyleManager::setDefaultTextFrameStyle(const KPLFrameStylePtr &style)
{
    std::lock_guard guard(m_referencesLock);
    m_defaultText = style;
}

KPLFrameStylePtr KPLFrameStyleManager::defaultGraphicsFrameStyle() const
{
    std::lock_guard guard(m_referencesLock);
    return m_defaultGraphics;
}

void KPLFrameStyleManager::setDefaultGraphicsFrameStyle(const KPLFrameStylePtr &style)
{
    std::lock_guard guard(m_referencesLock);
    m_defaultGraphics = style;
}

void KPLFrameStyleManager::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    KPLGenericStyleManager::encodeWithCoder(coder);
    // Each getter takes and releases the lock by itself, so the lock is not held while a style is
    // being encoded. The key strings must match those in initWithCoder().
    coder.encodeObject(rootFrameStyle(), QStringLiteral("RootStyle"));
    coder.encodeObject(defaultTextFrameStyle(), QStringLiteral("DefaultTextFrameStyle"));
    coder.encodeObject(defaultGraphicsFrameStyle(), QStringLiteral("DefaultGraphicsFrameStyle"));
}

bool KPLFrameStyleManager::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(platform::cachedCast<VRNKeyedUnarchiver>(&coder) != nullptr,
                    QStringLiteral("[coder isKindOfClass:[VRNKeyedUnarchiver class]]"));
    if (!KPLGenericStyleManager::initWithCoder(coder))
        return false;
    // A damaged archive is an error of the archive, not of the program.
    const auto decode = [&](const char *key, const char *what) {
        auto style = platform::cachedPointerCast<KPLFrameStyle>(
            coder.decodeObjectOfClass(KPLFrameStyle::staticClass(), QString::fromLatin1(key)));
        // Only the first failure is reported: once the coder has failed, a null style is probably
        // a consequence and must not hide the original reason.
        if (!style && !coder.hasFailed())
            coder.failWithReason(QString::fromLatin1(what));
        return style;
    };
    // All three styles are required. Decoding continues after a failure, and the coder's state
    // decides the result at the end, so when false is returned some of these members may be null.
    m_root = decode("RootStyle", "frame style manager could not decode root style");
    m_defaultGraphics = decode("DefaultGraphicsFrameStyle",
                               "frame style manager could not decode default graphics frame style");
    m_defaultText = decode("DefaultTextFrameStyle",
                           "frame style manager could not decode default text frame style");
    return !coder.hasFailed();
}

platform::ObjectPtr KPLFrameStyleManager::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                       QORCopySpec copySpec,
                                                       QORCopySpec subCopySpec)
{
    platform::ObjectPtr result =
        KPLGenericStyleManager::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // In these cases there is nothing to relink: either no new manager was made, or the spec is
    // one for which the base result is handed back as it is.
    if (result.get() == this || copySpec == 1 || copySpec == 4)
        return result;
    auto *copied = static_cast<KPLFrameStyleManager *>(result.get());
    // Translates a style of this manager into its copy through the table of originals and copies.
    // Without this step the new manager could refer to styles of the old one. A null reference
    // stays null silently, while a style without a table entry is logged and becomes null, so the
    // copy itself still succeeds.
    const auto lookUp = [&](const KPLFrameStylePtr &style, const char *warning) {
        if (!style)
            return KPLFrameStylePtr();
        const auto hit = refTable.find(style);
        if (hit == refTable.end()) {
            platform::log(QString::fromLatin1(warning));
            return KPLFrameStylePtr();
        }
        return platform::cachedPointerCast<KPLFrameStyle>(hit->second);
    };
    copied->setRootFrameStyle(lookUp(
        rootFrameStyle(), "Warning: Could not set root style while copying frame style manager"));
    copied->setDefaultTextFrameStyle(lookUp(
        defaultTextFrameStyle(),
        "Warning: Could not set default text frame style while copying frame style manager"));
    copied->setDefaultGraphicsFrameStyle(lookUp(
        defaultGraphicsFrameStyle(),
        "Warning: Could not set default grphics frame style while copying frame style manager"));
    return result;
}
