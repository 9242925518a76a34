/*
 * Packs a list of UUIDs and an owner UUID into a keyed archive for the pasteboard and reads such
 * an archive back. withUUIDs fills a descriptor, archivedData writes it out, and fromData restores
 * it, with initWithCoder checking the values. The two coder methods must agree on the keys and on
 * UUIDs being stored as strings.
 */
#include "Views/VRNPageEditView/VRNDraggedObjectsDescriptor.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDraggedObjectsDescriptor, [](Class &) {})

const QString VRNDraggedMasterPageContainerRepresentationPboardType =
    QStringLiteral("org.vrn.masterPageContainer");

std::shared_ptr<VRNDraggedObjectsDescriptor>
VRNDraggedObjectsDescriptor::withUUIDs(const QList<QUuid> &uuids, const QUuid &owner)
{
    auto descriptor = create<VRNDraggedObjectsDescriptor>();
    descriptor->m_uuids = uuids;
    descriptor->m_owner = owner;
    return descriptor;
}

void VRNDraggedObjectsDescriptor::encodeWithCoder(KeyedArchiver &coder) const
{
    QVariantList uuids;
    for (const QUuid &uuid : m_uuids)
        uuids.append(uuid.toString(QUuid::WithoutBraces));
    coder.encodeArray(uuids, QStringLiteral("UUIDs"));
    coder.encodeString(m_owner.toString(QUuid::WithoutBraces), QStringLiteral("owner"));
}

bool VRNDraggedObjectsDescriptor::initWithCoder(KeyedUnarchiver &coder)
{
    m_uuids.clear();
    for (const QVariant &entry : coder.decodeArray(QStringLiteral("UUIDs"))) {
        // One bad entry rejects the whole archive instead of being dropped. An empty array passes,
        // so callers that need a certain count must check it.
        if (entry.metaType().id() != QMetaType::QString)
            return false;
        const QUuid uuid(entry.toString());
        if (uuid.isNull())
            return false;
        m_uuids.append(uuid);
    }
    m_owner = QUuid(coder.decodeString(QStringLiteral("owner")));
    // An owner string that does not parse becomes a null QUuid and fails the decode.
    return !m_owner.isNull();
}

QByteArray VRNDraggedObjectsDescriptor::archivedData() const
{
    return KeyedArchiver::archivedData(std::const_pointer_cast<Object>(shared_from_this()));
}

std::shared_ptr<VRNDraggedObjectsDescriptor>
VRNDraggedObjectsDescriptor::fromData(const QByteArray &data, Error *error)
{
    if (data.isEmpty())
        return nullptr;
    const ObjectPtr root = KeyedUnarchiver::unarchivedObject(
        data, {&VRNDraggedObjectsDescriptor::staticClass()}, error);
    return std::dynamic_pointer_cast<VRNDraggedObjectsDescriptor>(root);
}
