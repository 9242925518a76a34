#pragma once

#include "Views/VRNPageEditView/VRNPageEditViewDelegate.h"

#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

#include "Interface/DraggingInfo.h"
#include "Interface/View.h"

#include <QUuid>

// The pasteboard type of pages dragged inside a page overview (empty data:
// a drop takes the overview's own selection).
extern const QString VRNPageEditViewPboardType;

// The page overview: the spreads of one page sequence as small outlines in
// a grid of cells, each drawn to scale with its pages (the largest spread
// fits 60 x 60 points), the page numbers below ("5", "2 - 3", and in
// brackets for spreads outside the page flow), the selected pages framed
// and each master's colour label as a gradient in its pages. Clicks select
// pages; dragging the selection moves the pages and dropping a master
// spread of the same document applies it to the pages under the pointer,
// both through the delegate: the view never changes the model itself. It
// always takes its superview's width and at least its height. Main thread.
class VRNPageEditView : public platform::View
{
    PLATFORM_OBJECT(VRNPageEditView, platform::View)

    VRNPageEditView() = default;
    explicit VRNPageEditView(const platform::Rect &frame) : platform::View(frame) {}
    void init() override;

    VRNPageEditViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(VRNPageEditViewDelegate *delegate) { m_delegate = delegate; }

    KPLPageLayoutManagerPtr layoutPageManager() const { return m_layoutManager; }
    // A different sequence empties the selection and lays the grid out anew.
    void setLayoutPageManager(const KPLPageLayoutManagerPtr &manager);
    void sizeToFit();
    void reloadData();

    // --- selection (pages in the order they were added)
    QList<KPLPageRepresentationPtr> selectedPageRepresentations() const { return m_selection; }
    // From the smallest to the largest selected global page index; (NotFound, 0)
    // without a selection.
    platform::Range selectedPageRepresentationIndexRange() const;
    QList<KPLPageContainerPtr> selectedPageContainers() const;
    void selectAllPageRepresentations();
    void deselectAllPageRepresentations();
    void selectPageRepresentation(const KPLPageRepresentationPtr &page, bool deselectOthers);

    // --- geometry (view points, y downwards)
    platform::Size cellSize() const { return m_cellSize; }
    quint64 columnCount() const { return m_columnCount; }
    quint64 rowCount() const { return m_rowCount; }
    double horizontalMargin() const { return m_horizontalMargin; }
    double drawScaleFactor() const { return m_drawScale; }
    qint64 numberOfSpreads() const;
    platform::Rect spreadRect(qint64 index) const;
    platform::Rect labelRect(qint64 index) const;
    platform::Rect pageRect(qint64 spreadIndex, const KPLPageRepresentation &page) const;
    // The spread index of the cell under the point; -1 when over no spread.
    qint64 spreadIndexAtPoint(const platform::Point &point) const;
    QString labelForSpread(qint64 index) const;

    // --- dragging: where dropped pages go (the global page index, -1 for
    // none), whether the marker is at the left of that page, the side.
    qint64 insertionIndex() const { return m_insertIndex; }
    bool insertsLeft() const { return m_insertLeft; }
    qint64 insertionSide() const { return m_insertSide; }
    // The one master spread UUID of a drag payload of this overview's
    // document; null for anything else.
    QUuid draggedMasterSpreadUUID(const QByteArray &payload) const;

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    bool acceptsFirstMouse(const platform::Event *) override { return true; }
    void setFrame(const platform::Rect &frame) override;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    std::shared_ptr<platform::Menu> menuForEvent(const platform::Event &event) override;
    void viewDidMoveToSuperview() override;

    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    void draggingExited(const platform::DraggingInfo *info) override;
    bool prepareForDragOperation(const platform::DraggingInfo &info) override;
    bool performDragOperation(const platform::DraggingInfo &info) override;
    void concludeDragOperation(const platform::DraggingInfo *info) override;

    // The drag steps at a point in view coordinates, as the drag handlers
    // take them: the operation granted (private, or none).
    unsigned dragEnteredWithPayload(bool ownPages, const QByteArray &masterPayload);
    unsigned dragUpdatedAtPoint(const platform::Point &point);
    bool performDrop();
    void dragEnded();
    // A click as mouseDown handles it.
    void clickAtPoint(const platform::Point &point, platform::EventModifierFlags flags,
                      int clickCount);

private:
    void drawPage(platform::GraphicsContext &context, const KPLPageRepresentation &page,
                  const platform::Rect &rect) const;
    void scrollToVisiblePage(const KPLPageRepresentationPtr &page);
    QImage draggingImage() const;

    VRNPageEditViewDelegate *m_delegate = nullptr;
    KPLPageLayoutManagerPtr m_layoutManager;
    QList<KPLPageRepresentationPtr> m_selection;
    platform::Size m_maximumSize{-1, -1};
    double m_drawScale = 1;
    platform::Size m_maximumDrawingSize;
    platform::Size m_padding{4, 4};
    platform::Size m_cellSize;
    quint64 m_columnCount = 1;
    quint64 m_rowCount = 1;
    double m_horizontalMargin = 0;

    // Drag state, reset by every mouse down.
    KPLPageRepresentationPtr m_pageUnderMouse;
    KPLPageContainerPtr m_spreadUnderMouse;
    bool m_draggingMayBePossible = false;
    platform::Size m_lastScaledPageSize;
    bool m_sourceActive = false; // this view's own drag session runs
    bool m_ownDrag = false;
    bool m_masterDrag = false;
    QUuid m_draggedMaster;
    KPLPageContainerPtr m_insertContainer;
    qint64 m_insertIndex = -1;
    bool m_insertLeft = true;
    qint64 m_insertSide = 0;
};
