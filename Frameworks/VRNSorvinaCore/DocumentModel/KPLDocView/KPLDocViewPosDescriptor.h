#pragma once

#include "DocumentModel/KPLView/KPXAbstractView.h"

#include <QHash>

#include <memory>

class KPLContentType;
class KPLDoc;
class KPLDocView;
namespace platform {
class UndoManager;
using UndoManagerPtr = std::shared_ptr<UndoManager>;
} // namespace platform
class KPLSheetView;

// What lies under one point of one document view: one hit test of the
// view tree (every view, bottom to top, with the point in each view's
// coordinates), and the sheet, spread, layer, selected view and handle
// found in it, each answer computed once per point. An edit mode makes one
// per mouse-down and re-targets it while it handles the event or the drag.
// It holds its document view weakly and must not outlive it.
class KPLDocViewPosDescriptor
{
public:
    static std::shared_ptr<KPLDocViewPosDescriptor>
    createForDocView(const std::shared_ptr<KPLDocView> &view, const platform::Point &point,
                     quint64 searchFlags);

    // Empties every cached answer and runs the hit test at the point.
    void updateForPoint(const platform::Point &point, quint64 searchFlags);

    std::shared_ptr<KPLDocView> docView() const { return m_docView.lock(); }
    // The document model of the document view, its base document and that
    // document's undo manager; null when gone.
    std::shared_ptr<KPLDoc> document() const;
    platform::ObjectPtr baseDocument() const;
    platform::UndoManagerPtr undoManager() const;
    platform::Point position() const { return m_position; }
    const QList<KPXAbstractViewPtr> &viewArray() const { return m_views; }
    const QList<platform::Point> &relPosArray() const { return m_positions; }
    qint64 countViews() const { return m_views.size(); }

    // Searches over the hit views; relPos (when given) receives the point in
    // the found view's coordinates. Exact-class searches compare the class
    // itself, the others take kinds of it.
    KPXAbstractViewPtr firstViewOfClass(const platform::Class &cls, qint64 *index = nullptr,
                                        platform::Point *relPos = nullptr) const;
    KPXAbstractViewPtr lastViewOfClass(const platform::Class &cls, qint64 *index = nullptr,
                                       platform::Point *relPos = nullptr) const;
    // From the top, the first kind of the class whose value for the key
    // equals the value (any kind when key or value is not given).
    KPXAbstractViewPtr lastViewOfClass(const platform::Class &cls, const QString &key,
                                       const QVariant &value, qint64 *index = nullptr,
                                       platform::Point *relPos = nullptr) const;
    QList<KPXAbstractViewPtr> viewsOfClass(const platform::Class &cls) const;
    // Searching down from just below the start view for a kind of the
    // class, wrapping to the top; a start view at the bottom counts as
    // none; a start view not among the hit views gives null.
    KPXAbstractViewPtr previousViewOfClass(const platform::Class &cls, const KPXAbstractView *start,
                                           platform::Point *relPos = nullptr) const;
    // The same, taking only views whose value for the key equals the value
    // when both are given.
    KPXAbstractViewPtr previousViewOfClass(const platform::Class &cls, const KPXAbstractView *start,
                                           const QString &key, const QVariant &value,
                                           qint64 *index = nullptr,
                                           platform::Point *relPos = nullptr) const;
    KPXAbstractViewPtr previousViewOf(const KPXAbstractView *view,
                                      platform::Point *relPos = nullptr) const;

    // The last hit sheet view.
    std::shared_ptr<KPLSheetView> sheetViewWithRelPos(platform::Point *relPos = nullptr);
    // The first hit spread view.
    KPXAbstractViewPtr pageContainerViewWithRelPos(platform::Point *relPos = nullptr);
    // Every hit layer view of a spread.
    QList<KPXAbstractViewPtr> pageContainerLayerViews() const;
    // The view of the document's selected layer in the spread under the
    // point; null when it is hidden or protected, and null with an entry in
    // the thread's error tracker when it was not hit.
    KPXAbstractViewPtr selectedPageContainerLayerViewWithRelPos(platform::Point *relPos = nullptr);
    // The selected items of the sheet under the point (search flags 27).
    QList<KPXAbstractViewPtr> selectedViews();
    // The selected views without the other views of the given view's
    // object, the given view last.
    QList<KPXAbstractViewPtr> selectedViewsWithPromisedView(const KPXAbstractViewPtr &view);
    // From the top, the first kind of the class (null: representation
    // views) that is selected, or selected and closed. A cached answer is
    // reused only when it also meets the closed-only condition.
    KPXAbstractViewPtr topSelectedViewOfClass(const platform::Class *cls, platform::Point *relPos,
                                              bool closedViewsOnly);
    // From the top, the first kind of the class (null: any) open for
    // content editing.
    KPXAbstractViewPtr topmostViewInContentEditStateOfClass(const platform::Class *cls,
                                                            platform::Point *relPos = nullptr);

    // Frame views by the content type of their frame (null: without
    // content, compared by identity): the topmost one that is no master
    // frame view; all of them, master frames included, top to bottom; the
    // topmost selected frame view, else the topmost of the preferred type,
    // else the topmost one without content.
    KPXAbstractViewPtr topmostFrameViewOfType(const KPLContentType *type,
                                              platform::Point *relPos = nullptr) const;
    QList<KPXAbstractViewPtr> frameViewsOfType(const KPLContentType *type) const;
    KPXAbstractViewPtr frameViewWithPreferredType(const KPLContentType *type,
                                                  platform::Point *relPos = nullptr);
    // From the bottom, the first shape view whose stroke (within 3 units)
    // lies under the point.
    KPXAbstractViewPtr shapeRepresentationViewToUseForPathEditing() const;

    // The handle under the point: from the top selected representation view
    // (or the given start view) down through the views below, wrapping, as
    // the edit-mode manager validates handles. Cached per point.
    VRNGrabpointRepresentationPtr grabpointWithBiasOffset(platform::Point *bias,
                                                          KPXAbstractViewPtr *view);
    VRNGrabpointRepresentationPtr grabpointWithBiasOffset(platform::Point *bias,
                                                          KPXAbstractViewPtr *view,
                                                          const KPXAbstractViewPtr &start);
    // The next handle further down at the same point: repeated calls cycle
    // through stacked handles and wrap to the top.
    VRNGrabpointRepresentationPtr previousGrabpointWithBiasOffset(platform::Point *bias,
                                                                  KPXAbstractViewPtr *view);

private:
    void constrainViewArray();
    qint64 indexOfView(const KPXAbstractView *view) const;
    platform::Point relPosAt(qint64 index) const { return m_positions.value(index); }

    std::weak_ptr<KPLDocView> m_docView;
    platform::Point m_position;
    QList<KPXAbstractViewPtr> m_views;
    QList<platform::Point> m_positions;

    // Cached answers, emptied with every update.
    std::optional<std::shared_ptr<KPLSheetView>> m_sheet;
    std::optional<KPXAbstractViewPtr> m_pageContainer;
    std::optional<QList<KPXAbstractViewPtr>> m_selectedViews;
    KPXAbstractViewPtr m_topSelectedView;
    platform::Point m_topSelectedViewPos;
    VRNGrabpointRepresentationPtr m_grabpoint;
    platform::Point m_grabpointBias;
    KPXAbstractViewPtr m_hitView;
};
