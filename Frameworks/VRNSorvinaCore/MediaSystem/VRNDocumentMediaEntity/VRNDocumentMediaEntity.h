#pragma once

#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QList>
#include <QVariantList>

#include <memory>
#include <mutex>

class KPLShapeRepresentation;
class VRNMediaProxy;
class VRNDocumentMediaEntity;
using VRNDocumentMediaEntityPtr = std::shared_ptr<VRNDocumentMediaEntity>;

// Keys of the entity properties, in this order.
extern const QStringList VRNDocumentMediaEntityProperties; // "PixelSize", "PageIndex", ...

// The state a media entity shows (the media list's status images).
enum class VRNMediaEntityStateIcon {
    Caution,            // no medium
    Unavailable,        // the medium is missing
    PartiallyAvailable, // the medium has warnings (its source changed)
    Available,
};

// One node of a document's media tree: a medium (the represented media
// proxy) and, when it stands for one frame, that frame. A medium shown by
// several frames has one child entity per frame and no frame of its own.
//
// Ownership: an entity owns its proxy, its frame and its children (the tree
// is a value kept by the media manager; the model does not link to it).
// Computed values are read under the entity's lock.
class VRNDocumentMediaEntity : public platform::Object
{
    PLATFORM_OBJECT(VRNDocumentMediaEntity, platform::Object)

    VRNDocumentMediaEntity() = default;
    static VRNDocumentMediaEntityPtr
    treeNodeWithRepresentedObject(const std::shared_ptr<VRNMediaProxy> &proxy);

    std::shared_ptr<VRNMediaProxy> representedObject() const { return m_proxy; }
    std::shared_ptr<KPLShapeRepresentation> shapeRepresentation() const;
    void setShapeRepresentation(const std::shared_ptr<KPLShapeRepresentation> &frame);

    QList<VRNDocumentMediaEntityPtr> childNodes() const { return m_children; }
    QList<VRNDocumentMediaEntityPtr> &mutableChildNodes() { return m_children; }

    // The file name; for a medium of several frames "name (count)".
    QString mediaName() const;
    // Where the frame lies: "3" (layout page 3), "A" or "M1" (master page),
    // "C" (cover page), "[2]" (pasteboard of spread 2), "!" (nowhere).
    QString pageString() const;
    VRNMediaEntityStateIcon stateIcon() const;
    // 2 for a missing medium, 1 for one with warnings, else 0.
    int warningLevel() const;
    // Nodes for an outline view: maps with "key", "value" and either
    // "children" (a list of nodes) or "toolTip".
    QVariantList mediaProperties() const;
    // The entity properties (keys of VRNDocumentMediaEntityProperties) that
    // have a value.
    QVariantMap entityProperties() const;
    bool canUpdateEmbeddedMediaFromSource() const;
    bool updateEmbeddedMediaFromSource(platform::Error *error);

    static QString localizedPropertyName(const QString &key);

private:
    mutable std::recursive_mutex m_lock;
    std::shared_ptr<VRNMediaProxy> m_proxy;
    std::shared_ptr<KPLShapeRepresentation> m_frame;
    QList<VRNDocumentMediaEntityPtr> m_children;
};
