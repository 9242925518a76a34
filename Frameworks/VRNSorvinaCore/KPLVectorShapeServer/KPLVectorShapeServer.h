#pragma once

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "KPLStyleServer/KPLStyleServer.h"

#include <QImage>

class KPLVectorShapeList;
class KPLVectorShapeListEntry;
using KPLVectorShapeListPtr = std::shared_ptr<KPLVectorShapeList>;
using KPLVectorShapeListEntryPtr = std::shared_ptr<KPLVectorShapeListEntry>;

// Posted on the default notification centre (object: the server) after a
// list was registered or unregistered; the user info holds the list's type
// as a number under "ListType".
extern const QString KPLVectorShapeServerListDidChangeNotification;
extern const QString KPLVectorShapeServerListTypeKey; // "ListType"
// The owner name of the stock shape lists, which hold the default entries.
extern const QString KPLVectorShapeServerStockListsOwner; // "VRNStockShapeListsPlugIn"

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

// The entries of one plug-in's list of one kind of shape (the stock lists:
// type 0 lines, 1 area shapes).
class KPLVectorShapeList : public KPLStyleListBase<KPLVectorShapeList, KPLVectorShapeListEntry>
{
    PLATFORM_OBJECT(KPLVectorShapeList, KPLList)

    KPLVectorShapeList() = default;

    // "unnamed List", type KPLVectorShapeNoIdentifier, no owner.
    void init() override;
    void initWithName(const QString &listName, quint64 listType, const QString &ownerName);
    static KPLVectorShapeListPtr createWithName(const QString &listName, quint64 listType,
                                                const QString &ownerName);

    quint64 listType() const { return m_listType; }
    void setListType(quint64 type) { m_listType = type; }

private:
    quint64 m_listType = quint64(KPLVectorShapeNoIdentifier);
};

// The process-wide catalogue of ready-made shapes: the plug-ins' lists in
// registration order. Registration and look-ups run on the main thread.
class KPLVectorShapeServer
    : public KPLStyleServerBase<KPLVectorShapeServer, KPLVectorShapeList, KPLVectorShapeListEntry>
{
    PLATFORM_OBJECT(KPLVectorShapeServer, KPLList)

private:
    // Only the server's own allocation makes one.
    struct OnlyInstance
    {
        explicit OnlyInstance() = default;
    };

public:
    explicit KPLVectorShapeServer(OnlyInstance) {}

    // Created on first use, under a lock; lives until the process ends.
    static std::shared_ptr<KPLVectorShapeServer> sharedVectorShapeServer();
    // Makes the one server while none exists (its init not run yet) and
    // answers null afterwards: the class registry allocates through it, so a
    // second server is never made.
    static std::shared_ptr<KPLVectorShapeServer> allocateServer();
    static const QString &listDidChangeNotification()
    {
        return KPLVectorShapeServerListDidChangeNotification;
    }
    QVariantMap userInfoForChangedList(const KPLVectorShapeList &list) const;

    QList<KPLVectorShapeListPtr> registeredListsOfType(quint64 listType) const;
    // The entries of every registered list of the type, list after list.
    QList<KPLVectorShapeListEntryPtr> entriesOfType(quint64 listType) const;
    // The first entry of the first stock list of the type (null when that
    // list is empty). Without a stock list of the type: an error is added
    // to the thread's error tracker, then platform::Exception "No default
    // shape available." is thrown.
    KPLVectorShapeListEntryPtr defaultEntryOfType(quint64 listType) const;
};

template <> platform::Class::Factory platform::detail::factoryFor<KPLVectorShapeServer>();
