#pragma once

#include "EditModes/Generic/VRNGenericEditMode.h"

#include <functional>
#include <mutex>

class KPLVectorShapeListEntry;
class VRNCreationEditMode;

extern const QString VRNCreationEditModeIdentifier; // "VRNCreationEditModeIdentifier"

// What a creation mode tells its delegate (and its hosting view, when the
// view implements it too, but for the three finalize messages). Every
// method is optional.
class VRNCreationEditModeDelegate
{
public:
    virtual ~VRNCreationEditModeDelegate() = default;
    virtual void willBeginCreationDragging(VRNCreationEditMode &) {}
    virtual void didUpdateCreationDragging(VRNCreationEditMode &) {}
    virtual void willFinishCreationDragging(VRNCreationEditMode &) {}
    virtual bool shouldFinalizeCreationDragging(VRNCreationEditMode &) { return true; }
    virtual void willFinalizeCreationDragging(VRNCreationEditMode &) {}
    virtual void didFinalizeCreationDragging(VRNCreationEditMode &) {}
    virtual void didFinishCreationDragging(VRNCreationEditMode &) {}
    virtual void didAbortCreationDragging(VRNCreationEditMode &) {}
};

// Shape types of a creation.
enum VRNCreationShapeType : quint64 {
    VRNCreationShapeLine = 0,
    VRNCreationShapeRectangle = 1,
    VRNCreationShapeOfEntry = 2,
};

// The generic mode that creates something by dragging a rubber band: a
// line, a rectangle or a shape of a shape list. It applies Shift (a square,
// or a line in 45 degree steps) and Option (grown from the start point on
// both sides) to the dragged rectangle in place, draws the rubber band, and
// reports every step to its delegate and hosting view; subclasses make the
// object in their finalize step. A prepared mode serves one creation: finish
// and abort call the completion block once and reset the fields. A one-shot
// mode leaves the edit-mode stack then. It never drags or clicks grab
// points. The delegate is not owned.
class VRNCreationEditMode : public VRNGenericEditMode
{
    PLATFORM_OBJECT(VRNCreationEditMode, VRNGenericEditMode)

    VRNCreationEditMode();
    void init() override;

    // A null entry becomes the vector shape server's default area shape
    // (which throws when there is none).
    void prepareForCreationWithShapeType(quint64 shapeType,
                                         const std::shared_ptr<KPLVectorShapeListEntry> &entry);

    quint64 shapeType() const { return m_shapeType; }
    void setShapeType(quint64 type) { m_shapeType = type; }
    std::shared_ptr<KPLVectorShapeListEntry> shapeEntry() const;
    void setShapeEntry(const std::shared_ptr<KPLVectorShapeListEntry> &entry);
    VRNCreationEditModeDelegate *delegate() const { return m_delegate; }
    void setDelegate(VRNCreationEditModeDelegate *delegate) { m_delegate = delegate; }
    bool oneShot() const { return m_oneShot; }
    void setOneShot(bool oneShot) { m_oneShot = oneShot; }
    using CompletionBlock = std::function<void(bool finished)>;
    CompletionBlock completionBlock() const;
    void setCompletionBlock(CompletionBlock block);
    // The block, cleared: whoever runs it is the only one who does.
    CompletionBlock takeCompletionBlock();

    bool handlesSelection() const override { return false; }
    bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &) override
    {
        return false;
    }
    QList<std::shared_ptr<VRNGrabpointRepresentation>>
    validateGrabpoints(const QList<std::shared_ptr<VRNGrabpointRepresentation>> &) override
    {
        return {};
    }
    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    void handleCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor) override;
    void abortCreationDragging(VRNDraggingDescriptor *descriptor) override;

    virtual bool shouldFinalizeCreationDragging();
    virtual void finalizeCreationDragging(VRNDraggingDescriptor *descriptor);
    // Resets the fields to their defaults.
    virtual void cleanUp();

    // The rubber band, while a drag runs.
    void drawRect(const platform::Rect &rect) override;

protected:
    // The hosting view, when it hears of creations.
    VRNCreationEditModeDelegate *hostDelegate() const;
    // Redisplays the union of the dragged and the previous rectangle,
    // outset by the margin.
    void redisplayRubberBand(const VRNDraggingDescriptor &descriptor, double outset) const;

private:
    quint64 m_shapeType = VRNCreationShapeRectangle;
    VRNCreationEditModeDelegate *m_delegate = nullptr;
    bool m_oneShot = true;
    mutable std::mutex m_lock;
    std::shared_ptr<KPLVectorShapeListEntry> m_shapeEntry;
    CompletionBlock m_completionBlock;
};
