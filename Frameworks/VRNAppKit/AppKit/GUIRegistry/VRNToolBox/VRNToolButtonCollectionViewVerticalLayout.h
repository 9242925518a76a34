#pragma once

#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButton.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionViewLayout.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionViewLayoutAttributes.h"
#include "Interface/ScrollView.h"
#include <QHash>
#include <QList>
#include <QMap>
#include <functional>

class VRNToolButtonCollectionView;

// Items of 22 x 22 points in rows of `columns`, 1 point apart; a section's
// rectangle reaches 1 point beyond its items; sections are 6 points apart,
// and an empty section still takes 1 x 1.
class VRNToolButtonCollectionViewVerticalLayout : public VRNToolButtonCollectionViewLayout
{
    PLATFORM_OBJECT(VRNToolButtonCollectionViewVerticalLayout, VRNToolButtonCollectionViewLayout)

    VRNToolButtonCollectionViewVerticalLayout() = default;
    explicit VRNToolButtonCollectionViewVerticalLayout(quint64 columns) : m_columns(columns) {}
    quint64 columns() const { return m_columns; }
    void setColumns(quint64 columns) { m_columns = columns ? columns : 1; }

    void prepareLayout() override;
    platform::Size collectionViewContentSize() const override { return m_contentSize; }
    VRNLayoutAttributesPtr
    layoutAttributesForItemAtIndexPath(const VRNIndexPath &path) const override;
    VRNLayoutAttributesPtr layoutAttributesForSection(qint64 section) const override;

private:
    quint64 m_columns = 2;
    QMap<VRNIndexPath, VRNLayoutAttributesPtr> m_items;
    QList<VRNLayoutAttributesPtr> m_sections;
    platform::Size m_contentSize;
};
