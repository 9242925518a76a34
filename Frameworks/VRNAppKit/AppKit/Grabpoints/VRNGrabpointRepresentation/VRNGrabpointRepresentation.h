#pragma once

#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointDelegate.h"

#include "Geometry/AffineTransform.h"

#include <QList>

#include <memory>
#include <optional>

class VRNAffineTransform;
class VRNGrabpointRepresentation;
using VRNGrabpointRepresentationPtr = std::shared_ptr<VRNGrabpointRepresentation>;

// One handle on screen: a position and a rectangle around it in the
// coordinates of its user (the view it belongs to), flags, an optional colour,
// image and cursor of its own, the operations it allows and a tag. Its kind
// draws it and gives its defaults. Every verb goes to its delegate; the
// handle does no geometry on the model. User, delegate and target are weak.
// Main thread only.
class VRNGrabpointRepresentation : public platform::Object
{
    PLATFORM_OBJECT(VRNGrabpointRepresentation, platform::Object)

    VRNGrabpointRepresentation();

    // Creation (the instance is of the class T, so subclasses serve too).
    template <typename T = VRNGrabpointRepresentation>
    static std::shared_ptr<T> createRepresentationOf(const VRNGrabpointPtr &kind,
                                                     const platform::Point &position,
                                                     const platform::Rect &bounds)
    {
        auto handle = platform::create<T>();
        handle->initWithPosition(position, bounds, kind);
        return handle;
    }
    // With bounds of the kind's default size centred on the position.
    template <typename T = VRNGrabpointRepresentation>
    static std::shared_ptr<T> createRepresentationOfWithDefaultSize(const VRNGrabpointPtr &kind,
                                                                    const platform::Point &position)
    {
        const platform::Size size = kind ? kind->defaultSize() : platform::Size();
        return createRepresentationOf<T>(
            kind, position, {-size.width / 2, -size.height / 2, size.width, size.height});
    }
    virtual void initWithPosition(const platform::Point &position, const platform::Rect &bounds,
                                  const VRNGrabpointPtr &kind);

    const VRNGrabpointPtr &grabpoint() const { return m_grabpoint; }
    void setGrabpoint(const VRNGrabpointPtr &kind) { m_grabpoint = kind; }
    quint64 style() const { return m_grabpoint ? m_grabpoint->style() : 0; }
    QString name() const { return m_grabpoint ? m_grabpoint->name() : QString(); }
    quint64 identifier() const { return m_grabpoint ? m_grabpoint->identifier() : 0; }
    platform::ObjectPtr grabpointOwner() const
    {
        return m_grabpoint ? m_grabpoint->owner() : nullptr;
    }

    // Flags.
    quint64 flags() const { return m_flags; }
    void setFlags(quint64 flags);
    void changeFlag(quint64 mask, bool state);
    bool checkFlag(quint64 mask) const { return (m_flags & mask) != 0; }
    bool isSelected() const { return checkFlag(VRNGrabpointFlag::Selected); }
    bool isSelectable() const { return checkFlag(VRNGrabpointFlag::Selectable); }
    void setSelected(bool selected);
    void toggleSelection() { setSelected(!isSelected()); }

    // Position, in the user's coordinates.
    platform::Point position() const { return m_position; }
    void setPosition(const platform::Point &position);
    void movePositionTo(const platform::Point &position);
    platform::Point transformedPosition() const;
    // A document point mapped into the user's coordinates, then set.
    platform::Point setPositionToTransformedPoint(const platform::Point &point);
    platform::Point movePositionToTransformedPoint(const platform::Point &point);

    // Extents.
    platform::Rect bounds() const { return m_bounds; }
    void setBounds(const platform::Rect &bounds);
    platform::Rect frame() const;
    platform::Rect boundsOversize() const;
    platform::Rect frameOversize() const;
    platform::Rect transformedBounds() const;
    // The handle's extent in document coordinates; the zoom factors are one
    // device unit in the view's coordinates.
    platform::Rect transformedBoundsOversizeForZoomFactors(const platform::Size &zoom) const;
    platform::Rect userBounds() const;

    // Appearance.
    const std::optional<platform::Color> &color() const { return m_color; }
    void setColor(const std::optional<platform::Color> &color);
    // The own image, else the kind's default image.
    VRNImagePtr image() const;
    // Resets the bounds to the image's size centred on the position.
    void setImage(const VRNImagePtr &image);
    VRNImagePtr ownImage() const { return m_image; }
    // The not-allowed cursor for fixed handles, else the own cursor, else
    // the kind's.
    VRNCursorPtr currentCursor() const;
    void setCurrentCursor(const VRNCursorPtr &cursor) { m_currentCursor = cursor; }
    void resetCurrentCursor();

    quint64 operationMask() const { return m_operationMask; }
    void setOperationMask(quint64 mask) { m_operationMask = mask; }
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    platform::ObjectPtr target() const { return m_target.lock(); }
    void setTarget(const platform::ObjectPtr &target) { m_target = target; }
    const QString &action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    platform::ObjectPtr user() const { return m_user.lock(); }
    void setUser(const platform::ObjectPtr &user) { m_user = user; }
    std::shared_ptr<VRNGrabpointDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<VRNGrabpointDelegate> &delegate)
    {
        m_delegate = delegate;
    }

    // The user's transforms (a new identity without a user that has them).
    std::shared_ptr<VRNAffineTransform> toDocTransform() const;
    std::shared_ptr<VRNAffineTransform> fromDocTransform() const;
    // The inverse of toDocTransform; the identity (and a recorded error) when
    // the user answers no transform.
    platform::AffineTransform createInvertedTransformationPrefix() const;

    // Verbs, forwarded to the delegate.
    void translateXBy(double x, double y, VRNGrabpointOperation *operation);
    void rotateByAngle(double angle, const platform::Point &center,
                       VRNGrabpointOperation *operation);
    void shearXByAngle(double angle, const platform::Point &center,
                       VRNGrabpointOperation *operation);
    void shearYByAngle(double angle, const platform::Point &center,
                       VRNGrabpointOperation *operation);
    void flipHorizontal(bool flip, const platform::Point &center, VRNGrabpointOperation *operation);
    void flipVertical(bool flip, const platform::Point &center, VRNGrabpointOperation *operation);
    void scaleBy(const platform::Size &factors, const platform::Point &center,
                 VRNGrabpointOperation *operation);
    void changeSizeBy(const platform::Size &factors, const platform::Point &center,
                      VRNGrabpointOperation *operation);
    void changeSizeTo(const platform::Size &size, const platform::Point &center,
                      VRNGrabpointOperation *operation);
    void setValueForKeyPathOfObject(const QVariant &value, const QString &keyPath,
                                    const platform::ObjectPtr &object,
                                    VRNGrabpointOperation *operation);
    void setFlagForKeyPathOfObject(quint64 flag, bool state, const QString &keyPath,
                                   const platform::ObjectPtr &object,
                                   VRNGrabpointOperation *operation);
    void cutByOperation(VRNGrabpointOperation *operation);
    void copyByOperation(VRNGrabpointOperation *operation);
    void pasteByOperation(VRNGrabpointOperation *operation);
    bool deleteByOperation(VRNGrabpointOperation *operation, platform::Error *error);
    bool clickedWithModifierFlags(quint64 flags);
    void createAliasWithOffset(const platform::Size &offset);
    void createAliasRotateByAngle(double angle, const platform::Point &center);
    bool duplicateWithOffset(const platform::Size &offset, platform::Error *error);
    bool duplicateWithRotateByAngle(double angle, const platform::Point &center,
                                    platform::Error *error);
    bool convertAliasToCopy(platform::Error *error);
    bool writeToPasteboardObject(const platform::ObjectPtr &pasteboardObject, const QString &type);
    QMenu *contextMenuForEvent(const platform::Event *event);
    QStringList writableTypesForPasteboard(const platform::Pasteboard *pasteboard);
    QVariant pasteboardPropertyListForType(const QString &type);
    // Asks the delegate to remove the handle; a failure is presented by the
    // user when it can present errors (see setErrorPresenter).
    void remove();

    // Drawing through the kind, with the own colour else the given one.
    void drawRect(const platform::Rect &rect, const std::optional<platform::Color> &color) const;

    // Exchanges everything but the selection with another handle.
    virtual void swapWith(VRNGrabpointRepresentation &other);
    // Same class, same kind owner (identity) and identifier.
    virtual bool isEqual(const VRNGrabpointRepresentation &other) const;
    int compareByPriority(const VRNGrabpointRepresentation &other) const;
    QString description() const override;
    virtual VRNGrabpointRepresentationPtr copy() const;

    // Document rectangles over several handles.
    static platform::Rect
    unionRectOfTransformedGrabpoints(const QList<VRNGrabpointRepresentationPtr> &handles);
    static platform::Rect
    unionRectOfTransformedGrabpointPositionsOf(const QList<VRNGrabpointRepresentationPtr> &handles,
                                               quint64 operationMask);

    // How users present errors (users that are views present through their
    // window; until then a hook): given the user, answers whether it did.
    using ErrorPresenter =
        std::function<bool(const platform::ObjectPtr &user, const platform::Error &)>;
    static void setErrorPresenter(ErrorPresenter presenter);
    static bool presentErrorThroughUser(const platform::ObjectPtr &user,
                                        const platform::Error &error);

protected:
    // Copies this handle's state into a fresh handle made by the subclass.
    virtual VRNGrabpointRepresentationPtr makeEmptyCopy() const;
    void copyInto(VRNGrabpointRepresentation &copy) const;

private:
    quint64 m_flags = 0;
    platform::Point m_position;
    platform::Rect m_bounds;
    std::optional<platform::Color> m_color;
    VRNGrabpointPtr m_grabpoint;
    VRNImagePtr m_image;
    VRNCursorPtr m_currentCursor;
    quint64 m_operationMask = 0;
    qint64 m_tag = 0;
    platform::WeakObjectPtr m_target;
    QString m_action;
    platform::WeakObjectPtr m_user;
    std::weak_ptr<VRNGrabpointDelegate> m_delegate;
};

// A handle that also names the object it belongs to and its index within it
// (a path element; -1 for none).
class VRNObjectGrabpointRepresentation : public VRNGrabpointRepresentation
{
    PLATFORM_OBJECT(VRNObjectGrabpointRepresentation, VRNGrabpointRepresentation)

    void initWithPosition(const platform::Point &position, const platform::Rect &bounds,
                          const VRNGrabpointPtr &kind) override;

    const platform::ObjectPtr &object() const { return m_object; }
    void setObject(const platform::ObjectPtr &object) { m_object = object; }
    qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }

    void swapWith(VRNGrabpointRepresentation &other) override;
    bool isEqual(const VRNGrabpointRepresentation &other) const override;

protected:
    VRNGrabpointRepresentationPtr makeEmptyCopy() const override;

private:
    platform::ObjectPtr m_object;
    qint64 m_index = -1;
};
