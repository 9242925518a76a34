#pragma once

#include "DocumentModel/KPLContentFlowRegistry/KPLFrameRegistry.h"

#include <functional>

class KPLContentFlowRegistry;
class KPLPageContainer;
using KPLContentFlowRegistryPtr = std::shared_ptr<KPLContentFlowRegistry>;

extern const QString KPLContentFlowRegistryLinkFlowAround; // "_flowAround"
extern const QString KPLContentFlowRegistryLinkFlow;       // "_contentFlow"

// The text-wrap registry of one spread: the frames text flows around and the
// frames whose content flows (text). The spread registers its frames when
// they enter it and unregisters them when they leave; the registry is
// linked by the spread under "_cflowRegistry" and archived with it (two
// frame registries under "_flowAround" and "_contentFlow").
//
// The coalesced re-layout of the flowable frames (marks, the run-loop
// update) is driven by the frames and joins this class with them; until
// then the registry keeps the two memberships.
class KPLContentFlowRegistry : public KPLList
{
    PLATFORM_OBJECT(KPLContentFlowRegistry, KPLList)

    KPLContentFlowRegistry() = default;

    // A registry holding two empty frame registries.
    static KPLContentFlowRegistryPtr registry();

    KPLFrameRegistryPtr framesToFlowAround() const;
    KPLFrameRegistryPtr framesWithFlowableContent() const;
    // The spread that links the registry, or null.
    std::shared_ptr<KPLPageContainer> pageContainer() const;

    void registerFlowAroundFrameRepresentation(const std::shared_ptr<KPLShapeRepresentation> &f);
    void unregisterFlowAroundFrameRepresentation(const KPLShapeRepresentation *frame);
    void registerFlowableContentFrameRepresentation(
        const std::shared_ptr<KPLShapeRepresentation> &frame);
    void unregisterFlowableContentFrameRepresentation(const KPLShapeRepresentation *frame);
    // From both registries.
    void unregisterFrameRepresentation(const KPLShapeRepresentation *frame);

    // Whether text flows around the frame (its content flow mode is not 0).
    // Frames install the answer; without it no frame is a flow-around frame.
    using FlowAroundTest = std::function<bool(const KPLShapeRepresentation &)>;
    static void setFlowAroundTest(FlowAroundTest test);
    static bool flowsAround(const KPLShapeRepresentation &frame);
    // Whether the frame's content flows: its handler adopts the flowable
    // content protocol.
    static bool hasFlowableContent(const KPLShapeRepresentation &frame);
};
