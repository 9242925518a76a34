#pragma once

#include "EditModes/Generic/VRNGenericEditMode.h"

class VRNDocumentRulerView;

// What a guide drag pulls out of a ruler: a horizontal or a vertical guide.
// The layout view's ruler delegate pushes one of the two subclasses for one
// drag. While the pointer moves, the mode draws a preview line across the
// page under the pointer and moves a marker line in the ruler across it; at
// mouse-up it adds the guide to the spread under the pointer with one
// undoable command and pops itself. With Option held at any moment of the
// drag the guide spans the whole sheet instead of the page. Escape, or a
// mouse-up outside every spread or back in a ruler (with a beep), pops it without a guide; a
// command that fails presents its error and leaves the mode on the stack.
//
// Positions are document coordinates of the inner document view.
class DDVHelplineCreationEditMode : public VRNGenericEditMode
{
    PLATFORM_OBJECT(DDVHelplineCreationEditMode, VRNGenericEditMode)

    DDVHelplineCreationEditMode() = default;

    // 32 while Option is held (the sheet-wide extent, stored in the guide's
    // flags), else 0.
    quint64 additionalRepFlag() const { return m_additionalRepFlag; }
    static quint64 additionalRepFlagForModifiers(quint64 modifierFlags)
    {
        return (modifierFlags / 0x4000) & 0x20;
    }

    bool handlesSelection() const override { return false; }
    bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &) override
    {
        return false;
    }
    long snapTypeForEvent(const platform::Event &) override { return isHorizontal() ? 2 : 1; }

    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    void flagsChanged(const platform::Event &event) override;
    void drawRect(const platform::Rect &rect) override;
    void handleCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void abortCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor) override;

    // The ruler across which the marker line moves (the vertical ruler for
    // a horizontal guide), when the host's scroll view shows it.
    std::shared_ptr<VRNDocumentRulerView> markerRuler() const;

protected:
    // The subclasses set their orientation in init.
    void setHorizontal(bool horizontal) { m_horizontal = horizontal; }
    bool isHorizontal() const { return m_horizontal; }
    // The guide's flags without the Option bit, and the undo name's key.
    quint64 orientationFlags() const { return m_horizontal ? 4 : 9; }
    QString undoNameKey() const;

private:
    // The rows (or columns) of the drag's previous and current rectangles
    // across the whole document view.
    void redrawBand(const VRNDraggingDescriptor &descriptor) const;
    // Where a document point lies along the marker ruler; -1 without one.
    double rulerLocation(const platform::Point &documentPoint) const;
    void removeMarker(const VRNDraggingDescriptor &descriptor) const;
    // Whether the pointer went up over the visible part of the document
    // (not over a ruler or beside the window).
    bool dropIsVisible();
    // The pointer's position descriptor, made when the drag has none.
    std::shared_ptr<KPLDocViewPosDescriptor> positionAt(const platform::Point &point);

    bool m_horizontal = true;
    quint64 m_additionalRepFlag = 0;
};
