#include "KPLShadowFillStyle.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLView/KPLRenderingContext.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLShadowFillStyle, [](platform::Class &c) {
    using S = KPLShadowFillStyle;
    c.setVersion(1);
    c.addProperty(QStringLiteral("creatorClassName"), &S::creatorClassName,
                  &S::setCreatorClassName);
    c.addProperty(QStringLiteral("fillColorStyle"), &S::fillColorStyle, &S::setFillColorStyle);
    // The shadow style reaches the colour under this key too.
    c.addProperty(QStringLiteral("color"), &S::fillColorStyle, &S::setFillColorStyle);
    c.addProperty(QStringLiteral("rotationAngle"), &S::rotationAngle, &S::setRotationAngle);
    c.addProperty(QStringLiteral("shearAngle"), &S::shearAngle, &S::setShearAngle);
    c.addProperty(QStringLiteral("flippedHorizontally"), &S::flippedHorizontally,
                  &S::setFlippedHorizontally);
    c.addProperty(QStringLiteral("flippedVertically"), &S::flippedVertically,
                  &S::setFlippedVertically);
    c.addProperty(QStringLiteral("blurRadius"), &S::blurRadius, &S::setBlurRadius);
    c.addProperty(QStringLiteral("shadowOffsetX"), &S::shadowOffsetX, &S::setShadowOffsetX);
    c.addProperty(QStringLiteral("shadowOffsetY"), &S::shadowOffsetY, &S::setShadowOffsetY);
    c.addProperty(QStringLiteral("opacity"), &S::opacity, &S::setOpacity);
    c.addProperty(QStringLiteral("flipTextLineByLine"), &S::flipTextLineByLine,
                  &S::setFlipTextLineByLine);
    platform::PropertyAccessor group;
    group.get = [](const platform::Object &o) {
        return QVariant::fromValue<platform::ObjectPtr>(
            static_cast<const S &>(o).rasterizerGroup());
    };
    c.addProperty(QStringLiteral("rasterizerGroup"), std::move(group));
})

KPLShadowFillStyle::~KPLShadowFillStyle()
{
    if (KPLRasterizerGroupPtr group = rasterizerGroup())
        group->tearDownKVOForObserver(this);
}

void KPLShadowFillStyle::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyle::initForDocument(document);
    setName(defaultStyleName());
    m_creator = {};
    overlinkObjectForKey(KPLLineStrokeStyleRasterizerGroup,
                         KPLRasterizerGroup::defaultShadowGroupForDocument(document));
}

QString KPLShadowFillStyle::defaultStyleName()
{
    return localized(QStringLiteral("DefaultShadowFillStyleName"), QStringLiteral("KPLStyle"));
}

KPLRasterizerGroupPtr KPLShadowFillStyle::rasterizerGroup() const
{
    return std::dynamic_pointer_cast<KPLRasterizerGroup>(
        linkedObjectForKey(KPLLineStrokeStyleRasterizerGroup));
}

void KPLShadowFillStyle::setRasterizerGroup(const KPLRasterizerGroupPtr &group)
{
    if (group == rasterizerGroup())
        return;
    willChangeValueForKey(QStringLiteral("rasterizerGroup"));
    if (group)
        overlinkObjectForKey(KPLLineStrokeStyleRasterizerGroup, group);
    else
        unlinkObjectForKey(KPLLineStrokeStyleRasterizerGroup);
    addEditFlag(2, KPLGenericStyle::staticClass());
    processEditing();
    didChangeValueForKey(QStringLiteral("rasterizerGroup"));
}

QString KPLShadowFillStyle::creatorClassName() const
{
    std::lock_guard lock(objectLock());
    return m_creator.creatorClassName;
}

void KPLShadowFillStyle::setCreatorClassName(const QString &name)
{
    std::lock_guard lock(objectLock());
    m_creator.creatorClassName = name;
}

void KPLShadowFillStyle::renderShadowInRenderingContext(KPLRenderingContext &context)
{
    auto *shape = dynamic_cast<KPLRasterizerShape *>(context.representation().get());
    KPLRasterizerGroupPtr group = rasterizerGroup();
    if (!shape || !shape->rasterizerShapeIsValid() || !group)
        return;
    const platform::BezierPath path = shape->rasterizerTransformedPath();
    if (path.isEmpty())
        return;
    group->renderPath(path, context);
}

platform::Rect KPLShadowFillStyle::boundsOversize(KPLRepresentation *representation,
                                                  const platform::Rect &proposal,
                                                  bool ignoringMitreLimit)
{
    KPLRasterizerGroupPtr group = rasterizerGroup();
    return group ? group->boundsOversize(representation, proposal, ignoringMitreLimit) : proposal;
}

std::shared_ptr<KPLShadowRasterizer> KPLShadowFillStyle::shadow() const
{
    KPLRasterizerGroupPtr group = rasterizerGroup();
    if (!group)
        return nullptr;
    const QList<KPLRasterizerPtr> list = group->rasterizerList();
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (auto s = std::dynamic_pointer_cast<KPLShadowRasterizer>(*it))
            return s;
    return nullptr;
}

void KPLShadowFillStyle::changeShadow(const std::function<void(KPLShadowRasterizer &)> &change)
{
    std::shared_ptr<KPLShadowRasterizer> s = shadow();
    if (isProtected() || !s)
        return;
    change(*s);
}

platform::ObjectPtr KPLShadowFillStyle::fillColorStyle() const
{
    auto s = shadow();
    return s ? s->colorStyle() : nullptr;
}
void KPLShadowFillStyle::setFillColorStyle(const platform::ObjectPtr &color)
{
    if (!color)
        return;
    changeShadow([&](KPLShadowRasterizer &s) {
        s.setEnabled(true);
        s.setColorStyle(color);
    });
}
double KPLShadowFillStyle::rotationAngle() const
{
    auto s = shadow();
    return s ? s->rotationAngle() : 0;
}
void KPLShadowFillStyle::setRotationAngle(double angle)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setRotationAngle(angle); });
}
double KPLShadowFillStyle::shearAngle() const
{
    auto s = shadow();
    return s ? s->shearAngle() : 0;
}
void KPLShadowFillStyle::setShearAngle(double angle)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setShearAngle(angle); });
}
bool KPLShadowFillStyle::flippedHorizontally() const
{
    auto s = shadow();
    return s && s->flippedHorizontally();
}
void KPLShadowFillStyle::setFlippedHorizontally(bool flipped)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setFlippedHorizontally(flipped); });
}
bool KPLShadowFillStyle::flippedVertically() const
{
    auto s = shadow();
    return s && s->flippedVertically();
}
void KPLShadowFillStyle::setFlippedVertically(bool flipped)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setFlippedVertically(flipped); });
}
VRNTransformPrefixPtr KPLShadowFillStyle::transformPrefix() const
{
    auto s = shadow();
    return s ? s->transformPrefix() : nullptr;
}
void KPLShadowFillStyle::setTransformPrefix(const VRNTransformPrefixPtr &prefix)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setTransformPrefix(prefix); });
}
double KPLShadowFillStyle::blurRadius() const
{
    auto s = shadow();
    return s ? s->blurRadius() : 0;
}
void KPLShadowFillStyle::setBlurRadius(double radius)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setBlurRadius(radius); });
}
platform::Size KPLShadowFillStyle::shadowOffset() const
{
    auto s = shadow();
    return s ? s->shadowOffset() : platform::Size();
}
void KPLShadowFillStyle::setShadowOffset(const platform::Size &offset)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setShadowOffset(offset); });
}
double KPLShadowFillStyle::opacity() const
{
    auto s = shadow();
    return s ? s->opacity() : 1.0;
}
void KPLShadowFillStyle::setOpacity(double opacity)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setOpacity(opacity); });
}
bool KPLShadowFillStyle::flipTextLineByLine() const
{
    auto s = shadow();
    return s && s->flipTextLineByLine();
}
void KPLShadowFillStyle::setFlipTextLineByLine(bool flip)
{
    changeShadow([&](KPLShadowRasterizer &s) { s.setFlipTextLineByLine(flip); });
}

bool KPLShadowFillStyle::matchesObject(const platform::Object *object) const
{
    const auto *other = dynamic_cast<const KPLShadowFillStyle *>(object);
    if (!other || &other->objectClass() != &objectClass())
        return false;
    if (isManagedByCreator() != other->isManagedByCreator())
        return false;
    if (isManagedByCreator() && (creatorClassName() != other->creatorClassName() ||
                                 styleIdentifier() != other->styleIdentifier()))
        return false;
    return KPLLineStrokeStyle::sameRasterizers(rasterizerGroup().get(),
                                               other->rasterizerGroup().get()) &&
           matchesAttributesAndSubstyles(*other);
}

QSet<QString> KPLShadowFillStyle::observableKeyPaths() const
{
    return KPLGenericStyle::observableKeyPaths() << QStringLiteral("rasterizerGroup");
}

void KPLShadowFillStyle::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                                const platform::KeyValueChange &change,
                                                void *context)
{
    if (context == observationContext() && dynamic_cast<KPLRasterizerGroup *>(object)) {
        if (change.isPrior)
            willChangeValueForKey(QStringLiteral("needsDisplay"));
        else
            didChangeValueForKey(QStringLiteral("needsDisplay"));
        return;
    }
    KPLGenericStyle::observeValueForKeyPath(keyPath, object, change, context);
}

QString KPLShadowFillStyle::stringTableForClass(const platform::Class &cls) const
{
    return &cls == &staticClass() ? QStringLiteral("KPLShadowFillStyle")
                                  : KPLGenericStyle::stringTableForClass(cls);
}

void KPLShadowFillStyle::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding());
    KPLGenericStyle::encodeWithCoder(coder);
    std::lock_guard lock(objectLock());
    KPLLineStrokeStyle::encodeCreator(m_creator, coder);
}

bool KPLShadowFillStyle::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!KPLGenericStyle::initWithCoder(coder))
        return false;
    m_creator = KPLLineStrokeStyle::decodeCreator(coder);
    return !coder.hasFailed();
}

platform::ObjectPtr KPLShadowFillStyle::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                     QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result =
        KPLGenericStyle::copyWithZone(zone, refTable, copySpec, subCopySpec);
    if (result.get() != this && !isReferenceSpec(copySpec))
        static_cast<KPLShadowFillStyle *>(result.get())->m_creator = m_creator;
    return result;
}
