#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

// A named representation of a data object (its data link): the base of the
// geometric representations and of the entries of style lists.
//
// Archived under "name" after the tree's keys.
class KPLSimpleRepresentation : public KPLObject
{
    PLATFORM_OBJECT(KPLSimpleRepresentation, KPLObject)

    KPLSimpleRepresentation() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }
    void initWithData(const platform::ObjectPtr &data);

    QString name() const { return m_name; }
    // A different name is stored and announced (kplSimpleRepresentationNameChanged).
    void setName(const QString &name);

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    // Representations are copied where other objects are shared (4 -> 3).
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 4 ? 3 : spec; }

private:
    QString m_name;
};
