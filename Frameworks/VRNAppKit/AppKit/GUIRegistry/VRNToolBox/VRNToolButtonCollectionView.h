#pragma once

#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButton.h"
#include "Interface/ScrollView.h"

#include <QHash>
#include <QList>
#include <QMap>

#include <functional>

class VRNToolButtonCollectionView;

// (section, item) for an item; (section) for a section.
using VRNIndexPath = QList<qint64>;

// Where an item or a section goes.
class VRNToolButtonCollectionViewLayoutAttributes : public platform::Object
{
    PLATFORM_OBJECT(VRNToolButtonCollectionViewLayoutAttributes, platform::Object)

    static std::shared_ptr<VRNToolButtonCollectionViewLayoutAttributes>
    layoutAttributesForButtonWithIndexPath(const VRNIndexPath &path);
    static std::shared_ptr<VRNToolButtonCollectionViewLayoutAttributes>
    layoutAttributesForSection(qint64 section);

    VRNIndexPath indexPath() const { return m_indexPath; }
    void setIndexPath(const VRNIndexPath &path) { m_indexPath = path; }
    platform::Rect frame() const { return m_frame; }
    // Also sets bounds, centre and size.
    void setFrame(const platform::Rect &frame);
    platform::Rect bounds() const { return m_bounds; }
    platform::Point center() const { return m_center; }
    platform::Size size() const { return m_size; }
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha) { m_alpha = alpha; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }

private:
    VRNIndexPath m_indexPath;
    platform::Rect m_frame, m_bounds;
    platform::Point m_center;
    platform::Size m_size;
    double m_alpha = 0;
    bool m_hidden = false;
};

using VRNLayoutAttributesPtr = std::shared_ptr<VRNToolButtonCollectionViewLayoutAttributes>;

// Computes item and section frames; subclasses must answer the content size
// and the attributes.
class VRNToolButtonCollectionViewLayout : public platform::Object
{
    PLATFORM_OBJECT(VRNToolButtonCollectionViewLayout, platform::Object)

    VRNToolButtonCollectionView *collectionView() const { return m_collectionView; }
    void setCollectionView(VRNToolButtonCollectionView *view) { m_collectionView = view; }
    virtual void prepareLayout() {}
    virtual platform::Size collectionViewContentSize() const;
    virtual VRNLayoutAttributesPtr
    layoutAttributesForItemAtIndexPath(const VRNIndexPath &path) const;
    virtual VRNLayoutAttributesPtr layoutAttributesForSection(qint64 section) const;

private:
    VRNToolButtonCollectionView *m_collectionView = nullptr;
};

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

class VRNToolButtonCollectionViewDataSource
{
public:
    virtual ~VRNToolButtonCollectionViewDataSource() = default;
    virtual qint64
    numberOfSectionsInToolButtonCollectionView(VRNToolButtonCollectionView &view) = 0;
    virtual qint64 toolButtonCollectionViewNumberOfItemsInSection(VRNToolButtonCollectionView &view,
                                                                  qint64 section) = 0;
    virtual VRNToolButtonPtr
    toolButtonCollectionViewButtonForItemAtIndexPath(VRNToolButtonCollectionView &view,
                                                     const VRNIndexPath &path) = 0;
};

// Every method is optional.
class VRNToolButtonCollectionViewDelegate
{
public:
    virtual ~VRNToolButtonCollectionViewDelegate() = default;
    virtual bool shouldSelectItemAtIndexPath(VRNToolButtonCollectionView &, const VRNIndexPath &)
    {
        return true;
    }
    virtual void didSelectItemAtIndexPath(VRNToolButtonCollectionView &, const VRNIndexPath &) {}
    virtual bool shouldDeselectItemAtIndexPath(VRNToolButtonCollectionView &, const VRNIndexPath &)
    {
        return true;
    }
    virtual void didDeselectItemAtIndexPath(VRNToolButtonCollectionView &, const VRNIndexPath &) {}
    virtual void willDisplayButton(VRNToolButtonCollectionView &, VRNToolButton &,
                                   const VRNIndexPath &)
    {
    }
    virtual void didEndDisplayingButton(VRNToolButtonCollectionView &, VRNToolButton &,
                                        const VRNIndexPath &)
    {
    }
    virtual bool canPerformAction(VRNToolButtonCollectionView &, const QString &,
                                  const VRNIndexPath &, platform::Object *)
    {
        return true;
    }
    virtual void performAction(VRNToolButtonCollectionView &, const QString &, const VRNIndexPath &,
                               platform::Object *)
    {
    }
};

// The document view: the window background with each section's rectangle in
// the grid colour, which shows in the gaps between the buttons.
class VRNToolButtonCollectionDocumentView : public platform::View
{
    PLATFORM_OBJECT(VRNToolButtonCollectionDocumentView, platform::View)

    VRNToolButtonCollectionDocumentView() = default;
    explicit VRNToolButtonCollectionDocumentView(const platform::Rect &frame)
        : platform::View(frame)
    {
    }
    bool isFlipped() const override { return true; }
    VRNToolButtonCollectionView *enclosingCollectionView() const;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
};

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
