#pragma once

#include "Foundation/Coding.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

// The pasteboard type of master spreads dragged from a master-page list: a
// keyed archive whose root is a VRNDraggedObjectsDescriptor.
extern const QString VRNDraggedMasterPageContainerRepresentationPboardType;

// Dragged objects by reference: their UUIDs and the UUID of the document
// model they belong to. UUIDs are made anew whenever a document loads, so
// a descriptor names objects of the running process only. Archived under
// "UUIDs" and "owner".
class VRNDraggedObjectsDescriptor : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNDraggedObjectsDescriptor, platform::Object)

    VRNDraggedObjectsDescriptor() = default;
    static std::shared_ptr<VRNDraggedObjectsDescriptor> withUUIDs(const QList<QUuid> &uuids,
                                                                  const QUuid &owner);

    const QList<QUuid> &UUIDs() const { return m_uuids; }
    const QUuid &owner() const { return m_owner; }

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

    QByteArray archivedData() const;
    // Drag data is outside input: only this class is decoded, and anything
    // else (another class, a damaged archive, a UUID that does not parse)
    // gives null.
    static std::shared_ptr<VRNDraggedObjectsDescriptor> fromData(const QByteArray &data,
                                                                 platform::Error *error = nullptr);

private:
    QList<QUuid> m_uuids;
    QUuid m_owner;
};
