#pragma once

#include "DocumentModel/KPLFrameController/KPLPipingEditModeProtocol.h"
#include "EditModes/Generic/VRNFrameCreationEditMode.h"

#include <memory>

class KPLContentTypeHandler;
class KPLFrameRepresentation;

// Linking frames into chains. The mode has two sub-modes that differ in
// direction: piping to (the start frame pipes on to the frame clicked next)
// and piping from (the clicked frame pipes on to the start frame). The frame
// grab point controller sets the start frame and pushes a sub-mode when a
// flow handle is clicked; the sub-modes stand for this mode, which gets
// their events. Clicking a frame's mover pipes (the start frame itself:
// cuts its chain after it, or before it keeping the content with it);
// clicking a frame that cannot take part ends the mode and selects it.
// Dragging on empty space makes a new frame from the start frame as
// template (through the frame creation mode) and pipes it; with Option the
// mode stays and the new frame becomes the next start.
//
// Every piping is one undoable command on the document. A click's piping
// runs on the main thread in a later turn while a processing sheet shows;
// errors are presented when it ends. The application registers one instance.
class VRNPipingEditMode : public VRNGenericEditMode,
                          public VRNFrameCreationEditModeDelegate,
                          public KPLPipingEditModeProtocol
{
    PLATFORM_OBJECT(VRNPipingEditMode, VRNGenericEditMode)

    VRNPipingEditMode() = default;
    ~VRNPipingEditMode() override;
    void init() override;

    std::shared_ptr<KPLFrameRepresentation> startRepresentation() const
    {
        return m_startRepresentation;
    }
    void setStartRepresentation(const std::shared_ptr<KPLFrameRepresentation> &frame) override
    {
        m_startRepresentation = frame;
    }
    KPLContentTypeHandler *contentTypeHandler() const;
    // The sub-mode that last became first responder (not owned).
    VRNEditMode *currentSubMode() const { return m_currentSubMode; }

    bool handlesSelection() const override { return false; }
    bool subEditModeBecomeFirstResponder(VRNEditMode &child) override;
    void flagsChanged(const platform::Event &event) override;
    void handleFirstClick(const platform::Event &) override {}
    QList<std::shared_ptr<VRNGrabpointRepresentation>> validateGrabpoints(
        const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints) override;
    void grabpointClicked(const VRNEvent &event) override;
    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    void didFinalizeCreationDragging(VRNCreationEditMode &mode) override;

    // One piping step as a command on the start frame's document: in the
    // piping-to mode the start pipes to the other frame (the start itself:
    // its chain is cut after it); in the piping-from mode the other frame
    // pipes to the start (the start itself: cut before it, the content
    // staying with it).
    bool pipeFrom(const std::shared_ptr<KPLFrameRepresentation> &start,
                  const std::shared_ptr<KPLFrameRepresentation> &other, platform::Error *error);
    // The same in the given direction, whichever sub-mode is current. The
    // start itself with no link to cut on that side is nothing to do: false,
    // without an error.
    static bool pipeFrom(const std::shared_ptr<KPLFrameRepresentation> &start,
                         const std::shared_ptr<KPLFrameRepresentation> &other, bool pipingTo,
                         platform::Error *error);
    // A drag from a frame's flow handle (pipe-to or pipe-from) that ended on
    // another frame: links the two in the handle's direction as one command,
    // when the frames can be linked; presents what the user must know.
    // True when they were linked.
    static bool linkFramesByDrag(const std::shared_ptr<KPLFrameRepresentation> &handleFrame,
                                 const std::shared_ptr<KPLFrameRepresentation> &target,
                                 bool pipingTo);

private:
    void updateSubModeCursor(quint64 modifierFlags);

    VRNEditMode *m_currentSubMode = nullptr;
    std::shared_ptr<KPLFrameRepresentation> m_startRepresentation;
    bool m_oneShotCreation = true;
};
