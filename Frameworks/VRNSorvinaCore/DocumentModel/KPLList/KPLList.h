#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

// An ordered list whose listed sub-objects are its entries (layers, page
// layout managers, registries). It announces its own list messages in place
// of the generic insertion and removal messages.
class KPLList : public KPLObject
{
    PLATFORM_OBJECT(KPLList, KPLObject)

    KPLList() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }

    void didInsertSubObject(KPLObject *object, qint64 index) override;
    void didRemoveSubObject(KPLObject *object) override;
    // Sends kplListDidChange.
    void informOwnersAboutChange() override;

    QString description() const override;
};
