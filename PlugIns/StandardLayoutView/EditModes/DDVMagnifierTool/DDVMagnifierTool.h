#pragma once

#include "EditModes/Generic/VRNGenericEditMode.h"

extern const QString DDVMagnifierToolIdentifier; // "DDVMagnifierToolIdentifier"
extern const QString VRNMagnifierToolStatePlus;  // "VRNMagnifierToolStatePlus"
extern const QString VRNMagnifierToolStateMinus; // "VRNMagnifierToolStateMinus"

// The zoom tool of the layout view: a click zooms in by the user's zoom step
// around the clicked point, which comes to the middle of the window;
// Alt-click zooms out; a dragged rectangle (drawn as a translucent blue
// marquee) is zoomed to fill the visible area. The magnification stays
// within the scroll view's limits (0.1 to 100). Its sub-identifier says which
// way it zooms while Alt is held or not. It never drags handles: while it
// is active they are not editable. Escape during a marquee drag is refused.
class DDVMagnifierTool : public VRNGenericEditMode
{
    PLATFORM_OBJECT(DDVMagnifierTool, VRNGenericEditMode)

    DDVMagnifierTool();
    void init() override;

    bool handlesSelection() const override { return false; }
    void flagsChanged(const platform::Event &event) override;
    void handleFirstClick(const platform::Event &event) override;
    void handleMultiClick(const platform::Event &event) override;
    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    void handleCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void abortCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor) override;
    void drawRect(const platform::Rect &rect) override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool abort() override;
    // Zooms the document to its actual size.
    void doActionForDoubleClickOnToolIcon() override;
    bool wantsSnapping() override { return false; }
    bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &) override
    {
        return false;
    }

private:
    void zoomAtClick(const platform::Event &event);
    void redrawMarquee(const VRNDraggingDescriptor &descriptor) const;
    void setHostGrabpointsEditable(bool editable) const;
};
