#pragma once

#include "DocumentModel/KPLSimpleRepresentation/KPLSimpleRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include <QImage>

class KPLVectorShapeListEntry;
using KPLVectorShapeListEntryPtr = std::shared_ptr<KPLVectorShapeListEntry>;

// One offered shape: the creator class and the shape identifier within it,
// with preview images for menus. A run-time object, never archived.
class KPLVectorShapeListEntry : public KPLSimpleRepresentation
{
    PLATFORM_OBJECT(KPLVectorShapeListEntry, KPLSimpleRepresentation)

    KPLVectorShapeListEntry() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectServiceClassLayer; }
    void init() override;
    void initWithCreator(const QString &creatorClassName, qint64 shapeIdentifier);
    static KPLVectorShapeListEntryPtr createWithCreator(const QString &creatorClassName,
                                                        qint64 shapeIdentifier);

    // A new shape of the size made by the creator; null when the creator is
    // not loaded or does not know the identifier.
    KPLVectorShapePtr shapeWithSize(const platform::Size &size) const;

    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    QImage clipImage() const { return m_clipImage; }
    void setClipImage(const QImage &image) { m_clipImage = image; }
    QString creatorClassName() const { return m_creatorClassName; }
    void setCreatorClassName(const QString &name) { m_creatorClassName = name; }
    qint64 shapeIdentifier() const { return m_shapeIdentifier; }
    void setShapeIdentifier(qint64 identifier) { m_shapeIdentifier = identifier; }
    bool shapeIsManagedByCreator() const { return m_shapeIsManagedByCreator; }
    void setShapeIsManagedByCreator(bool managed) { m_shapeIsManagedByCreator = managed; }

private:
    QImage m_image;
    QImage m_clipImage;
    QString m_creatorClassName;
    qint64 m_shapeIdentifier = KPLVectorShapeNoIdentifier;
    bool m_shapeIsManagedByCreator = false;
};
