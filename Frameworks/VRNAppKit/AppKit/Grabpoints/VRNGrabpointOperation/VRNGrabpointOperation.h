#pragma once

#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include "Geometry/Point.h"
#include "Geometry/Size.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QVariantMap>

#include <limits>
#include <memory>

class VRNGrabpointOperation;
using VRNGrabpointOperationPtr = std::shared_ptr<VRNGrabpointOperation>;

// Operation types; a handle's operation mask uses the same bits.
namespace VRNGrabpointOperationType {
constexpr quint64 DragHorizontally = 0x1;
constexpr quint64 DragVertically = 0x2;
constexpr quint64 MoveHorizontally = 0x4;
constexpr quint64 MoveVertically = 0x8;
constexpr quint64 Rotate = 0x10;
constexpr quint64 ShearX = 0x20;
constexpr quint64 ShearY = 0x40;
constexpr quint64 Flip = 0x80;
constexpr quint64 Scale = 0x100;
constexpr quint64 Resize = 0x200;
constexpr quint64 Properties = 0x400;
constexpr quint64 Cut = 0x800;
constexpr quint64 Copy = 0x1000;
constexpr quint64 Paste = 0x2000;
constexpr quint64 Delete = 0x4000;
constexpr quint64 CreateAlias = 0x8000;
constexpr quint64 Duplicate = 0x10000;
constexpr quint64 ConvertAliasToCopy = 0x20000;
constexpr quint64 CopyOnDrag = 0x40000000;
constexpr quint64 AliasOnDrag = 0x80000000;
} // namespace VRNGrabpointOperationType

// What the operation's own delegate (normally the document view) hears.
class VRNGrabpointOperationDelegate
{
public:
    virtual ~VRNGrabpointOperationDelegate() = default;
    virtual void prepareForGrabpointOperation(VRNGrabpointOperation &operation) = 0;
    virtual void updateGrabpointOperation(VRNGrabpointOperation &operation) = 0;
    virtual void typeOfGrabpointOperationChanged(VRNGrabpointOperation &operation) = 0;
    virtual void grabpointOperationFinished(VRNGrabpointOperation &operation) = 0;
    virtual void grabpointOperationAborted(VRNGrabpointOperation &operation) = 0;
};

constexpr quint64 VRNNotFound = std::numeric_limits<qint64>::max();

// One editing gesture over handles: a drag, a move by keys or a typed
// position, a typed rotation, shear, flip, scale or size, a deletion. It
// chooses the handles that take part, remembers where they were, groups them
// by delegate and runs the gesture as prepare, steps (each followed by an
// update), and finish or abort, asking and telling the handles' delegates,
// which change the model. It makes no commands itself. While prepared it is
// the process-wide current operation and its handles' selection is frozen.
// Main thread; the handle list and master take the operation's lock.
class VRNGrabpointOperation : public platform::Object
{
    PLATFORM_OBJECT(VRNGrabpointOperation, platform::Object)

    VRNGrabpointOperation();
    ~VRNGrabpointOperation() override;

    static VRNGrabpointOperationPtr currentOperation();
    static VRNGrabpointOperationPtr
    operationWithType(quint64 type, const VRNGrabpointRepresentationPtr &masterGrab,
                      const QList<VRNGrabpointRepresentationPtr> &candidates, void *context,
                      const std::shared_ptr<VRNGrabpointOperationDelegate> &delegate,
                      bool ignoreFixed);
    void initWithType(quint64 type, const VRNGrabpointRepresentationPtr &masterGrab,
                      const QList<VRNGrabpointRepresentationPtr> &candidates, void *context,
                      const std::shared_ptr<VRNGrabpointOperationDelegate> &delegate,
                      bool ignoreFixed);

    // Handles.
    VRNGrabpointRepresentationPtr masterGrab() const;
    void setMasterGrab(const VRNGrabpointRepresentationPtr &master);
    QList<VRNGrabpointRepresentationPtr> grabpoints() const;
    void setGrabpoints(const QList<VRNGrabpointRepresentationPtr> &candidates);
    quint64 masterGrabIndex() const { return m_masterGrabIndex; }

    quint64 type() const { return m_type; }
    void setType(quint64 type) { m_type = type; }
    void changeOperationTo(quint64 type);
    VRNGrabpointOperationMode operationMode() const { return m_operationMode; }
    void setOperationMode(VRNGrabpointOperationMode mode);
    bool ignoreFixedGrabs() const { return m_ignoreFixedGrabs; }
    void setIgnoreFixedGrabs(bool ignore) { m_ignoreFixedGrabs = ignore; }
    quint64 modifierFlags() const { return m_modifierFlags; }
    void *context() const { return m_context; }
    void setContext(void *context) { m_context = context; }
    std::shared_ptr<VRNGrabpointOperationDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<VRNGrabpointOperationDelegate> &delegate)
    {
        m_delegate = delegate;
    }

    const QList<platform::ObjectPtr> &affectedUsers() const { return m_affectedUsers; }
    const QList<platform::Point> &originalPositions() const { return m_originalPositions; }
    // The distinct handle delegates, in first-seen order.
    QList<std::shared_ptr<VRNGrabpointDelegate>> handleDelegates() const;
    QList<VRNGrabpointRepresentationPtr>
    grabpointsOfDelegate(const VRNGrabpointDelegate *delegate) const;
    QList<platform::ObjectPtr> usersOfDelegate(const VRNGrabpointDelegate *delegate) const;

    platform::Point originalPositionOfGrab(const VRNGrabpointRepresentationPtr &handle) const;
    platform::Point originalPositionOfMasterGrab() const { return m_originalPositionOfMasterGrab; }
    bool hasMasterGrabPositionChanged() const;
    quint64 possibleGrabpointOperations() const;
    platform::Rect transformedUnionRectOfGrabpoints() const;
    static platform::Size sizeOfGrabs(const QList<VRNGrabpointRepresentationPtr> &handles,
                                      bool ignoreFixed);
    std::shared_ptr<platform::Cursor> draggingCursor();

    void deselectGrabpointWhenOperationFinished(const VRNGrabpointRepresentationPtr &handle,
                                                bool deselect);
    const QList<VRNGrabpointRepresentationPtr> &grabsToBeDeselected() const
    {
        return m_grabsToBeDeselected;
    }

    // Scratch values per handle (by identity) and for the whole operation.
    void setObjectForGrabpoint(const QVariant &object, const VRNGrabpointRepresentation *handle);
    QVariant objectForGrabpoint(const VRNGrabpointRepresentation *handle) const;
    void removeObjectForGrabpoint(const VRNGrabpointRepresentation *handle);
    QVariantMap &operationDictionary() { return m_operationDictionary; }

    // Steps.
    bool prepareForGrabpointOperationWithModifierFlags(quint64 flags, platform::Error *error);
    void grabpointOperationUpdate();
    void modifierFlagsChanged(quint64 flags);
    void translateXBy(double x, double y);
    void translateTo(const platform::Point &to, const platform::Point &center);
    void rotateByAngle(double angle, const platform::Point &center);
    // A factor of exactly 0 stands for 1 (per axis): no handle collapses.
    void scaleBy(const platform::Size &factors, const platform::Point &center);
    void shearXByAngle(double angle, const platform::Point &center);
    void shearYByAngle(double angle, const platform::Point &center);
    void flipHorizontal(bool flip, const platform::Point &center);
    void flipVertical(bool flip, const platform::Point &center);
    void setValueForKeyPathOfObject(const QVariant &value, const QString &keyPath,
                                    const platform::ObjectPtr &object);
    void setFlagForKeyPathOfObject(quint64 flag, bool state, const QString &keyPath,
                                   const platform::ObjectPtr &object);
    void changeSizeBy(const platform::Size &factors, const platform::Point &center);
    // One handle: the size as it stands. Several: factors of the target size
    // against the extent of their positions, for width and height alike.
    void changeSizeTo(const platform::Size &size, const platform::Point &center);
    void cutOperation();
    void copyOperation();
    void pasteOperation();
    void deleteOperation();
    void finishOperation();
    void abortOperation();

private:
    struct DelegateEntry
    {
        std::weak_ptr<VRNGrabpointDelegate> delegate;
        const VRNGrabpointDelegate *key = nullptr;
        QList<VRNGrabpointRepresentationPtr> grabpoints;
        QList<platform::ObjectPtr> users;
    };
    template <typename F> void forEachDelegate(F &&f);
    template <typename F> void forEachHandle(F &&f);

    mutable QMutex m_lock;
    QList<VRNGrabpointRepresentationPtr> m_grabsToBeDeselected;
    VRNGrabpointRepresentationPtr m_masterGrab;
    QList<VRNGrabpointRepresentationPtr> m_grabpoints;
    bool m_hasGrabpoints = false;
    VRNGrabpointOperationMode m_operationMode = VRNGrabpointOperationMode::ContentsFollow;
    platform::Point m_originalPositionOfMasterGrab;
    quint64 m_masterGrabIndex = VRNNotFound;
    bool m_ignoreFixedGrabs = false;
    QHash<const VRNGrabpointRepresentation *, QVariant> m_operationStorage;
    QVariantMap m_operationDictionary;
    std::weak_ptr<VRNGrabpointOperationDelegate> m_delegate;
    void *m_context = nullptr;
    QList<platform::ObjectPtr> m_affectedUsers;
    quint64 m_type = 0;
    quint64 m_modifierFlags = 0;
    QList<platform::Point> m_originalPositions;
    QList<DelegateEntry> m_delegates;
};
