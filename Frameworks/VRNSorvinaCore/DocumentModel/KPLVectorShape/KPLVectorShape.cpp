/*
 * Ties a vector path to the class that generates it, and lets that class take over when the size
 * or the parameters change. The creator is looked up by its stored name at each use and not
 * cached, and resizing and decoding treat the three possible outcomes differently. The name and
 * the identifier are members, while the parameters live in the path's attributes, where a creator
 * given only the shape can read them. For that reason values are stored before the creator is
 * called.
 */
#include "KPLVectorShape.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Class.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

const QString KPLVectorShapeAttributesKey = QStringLiteral("shapeAttributes");

// The creator keys are properties, so that view models and property
// commands reach them; "managedByCreator" follows the creator class name.
PLATFORM_DEFINE_CLASS(KPLVectorShape, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("creatorClassName"), &KPLVectorShape::creatorClassName,
                  &KPLVectorShape::setCreatorClassName);
    c.addProperty(QStringLiteral("shapeCreatorAttributes"), &KPLVectorShape::shapeCreatorAttributes,
                  &KPLVectorShape::setShapeCreatorAttributes);
    // Registered without a setter: the value is derived from the creator class name.
    c.addProperty(QStringLiteral("managedByCreator"), &KPLVectorShape::isManagedByCreator);
    // setCreatorClassName() announces only its own key; this dependency carries the change on to
    // observers of managedByCreator.
    c.addKeyPathsAffecting(QStringLiteral("managedByCreator"),
                           {QStringLiteral("creatorClassName")});
})

namespace {

const QString creatorClassNameKey = QStringLiteral("CreatorClassName");
const QString shapeIdentKey = QStringLiteral("ShapeIdent");

// What a creator class name stands for in this process.
enum class CreatorLookup { NotLoaded, NotACreator, Creator };

// Clears the result first, so it is non-null exactly when Creator is returned. An empty name gives
// NotLoaded without a class lookup, which puts unmanaged shapes on the same path as shapes whose
// creator class is absent.
CreatorLookup lookUp(const QString &className, KPLVectorShapeCreatorProtocol **creator)
{
    *creator = nullptr;
    const platform::Class *cls = className.isEmpty() ? nullptr : platform::Class::named(className);
    if (!cls)
        return CreatorLookup::NotLoaded;
    *creator = cls->classSide<KPLVectorShapeCreatorProtocol>();
    return *creator ? CreatorLookup::Creator : CreatorLookup::NotACreator;
}

} // namespace

void KPLVectorShape::init()
{
    KPLVectorPath::init();
    m_creatorClassName.clear();
    m_shapeIdentifier = KPLVectorShapeNoIdentifier;
}

KPLVectorShapePtr KPLVectorShape::shape()
{
    return platform::create<KPLVectorShape>();
}

KPLVectorShapePtr KPLVectorShape::shapeWithBezierPath(const platform::BezierPath &path)
{
    // make_shared runs only the constructor, so the initialiser on the next line has to follow.
    auto shape = std::make_shared<KPLVectorShape>();
    shape->initWithBezierPath(path);
    return shape;
}

void KPLVectorShape::initWithBezierPath(const platform::BezierPath &path)
{
    KPLVectorPath::initWithBezierPath(path);
    m_creatorClassName.clear();
    m_shapeIdentifier = KPLVectorShapeNoIdentifier;
}

void KPLVectorShape::initWithShape(const KPLVectorShape &other)
{
    // Has to come first, since it resets the name and identifier that are copied next.
    initWithBezierPath(other.bezierPath());
    m_creatorClassName = other.m_creatorClassName;
    m_shapeIdentifier = other.m_shapeIdentifier;
}

// The identifier is left alone; a caller that changes both sets it separately, as
// convertToUnmanaged() does.
void KPLVectorShape::setCreatorClassName(const QString &name)
{
    if (name == m_creatorClassName)
        return;
    setValueNotifying(m_creatorClassName, name, QStringLiteral("creatorClassName"));
    processEditingIfAllowed();
}

QVariantMap KPLVectorShape::shapeCreatorAttributes() const
{
    // A missing attribute reads as an empty map, the same as no parameters.
    return attribute(KPLVectorShapeAttributesKey).toMap();
}

// The change bracket also spans the creator's rebuild, so observers are told once the path matches
// the new attributes.
void KPLVectorShape::setShapeCreatorAttributes(const QVariantMap &attributes)
{
    const QString key = QStringLiteral("shapeCreatorAttributes");
    willChangeValueForKey(key);
    setAttribute(KPLVectorShapeAttributesKey,
                 attributes.isEmpty() ? QVariant() : QVariant(attributes));
    // The creator receives just the shape, so the new attributes must already be stored here.
    if (KPLVectorShapeCreatorProtocol *shapeCreator = creator())
        shapeCreator->updateShape(*this);
    didChangeValueForKey(key);
}

// Drops the name, the identifier and the parameters but leaves the path as last built. The name
// goes first, so no creator can be found during the later steps, and the attribute is removed
// directly instead of through the setter that would ask for one.
void KPLVectorShape::convertToUnmanaged()
{
    const QString key = QStringLiteral("shapeCreatorAttributes");
    setCreatorClassName(QString());
    m_shapeIdentifier = KPLVectorShapeNoIdentifier;
    willChangeValueForKey(key);
    setAttribute(KPLVectorShapeAttributesKey, QVariant());
    didChangeValueForKey(key);
}

// Folds NotLoaded and NotACreator into null; setBounds() and initWithCoder() call lookUp()
// themselves because they need the difference.
KPLVectorShapeCreatorProtocol *KPLVectorShape::creatorNamed(const QString &className)
{
    KPLVectorShapeCreatorProtocol *found = nullptr;
    lookUp(className, &found);
    return found;
}

KPLVectorShapeCreatorProtocol *KPLVectorShape::creator() const
{
    return creatorNamed(m_creatorClassName);
}

void KPLVectorShape::setBounds(const platform::Rect &rect)
{
    KPLVectorShapeCreatorProtocol *shapeCreator = nullptr;
    switch (lookUp(m_creatorClassName, &shapeCreator)) {
    case CreatorLookup::Creator:
        // The origin is not passed on: a rect at (10, 20) of 200 by 100 reaches the creator as 200
        // by 100.
        shapeCreator->setSizeOfShape(*this, rect.size);
        return;
    case CreatorLookup::NotACreator:
        return;
    // Unmanaged shapes arrive here too, as their empty name gives NotLoaded.
    case CreatorLookup::NotLoaded:
        KPLVectorPath::setBounds(rect);
        return;
    }
}

void KPLVectorShape::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    KPLVectorPath::encodeWithCoder(coder);
    if (!m_creatorClassName.isEmpty())
        coder.encodeString(m_creatorClassName, creatorClassNameKey);
    coder.encodeInt64(m_shapeIdentifier, shapeIdentKey);
}

bool KPLVectorShape::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!KPLVectorPath::initWithCoder(coder))
        return false;
    m_creatorClassName = coder.decodeString(creatorClassNameKey);
    m_shapeIdentifier = coder.decodeInt64(shapeIdentKey, KPLVectorShapeNoIdentifier);
    // Checked before the creator is involved, so a creator never receives a shape whose decoding
    // failed.
    if (coder.hasFailed())
        return false;
    // The creator comes last, when path, name and identifier are in place, and may change them. An
    // absent or unsuitable creator does not make decoding fail.
    KPLVectorShapeCreatorProtocol *shapeCreator = nullptr;
    switch (lookUp(m_creatorClassName, &shapeCreator)) {
    case CreatorLookup::Creator:
        shapeCreator->shapeHasBeenInitedWithCoder(*this);
        break;
    case CreatorLookup::NotACreator:
        platform::log(QStringLiteral("A vector shape names the class %1 as its creator, which "
                                     "does not create shapes; its stored path is kept.")
                          .arg(m_creatorClassName));
        break;
    case CreatorLookup::NotLoaded:
        break;
    }
    return true;
}

platform::ObjectPtr KPLVectorShape::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                 QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = KPLVectorPath::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // A null result or the shape itself needs no copying, and copy specs 1 and 4 leave the result
    // as the base class made it. The members are assigned directly, so copying sends no
    // notifications and processes no edit.
    if (result && result.get() != this && copySpec != 1 && copySpec != 4) {
        auto *copied = static_cast<KPLVectorShape *>(result.get());
        copied->m_creatorClassName = m_creatorClassName;
        copied->m_shapeIdentifier = m_shapeIdentifier;
    }
    return result;
}
