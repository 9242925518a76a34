/*
 * Archives a list of copied objects with their geometry and reads it back. The size and the
 * rectangle travel as strings, the list and the transform as objects. Reading fetches all four
 * entries first, then claims ownership of the decoded objects and sets the geometry only at the
 * end. The keys must stay the same on both sides.
 */
#include "VRNPasteboardObject.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNPasteboardObject, [](platform::Class &) {})

VRNPasteboardObject::VRNPasteboardObject()
    : m_transformationToSuperObject(platform::create<VRNAffineTransform>())
{
}

void VRNPasteboardObject::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    QVariantList objects;
    for (const platform::ObjectPtr &object : m_pasteArray)
        objects.append(platform::toVariant(object));
    coder.encodeArray(objects, QStringLiteral("_pasteArray"));
    coder.encodeString(platform::stringFromSize(m_superObjectSize),
                       QStringLiteral("_superObjectSize"));
    coder.encodeObject(m_transformationToSuperObject,
                       QStringLiteral("_transformationToSuperObject"));
    coder.encodeString(platform::stringFromRect(m_objectUnion), QStringLiteral("_objectUnion"));
}

bool VRNPasteboardObject::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    const QVariantList objects = coder.decodeArray(QStringLiteral("_pasteArray"));
    const QString size = coder.decodeString(QStringLiteral("_superObjectSize"));
    const auto transform = coder.decodeObjectOfClass<VRNAffineTransform>(
        QStringLiteral("_transformationToSuperObject"));
    const QString rect = coder.decodeString(QStringLiteral("_objectUnion"));
    // No member has changed up to here, so an archive that fails to decode leaves this object as
    // it was.
    if (coder.hasFailed())
        return false;
    m_pasteArray.clear();
    // The copies are owned: an archive whose copies lead back to this object
    // would make a cycle that is never freed, so claiming fails it.
    for (const QVariant &element : objects) {
        const platform::ObjectPtr object = platform::objectFromVariant(element);
        if (!object) {
            coder.failWithReason(QStringLiteral("A pasteboard entry is not an object."));
            // A refused read leaves the list empty, not half filled; the geometry members still
            // hold their old values.
            m_pasteArray.clear();
            return false;
        }
        if (!coder.claimOwnership(object)) {
            m_pasteArray.clear();
            return false;
        }
        m_pasteArray.append(object);
    }
    if (!coder.claimOwnership(transform)) {
        m_pasteArray.clear();
        return false;
    }
    // Reached only after every claim has succeeded. A null string gives the default size or
    // rectangle and is not parsed.
    m_superObjectSize = size.isNull() ? platform::Size{} : platform::sizeFromString(size);
    m_transformationToSuperObject = transform;
    m_objectUnion = rect.isNull() ? platform::Rect{} : platform::rectFromString(rect);
    return true;
}
