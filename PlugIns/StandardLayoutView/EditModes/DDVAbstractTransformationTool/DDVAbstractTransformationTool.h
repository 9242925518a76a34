#pragma once

#include "EditModes/Generic/VRNGenericEditMode.h"

#include "Geometry/Point.h"

#include <memory>
#include <optional>

class KPLSheetView;
class VRNGrabpointOperation;

// The base of the rotation, scale and shear tools: they turn, scale or shear
// the selection about a fixed point, the transformation anchor.
//
// Each sheet keeps its own anchor (sheet coordinates); a sheet without one
// gets the centre of the selected handles (or the display origin with none)
// when a transformation tool becomes active, and the anchor stays through
// tool changes. The anchor is drawn as a cross-hair ring while a
// transformation tool is active. A click (off the anchor) moves the anchor
// there and changes nothing else; a drag that starts on the anchor moves it
// (snapping as handles do); any other drag runs one grab-point operation
// over the selected handles, which the subclass drives step by step through
// transformStep and which mouse-up finishes (one undo step, named by
// undoActionKey) and Escape aborts.
//
// Clicks never change the selection. Main thread only.
class DDVAbstractTransformationTool : public VRNGenericEditMode
{
    PLATFORM_OBJECT(DDVAbstractTransformationTool, VRNGenericEditMode)

    DDVAbstractTransformationTool() = default;

    // ---- The anchor of the current sheet
    bool isAnchorPointAvailable() const;
    // Sheet coordinates; the zero point when the sheet has none.
    platform::Point anchorPoint() const;
    void setAnchorPoint(const platform::Point &point);
    // The anchor in document coordinates; none without a current sheet.
    std::optional<platform::Point> anchorInDocument() const;
    void setAnchorInDocument(const platform::Point &point);

    std::shared_ptr<VRNGrabpointOperation> grabpointOperation() const { return m_operation; }
    // Whether the running drag moves the anchor.
    bool isDraggingAnchor() const { return m_draggingAnchor; }

    bool handlesSelection() const override { return false; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void handleFirstClick(const platform::Event &event) override;
    void handleMultiClick(const platform::Event &event) override;
    bool prepareDragging(const platform::Event &event, platform::Error *error) override;
    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    void handleCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor) override;
    void abortCreationDragging(VRNDraggingDescriptor *descriptor) override;
    bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint) override;
    // A drag that began on a selected handle is a transformation too.
    void abortGrabpointDragging(VRNDraggingDescriptor *descriptor) override;
    void finishGrabpointDraggingWithDescriptor(VRNDraggingDescriptor *descriptor) override;
    QList<std::shared_ptr<VRNGrabpointRepresentation>> validateGrabpoints(
        const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints) override;
    bool abort() override;
    // Only the anchor snaps; transformation drags follow the pointer.
    bool wantsSnapping() override { return m_draggingAnchor; }
    void drawRect(const platform::Rect &rect) override;

protected:
    // The transformation drag started with the pointer at startOffset()
    // from the anchor: the subclass records its start values.
    virtual void beginTransform() = 0;
    // One pointer move to offset from the anchor (at anchor, document
    // coordinates): the subclass applies the increment since the previous
    // move to the operation about the anchor.
    virtual void transformStep(VRNGrabpointOperation &operation, const platform::Point &offset,
                               const platform::Point &anchor, quint64 modifierFlags) = 0;
    // The running drag's start point minus the anchor.
    const platform::Point &startOffset() const { return m_startOffset; }
    // The "Tool" table key naming the undo step of a finished drag.
    virtual QString undoActionKey() const = 0;

    // Describes the tool in the first group of the tool box, at order: its
    // identifier, its title and tool tip ("DDVTool<name>Title" and
    // "DDVTool<name>ToolTip" of the plug-in's "Tool" table), its image
    // ("Tool<name>.pdf"), its key (no modifiers) and its cursor.
    void describeTool(const QString &identifier, quint64 order, const QString &name,
                      const QString &keyEquivalent,
                      const std::shared_ptr<platform::Cursor> &cursor);

private:
    std::shared_ptr<KPLSheetView> currentSheet() const;
    // Places the anchor of the current sheet at the selection's centre when
    // it has none.
    void ensureAnchor();
    // The anchor ring's rectangle in document coordinates.
    std::optional<platform::Rect> anchorRect() const;
    void redrawAnchor(const std::optional<platform::Rect> &before);
    bool pointHitsAnchor(const platform::Point &point) const;

    std::shared_ptr<VRNGrabpointOperation> m_operation;
    bool m_draggingAnchor = false;
    platform::Point m_anchorGrabOffset;
    platform::Point m_startOffset;
};
