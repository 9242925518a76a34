#pragma once

#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButton.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionViewDataSource.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionViewDelegate.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionViewLayout.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionViewLayoutAttributes.h"
#include "Interface/ScrollView.h"

#include <QHash>
#include <QList>
#include <QMap>

#include <functional>

class VRNToolButtonCollectionView;

// A light collection of tool buttons in sections. Buttons come from the data
// source and live until the next reload. Data source and delegate are not
// owned.
class VRNToolButtonCollectionView : public platform::ScrollView
{
    PLATFORM_OBJECT(VRNToolButtonCollectionView, platform::ScrollView)

    VRNToolButtonCollectionView() = default;
    VRNToolButtonCollectionView(const platform::Rect &frame,
                                const std::shared_ptr<VRNToolButtonCollectionViewLayout> &layout);
    void init() override;

    VRNToolButtonCollectionViewDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(VRNToolButtonCollectionViewDataSource *source) { m_dataSource = source; }
    VRNToolButtonCollectionViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VRNToolButtonCollectionViewDelegate *delegate) { m_delegate = delegate; }
    std::shared_ptr<VRNToolButtonCollectionViewLayout> collectionViewLayout() const
    {
        return m_layout;
    }
    void setCollectionViewLayout(const std::shared_ptr<VRNToolButtonCollectionViewLayout> &layout,
                                 bool animated = false);
    QString doubleAction() const { return m_doubleAction; }
    void setDoubleAction(const QString &action) { m_doubleAction = action; }

    void reloadData();
    qint64 numberOfSections();
    qint64 numberOfItemsInSection(qint64 section);
    void enumerateIndexPaths(const std::function<void(const VRNIndexPath &, bool *stop)> &block);
    VRNToolButtonPtr buttonForItemAtIndexPath(const VRNIndexPath &path);
    VRNToolButtonPtr dequeueReusableButtonWithReuseIdentifier(const QString &identifier,
                                                              const VRNIndexPath &path);
    VRNIndexPath indexPathForButton(const VRNToolButton *button) const;
    VRNLayoutAttributesPtr layoutAttributesForItemAtIndexPath(const VRNIndexPath &path) const;
    VRNLayoutAttributesPtr layoutAttributesForSection(qint64 section) const;

    // The items whose frames meet the visible part of the document view, in
    // order; the items from the first one starting below it on are left out.
    QList<VRNIndexPath> indexPathsForVisibleItems();
    // The buttons of those items, in the same order.
    QList<VRNToolButtonPtr> visibleButtons();
    QList<VRNIndexPath> indexPathsForSelectedItems() const { return m_selection; }
    void selectItemAtIndexPath(const VRNIndexPath &path, bool animated = false);
    void deselectItemAtIndexPath(const VRNIndexPath &path, bool animated = false);

    void viewDidMoveToWindow() override;

    // The buttons' actions.
    void toolButtonAction(platform::Object *sender);
    void toolButtonDoubleAction(platform::Object *sender);

private:
    VRNToolButtonCollectionViewDataSource *m_dataSource = nullptr;
    VRNToolButtonCollectionViewDelegate *m_delegate = nullptr;
    std::shared_ptr<VRNToolButtonCollectionViewLayout> m_layout;
    QString m_doubleAction;
    QHash<QString, VRNToolButtonPtr> m_reuse;
    QHash<const VRNToolButton *, VRNIndexPath> m_buttonPaths;
    QList<VRNIndexPath> m_selection;
};
