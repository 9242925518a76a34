#pragma once

#include "DocumentModel/KPLContentPipe/KPLPipeableContentTypeProtocol.h"
#include "DocumentModel/KPLView/KPXAbstractViewGrabpointController.h"

#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"

#include <QHash>

#include <memory>

class KPLContentRepresentation;
class KPXAbstractView;

// Identifiers of the frame handles' kinds.
inline constexpr quint64 KPLPipeToGrabpointIdentifier = 0;
inline constexpr quint64 KPLPipeFromGrabpointIdentifier = 1;
inline constexpr quint64 KPLMediaLinkGrabpointIdentifier = 2;

// Named images of the handles (public images of the framework).
extern const QString VRNGrayPipeBallImage;    // "GrayPipeBall.pdf"
extern const QString VRNGrayForwardBallImage; // "GrayForwardBall.pdf"
extern const QString VRNGreenMinusBallImage;  // "GreenMinusBall.pdf"
extern const QString VRNRedPlusBallImage;     // "RedPlusBall.pdf"
extern const QString VRNChainImage;           // "chain.pdf"

// The shared grab point controller of frame views: on a selected, closed,
// unprotected frame it adds the two content-flow handles (pipe-to on the
// right edge a quarter of the height above the bottom, pipe-from on the left
// edge a quarter below the top), whose balls show the piping state of a
// flowing content, and the media-link handle of a frame whose medium is a
// reachable linked file. Clicking a flow handle enters (or, clicked again,
// leaves) the piping edit mode in its direction; its context menu cuts the
// pipe, with or without splitting the content, and switches automatic
// supply (pipe-from) or discharge (pipe-to), each an undoable command whose
// failure is shown on the frame view. The handles take part in no drag.
//
// Process-wide, made once and registered on the frame views after the
// representation and shape controllers; main thread only.
class KPLFrameGrabpointController : public platform::Object,
                                    public KPXAbstractViewGrabpointController,
                                    public VRNGrabpointComparison
{
    PLATFORM_OBJECT(KPLFrameGrabpointController, platform::Object)

    KPLFrameGrabpointController() = default;

    static std::shared_ptr<KPLFrameGrabpointController> sharedController();
    // Registers the shared controller on the frame views once (later calls
    // do nothing).
    static void registerWithFrameViews();

    VRNGrabpointPtr grabpointForIdentifier(quint64 identifier) const;
    int compareGrabpointByPriority(const VRNGrabpoint &first,
                                   const VRNGrabpoint &second) const override;

    void addGrabpointsToView(KPXAbstractView &view) override;
    void addFrameGrabpointsToView(KPXAbstractView &view);
    void addPipeGrabpointsToView(KPXAbstractView &view);
    void addMediaLinkGrabpointToView(KPXAbstractView &view);
    void updateGrabpointOfOwner(Handle &handle, const platform::ObjectPtr &owner) override;

    // The ball of a flow handle for the flow state of the frame's content
    // view and the piping flags of its content representation; null for
    // any other identifier.
    static VRNImagePtr flowGrabImageForGrabpointIdentifier(quint64 identifier,
                                                           KPLContentFlowState flowState,
                                                           unsigned pipingFlags);
    // The named image of the framework, or null when it cannot be loaded.
    static VRNImagePtr imageNamed(const QString &name);

    bool grabpointClicked(Handle &handle, quint64 modifierFlags) override;
    QMenu *grabpointContextMenuForEvent(Handle &handle, const platform::Event *event) override;

    // The menu's actions (the handle stands for the menu item's represented
    // object; null beeps).
    void cutPipe(Handle *handle);
    void cutPipeAndContent(Handle *handle);
    void toggleAutoSupply(Handle *handle);
    void toggleAutoDischarge(Handle *handle);
    // Whether the action ("cutPipe:", "cutPipeAndContent:", "toggleAutoSupply:",
    // "toggleAutoDischarge:") is enabled for the handle; checked receives the
    // check mark of the toggles.
    bool validateAction(const QString &action, Handle *handle, bool *checked = nullptr) const;

    // The frame's content representation when its content is pipeable, with
    // its piping flags; else null.
    static std::shared_ptr<KPLContentRepresentation>
    contentRepresentationForGrabRep(const Handle &handle, unsigned *pipingFlags);

private:
    void initializeGrabpoints();

    QHash<quint64, VRNGrabpointPtr> m_kinds;
};
