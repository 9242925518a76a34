/*
 * Holds the state that rasterizers share, a name, an enabled flag and a clipping value, and
 * reports its changes through key-value observing. Changes of the flag and of the clipping also
 * signal that the drawing changed, while a new name does not. Sub-objects are observed from when
 * they are added until they are removed or the rasterizer is destroyed, and a change in an
 * observed style is passed on as a change of "needsDisplay". Path rendering and style replacement
 * do nothing here, and the extent is returned as proposed.
 */
#include "KPLRasterizer.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/VRNStrokeDash/VRNStrokeDash.h"

#include "VRNSorvinaCore.h"

#include "Foundation/Bundle.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

const QString KPLStrokeRasterizerLinkColor = QStringLiteral("KPLStrokeRasterizer.StrokeColorStyle");
const QString KPLStrokeRasterizerLinkGradationDrawingStyle =
    QStringLiteral("KPLStrokeRasterizer.GradationDrawingStyle");
const QString KPLStrokeRasterizerLinkLineStartStyle =
    QStringLiteral("KPLStrokeRasterizer.LineStartStyle");
const QString KPLStrokeRasterizerLinkLineEndStyle =
    QStringLiteral("KPLStrokeRasterizer.LineEndStyle");
const QString KPLStrokeRasterizerLinkShadow =
    QStringLiteral("KPLStrokeRasterizer.StrokeShadowStyle");
// Ends like the stroke colour key; the prefix before the dot keeps the two links apart.
const QString KPLBackgroundRasterizerLinkColor =
    QStringLiteral("KPLBackgroundRasterizer.StrokeColorStyle");
const QString KPLDimensionStrokeRasterizerLinkDimensionTextStyle =
    QStringLiteral("KPLDimensionStrokeRasterizer.DimensionTextStyle");
const QString KPLPathTextRasterizerLinkPathTextTextStyle =
    QStringLiteral("KPLPathTextRasterizerLinkPathTextTextStyle");
const QString KPLPathDecoratorRasterizerLinkDecorationObject =
    QStringLiteral("KPLPathDecoratorRasterizerLinkDecorationObject");
const QString kKPLRasterizerPasteboardType = QStringLiteral("kKPLRasterizerPasteboardType");

PLATFORM_DEFINE_CLASS(KPLRasterizer, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("name"), &KPLRasterizer::name, &KPLRasterizer::setName);
    c.addProperty(QStringLiteral("enabled"), &KPLRasterizer::enabled, &KPLRasterizer::setEnabled);
    c.addProperty(QStringLiteral("clipping"), &KPLRasterizer::clipping,
                  &KPLRasterizer::setClipping);
    // Registered without a setter, so it can only be read by key; observeValueForKeyPath announces
    // its changes.
    c.addProperty(QStringLiteral("needsDisplay"), &KPLRasterizer::needsDisplay);
})

namespace {

// Line styles, shadows and text styles keep their rasterizers in the
// document, so a document archive may hold any rasterizer class, and the
// dash patterns strokes keep.
[[maybe_unused]] const bool registeredForDocuments = [] {
    // Runs during static initialisation, as a side effect of initialising the constant, so no
    // explicit call is needed before a document is read.
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLRasterizer::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNStrokeDash::staticClass());
    return true;
}();

} // namespace

namespace KPLRasterizing {

platform::Color colorOf(const platform::ObjectPtr &colorStyle)
{
    // The colour source is asked first, so an object that is both a source and a KPLColor answers
    // with its rasterizerColor. An object that is neither gives a default-constructed colour.
    if (auto *source = platform::cachedCast<const KPLRasterizerColorSource>(colorStyle.get()))
        return source->rasterizerColor();
    if (auto *color = platform::cachedCast<const KPLColor>(colorStyle.get()))
        return color->NSColorObject();
    return {};
}

// An empty rectangle is ignored only when it lies at the zero point; elsewhere its position still
// counts. This keeps the extent of a vertical line: {5, 0, 0, 10} with {0, 0, 2, 2} gives {0, 0,
// 5, 10}.
platform::Rect unite(const platform::Rect &a, const platform::Rect &b)
{
    if (a.isEmpty() && a.origin == platform::Point())
        return b;
    if (b.isEmpty() && b.origin == platform::Point())
        return a;
    const double x0 = std::min(a.minX(), b.minX());
    const double y0 = std::min(a.minY(), b.minY());
    const double x1 = std::max(a.maxX(), b.maxX());
    const double y1 = std::max(a.maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

// The distances apply to each side, so the size grows by twice as much: {10, 10, 20, 20} grown by
// 2 and 3 becomes {8, 7, 24, 26}.
platform::Rect grow(const platform::Rect &rect, double dx, double dy)
{
    return {rect.minX() - dx, rect.minY() - dy, rect.width() + 2 * dx, rect.height() + 2 * dy};
}

} // namespace KPLRasterizing

// Sub-objects are shared and may outlive the rasterizer, so the observation has to end here or
// they would keep notifying a destroyed observer. Those without observable key paths are passed
// over.
KPLRasterizer::~KPLRasterizer()
{
    for (const platform::ObjectPtr &sub : subobjects())
        if (auto *object = dynamic_cast<KPLObject *>(sub.get());
            object && !object->observableKeyPaths().isEmpty())
            object->tearDownKVOForObserver(this);
}

void KPLRasterizer::init()
{
    Super::init();
    m_enabled = true;
    m_clipping = 0;
}

QString KPLRasterizer::name() const
{
    std::lock_guard lock(objectLock());
    return m_name;
}

void KPLRasterizer::setName(const QString &name)
{
    // Both notifications are sent outside the lock, because an observer may call name(), which
    // takes the same lock.
    willChangeValueForKey(QStringLiteral("name"));
    {
        std::lock_guard lock(objectLock());
        m_name = name;
    }
    didChangeValueForKey(QStringLiteral("name"));
}

// The value changes before drawingDidChange runs, so code reached from there reads the new one.
// There is no test for equality: setting the current value again is announced too.
void KPLRasterizer::announce(const QString &key, const std::function<void()> &change)
{
    willChangeValueForKey(key);
    change();
    drawingDidChange();
    didChangeValueForKey(key);
}

void KPLRasterizer::setEnabled(bool enabled)
{
    announce(QStringLiteral("enabled"), [&] { m_enabled = enabled; });
}

void KPLRasterizer::setClipping(qint64 clipping)
{
    announce(QStringLiteral("clipping"), [&] { m_clipping = clipping; });
}

QString KPLRasterizer::label() const
{
    // Only a null name falls back to the class name; an empty one that is not null is shown as it
    // is.
    const QString n = name();
    return n.isNull() ? objectClass().name() : n;
}

QString KPLRasterizer::styleScript() const
{
    return QStringLiteral("(%1)").arg(description());
}

bool KPLRasterizer::isKindOfClassNamed(const platform::Object *object, const QString &className)
{
    // The class is looked up by name at run time, and a name that is not registered simply answers
    // false, as does a null object.
    const platform::Class *cls = platform::Class::named(className);
    return object && cls && object->isKindOf(*cls);
}

KPLObjectPtr KPLRasterizer::enclosingStyle() const
{
    // The first owner that is a rasterizer or a style decides. A rasterizer hands the question on
    // to its own owners, and its answer is final even when null, so later owners are not tried.
    for (const KPLObjectPtr &owner : owners()) {
        if (auto rasterizer = std::dynamic_pointer_cast<KPLRasterizer>(owner))
            return rasterizer->enclosingStyle();
        if (isKindOfClassNamed(owner.get(), QStringLiteral("KPLGenericStyle")))
            return owner;
    }
    return nullptr;
}

bool KPLRasterizer::allowSilentReplacementOfStyle(const platform::ObjectPtr &) const
{
    // The property is looked up before its value is read, so a style that does not declare it
    // answers false instead of being asked for an unknown key.
    KPLObjectPtr style = enclosingStyle();
    if (!style || !style->objectClass().findProperty(QStringLiteral("allowSilentReplacement")))
        return false;
    return style->valueForKey(QStringLiteral("allowSilentReplacement")).toBool();
}

bool KPLRasterizer::shouldReplaceStyle(const platform::ObjectPtr &,
                                       const platform::ObjectPtr &) const
{
    return false;
}

void KPLRasterizer::replaceStyle(const platform::ObjectPtr &, const platform::ObjectPtr &) {}

// Forwards to the overload taking an object pointer, so that the decision is made in one place; a
// null style arrives there as an empty pointer.
bool KPLRasterizer::allowSilentReplacementOfStyle(KPLGenericStyle *style)
{
    return allowSilentReplacementOfStyle(style ? style->self() : platform::ObjectPtr());
}

bool KPLRasterizer::shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement)
{
    return shouldReplaceStyle(style ? style->self() : platform::ObjectPtr(),
                              replacement ? replacement->self() : platform::ObjectPtr());
}

void KPLRasterizer::replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement)
{
    // A null style ends the call here, whereas a null replacement is passed on.
    if (style)
        replaceStyle(style->self(), replacement);
}

platform::Rect KPLRasterizer::boundsOversize(KPLRepresentation *, const platform::Rect &proposal,
                                             bool)
{
    return proposal;
}

void KPLRasterizer::renderPath(const platform::BezierPath &, KPLRenderingContext &) {}

KPLRasterizerShape *KPLRasterizer::validShape(KPLRepresentation *representation)
{
    // Asked for every shape whose extent is measured or that is drawn.
    auto *shape = platform::cachedCast<KPLRasterizerShape>(representation);
    // Null stands both for a representation that is no shape and for a shape that reports itself
    // invalid, so callers need one test only.
    return shape && shape->rasterizerShapeIsValid() ? shape : nullptr;
}

void KPLRasterizer::setLink(const QString &key, const platform::ObjectPtr &object)
{
    // Setting the object that is already linked leaves the link untouched.
    if (linkedObjectForKey(key) == object)
        return;
    if (!object)
        unlinkObjectForKey(key);
    else
        overlinkObjectForKey(key, object);
}

QSet<QString> KPLRasterizer::observableKeyPaths() const
{
    QSet<QString> keys = Super::observableKeyPaths();
    keys << QStringLiteral("name") << QStringLiteral("enabled") << QStringLiteral("clipping")
         << QStringLiteral("needsDisplay");
    return keys;
}

QString KPLRasterizer::presentablePropertyNameForKey(const QString &key) const
{
    // The string table named after each class, from the class itself up to
    // the base; a text equal to the key counts as missing.
    if (const platform::BundlePtr bundle = VRNSorvinaCore::bundle()) {
        for (const platform::Class *cls = &objectClass(); cls; cls = cls->superclass()) {
            const QString hit = bundle->localizedStringForKey(key, QString(), cls->name());
            if (!hit.isEmpty() && hit != key)
                return hit;
            // Compared after the lookup, so the table of this base class is still searched but
            // those of its superclasses are not.
            if (cls == &staticClass())
                break;
        }
    }
    // A missing text is logged for shadow rasterizers only; for other classes the result is the
    // same without a message.
    if (isKindOfClassNamed(this, QStringLiteral("KPLAbstractShadowRasterizer")))
        platform::log(QStringLiteral("Warning: Missing localization for property name:%1 in %2")
                          .arg(key, className()));
    return QString(QLatin1String(""));
}

void KPLRasterizer::observableWasAdded(KPLObject *subObject)
{
    PLATFORM_ASSERT(subObject, QStringLiteral("observable object was nil"));
    drawingDidChange();
    subObject->setUpKVOForObserver(this);
}

// Counterpart of observableWasAdded: the observation set up there must end before the sub-object
// leaves, since the destructor covers only those still present.
void KPLRasterizer::observableWillBeRemoved(KPLObject *subObject)
{
    PLATFORM_ASSERT(subObject, QStringLiteral("observable object was nil"));
    drawingDidChange();
    subObject->tearDownKVOForObserver(this);
}

void KPLRasterizer::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                           const platform::KeyValueChange &change, void *context)
{
    // A foreign context marks an observation that was not set up here, so it is left to the base
    // class.
    if (context != observationContext()) {
        Super::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    if (!isKindOfClassNamed(object, QStringLiteral("KPLGenericStyle")))
        return;
    drawingDidChange();
    // A change can be reported before and after it happens. Mapping the prior report to willChange
    // and the later one to didChange gives observers of "needsDisplay" a balanced pair.
    if (change.isPrior)
        willChangeValueForKey(QStringLiteral("needsDisplay"));
    else
        didChangeValueForKey(QStringLiteral("needsDisplay"));
}

void KPLRasterizer::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    const QString n = name();
    // A null name is left out, and initWithCoder turns a missing value back into null, so null and
    // empty names stay distinct in the archive.
    if (!n.isNull())
        coder.encodeString(n, QStringLiteral("name"));
    coder.encodeBool(m_enabled, QStringLiteral("enabled"));
    // The archive key differs from the property name "clipping"; initWithCoder must use the same
    // one.
    coder.encodeInt64(m_clipping, QStringLiteral("KPLRasterizerClipping"));
}

bool KPLRasterizer::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    // Members are assigned directly, so decoding sends no change notifications. A value that is
    // not a string gives a null name.
    const QVariant n = coder.decodeValue(QStringLiteral("name"));
    m_name = n.userType() == QMetaType::QString ? n.toString() : QString();
    m_enabled = coder.decodeBool(QStringLiteral("enabled"));
    m_clipping = coder.decodeInt64(QStringLiteral("KPLRasterizerClipping"));
    return !coder.hasFailed();
}

platform::ObjectPtr KPLRasterizer::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The base class may answer with this very object instead of a new one, and then there is
    // nothing to transfer. A real copy gets its values without notifications.
    if (result.get() != this) {
        auto *copy = static_cast<KPLRasterizer *>(result.get());
        copy->m_name = name();
        copy->m_enabled = m_enabled;
        copy->m_clipping = m_clipping;
    }
    return result;
}

QString KPLRasterizer::description() const
{
    // All three values are filled in by one arg call, so a name that contains "%3" is not replaced
    // itself. A disabled one named Glow reads: KPLRasterizer "Glow" disabled.
    return QStringLiteral("%1 \"%2\"%3")
        .arg(objectClass().name(), name(), m_enabled ? QString() : QStringLiteral(" disabled"));
}
