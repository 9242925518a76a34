#pragma once

#include "DocumentModel/KPLView/KPXAbstractViewGrabpointController.h"

#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include <QHash>
#include <QList>

#include <functional>

class KPLVectorPath;
class VRNCommand;
class VRNFlipItemCmd;
class VRNModifyVectorPathPointsCmd;
class VRNMoveAbsoluteCmd;
class VRNResizeItemCmd;
class VRNRotateItemCmd;
class VRNScaleItemCmd;
class VRNSkewItemCmd;

// Identifiers of the handles that edit a shape.
inline constexpr quint64 KPLShapeRepresentationControlGrab1 = 128;
inline constexpr quint64 KPLShapeRepresentationControlGrab2 = 129;
inline constexpr quint64 KPLShapeRepresentationVectorGrab = 130;
inline constexpr quint64 KPLShapeRepresentationBoxFirstGrab = 256; // 256-263 box, 264 mover
inline constexpr quint64 KPLShapeRepresentationBoxMoverGrab = 264;
inline constexpr quint64 KPLShapeRepresentationMaskFirstGrab = 265; // 265-272
inline constexpr quint64 KPLShapeRepresentationMaskLastGrab = 272;

// The handles that edit a shape while its view is open for editing: one on
// every point of a vector path and on the two control points of every
// curve, a box of nine around a managed (parametric) shape, eight for the
// frame mask, and those of a managed shape's creator. Their drags record
// into live-updating commands (one per edited path, one per kind of item
// change), so that the document follows the mouse and the whole drag
// becomes one undoable change at its end; an abort takes the live changes
// back. Process-wide; main thread.
class KPLShapeRepresentationGrabpointController : public platform::Object,
                                                  public KPXAbstractViewGrabpointController,
                                                  public VRNGrabpointComparison
{
    PLATFORM_OBJECT(KPLShapeRepresentationGrabpointController, platform::Object)

    KPLShapeRepresentationGrabpointController();
    ~KPLShapeRepresentationGrabpointController() override;

    // Made (and registered on the shape views, after the representation
    // handles) on the first call.
    static std::shared_ptr<KPLShapeRepresentationGrabpointController> sharedController();

    VRNGrabpointPtr grabpointForIdentifier(quint64 identifier) const;
    int compareGrabpointByPriority(const VRNGrabpoint &first,
                                   const VRNGrabpoint &second) const override;

    // ---- Handles, by the view's edit state options: 2 the shape, 1 the
    // mask, 4 the creator's parameters
    void addGrabpointsToView(KPXAbstractView &view) override;
    void updateGrabpointOfOwner(Handle &handle, const platform::ObjectPtr &owner) override;
    void grabpointFlagChangedTo(Handle &handle, quint64 mask, bool set) override;

    // ---- Drags
    bool prepareForGrabpointOperation(Operation &operation, const QList<platform::ObjectPtr> &users,
                                      platform::Error *error) override;
    void grabpointOperationModifierFlagsChanged(Operation &operation, quint64 flags,
                                                Handle &master) override;
    void grabpointTranslate(Handle &handle, double dx, double dy, Operation *operation) override;
    void grabpointRotate(Handle &handle, double angle, const platform::Point &center,
                         Operation *operation) override;
    void grabpointScaleBy(Handle &handle, const platform::Size &factors,
                          const platform::Point &center, Operation *operation) override;
    void grabpointShearX(Handle &handle, double angle, const platform::Point &center,
                         Operation *operation) override;
    void grabpointShearY(Handle &handle, double angle, const platform::Point &center,
                         Operation *operation) override;
    void grabpointFlipHorizontal(Handle &handle, bool flip, const platform::Point &center,
                                 Operation *operation) override;
    void grabpointFlipVertical(Handle &handle, bool flip, const platform::Point &center,
                               Operation *operation) override;
    void grabpointChangeSizeBy(Handle &handle, const platform::Size &factors,
                               const platform::Point &center, Operation *operation) override;
    void grabpointChangeSizeTo(Handle &handle, const platform::Size &size,
                               const platform::Point &center, Operation *operation) override;
    void updateGrabpointOperation(Operation &operation,
                                  const QList<platform::ObjectPtr> &users) override;
    void finishGrabpointOperationForGrabpoint(Operation &operation, Handle &handle) override;
    // Processes the recorded commands in order. When one fails, its live
    // changes and those of every command after it are taken back, so that
    // nothing stays changed without an undo step.
    void finishGrabpointOperation(Operation &operation,
                                  const QList<platform::ObjectPtr> &users) override;
    void abortGrabpointOperation(Operation &operation,
                                 const QList<platform::ObjectPtr> &users) override;

    // ---- Verbs
    // A path point goes with its element; the path's last drawing element
    // takes the whole shape or frame with it.
    bool removeGrabpoint(Handle &handle, platform::Error *error) override;
    bool grabpointDelete(Handle &, Operation *, platform::Error *) override { return true; }
    bool grabpointClicked(Handle &, quint64) override { return false; }

    // 4 Shift, 2 Option, 1 Command not held.
    static int moveOptionsForModifierFlags(quint64 modifierFlags);

    // The recorded path commands (for tests of a drag in progress).
    qsizetype pathCommandCount() const { return m_pathCommands.size(); }

private:
    void initializeGrabpoints();
    void addShapeGrabpointsToView(KPXAbstractView &view);
    void addMaskGrabpointsToView(KPXAbstractView &view);
    void addShapeParameterGrabpointsToView(KPXAbstractView &view);
    void addGrabpointsOfManagedShape(const std::shared_ptr<KPLVectorPath> &shape,
                                     KPXAbstractView &view);
    void addGrabpointsOfVectorPath(const std::shared_ptr<KPLVectorPath> &path,
                                   KPXAbstractView &view);
    void addVectorGrabpoint(const std::shared_ptr<VRNObjectGrabpointRepresentation> &handle,
                            KPXAbstractView &view);
    void applyNewPosition(const platform::Point &position, Handle &handle, Operation *operation);
    bool addNewPosition(const platform::Point &position, Handle &handle, Operation *operation,
                        platform::Error *error);
    std::shared_ptr<VRNModifyVectorPathPointsCmd>
    pathCommandFor(const std::shared_ptr<KPLVectorPath> &path, platform::Error *error);
    bool removeVectorGrabpoint(Handle &handle, platform::Error *error);
    // The commands of the drag in the order they run: the path commands,
    // then rotate, skew, flip, scale, resize and move with items.
    QList<std::shared_ptr<VRNCommand>> recordedCommands() const;
    void releaseCommands();
    // Records a change of the managed-shape mover, or carries the handle's
    // position through the change.
    void transformHandle(Handle &handle, const platform::AffineTransform &change,
                         const platform::Point &center, Operation *operation,
                         const std::function<void()> &recordForBox);

    QHash<quint64, VRNGrabpointPtr> m_kinds;
    // One command per edited path, keyed by the path object itself (two
    // paths with equal points are still two paths).
    QHash<const KPLVectorPath *, std::shared_ptr<VRNModifyVectorPathPointsCmd>> m_pathCommands;
    QList<const KPLVectorPath *> m_pathOrder;
    std::shared_ptr<VRNRotateItemCmd> m_rotateItemCmd;
    std::shared_ptr<VRNSkewItemCmd> m_skewItemCmd;
    std::shared_ptr<VRNFlipItemCmd> m_flipItemCmd;
    std::shared_ptr<VRNScaleItemCmd> m_scaleItemCmd;
    std::shared_ptr<VRNResizeItemCmd> m_resizeItemCmd;
    std::shared_ptr<VRNMoveAbsoluteCmd> m_moveAbsoluteCmd;
};
