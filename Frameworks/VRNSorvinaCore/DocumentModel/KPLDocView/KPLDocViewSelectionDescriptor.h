#pragma once

#include "DocumentModel/KPLVectorPath/KPLVectorPathElementSelectionDescriptor.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include <functional>
#include <memory>
#include <optional>

class KPLContentType;
class KPLDoc;
class KPLDocView;
class KPLSheetView;

// Operation types of handles read by the selection.
enum KPLSelectionOperation : quint64 {
    KPLSelectionRotate = 0x10,
    KPLSelectionShearX = 0x20,
    KPLSelectionShearY = 0x40,
    KPLSelectionFlip = 0x80,
    KPLSelectionScale = 0x100,
    KPLSelectionSize = 0x200,
    KPLSelectionSwitches = 0x400,
};

// The current selection of one document view: the selected views of the
// current sheet and what edit modes, inspectors and the host derive from
// them (frame views, selected handles by operation, the values of a lone
// selected object, reference points). Answers are cached until the next
// update; the document view owns the descriptor and updates it whenever the
// selection, a selected item's content or the current sheet changes.
// Observers watch its key "selection".
class KPLDocViewSelectionDescriptor : public platform::Object
{
    PLATFORM_OBJECT(KPLDocViewSelectionDescriptor, platform::Object)

    KPLDocViewSelectionDescriptor() = default;
    static std::shared_ptr<KPLDocViewSelectionDescriptor>
    createForDocView(const std::shared_ptr<KPLDocView> &view, quint64 searchFlags);

    void updateWithSearchFlags(quint64 searchFlags);
    void update() { updateWithSearchFlags(m_searchFlags); }
    // Drops the handle list only; the union of operations stays until the
    // next update.
    void invalidateGrabpointCache() { m_grabpoints.reset(); }

    std::shared_ptr<KPLDocView> docView() const { return m_docView.lock(); }
    // The document model of the document view; null when gone.
    std::shared_ptr<KPLDoc> document() const;
    std::shared_ptr<KPLSheetView> currentSheetView() const;
    quint64 searchFlags() const { return m_searchFlags; }

    // ---- Selected views
    const QList<KPXAbstractViewPtr> &selectedViews() const { return m_views; }
    QList<KPXAbstractViewPtr>
    selectedViewsPassingTest(const std::function<bool(const KPXAbstractViewPtr &)> &test) const;
    QList<KPXAbstractViewPtr> selectedViewsOfClass(const platform::Class &cls) const;
    // The selected shape views whose frame has that very content type.
    QList<KPXAbstractViewPtr>
    selectedViewsWithRepresentedContentOfType(const KPLContentType *type) const;
    // Kinds of the frame view class; an open frame counts only when no
    // frame below it is selected or edited.
    QList<KPXAbstractViewPtr> selectedFrameViews() const;
    QList<KPXAbstractViewPtr> selectedFrameViewsPassingTest(
        const std::function<bool(const KPXAbstractViewPtr &)> &test) const;
    QList<KPXAbstractViewPtr> selectedFrameViewsWithEditState(KPXEditState editState) const;
    QList<KPXAbstractViewPtr> selectedFrameViewsWithEditStateOptions(quint64 options) const;
    // Those whose superview is the first selected frame view's.
    QList<KPXAbstractViewPtr> selectedFrameViewsWithIdenticalSuperview() const;
    // Closed frames whose controller allows opening them.
    QList<KPXAbstractViewPtr> selectedFrameViewsThatAllowToBeOpenedForContentEditing() const;
    // Of those, the frames whose content is a valid medium (a picture or a
    // PDF page): the frames whose mask can be edited.
    QList<KPXAbstractViewPtr> selectedFrameViewsThatAllowMaskEditing() const;
    // The selected frame views, and selected views inside a frame open for
    // content editing.
    QList<KPXAbstractViewPtr> inspectableViews() const;

    // ---- Handles
    // Selectable and selected handles with operations, views in order.
    QList<VRNGrabpointRepresentationPtr> selectedGrabpoints();
    QList<VRNGrabpointRepresentationPtr> selectedGrabpointsPassingTest(
        const std::function<bool(const VRNGrabpointRepresentationPtr &)> &test);
    QList<VRNGrabpointRepresentationPtr> selectedGrabpointsForOperationMask(quint64 mask,
                                                                            bool ignoreFixed);
    platform::Rect unionRectOfSelectedGrabsForOperationTypeMask(quint64 mask, bool ignoreFixed);
    quint64 possibleGrabpointOperations();
    bool isGrabpointOperationPossible(quint64 operations)
    {
        return possibleGrabpointOperations() & operations;
    }
    // The handles a drag of the master handle moves.
    QList<VRNGrabpointRepresentationPtr>
    collectGrabpointsWithMasterGrab(const VRNGrabpointRepresentationPtr &master,
                                    const KPXAbstractViewPtr &view);

    // The path elements whose point handles are selected on shape views,
    // for the commands that edit paths across shapes; none without any.
    std::optional<KPLVectorPathElementSelectionDescriptor> vectorPathElementDescriptor();

    // ---- Values of a lone selected object (one handle of the operation
    // that stands for a whole object)
    double angleOfSelectedGrabsIgnoreFixed(bool ignoreFixed);
    double shearXAngleOfSelectedGrabsIgnoreFixed(bool ignoreFixed);
    double shearYAngleOfSelectedGrabsIgnoreFixed(bool ignoreFixed);
    bool hFlipStateOfSelectedGrabsIgnoreFixed(bool ignoreFixed);
    bool vFlipStateOfSelectedGrabsIgnoreFixed(bool ignoreFixed);
    platform::Size scalingOfSelectedGrabsIgnoreFixed(bool ignoreFixed);
    platform::Size sizeOfSelectedGrabsIgnoreFixed(bool ignoreFixed);
    bool proportionalStateOfSelectedGrabsIgnoreFixed(bool ignoreFixed);
    bool protectedStateOfSelectedGrabs();
    // The numbered reference point (0-8) of the selected handles of the
    // operation; the display origin when none is selected.
    platform::Point centerPointOfSelectedGrabs(unsigned referencePoint, quint64 mask,
                                               bool ignoreFixed);

private:
    KPXAbstractViewPtr loneObjectView(quint64 mask, bool ignoreFixed);

    std::weak_ptr<KPLDocView> m_docView;
    quint64 m_searchFlags = 0;
    QList<KPXAbstractViewPtr> m_views;
    std::optional<QList<VRNGrabpointRepresentationPtr>> m_grabpoints;
    std::optional<quint64> m_operations;
};
