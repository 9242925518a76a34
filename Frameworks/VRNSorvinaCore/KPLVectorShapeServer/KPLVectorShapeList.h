#pragma once

#include "KPLStyleServer/KPLStyleServer.h"
#include "KPLVectorShapeServer/KPLVectorShapeListEntry.h"

class KPLVectorShapeList;
using KPLVectorShapeListPtr = std::shared_ptr<KPLVectorShapeList>;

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
