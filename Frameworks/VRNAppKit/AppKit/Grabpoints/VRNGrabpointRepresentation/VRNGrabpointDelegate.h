#pragma once

#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "Geometry/Size.h"
#include "Graphics/Color.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// Whether a frame's contents follow the frame when an operation moves,
// turns or sizes it, or stay where they stand on the page.
enum class VRNGrabpointOperationMode : quint8 { ContentsFollow = 0, ContentsStay = 1 };

class QMenu;
class VRNAffineTransform;
class VRNGrabpointOperation;
class VRNGrabpointRepresentation;
namespace platform {
class Cursor;
class Event;
class Image;
class Pasteboard;
} // namespace platform

// What users of handles (the light-weight views of the page tree) answer:
// the transforms between their coordinates and the document's, and their
// bounds in their own coordinates.
class VRNGrabpointViewProtocol
{
public:
    virtual ~VRNGrabpointViewProtocol() = default;
    // Null when the user has no transform.
    virtual std::shared_ptr<VRNAffineTransform> toDocTransform() const = 0;
    virtual std::shared_ptr<VRNAffineTransform> fromDocTransform() const = 0;
    // Empty when the user has no bounds.
    virtual std::optional<platform::Rect> grabpointUserBounds() const = 0;
};

// What carries out a handle's verbs and hears about its changes, and takes
// part in grab-point operations. Every method is optional: the defaults do
// what a delegate without the method means (nothing; verbs that answer give
// the answer of a handle without delegate method). Positions and centres are
// points, sizes and factors sizes, angles degrees.
class VRNGrabpointDelegate
{
public:
    virtual ~VRNGrabpointDelegate() = default;
    using Handle = VRNGrabpointRepresentation;
    using Operation = VRNGrabpointOperation;

    // Changes of the handle itself.
    virtual void grabpointFlagsSetTo(Handle &, quint64) {}
    virtual void grabpointFlagChangedTo(Handle &, quint64 /*mask*/, bool /*set*/) {}
    virtual void grabpointPositionSetTo(Handle &, const platform::Point &) {}
    virtual void grabpointMovedFrom(Handle &, const platform::Point &, const platform::Point &) {}
    virtual void grabpointBoundsChangedTo(Handle &, const platform::Rect &) {}
    virtual void grabpointColorChangedTo(Handle &, const std::optional<platform::Color> &) {}
    virtual void grabpointImageChangedTo(Handle &, const std::shared_ptr<const platform::Image> &)
    {
    }
    virtual void resetCurrentCursorOfGrabpoint(Handle &) {}
    virtual void updateGrabpointOfOwner(Handle &, const platform::ObjectPtr &) {}

    // Verbs.
    virtual void grabpointTranslate(Handle &, double, double, Operation *) {}
    virtual void grabpointRotate(Handle &, double, const platform::Point &, Operation *) {}
    virtual void grabpointShearX(Handle &, double, const platform::Point &, Operation *) {}
    virtual void grabpointShearY(Handle &, double, const platform::Point &, Operation *) {}
    virtual void grabpointFlipHorizontal(Handle &, bool, const platform::Point &, Operation *) {}
    virtual void grabpointFlipVertical(Handle &, bool, const platform::Point &, Operation *) {}
    virtual void grabpointScaleBy(Handle &, const platform::Size &, const platform::Point &,
                                  Operation *)
    {
    }
    virtual void grabpointChangeSizeBy(Handle &, const platform::Size &, const platform::Point &,
                                       Operation *)
    {
    }
    virtual void grabpointChangeSizeTo(Handle &, const platform::Size &, const platform::Point &,
                                       Operation *)
    {
    }
    virtual void grabpointSetValue(Handle &, const QVariant &, const QString &,
                                   const platform::ObjectPtr &, Operation *)
    {
    }
    virtual void grabpointSetFlag(Handle &, quint64, bool, const QString &,
                                  const platform::ObjectPtr &, Operation *)
    {
    }
    virtual void grabpointCut(Handle &, Operation *) {}
    virtual void grabpointCopy(Handle &, Operation *) {}
    virtual void grabpointPaste(Handle &, Operation *) {}
    virtual bool grabpointDelete(Handle &, Operation *, platform::Error *) { return true; }
    virtual bool grabpointClicked(Handle &, quint64 /*modifierFlags*/) { return false; }
    virtual void grabpointCreateAlias(Handle &, const platform::Size &) {}
    virtual void grabpointCreateAliasRotate(Handle &, double, const platform::Point &) {}
    virtual bool grabpointDuplicate(Handle &, const platform::Size &, platform::Error *)
    {
        return true;
    }
    virtual bool grabpointDuplicateRotate(Handle &, double, const platform::Point &,
                                          platform::Error *)
    {
        return true;
    }
    virtual bool convertAliasToCopyForGrabpoint(Handle &, platform::Error *) { return true; }
    virtual bool removeGrabpoint(Handle &, platform::Error *) { return true; }
    virtual bool grabpointWriteToPasteboardObject(Handle &, const platform::ObjectPtr &,
                                                  const QString &)
    {
        return false;
    }
    virtual QMenu *grabpointContextMenuForEvent(Handle &, const platform::Event *)
    {
        return nullptr;
    }
    virtual QStringList writeableTypesForPasteboard(const platform::Pasteboard *, Handle &)
    {
        return {};
    }
    virtual QVariant pasteboardPropertyListForType(const QString &, Handle &) { return {}; }

    // Grab-point operations. Per delegate: with the users of the delegate's
    // handles in the operation. Per handle: for each of its handles.
    virtual bool prepareForGrabpointOperation(Operation &, const QList<platform::ObjectPtr> &,
                                              platform::Error *)
    {
        return true;
    }
    virtual bool prepareGrabpointForOperation(Handle &, Operation &, platform::Error *)
    {
        return true;
    }
    virtual void updateGrabpointOperation(Operation &, const QList<platform::ObjectPtr> &) {}
    virtual bool shouldFinishGrabpointOperation(Operation &, const QList<platform::ObjectPtr> &)
    {
        return true;
    }
    virtual void finishGrabpointOperationForGrabpoint(Operation &, Handle &) {}
    virtual void finishGrabpointOperation(Operation &, const QList<platform::ObjectPtr> &) {}
    virtual void abortGrabpointOperationForGrabpoint(Operation &, Handle &) {}
    virtual void abortGrabpointOperation(Operation &, const QList<platform::ObjectPtr> &) {}
    virtual void grabpointOperationTypeChanged(Operation &, quint64 /*from*/, quint64 /*to*/,
                                               const QList<platform::ObjectPtr> &)
    {
    }
    virtual void grabpointOperationModeChanged(Operation &, VRNGrabpointOperationMode /*from*/,
                                               VRNGrabpointOperationMode /*to*/,
                                               const QList<platform::ObjectPtr> &)
    {
    }
    virtual void grabpointOperationModifierFlagsChanged(Operation &, quint64 /*flags*/,
                                                        Handle & /*master*/)
    {
    }
    // Null: no cursor of its own.
    virtual std::shared_ptr<platform::Cursor> draggingCursorForGrabpointOperation(Operation &)
    {
        return nullptr;
    }
};
