/*
 * Holds the state of one handle on a page object and tells its delegate when that state changes.
 * The notifying setters share one pattern: an unchanged value returns early, a new one is stored
 * first, and only then is the delegate called, so it already reads the new state. Verbs such as
 * rotating, cutting or duplicating do no work on the handle and are handed to the delegate.
 * Positions and bounds are kept in the user's coordinates, and the user's transform converts them
 * to document coordinates for hit areas, drawing extents and unions. Copying and swapping are
 * built on the same setters, so delegates hear about them as well.
 */
#include "VRNGrabpointRepresentation.h"

#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "Foundation/VRNErrorTracker/VRNError.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Categories/GeometryExtensions.h"
#include "Geometry/GeometryStrings.h"
#include "Interface/Cursor.h"
#include "Runtime/Log.h"

#include <algorithm>

using platform::Point;
using platform::Rect;
using platform::Size;

PLATFORM_DEFINE_CLASS(VRNGrabpointRepresentation, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(VRNObjectGrabpointRepresentation, [](platform::Class &c) { c.setVersion(1); })

namespace {

// One presenter serves all handles in the process; while it is empty, errors raised by remove()
// are not shown.
VRNGrabpointRepresentation::ErrorPresenter gErrorPresenter;

// Makes Hidden a derived flag for handles that are visible only when selected: it is the exact
// opposite of Selected, and whatever the caller passed for it is overwritten. Selected gives
// Hidden off, unselected gives Hidden on. Without VisibleOnlyWhenSelected the flags come back
// untouched and Hidden is free.
quint64 keepHiddenOppositeToSelected(quint64 flags)
{
    if (flags & VRNGrabpointFlag::VisibleOnlyWhenSelected) {
        if (flags & VRNGrabpointFlag::Selected)
            flags &= ~VRNGrabpointFlag::Hidden;
        else
            flags |= VRNGrabpointFlag::Hidden;
    }
    return flags;
}

} // namespace

VRNGrabpointRepresentation::VRNGrabpointRepresentation() = default;

// Puts the handle into its starting state from its kind. A null kind is allowed and gives no
// flags, an operation mask of 0, no target and an empty action. User and delegate are cleared, so
// callers must set them after this call, as copyInto() does. Position, bounds and colour are
// assigned directly and notify nobody.
void VRNGrabpointRepresentation::initWithPosition(const Point &position, const Rect &bounds,
                                                  const VRNGrabpointPtr &kind)
{
    m_currentCursor = nullptr;
    m_tag = 0;
    m_grabpoint = kind;
    m_color.reset();
    m_position = position;
    m_bounds = bounds;
    // The delegate is still in place here, so a handle that is initialised a second time reports
    // the flag change to its previous delegate.
    setFlags(kind ? kind->defaultFlags() : 0);
    // The default flags of the kind may include Selected, but a new handle starts unselected. The
    // test comes first because setSelected() logs a message for handles that cannot be selected.
    if (isSelectable())
        setSelected(false);
    m_operationMask = kind ? kind->operationMask() : 0;
    m_user.reset();
    m_delegate.reset();
    m_target = kind ? kind->target() : nullptr;
    m_action = kind ? kind->action() : QString();
}

// The object and its index are not known yet; -1 marks the index as unset until setIndex() is
// called.
void VRNObjectGrabpointRepresentation::initWithPosition(const Point &position, const Rect &bounds,
                                                        const VRNGrabpointPtr &kind)
{
    VRNGrabpointRepresentation::initWithPosition(position, bounds, kind);
    m_object = nullptr;
    m_index = -1;
}

// Flags

void VRNGrabpointRepresentation::setFlags(quint64 flags)
{
    // Replaces all flags at once. Unlike changeFlag() it checks neither whether the handle is
    // selectable nor whether a running operation has frozen the selection, so a Selected bit in
    // the argument is taken as it is.
    if (flags == m_flags)
        return;
    m_flags = keepHiddenOppositeToSelected(flags);
    // The delegate gets the stored flags, which can differ from the argument in Hidden.
    if (auto d = delegate())
        d->grabpointFlagsSetTo(*this, m_flags);
}

// Sets or clears one flag and notifies only on a real change. The mask is meant to hold a single
// bit: the Selected rules compare it for equality, and the early returns ask whether any of its
// bits is set.
void VRNGrabpointRepresentation::changeFlag(quint64 mask, bool state)
{
    if (mask == VRNGrabpointFlag::Selected) {
        if (!isSelectable())
            return;
        // A running operation freezes the selection of its handles.
        if (VRNGrabpointOperation *operation = VRNGrabpointOperation::currentOperation().get())
            for (const auto &handle : operation->grabpoints())
                if (handle.get() == this)
                    return;
    }
    if (state) {
        if (m_flags & mask)
            return;
        m_flags |= mask;
    } else {
        if (!(m_flags & mask))
            return;
        m_flags &= ~mask;
    }
    // Selection may drive visibility, so Hidden is brought back in line before the delegate is
    // called. The delegate hears only about Selected; a change of Hidden that comes with it is not
    // announced separately.
    if (mask == VRNGrabpointFlag::Selected)
        m_flags = keepHiddenOppositeToSelected(m_flags);
    if (auto d = delegate())
        d->grabpointFlagChangedTo(*this, mask, (m_flags & mask) != 0);
}

void VRNGrabpointRepresentation::setSelected(bool selected)
{
    // Refuses with a log message, whereas changeFlag() refuses silently. Callers that handle mixed
    // handles test isSelectable() first to keep the log quiet.
    if (!isSelectable()) {
        platform::log(
            QStringLiteral("trying to change selected state of non selectable grabpoint"));
        return;
    }
    changeFlag(VRNGrabpointFlag::Selected, selected);
}

// Position

void VRNGrabpointRepresentation::setPosition(const Point &position)
{
    // Places the handle and reports only the new position. Use movePositionTo() when the delegate
    // must also learn where the handle came from.
    if (position == m_position)
        return;
    m_position = position;
    if (auto d = delegate())
        d->grabpointPositionSetTo(*this, position);
}

void VRNGrabpointRepresentation::movePositionTo(const Point &position)
{
    if (position == m_position)
        return;
    // The old position has to be saved before the assignment, since the delegate receives both and
    // could otherwise not work out the distance moved.
    const Point old = m_position;
    m_position = position;
    if (auto d = delegate())
        d->grabpointMovedFrom(*this, old, position);
}

Point VRNGrabpointRepresentation::transformedPosition() const
{
    // A user without a transform has no document position.
    const auto transform = toDocTransform();
    return transform ? transform->transformPoint(m_position) : Point();
}

Point VRNGrabpointRepresentation::setPositionToTransformedPoint(const Point &point)
{
    // Goes from document to user coordinates by inverting the user's transform. If that transform
    // shifts by (100, 50), the document point (130, 70) becomes the local position (30, 20). The
    // local point is returned even when it equals the current position and nothing is notified.
    const Point local = createInvertedTransformationPrefix().transformPoint(point);
    setPosition(local);
    return local;
}

Point VRNGrabpointRepresentation::movePositionToTransformedPoint(const Point &point)
{
    // Same conversion as setPositionToTransformedPoint(), but the delegate hears a move with the
    // old and new local positions.
    const Point local = createInvertedTransformationPrefix().transformPoint(point);
    movePositionTo(local);
    return local;
}

// Extents

void VRNGrabpointRepresentation::setBounds(const Rect &bounds)
{
    if (bounds == m_bounds)
        return;
    m_bounds = bounds;
    if (auto d = delegate())
        d->grabpointBoundsChangedTo(*this, bounds);
}

Rect VRNGrabpointRepresentation::frame() const
{
    // Bounds are relative to the position, not to the page. Bounds of (-4, -4, 8, 8) at position
    // (100, 50) give the frame (96, 46, 8, 8).
    return m_bounds.offsetBy(m_position.x, m_position.y);
}

Rect VRNGrabpointRepresentation::boundsOversize() const
{
    // Adds a margin of 2 on each side, plus room for the kind's shadow: half its blur and the
    // larger of its two offsets. A blur of 4 with an offset of (3, 1) gives 2 + 2 + 3 = 7. The
    // same margin is used on all four sides, whichever way the shadow falls.
    double grow = 2;
    if (m_grabpoint && m_grabpoint->shadow()) {
        const platform::Shadow &shadow = *m_grabpoint->shadow();
        grow += shadow.blurRadius / 2 + std::max(shadow.offset.width, shadow.offset.height);
    }
    // A negative inset enlarges the rectangle.
    return m_bounds.insetBy(-grow, -grow);
}

Rect VRNGrabpointRepresentation::frameOversize() const
{
    return boundsOversize().offsetBy(m_position.x, m_position.y);
}

namespace {

// The user's transform, or null when the user has the protocol but no
// transform; users without the protocol count as the identity.
std::shared_ptr<VRNAffineTransform> userTransform(const platform::ObjectPtr &user, bool *missing)
{
    *missing = false;
    if (const auto *view = dynamic_cast<const VRNGrabpointViewProtocol *>(user.get())) {
        auto transform = view->toDocTransform();
        *missing = !transform;
        // The result is null exactly when missing is set, so callers test missing before they use
        // the pointer.
        return transform;
    }
    return VRNAffineTransform::transform();
}

} // namespace

Rect VRNGrabpointRepresentation::transformedBounds() const
{
    // Transforms the bounds alone, without adding the handle's position;
    // transformedBoundsOversizeForZoomFactors() is the one that includes it.
    bool missing = false;
    const auto transform = userTransform(user(), &missing);
    return missing ? Rect() : transform->transformRect(m_bounds);
}

Rect VRNGrabpointRepresentation::transformedBoundsOversizeForZoomFactors(const Size &zoom) const
{
    // Area handles use their plain bounds; the others get the margin for outline and shadow. The
    // position is added before transforming, because it is in the user's coordinates too.
    const Rect r = (checkFlag(VRNGrabpointFlag::Area) ? m_bounds : boundsOversize())
                       .offsetBy(m_position.x, m_position.y);
    bool missing = false;
    const auto transform = userTransform(user(), &missing);
    Rect t = missing ? Rect() : transform->transformRect(r);
    // Handles of fixed screen width ignore the scaling of the user's transform: the width is taken
    // from the untransformed rectangle times the zoom factor, and the transform decides only where
    // the centre lies. With a width of 10, a factor of 0.5 and a centre at 100, the result is 5
    // wide and starts at 97.5.
    if (checkFlag(VRNGrabpointFlag::FixedScreenWidth)) {
        const double center = t.midX();
        t.size.width = zoom.width * r.size.width;
        t.origin.x = center - t.size.width / 2;
    }
    // Height is handled separately, so a handle can be fixed in one direction and follow the page
    // in the other.
    if (checkFlag(VRNGrabpointFlag::FixedScreenHeight)) {
        const double center = t.midY();
        t.size.height = zoom.height * r.size.height;
        t.origin.y = center - t.size.height / 2;
    }
    return t;
}

Rect VRNGrabpointRepresentation::userBounds() const
{
    // The local pointer keeps the user alive while the protocol view, which is only a raw pointer
    // into it, is in use. The result is in the user's own coordinates, and is an empty default
    // when there is no user, no protocol or no bounds.
    const platform::ObjectPtr owner = user();
    if (const auto *view = dynamic_cast<const VRNGrabpointViewProtocol *>(owner.get()))
        return view->grabpointUserBounds().value_or(Rect());
    return {};
}

// Appearance

void VRNGrabpointRepresentation::setColor(const std::optional<platform::Color> &color)
{
    if (color == m_color)
        return;
    m_color = color;
    if (auto d = delegate())
        d->grabpointColorChangedTo(*this, color);
}

VRNImagePtr VRNGrabpointRepresentation::image() const
{
    // The handle's own image wins over the default of its kind. The result is null when neither
    // exists.
    if (m_image)
        return m_image;
    return m_grabpoint ? m_grabpoint->defaultImage() : nullptr;
}

void VRNGrabpointRepresentation::setImage(const VRNImagePtr &image)
{
    if (image == m_image)
        return;
    m_image = image;
    // A new image also redefines the bounds, centred on the position, and replaces any set before.
    // An image of 8 by 6 gives (-4, -3, 8, 6). Code that needs other bounds must set them after
    // the image.
    const Size size = image ? VRNGrabpoint::sizeOfImage(*image) : Size();
    // The delegate therefore hears the change of bounds, if there is one, before the change of
    // image.
    setBounds(Rect(-size.width / 2, -size.height / 2, size.width, size.height));
    if (auto d = delegate())
        d->grabpointImageChangedTo(*this, image);
}

VRNCursorPtr VRNGrabpointRepresentation::currentCursor() const
{
    // Fixed takes precedence over a cursor set on the handle, which in turn takes precedence over
    // the default of the kind.
    if (checkFlag(VRNGrabpointFlag::Fixed))
        return platform::Cursor::operationNotAllowedCursor();
    if (m_currentCursor)
        return m_currentCursor;
    return m_grabpoint ? m_grabpoint->defaultCursor() : nullptr;
}

void VRNGrabpointRepresentation::resetCurrentCursor()
{
    // With a delegate the decision is entirely the delegate's: one that does not override the
    // method leaves the current cursor as it was. Only a handle without a delegate falls back to
    // the default by itself.
    if (auto d = delegate())
        d->resetCurrentCursorOfGrabpoint(*this);
    else
        m_currentCursor = nullptr;
}

// Transforms

std::shared_ptr<VRNAffineTransform> VRNGrabpointRepresentation::toDocTransform() const
{
    // Null means the user has the protocol but no transform, so callers must check. A missing
    // user, or one without the protocol, gives the identity.
    const platform::ObjectPtr owner = user();
    if (const auto *view = dynamic_cast<const VRNGrabpointViewProtocol *>(owner.get()))
        return view->toDocTransform();
    return VRNAffineTransform::transform();
}

std::shared_ptr<VRNAffineTransform> VRNGrabpointRepresentation::fromDocTransform() const
{
    // Asks the user for its own inverse rather than computing it;
    // createInvertedTransformationPrefix() inverts the forward transform instead.
    const platform::ObjectPtr owner = user();
    if (const auto *view = dynamic_cast<const VRNGrabpointViewProtocol *>(owner.get()))
        return view->fromDocTransform();
    return VRNAffineTransform::transform();
}

platform::AffineTransform VRNGrabpointRepresentation::createInvertedTransformationPrefix() const
{
    const auto transform = toDocTransform();
    // Without a transform the error is reported and a default matrix returned. The callers do not
    // notice this and still set the position from the converted point.
    if (!transform) {
        VRN_REPORT_ERROR(std::const_pointer_cast<platform::Object>(shared_from_this()),
                         &objectClass(),
                         QStringLiteral("cannot create inverted transformation for non existing "
                                        "transformation prefix"));
        return {};
    }
    // The inverse is computed anew on each call, so it follows changes of the user's transform.
    return transform->transformStruct().inverted();
}

// Verbs

#define VRN_FORWARD(call)                                                                          \
    if (auto d = delegate())                                                                       \
        d->call;

// Like the verbs below, this leaves the handle's own position alone; moving it is up to the
// delegate. Without a delegate nothing happens. The operation is passed on unexamined so that the
// delegate can look up the gesture it belongs to.
void VRNGrabpointRepresentation::translateXBy(double x, double y, VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointTranslate(*this, x, y, operation))
}

void VRNGrabpointRepresentation::rotateByAngle(double angle, const Point &center,
                                               VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointRotate(*this, angle, center, operation))
}

void VRNGrabpointRepresentation::shearXByAngle(double angle, const Point &center,
                                               VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointShearX(*this, angle, center, operation))
}

void VRNGrabpointRepresentation::shearYByAngle(double angle, const Point &center,
                                               VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointShearY(*this, angle, center, operation))
}

void VRNGrabpointRepresentation::flipHorizontal(bool flip, const Point &center,
                                                VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointFlipHorizontal(*this, flip, center, operation))
}

void VRNGrabpointRepresentation::flipVertical(bool flip, const Point &center,
                                              VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointFlipVertical(*this, flip, center, operation))
}

void VRNGrabpointRepresentation::scaleBy(const Size &factors, const Point &center,
                                         VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointScaleBy(*this, factors, center, operation))
}

void VRNGrabpointRepresentation::changeSizeBy(const Size &factors, const Point &center,
                                              VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointChangeSizeBy(*this, factors, center, operation))
}

void VRNGrabpointRepresentation::changeSizeTo(const Size &size, const Point &center,
                                              VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointChangeSizeTo(*this, size, center, operation))
}

void VRNGrabpointRepresentation::setValueForKeyPathOfObject(const QVariant &value,
                                                            const QString &keyPath,
                                                            const platform::ObjectPtr &object,
                                                            VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointSetValue(*this, value, keyPath, object, operation))
}

void VRNGrabpointRepresentation::setFlagForKeyPathOfObject(quint64 flag, bool state,
                                                           const QString &keyPath,
                                                           const platform::ObjectPtr &object,
                                                           VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointSetFlag(*this, flag, state, keyPath, object, operation))
}

void VRNGrabpointRepresentation::cutByOperation(VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointCut(*this, operation))
}

void VRNGrabpointRepresentation::copyByOperation(VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointCopy(*this, operation))
}

void VRNGrabpointRepresentation::pasteByOperation(VRNGrabpointOperation *operation)
{
    VRN_FORWARD(grabpointPaste(*this, operation))
}

// Creating aliases takes no operation, so the delegate is told only the offset or, in the next
// method, the angle and centre.
void VRNGrabpointRepresentation::createAliasWithOffset(const Size &offset)
{
    VRN_FORWARD(grabpointCreateAlias(*this, offset))
}

void VRNGrabpointRepresentation::createAliasRotateByAngle(double angle, const Point &center)
{
    VRN_FORWARD(grabpointCreateAliasRotate(*this, angle, center))
}

#undef VRN_FORWARD

// A handle without a delegate has nothing to delete, which counts as success and leaves the error
// untouched. The duplicating and converting verbs below follow the same rule.
bool VRNGrabpointRepresentation::deleteByOperation(VRNGrabpointOperation *operation,
                                                   platform::Error *error)
{
    auto d = delegate();
    return d ? d->grabpointDelete(*this, operation, error) : true;
}

// Here the answer without a delegate is false: nobody handled the click.
bool VRNGrabpointRepresentation::clickedWithModifierFlags(quint64 flags)
{
    auto d = delegate();
    return d ? d->grabpointClicked(*this, flags) : false;
}

bool VRNGrabpointRepresentation::duplicateWithOffset(const Size &offset, platform::Error *error)
{
    auto d = delegate();
    return d ? d->grabpointDuplicate(*this, offset, error) : true;
}

bool VRNGrabpointRepresentation::duplicateWithRotateByAngle(double angle, const Point &center,
                                                            platform::Error *error)
{
    auto d = delegate();
    return d ? d->grabpointDuplicateRotate(*this, angle, center, error) : true;
}

bool VRNGrabpointRepresentation::convertAliasToCopy(platform::Error *error)
{
    auto d = delegate();
    return d ? d->convertAliasToCopyForGrabpoint(*this, error) : true;
}

// False without a delegate, since nothing was written; this differs from the deleting and
// duplicating verbs, where doing nothing is success.
bool VRNGrabpointRepresentation::writeToPasteboardObject(
    const platform::ObjectPtr &pasteboardObject, const QString &type)
{
    auto d = delegate();
    return d ? d->grabpointWriteToPasteboardObject(*this, pasteboardObject, type) : false;
}

QMenu *VRNGrabpointRepresentation::contextMenuForEvent(const platform::Event *event)
{
    auto d = delegate();
    return d ? d->grabpointContextMenuForEvent(*this, event) : nullptr;
}

QStringList
VRNGrabpointRepresentation::writableTypesForPasteboard(const platform::Pasteboard *pasteboard)
{
    auto d = delegate();
    return d ? d->writeableTypesForPasteboard(pasteboard, *this) : QStringList();
}

QVariant VRNGrabpointRepresentation::pasteboardPropertyListForType(const QString &type)
{
    auto d = delegate();
    return d ? d->pasteboardPropertyListForType(type, *this) : QVariant();
}

// Replaces the presenter for the whole process. Passing an empty one turns presentation off.
void VRNGrabpointRepresentation::setErrorPresenter(ErrorPresenter presenter)
{
    gErrorPresenter = std::move(presenter);
}

// Returns true only if there is a user and a presenter and the presenter itself returns true;
// callers can take false as not presented.
bool VRNGrabpointRepresentation::presentErrorThroughUser(const platform::ObjectPtr &user,
                                                         const platform::Error &error)
{
    return user && gErrorPresenter && gErrorPresenter(user, error);
}

// Asks the delegate to take the handle away and shows the error through the user if it refuses.
// The caller learns nothing of the result, and without a delegate the handle stays.
void VRNGrabpointRepresentation::remove()
{
    auto d = delegate();
    if (!d)
        return;
    platform::Error error;
    if (!d->removeGrabpoint(*this, &error))
        presentErrorThroughUser(user(), error);
}

// Drawing, comparing, copying

void VRNGrabpointRepresentation::drawRect(const Rect &rect,
                                          const std::optional<platform::Color> &color) const
{
    // The handle's own colour overrides the one passed in, which serves only as a fallback. A
    // handle without a kind draws nothing.
    if (m_grabpoint)
        m_grabpoint->drawRect(rect, *this, m_color ? m_color : color);
}

int VRNGrabpointRepresentation::compareByPriority(const VRNGrabpointRepresentation &other) const
{
    // A handle without a kind has no priority and ranks the same as any other, so its place in a
    // sorted list is not determined by this comparison.
    if (!m_grabpoint || !other.m_grabpoint)
        return VRNOrderedSame;
    return m_grabpoint->compareByPriority(*other.m_grabpoint);
}

// Two handles are equal when they have the same class and their kinds agree in owner and
// identifier. Position, flags and user do not count, so a handle that has moved still equals its
// copy.
bool VRNGrabpointRepresentation::isEqual(const VRNGrabpointRepresentation &other) const
{
    if (&objectClass() != &other.objectClass())
        return false;
    // Without kinds to compare, handles are equal only if both lack one.
    if (!m_grabpoint || !other.m_grabpoint)
        return m_grabpoint == other.m_grabpoint;
    return m_grabpoint->owner() == other.m_grabpoint->owner() &&
           m_grabpoint->identifier() == other.m_grabpoint->identifier();
}

bool VRNObjectGrabpointRepresentation::isEqual(const VRNGrabpointRepresentation &other) const
{
    if (!VRNGrabpointRepresentation::isEqual(other))
        return false;
    // The cast is valid because the base comparison has already required the same class. Object
    // and index are compared as well, so handles of one kind on different elements stay distinct.
    const auto &o = static_cast<const VRNObjectGrabpointRepresentation &>(other);
    return m_object == o.m_object && m_index == o.m_index;
}

QString VRNGrabpointRepresentation::description() const
{
    return QStringLiteral("<%1: %2> {\n      identifier: %3\n        position: %4\n           "
                          "frame: %5\n}")
        .arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(identifier())
        .arg(platform::stringFromPoint(m_position), platform::stringFromRect(frame()));
}

// Gives copy() an uninitialised handle of the right class; the override supplies the one that also
// carries object and index.
VRNGrabpointRepresentationPtr VRNGrabpointRepresentation::makeEmptyCopy() const
{
    return platform::create<VRNGrabpointRepresentation>();
}

VRNGrabpointRepresentationPtr VRNObjectGrabpointRepresentation::makeEmptyCopy() const
{
    auto copy = platform::create<VRNObjectGrabpointRepresentation>();
    return copy;
}

// Fills a fresh handle. Tag and current cursor are not carried over, and action, target and
// operation mask come from the kind, not from this handle's own values.
void VRNGrabpointRepresentation::copyInto(VRNGrabpointRepresentation &copy) const
{
    copy.initWithPosition(m_position, m_bounds, m_grabpoint);
    copy.setGrabpoint(m_grabpoint);
    // Delegate and user must follow the initialisation, which clears them. From here on the shared
    // delegate also hears the changes made to the copy.
    copy.setDelegate(delegate());
    copy.setUser(user());
    if (copy.isSelectable())
        copy.setSelected(isSelected());
    // Copies the remaining flags in one go, after the selection went through the checked path.
    copy.setFlags(m_flags);
    // The image is duplicated, so the copy does not share it, whereas the kind is shared. A null
    // image leaves the bounds copied above as they are; a real one recentres them.
    copy.setImage(m_image ? std::make_shared<const platform::Image>(*m_image) : nullptr);
    copy.setColor(m_color);
}

VRNGrabpointRepresentationPtr VRNGrabpointRepresentation::copy() const
{
    auto copy = makeEmptyCopy();
    copyInto(*copy);
    // Object and index are added here because copyInto() works on the base class and knows
    // neither.
    if (auto *objectCopy = dynamic_cast<VRNObjectGrabpointRepresentation *>(copy.get()))
        if (auto *self = dynamic_cast<const VRNObjectGrabpointRepresentation *>(this)) {
            objectCopy->setObject(self->object());
            objectCopy->setIndex(self->index());
        }
    return copy;
}

void VRNGrabpointRepresentation::swapWith(VRNGrabpointRepresentation &other)
{
    // A snapshot is needed because the first half overwrites this handle before the second half
    // reads its old values. Tag, action and target are saved separately since copy() does not
    // preserve them. User and delegate are not exchanged: each handle stays with its own.
    const auto copy = this->copy();
    const qint64 tag = m_tag;
    const QString action = m_action;
    const platform::ObjectPtr target = this->target();
    const bool wasSelected = isSelected();
    const bool otherWasSelected = other.isSelected();

    setFlags(other.m_flags);
    setPosition(other.m_position);
    setBounds(other.m_bounds);
    setColor(other.m_color);
    setGrabpoint(other.m_grabpoint);
    setImage(other.image());
    setTag(other.m_tag);
    setAction(other.m_action);
    setTarget(other.target());

    other.setFlags(copy->m_flags);
    other.setPosition(copy->m_position);
    other.setBounds(copy->m_bounds);
    other.setColor(copy->m_color);
    other.setGrabpoint(copy->m_grabpoint);
    other.setImage(copy->image());
    other.setTag(tag);
    other.setAction(action);
    other.setTarget(target);

    // Each keeps the selection it had.
    if (isSelectable() && other.isSelectable() && isSelected() != other.isSelected()) {
        // Swapping the flags has also swapped the selection, so it is exchanged back. If this
        // handle was selected and the other was not, the flags leave the other one selected, and
        // these lines return the selection here. If either is not selectable, this step is
        // skipped.
        const bool mine = isSelected();
        setSelected(other.isSelected());
        other.setSelected(mine);
    }
    Q_UNUSED(wasSelected);
    Q_UNUSED(otherWasSelected);
}

void VRNObjectGrabpointRepresentation::swapWith(VRNGrabpointRepresentation &other)
{
    VRNGrabpointRepresentation::swapWith(other);
    // Object and index change hands only between two object handles; with a plain handle on the
    // other side this one keeps its own. The delegates are not told about this part.
    if (auto *o = dynamic_cast<VRNObjectGrabpointRepresentation *>(&other)) {
        std::swap(m_object, o->m_object);
        std::swap(m_index, o->m_index);
    }
}

// Unions

Rect VRNGrabpointRepresentation::unionRectOfTransformedGrabpoints(
    const QList<VRNGrabpointRepresentationPtr> &handles)
{
    Rect result;
    // The first extent is taken as it is, so that the default rectangle does not pull the union
    // towards its own place. An empty list returns that default.
    bool first = true;
    for (const auto &handle : handles) {
        const Rect extent = handle->transformedBoundsOversizeForZoomFactors({1, 1});
        result = first ? extent : QORUnionRect(result, extent);
        first = false;
    }
    return result;
}

// Encloses what an operation would act on: the handles whose operation mask shares at least one
// bit with the mask. Area handles count with the whole bounds of their user, the others only with
// their position, without size or margin.
Rect VRNGrabpointRepresentation::unionRectOfTransformedGrabpointPositionsOf(
    const QList<VRNGrabpointRepresentationPtr> &handles, quint64 mask)
{
    std::optional<Rect> areas;
    // Points are collected as two corners, apart from the areas, because a single point has no
    // extent. Both corners are set together, so testing low is enough for both.
    std::optional<Point> low, high;
    for (const auto &handle : handles) {
        if (!(handle->operationMask() & mask))
            continue;
        if (handle->checkFlag(VRNGrabpointFlag::Area)) {
            bool missing = false;
            const auto transform = userTransform(handle->user(), &missing);
            const Rect area = missing ? Rect() : transform->transformRect(handle->userBounds());
            areas = areas ? QORUnionRect(*areas, area) : area;
        } else {
            const Point p = handle->transformedPosition();
            if (!low) {
                low = high = p;
            } else {
                // Each axis is handled on its own, so the corners need not be actual handles.
                // Positions (10, 40) and (30, 20) give low (10, 20) and high (30, 40), a square
                // with sides of 20.
                low = Point(std::min(low->x, p.x), std::min(low->y, p.y));
                high = Point(std::max(high->x, p.x), std::max(high->y, p.y));
            }
        }
    }
    // Areas and points are joined only when both occurred. Points alone give their enclosing
    // rectangle, of zero size for a single handle, and if no handle matched the mask the result is
    // a default rectangle.
    if (areas && low)
        return QORUnionRect(*areas, QORMakeRectFromTwoPoints(*low, *high));
    if (low)
        return QORMakeRectFromTwoPoints(*low, *high);
    return areas.value_or(Rect());
}
