#pragma once

#include "DocumentModel/KPLRepresentation/KPLTransformMode.h"
#include "DocumentModel/KPLView/KPXAbstractViewGrabpointController.h"

#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include <QHash>

#include <functional>

class KPLRepresentation;
class KPLRepresentationView;
class KPLDocView;

// Identifiers of the generic handles of placed objects.
inline constexpr quint64 KPLRepresentationMoverGrab = 100;
inline constexpr quint64 KPLRepresentationRotationGrab = 101;
inline constexpr quint64 KPLRepresentationOpenObjectGrab = 102;
inline constexpr quint64 KPLRepresentationLeftTopGrab = 200;
inline constexpr quint64 KPLRepresentationRightTopGrab = 201;
inline constexpr quint64 KPLRepresentationLeftBottomGrab = 202;
inline constexpr quint64 KPLRepresentationRightBottomGrab = 203;
inline constexpr quint64 KPLRepresentationLeftMidGrab = 204;
inline constexpr quint64 KPLRepresentationRightMidGrab = 205;
inline constexpr quint64 KPLRepresentationTopMidGrab = 206;
inline constexpr quint64 KPLRepresentationBottomMidGrab = 207;

// The images of the open-object handle (closed and opened object).
extern const QString VRNClosedObjectImage; // "OpenObjectArrowRight.pdf"
extern const QString VRNOpenedObjectImage; // "OpenObjectArrowDown.pdf"

// Pasteboard types of copied frames and contents.
extern const QString VRNSorvinaFrameRepresentationsPboardType;
extern const QString VRNSorvinaContentRepresentationsPboardType;
extern const QString VRNSorvinaContentPboardType;

// The generic handles of every placed object (every representation view):
// a mover over the whole object, eight resize handles, four rotation zones
// outside the corners and the handle that opens an object for content
// editing. As their delegate it carries out what dragging them does: each
// step changes the model live inside the representation's edit bracket, the
// finish registers one undoable change with the document, an abort restores
// transform, bounds and flags exactly. A move drag that leaves its layer
// carries the objects live into the layer of the spread under the pointer;
// the finish makes that move undoable, an abort takes them back. Option
// duplicates at the drop place, Option and Command make an alias. It also
// answers the object verbs (delete, duplicate, alias, alias to copy,
// pasteboard). Process-wide, stateless beyond its kinds; main thread.
class KPLRepresentationGrabpointController : public platform::Object,
                                             public KPXAbstractViewGrabpointController,
                                             public VRNGrabpointComparison
{
    PLATFORM_OBJECT(KPLRepresentationGrabpointController, platform::Object)

    KPLRepresentationGrabpointController() = default;

    // Made (and registered on the representation views) on the first call.
    static std::shared_ptr<KPLRepresentationGrabpointController> sharedController();

    VRNGrabpointPtr grabpointForIdentifier(quint64 identifier) const;
    int compareGrabpointByPriority(const VRNGrabpoint &first,
                                   const VRNGrabpoint &second) const override;

    // ---- Handles
    void addGrabpointsToView(KPXAbstractView &view) override;
    void addFrameGrabpointsToView(KPXAbstractView &view);
    void updateGrabpointOfOwner(Handle &handle, const platform::ObjectPtr &owner) override;
    void grabpointFlagChangedTo(Handle &handle, quint64 mask, bool set) override;
    void resetCurrentCursorOfGrabpoint(Handle &handle) override;

    // ---- Drags and other operations
    bool prepareForGrabpointOperation(Operation &operation, const QList<platform::ObjectPtr> &users,
                                      platform::Error *error) override;
    bool prepareGrabpointForOperation(Handle &handle, Operation &operation,
                                      platform::Error *error) override;
    void grabpointOperationModifierFlagsChanged(Operation &operation, quint64 flags,
                                                Handle &master) override;
    std::shared_ptr<platform::Cursor> draggingCursorForGrabpointOperation(Operation &op) override;
    void grabpointOperationTypeChanged(Operation &operation, quint64 from, quint64 to,
                                       const QList<platform::ObjectPtr> &users) override;
    void grabpointOperationModeChanged(Operation &operation, VRNGrabpointOperationMode from,
                                       VRNGrabpointOperationMode to,
                                       const QList<platform::ObjectPtr> &users) override;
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
    void grabpointChangeSizeBy(Handle &handle, const platform::Size &values,
                               const platform::Point &center, Operation *operation) override;
    void grabpointChangeSizeTo(Handle &handle, const platform::Size &size,
                               const platform::Point &center, Operation *operation) override;
    void grabpointSetFlag(Handle &handle, quint64 flag, bool state, const QString &keyPath,
                          const platform::ObjectPtr &object, Operation *operation) override;
    void updateGrabpointOperation(Operation &operation,
                                  const QList<platform::ObjectPtr> &users) override;
    // Refuses (with the out-of-bounds alert) while a user lies outside its
    // layer.
    bool shouldFinishGrabpointOperation(Operation &operation,
                                        const QList<platform::ObjectPtr> &users) override;
    void finishGrabpointOperationForGrabpoint(Operation &operation, Handle &handle) override;
    void finishGrabpointOperation(Operation &operation,
                                  const QList<platform::ObjectPtr> &users) override;
    void abortGrabpointOperationForGrabpoint(Operation &operation, Handle &handle) override;
    void abortGrabpointOperation(Operation &operation,
                                 const QList<platform::ObjectPtr> &users) override;

    // ---- Structure changes of move drags
    bool isTranslatingOperationOutOfBounds(Operation &operation,
                                           const QList<platform::ObjectPtr> &users) const;
    void handleStructureChangeForOperation(Operation &operation,
                                           const QList<platform::ObjectPtr> &users);
    bool finishStructureChangeForOperation(Operation &operation,
                                           const QList<VRNGrabpointRepresentationPtr> &affected,
                                           platform::Error *error);
    void abortStructureChangeForOperation(Operation &operation,
                                          const QList<platform::ObjectPtr> &users,
                                          bool restoreCurrentSheet);

    // ---- Object verbs (the mover only)
    bool removeGrabpoint(Handle &handle, platform::Error *error) override;
    bool grabpointDelete(Handle &handle, Operation *operation, platform::Error *error) override;
    void grabpointCreateAlias(Handle &handle, const platform::Size &offset) override;
    void grabpointCreateAliasRotate(Handle &handle, double angle,
                                    const platform::Point &center) override;
    bool grabpointDuplicate(Handle &handle, const platform::Size &offset,
                            platform::Error *error) override;
    bool grabpointDuplicateRotate(Handle &handle, double angle, const platform::Point &center,
                                  platform::Error *error) override;
    bool convertAliasToCopyForGrabpoint(Handle &handle, platform::Error *error) override;
    QStringList writeableTypesForPasteboard(const platform::Pasteboard *pasteboard,
                                            Handle &handle) override;
    QVariant pasteboardPropertyListForType(const QString &type, Handle &handle) override;
    bool grabpointWriteToPasteboardObject(Handle &handle, const platform::ObjectPtr &object,
                                          const QString &type) override;

    // Shift gives 1 (keep proportions), Option 2 (about the centre); flag 1
    // is inverted for a proportional representation.
    static unsigned resizeFlagsForModifierFlags(quint64 modifierFlags, bool proportional);
    // The outward offset of a rotation zone tagged with a corner number.
    static platform::Point positioningOffsetForRotationGrab(const VRNGrabpoint &kind, qint64 tag,
                                                            const platform::Size &zoomFactors);
    // Carry (contents follow) unless the operation keeps the contents where
    // they stand.
    static KPLTransformMode transformModeForOperation(const Operation *operation);

    // How the refusal of a drop outside the layer is shown: by default a
    // modal warning alert. Gives the previous presenter.
    using OutOfBoundsPresenter = std::function<void(const QString &message, const QString &text)>;
    static OutOfBoundsPresenter setOutOfBoundsPresenter(OutOfBoundsPresenter presenter);

private:
    void initializeGrabpoints();
    bool handleDeleteForGrab(Handle &handle, platform::Error *error);
    // A geometric change of the mover's representation about a document
    // point (given in the representation's own coordinates).
    void transformMover(Handle &handle, const platform::Point &center, Operation *operation,
                        const std::function<void(KPLRepresentation &, const platform::Point &,
                                                 KPLTransformMode)> &change);
    // A user carried to another container goes back to the one it had when
    // the drag began.
    void returnUserToOldSuperview(Operation &operation, const platform::ObjectPtr &user,
                                  bool select);
    void updateViewOpacityForOperation(Operation &operation);
    bool dropRepresentation(Operation &operation, Handle &handle);
    bool placeCopy(Handle &handle, const std::shared_ptr<KPLRepresentation> &copy, bool merge,
                   platform::Error *error);
    bool createAlias(Handle &handle, const std::function<void(KPLRepresentation &)> &place,
                     platform::Error *error);
    bool duplicate(Handle &handle, const std::function<void(KPLRepresentation &)> &place,
                   platform::Error *error);

    QHash<quint64, VRNGrabpointPtr> m_kinds;
};
