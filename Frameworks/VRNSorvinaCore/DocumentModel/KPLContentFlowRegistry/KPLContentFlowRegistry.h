#pragma once

#include "DocumentModel/KPLContentFlowRegistry/KPLFrameRegistry.h"

#include "Foundation/RunLoop.h"

#include <functional>

class KPLContentFlowRegistry;
class KPLPageContainer;
using KPLContentFlowRegistryPtr = std::shared_ptr<KPLContentFlowRegistry>;

extern const QString KPLContentFlowRegistryLinkFlowAround; // "_flowAround"
extern const QString KPLContentFlowRegistryLinkFlow;       // "_contentFlow"

// The text-wrap registry of one spread: the frames text flows around
// (flow-around frames: a wrap mode other than 0) and the frames whose
// content flows (flowable frames: their handler adopts the flowable-content
// protocol). A frame may be both. The spread registers its frames when they
// enter it and unregisters them when they leave; a frame whose wrap mode
// changes registers or unregisters itself.
//
// Changes are collected, not acted on: a frame that moved, was resized or
// reshaped, or whose wrap path changed marks the flowable frames near its old
// and new place (rectangles in spread coordinates: a frame's wrap rectangle
// is its bounds with oversize mapped by its to-spread transform). The first
// mark schedules one update at the end of the next turn of the run loop in
// the default mode only, so during a mouse drag or a modal panel nothing is
// laid out until the loop is back in the default mode. The update lays every
// marked flowable frame out once, through its handler, with the flow-around
// frames that meet it and the list of flow-around frames that changed.
//
// Text layout asks for the areas to avoid with
// framesToFlowAround()->registeredFrameRepresentationsIntersectingRect(r)
// (r in spread coordinates) and reads each frame's contentFlowPath(),
// invertedContentFlow() and contentFlowMode(), mapping the path with the
// frame's toRepresentationTransform().
//
// Archived as a list with the two frame registries under "_flowAround" and
// "_contentFlow" (class version 1); the marks are never archived, and a
// decoded registry marks nothing: decoded text keeps its layout. Main
// thread only.
class KPLContentFlowRegistry : public KPLList
{
    PLATFORM_OBJECT(KPLContentFlowRegistry, KPLList)

    KPLContentFlowRegistry() = default;
    ~KPLContentFlowRegistry() override;

    // A registry holding two empty frame registries.
    static KPLContentFlowRegistryPtr registry();

    KPLFrameRegistryPtr framesToFlowAround() const;
    KPLFrameRegistryPtr framesWithFlowableContent() const;
    // The spread that links the registry, or null.
    std::shared_ptr<KPLPageContainer> pageContainer() const;

    // ---- Membership. Registering marks the text near the frame; repeated
    // registrations and unregistering a frame that is not registered do
    // nothing.
    void registerFlowAroundFrameRepresentation(const std::shared_ptr<KPLShapeRepresentation> &f);
    void unregisterFlowAroundFrameRepresentation(const KPLShapeRepresentation *frame);
    void registerFlowableContentFrameRepresentation(
        const std::shared_ptr<KPLShapeRepresentation> &frame);
    void unregisterFlowableContentFrameRepresentation(const KPLShapeRepresentation *frame);
    // From both registries.
    void unregisterFrameRepresentation(const KPLShapeRepresentation *frame);

    // ---- Marks (rectangles in spread coordinates)
    // The entry point for a frame whose geometry changed.
    void setNeedsUpdateOfFrameRepresentation(const std::shared_ptr<KPLShapeRepresentation> &frame,
                                             const platform::Rect &rect,
                                             const platform::Rect &oldRect);
    // Directly (the frame itself changed) or indirectly (a frame it flows
    // around changed).
    void setNeedsUpdateOfFrameRepresentationWithFlowableContent(
        const std::shared_ptr<KPLShapeRepresentation> &frame, bool indirectUpdate);
    // Marks indirectly the flowable frames meeting the rectangle, except the
    // flow-around frame itself.
    void setNeedsUpdateOfFrameRepresentationWithFlowableContentInRect(
        const platform::Rect &rect, const KPLShapeRepresentation *flowAroundFrame);
    void flowAroundFrameRepresentationChanged(const std::shared_ptr<KPLShapeRepresentation> &frame,
                                              const platform::Rect &rect,
                                              const platform::Rect &oldRect);
    void flowAroundFrameRepresentationsChanged(
        const QList<std::shared_ptr<KPLShapeRepresentation>> &frames);
    void flowAroundFrameRepresentationsChangedIntersectingRect(const platform::Rect &rect);

    bool isFlowableContentFrameRepresentationInvalid(const KPLShapeRepresentation *frame) const;
    // Lays out one marked flowable frame now (others are left alone); the
    // marks stay as they are.
    void updateContentFlowOfFrameRepresentation(const std::shared_ptr<KPLShapeRepresentation> &f);
    // Whether an update is scheduled.
    bool needsContentFlowUpdate() const { return m_updateScheduled; }
    // The scheduled update: lays out the indirectly marked frames, then the
    // directly marked ones, each once, then forgets the marks. Marks raised
    // while it runs are kept for the next update.
    void updateContentFlow();

    // The frame's wrap rectangle: bounds with oversize in spread coordinates.
    static platform::Rect wrapRectOfFrame(KPLShapeRepresentation &frame);
    // Whether text flows around the frame (its content flow mode is not 0).
    // Frames install the answer; without it no frame is a flow-around frame.
    using FlowAroundTest = std::function<bool(const KPLShapeRepresentation &)>;
    static void setFlowAroundTest(FlowAroundTest test);
    static bool flowsAround(const KPLShapeRepresentation &frame);
    // Whether the frame's content flows: its handler adopts the flowable
    // content protocol.
    static bool hasFlowableContent(const KPLShapeRepresentation &frame);

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;
    // A spread linking or letting go of the registry looks its links up
    // again.
    void hasBecomeSubObjectOf(KPLObject *owner, int mode) override;
    void willBeRemovedFromOwner(KPLObject *owner) override;
    void hasBeenRemovedFromOwner(KPLObject *owner) override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

protected:
    // Drops the frame registries found.
    void namedLinkDidChange(const QString &key) override;

private:
    using FrameList = QList<std::shared_ptr<KPLShapeRepresentation>>;
    // The two frame registries as linked, looked up once: a page command
    // asks for them at every spread it keeps or brings back. Dropped
    // whenever a link of the registry changes.
    struct FrameRegistries
    {
        bool found = false;
        KPLFrameRegistry *flowAround = nullptr;
        KPLFrameRegistry *flowable = nullptr;
    };
    const FrameRegistries &frameRegistries() const;
    void scheduleUpdate();
    void updateFlowableFrame(const std::shared_ptr<KPLShapeRepresentation> &frame,
                             const FrameList &invalidFlowAround);
    void observeFrame(KPLShapeRepresentation &frame, bool flowAround);
    void stopObservingFrame(KPLShapeRepresentation &frame, bool flowAround);
    // Flow-around frames meeting the rectangle, the frame left out.
    FrameList flowAroundFramesIntersectingRect(const platform::Rect &rect,
                                               const KPLShapeRepresentation *without) const;

    FrameList m_invalidFlowableContentFrames;
    FrameList m_indirectInvalidFlowableContentFrames;
    FrameList m_invalidFlowAroundFrames;
    bool m_updateScheduled = false;
    platform::PerformToken m_scheduledUpdate;
    mutable FrameRegistries m_frameRegistries;
};
