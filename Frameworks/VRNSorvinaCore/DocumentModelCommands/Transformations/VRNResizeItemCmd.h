#pragma once

#include "VRNTransformItemCmd.h"

// Changes the path bounds of items: to a size, by size factors, or by moving
// one of the nine reference points of the bounds (0-3 the middles of the
// edges at minimum y, minimum x, maximum y, maximum x; 4-7 the corners from
// the origin round; 8 the centre) to a position. A record keeps the kind of
// its first recording. Undo restores the old bounds, and the old prefix for
// resize modes 0 and 1; redo resizes again from there.
class VRNResizeItemCmd : public VRNTransformItemCmd
{
    PLATFORM_OBJECT(VRNResizeItemCmd, VRNTransformItemCmd)

    VRNResizeItemCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    bool prepareWithItem(const platform::ObjectPtr &item, const platform::Size &size,
                         const platform::Point &center, platform::Error *error);
    bool prepareWithItemSizeFactors(const platform::ObjectPtr &item, const platform::Size &factors,
                                    const platform::Point &center, platform::Error *error);
    // False with an error naming "pointIndex" outside 0...8.
    bool prepareWithItem(const platform::ObjectPtr &item, qint64 pointIndex,
                         const platform::Point &position, platform::Error *error);
    void setValuesForItem(const platform::ObjectPtr &item, const platform::Size &size,
                          const platform::Point &center);
    void setValuesForItemSizeFactors(const platform::ObjectPtr &item, const platform::Size &factors,
                                     const platform::Point &center);
    bool setValuesForItem(const platform::ObjectPtr &item, qint64 pointIndex,
                          const platform::Point &position, platform::Error *error = nullptr);

    KPLTransformMode resizeMode() const { return m_resizeMode; }
    void setResizeMode(KPLTransformMode mode) { m_resizeMode = mode; }
    unsigned resizeFlags() const { return m_resizeFlags; }
    void setResizeFlags(unsigned flags) { m_resizeFlags = flags; }

protected:
    VRNTransformedItemRecord *recordKind(const platform::ObjectPtr &item, quint64 kind);
    void apply(KPLRepresentation &item, VRNTransformedItemRecord &record) override;
    bool keepsNewPrefixAtDo() const override { return false; }
    void restore(KPLRepresentation &item, const VRNTransformedItemRecord &record) override;
    QString affectedKeyPath() const override { return QStringLiteral("pathBounds"); }

private:
    KPLTransformMode m_resizeMode = KPLTransformMode::Carry;
    unsigned m_resizeFlags = 0;
};
