#pragma once

#include "EditModes/Generic/VRNGenericEditMode.h"

#include "Commands/VRNCommandSequence/VRNCommandSequence.h"

#include <memory>

class VRNEvent;

// The selection behaviour of the document view: a click selects an object
// or one of its handles (Shift toggles it alone), a click on a selected
// object that lies over others selects the next one below (and so on,
// round), a double click opens a selected frame for content editing, a drag
// on empty space or from an unselected object draws a rubber band (Shift
// inverts what it meets), and a drag of a selected handle moves, resizes or
// rotates the selection as one undo step named after the handle. Escape
// during a drag restores the objects.
class VRNSelectEditMode : public VRNGenericEditMode
{
    PLATFORM_OBJECT(VRNSelectEditMode, VRNGenericEditMode)

    VRNSelectEditMode() = default;
    ~VRNSelectEditMode() override;
    void init() override;

    std::shared_ptr<VRNGrabpointOperation> currentGrabpointOperation() const { return m_operation; }
    // Modifier keys that a click disregards (a tool lending a drag to this
    // mode sets its own modifier here).
    quint64 modifierFlagsToIgnore() const { return m_modifierFlagsToIgnore; }
    void setModifierFlagsToIgnore(quint64 flags) { m_modifierFlagsToIgnore = flags; }
    // The command sequence of the running handle drag; null otherwise.
    VRNCommandSequencePtr commandSequence() const { return m_sequence; }

    // The mouse-down preselection of the generic mode is not wanted here:
    // this mode decides every click and drag itself.
    bool handlesSelection() const override { return false; }
    bool wantsSnapping() override { return false; }
    QList<std::shared_ptr<VRNGrabpointRepresentation>> validateGrabpoints(
        const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints) override;
    void drawRect(const platform::Rect &rect) override;
    void flagsChanged(const platform::Event &event) override;

    void handleFirstClick(const platform::Event &event) override;
    void handleMultiClick(const platform::Event &event) override;
    bool handleClickOnGrabpointRepresentation(
        const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
        const platform::Event &event) override;
    void grabpointClicked(const VRNEvent &event) override;
    // The click rule without Shift for a view and handle with explicit
    // modifier flags; nothing when they hold Shift.
    void handleModifierClick(const std::shared_ptr<KPXAbstractView> &view,
                             const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
                             quint64 modifierFlags);

    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    void handleCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor) override;
    void abortCreationDragging(VRNDraggingDescriptor *descriptor) override;

    bool prepareForDraggingGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
                                     const std::shared_ptr<KPXAbstractView> &owner,
                                     const platform::Event &event, platform::Error *error) override;
    void handleDraggingOfGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
                                   const platform::Point &position) override;
    void finishGrabpointDraggingWithDescriptor(VRNDraggingDescriptor *descriptor) override;
    void abortGrabpointDragging(VRNDraggingDescriptor *descriptor) override;

private:
    bool applyClickRule(const std::shared_ptr<KPXAbstractView> &view,
                        const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
                        quint64 modifierFlags);
    void redisplayRubberBand(const VRNDraggingDescriptor &descriptor);
    void selectGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
                         const std::shared_ptr<KPXAbstractView> &view, bool selected);

    VRNCommandSequencePtr m_sequence;
    std::shared_ptr<VRNGrabpointOperation> m_operation;
    quint64 m_modifierFlagsToIgnore = 0;
};
