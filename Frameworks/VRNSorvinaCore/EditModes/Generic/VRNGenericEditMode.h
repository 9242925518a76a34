#pragma once

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"

#include "Runtime/Error.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace platform {
class Pasteboard;
}

class KPLDocView;
class KPLDocViewPosDescriptor;
class KPLDocViewSelectionDescriptor;
class KPLPageContainerLayer;
class KPLSheetView;
class KPXAbstractView;
class VRNGrabpointOperation;
class VRNGrabpointRepresentation;
class VRNKPLDocViewProtocol;
class VRNPasteboardObject;

// Pasteboard types of copied frame and content representations: a keyed
// archive whose root is a VRNPasteboardObject.
extern const QString
    VRNSorvinaFrameRepresentationsPboardType; // "org.vrn.VRNSorvinaFrameRepresentationsPboardType"
extern const QString
    VRNSorvinaContentRepresentationsPboardType; // "org.vrn.VRNSorvinaContentRepresentationsPboardType"

// The base of every edit mode that works in a document view (KPLDocView
// shown by a VRNKPLDocViewProtocol host). It splits the events that the
// edit-mode manager delivers into a few overridable steps (a click, a
// multi-click, a click on a grab point, a grab-point drag, a creation drag)
// and carries out what every such mode shares on the selected grab points of
// the current sheet: select and deselect all, arrow moves of one or ten
// screen points, delete, cut and copy through the pasteboard types above.
// It also pastes frame representations back onto a sheet for subclasses.
//
// A mode that handles the selection (the default; see handlesSelection)
// selects what is clicked (Shift adds or takes away), selects an object
// under the mouse-down at once so that a drag moves it, selects by a rubber
// band dragged on empty space (Shift toggles), and hands grab-point drags to
// the document view's master grab-point dragging (one undo step; Escape
// aborts and restores).
//
// Positions are those of the mode's descriptors: document coordinates of the
// KPLDocView. The position descriptor lives from mouse-down to
// mouseUpFinished. Main thread only.
class VRNGenericEditMode : public VRNEditMode
{
    PLATFORM_OBJECT(VRNGenericEditMode, VRNEditMode)

    VRNGenericEditMode() = default;
    ~VRNGenericEditMode() override;
    // Registers the frames' grab point controller on the frame views (once
    // per process): the edit modes of the document view bring their handles.
    void init() override;

    std::shared_ptr<KPLDocViewPosDescriptor> posDescriptor() const { return m_posDescriptor; }
    void setPosDescriptor(const std::shared_ptr<KPLDocViewPosDescriptor> &descriptor);

    // Whether clicks, mouse-downs and drags on empty space select (creation
    // modes and the piping mode answer false).
    virtual bool handlesSelection() const { return true; }

    // The rubber band of a selecting drag (document coordinates), while one
    // runs.
    std::optional<platform::Rect> selectionRubberBand() const { return m_rubberBand; }

    // ---- Overridable steps
    virtual bool handleClickOnGrabpointRepresentation(
        const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint, const platform::Event &event);
    virtual void handleMultiClick(const platform::Event &event);
    virtual void handleFirstClick(const platform::Event &event);
    virtual void handleMouseMoved(const platform::Event &event);
    // The KPLDocView's selection of the current document view; null without.
    std::shared_ptr<KPLDocViewSelectionDescriptor> docViewSelectionDescriptor() const;
    platform::ObjectPtr selectionDescriptor() const override;
    virtual bool prepareForCreationDragging(const platform::Event &event, platform::Error *error);
    virtual void handleCreationDragging(VRNDraggingDescriptor *descriptor);
    virtual void finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor);
    // The descriptor may be null (a creation ended without a drag).
    virtual void abortCreationDragging(VRNDraggingDescriptor *descriptor);
    virtual bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint);
    virtual bool
    prepareForDraggingGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
                                const std::shared_ptr<KPXAbstractView> &owner,
                                const platform::Event &event, platform::Error *error);
    virtual void
    handleDraggingOfGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
                              const platform::Point &position);
    virtual void abortGrabpointDragging(VRNDraggingDescriptor *descriptor);
    virtual void finishGrabpointDraggingWithDescriptor(VRNDraggingDescriptor *descriptor);

    // The manager's current document view when it is a host, else its
    // enclosing document editor document view when that is one; null else.
    std::shared_ptr<platform::View> hostingView() const;
    VRNKPLDocViewProtocol *hostingDocViewHost() const;
    std::shared_ptr<KPLDocView> hostedDocView() const;

    bool wantsSnapping() override { return true; }
    long snapTypeForEvent(const platform::Event &) override { return 3; }
    long snapPoint(platform::Point &point, platform::Rect *rect, platform::View *documentView,
                   long snapType) override;

    // ---- Events
    void drawRect(const platform::Rect &rect) override;
    void mouseDown(const platform::Event &event) override;
    bool prepareDragging(const platform::Event &event, platform::Error *error) override;
    void mouseDragged(const platform::Event &event) override;
    void flagsChanged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void mouseMoved(const platform::Event &event) override;
    bool abortCurrentAction() override;
    void prepareStartUsingDesciptorsOf(VRNEditMode &other) override;
    std::shared_ptr<platform::Menu> contextMenuForEvent(const platform::Event &event) override;
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;

    // ---- Actions
    void selectAll(platform::Object *sender);
    void deselectAll(platform::Object *sender);
    void copy(platform::Object *sender);
    void cut(platform::Object *sender);
    void deleteSelection(platform::Object *sender);
    void moveUp(platform::Object *sender);
    void moveDown(platform::Object *sender);
    void moveLeft(platform::Object *sender);
    void moveRight(platform::Object *sender);
    void moveUpAndModifySelection(platform::Object *sender);
    void moveDownAndModifySelection(platform::Object *sender);
    void moveLeftAndModifySelection(platform::Object *sender);
    void moveRightAndModifySelection(platform::Object *sender);

    bool canDelete() const;
    bool canTranslateHorizontally() const;
    bool canTranslateVertically() const;

    // ---- Services
    // Ends a mouse action: drops the position descriptor.
    virtual void mouseUpFinished();
    bool writeSelectedGrabpointRepresentationsToPasteboard(
        const std::shared_ptr<platform::Pasteboard> &pasteboard, platform::Error *error);
    bool writeGrabpointRepresentations(
        const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints,
        const std::shared_ptr<platform::Pasteboard> &pasteboard, platform::Error *error);
    // Fills the object with the copies the grab points' delegates make for
    // the type; copied frames are stored centred on the origin, the object's
    // transformation carrying them back. False when none was copied.
    bool setupPasteboardObject(VRNPasteboardObject &object,
                               const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints,
                               KPLDocView &docView, const QString &type);
    // Merges each copied frame into the document and adds it to the selected
    // layer of the sheet's spread under its reference point (its copied
    // centre when the original position is preferred, else the centre of
    // the sheet's visible part), one command each. A frame over no
    // selectable layer is merged but not added. All or nothing: an object
    // that cannot be merged or a frame whose command cannot be prepared
    // fails the paste before any frame is added.
    bool pasteFrameRepresentationsFromPasteboardObject(const VRNPasteboardObject &object,
                                                       const std::shared_ptr<KPLSheetView> &sheet,
                                                       bool prefersOriginalPos,
                                                       platform::Error *error);
    // The arrow key characters 0xF700-0xF703; flags 0x20000 (Shift) moves
    // ten screen points.
    void translateSelectedItemsWithKey(quint16 key, quint64 modifierFlags);
    void deleteSelectedItems();

    // The page-container layer shown by a layer view of a spread; null for
    // any other view.
    static std::shared_ptr<KPLPageContainerLayer>
    pageContainerLayerOfView(const std::shared_ptr<KPXAbstractView> &layerView);

protected:
    // The grab point under the mouse-down point and its owning view, as the
    // position descriptor finds it; null without descriptor.
    std::shared_ptr<VRNGrabpointRepresentation>
    grabpointUnderMouseDown(std::shared_ptr<KPXAbstractView> *owner = nullptr,
                            platform::Point *bias = nullptr);
    static bool isDraggable(const VRNGrabpointRepresentation &grabpoint);
    void presentErrorOnHost(const platform::Error &error) const;

    // Marks the host for redisplay in the rectangle (document coordinates).
    void setNeedsDisplayInDocRect(const platform::Rect &rect) const;

private:
    void handleClickOnGrabpointRepresentationInternal(
        const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint, const platform::Event &event);
    void arrowAction(quint16 key, quint64 flags, bool vertical);

    std::shared_ptr<KPLDocViewPosDescriptor> m_posDescriptor;
    // The object selected by the current mouse-down, so that its click does
    // not take the selection back.
    std::weak_ptr<platform::Object> m_selectedAtMouseDown;
    // A drag from a frame's flow handle links that frame to the frame the
    // drag ends on (pipe-to handle: on to it; pipe-from handle: from it),
    // one command; a click on the handle enters the piping mode instead.
    bool finishFlowHandleDrag(const std::shared_ptr<VRNGrabpointRepresentation> &handle,
                              const platform::Point &end);
    void showFlowHandleDrag(const std::optional<platform::Point> &end);

    std::shared_ptr<VRNGrabpointOperation> m_dragOperation;
    std::optional<platform::Rect> m_rubberBand;
    // The flow handle being dragged and where the drag's line ends
    // (document coordinates), while such a drag runs.
    std::shared_ptr<VRNGrabpointRepresentation> m_flowHandleDrag;
    std::optional<platform::Point> m_flowHandleDragEnd;
};

using VRNGenericEditModePtr = std::shared_ptr<VRNGenericEditMode>;
