/*
 * Carries one editing operation over a set of handles from preparation to finish or abort.
 * Initialization keeps the candidates that allow the operation's type, records where they start
 * and groups them by delegate. Preparation lets the delegates refuse and otherwise makes the
 * operation the current one. The steps that follow pass a change to each handle and then notify
 * the delegates through grabpointOperationUpdate. Finishing or aborting tells handles' delegates
 * first, gives up the current operation and informs the operation's own delegate last. Loops that
 * call out run over copies of the lists.
 */
#include "VRNGrabpointOperation.h"

#include "Categories/GeometryExtensions.h"

using platform::Point;
using platform::Rect;
using platform::Size;

PLATFORM_DEFINE_CLASS(VRNGrabpointOperation, [](platform::Class &c) { c.setVersion(1); })

namespace {

// The running operation: retained from a successful preparation until its
// finish or abort. Main thread only.
VRNGrabpointOperationPtr gCurrentOperation;

// A factor of 0 would collapse the handles onto one line or point; 1 leaves that direction as it
// is.
double nonZero(double factor)
{
    return factor == 0 ? 1.0 : factor;
}

} // namespace

VRNGrabpointOperation::VRNGrabpointOperation() = default;
VRNGrabpointOperation::~VRNGrabpointOperation() = default;

// Null while no operation runs.
VRNGrabpointOperationPtr VRNGrabpointOperation::currentOperation()
{
    return gCurrentOperation;
}

VRNGrabpointOperationPtr VRNGrabpointOperation::operationWithType(
    quint64 type, const VRNGrabpointRepresentationPtr &masterGrab,
    const QList<VRNGrabpointRepresentationPtr> &candidates, void *context,
    const std::shared_ptr<VRNGrabpointOperationDelegate> &delegate, bool ignoreFixed)
{
    auto operation = platform::create<VRNGrabpointOperation>();
    operation->initWithType(type, masterGrab, candidates, context, delegate, ignoreFixed);
    return operation;
}

void VRNGrabpointOperation::initWithType(
    quint64 type, const VRNGrabpointRepresentationPtr &masterGrab,
    const QList<VRNGrabpointRepresentationPtr> &candidates, void *context,
    const std::shared_ptr<VRNGrabpointOperationDelegate> &delegate, bool ignoreFixed)
{
    // Must be set before setGrabpoints runs below, which filters by this flag and by the type.
    m_ignoreFixedGrabs = ignoreFixed;
    m_delegate = delegate;
    m_type = type;
    m_operationStorage.clear();
    m_operationDictionary.clear();
    m_context = context;
    m_modifierFlags = 0;
    m_operationMode = VRNGrabpointOperationMode::ContentsFollow;
    m_grabsToBeDeselected.clear();
    // The master comes first so that setGrabpoints can look up its index in the new list.
    setMasterGrab(masterGrab);
    setGrabpoints(candidates);
}

// Handles

VRNGrabpointRepresentationPtr VRNGrabpointOperation::masterGrab() const
{
    QMutexLocker lock(&m_lock);
    // Returns a shared pointer copied under the lock, so the handle stays alive for the caller
    // even if the master is replaced meanwhile.
    return m_masterGrab;
}

void VRNGrabpointOperation::setMasterGrab(const VRNGrabpointRepresentationPtr &master)
{
    QMutexLocker lock(&m_lock);
    // Setting the same master again keeps its recorded original position.
    if (master == m_masterGrab)
        return;
    m_masterGrab = master;
    // Stays VRNNotFound when the master is not among the filtered handles;
    // hasMasterGrabPositionChanged then answers false.
    m_masterGrabIndex = VRNNotFound;
    if (m_hasGrabpoints && master) {
        const qsizetype index = m_grabpoints.indexOf(master);
        if (index >= 0)
            m_masterGrabIndex = quint64(index);
    }
    m_originalPositionOfMasterGrab = master ? master->transformedPosition() : Point();
}

QList<VRNGrabpointRepresentationPtr> VRNGrabpointOperation::grabpoints() const
{
    QMutexLocker lock(&m_lock);
    return m_grabpoints;
}

void VRNGrabpointOperation::setGrabpoints(const QList<VRNGrabpointRepresentationPtr> &candidates)
{
    QMutexLocker lock(&m_lock);
    m_grabpoints.clear();
    // Reflects the candidates, not the filtered list: it is true even if no candidate passes the
    // filter.
    m_hasGrabpoints = !candidates.isEmpty();
    for (const auto &handle : candidates)
        if (handle && (handle->operationMask() & m_type) &&
            !(m_ignoreFixedGrabs && handle->checkFlag(VRNGrabpointFlag::Fixed)))
            m_grabpoints.append(handle);
    // Looked up again because the filter shifts places: from A, B, C with A dropped, master C gets
    // index 1.
    m_masterGrabIndex = VRNNotFound;
    if (m_masterGrab) {
        const qsizetype index = m_grabpoints.indexOf(m_masterGrab);
        if (index >= 0)
            m_masterGrabIndex = quint64(index);
    }
    // The original positions run parallel to the handles: entry i belongs to handle i, and the
    // index lookups rely on it. New handles therefore start with their present positions as
    // originals.
    m_originalPositions.clear();
    m_affectedUsers.clear();
    m_delegates.clear();
    for (const auto &handle : std::as_const(m_grabpoints)) {
        m_originalPositions.append(handle->transformedPosition());
        const platform::ObjectPtr user = handle->user();
        // One entry per handle that has a user, so a user with three handles appears three times;
        // the lists per delegate below hold each user once.
        if (user)
            m_affectedUsers.append(user);
        const std::shared_ptr<VRNGrabpointDelegate> delegate = handle->delegate();
        // A handle without a delegate remains in the operation and still receives the steps.
        if (!delegate)
            continue;
        // Entries are found by the delegate's address and hold the delegate itself only weakly.
        // Two handles with the same delegate and the same user make one entry with two handles and
        // one user.
        auto entry = std::find_if(m_delegates.begin(), m_delegates.end(),
                                  [&](const DelegateEntry &e) { return e.key == delegate.get(); });
        if (entry == m_delegates.end()) {
            m_delegates.append(DelegateEntry{delegate, delegate.get(), {}, {}});
            // Appending may move the list's storage, so the iterator is taken anew.
            entry = m_delegates.end() - 1;
        }
        entry->grabpoints.append(handle);
        if (user && !entry->users.contains(user))
            entry->users.append(user);
    }
}

QList<std::shared_ptr<VRNGrabpointDelegate>> VRNGrabpointOperation::handleDelegates() const
{
    QList<std::shared_ptr<VRNGrabpointDelegate>> delegates;
    // Delegates that have been destroyed since setGrabpoints are left out.
    for (const DelegateEntry &entry : m_delegates)
        if (auto delegate = entry.delegate.lock())
            delegates.append(delegate);
    return delegates;
}

QList<VRNGrabpointRepresentationPtr>
VRNGrabpointOperation::grabpointsOfDelegate(const VRNGrabpointDelegate *delegate) const
{
    // The pointer is only compared, not dereferenced; an unknown or null delegate gives an empty
    // list.
    for (const DelegateEntry &entry : m_delegates)
        if (entry.key == delegate)
            return entry.grabpoints;
    return {};
}

QList<platform::ObjectPtr>
VRNGrabpointOperation::usersOfDelegate(const VRNGrabpointDelegate *delegate) const
{
    for (const DelegateEntry &entry : m_delegates)
        if (entry.key == delegate)
            return entry.users;
    return {};
}

template <typename F> void VRNGrabpointOperation::forEachDelegate(F &&f)
{
    // Iterates over a copy, because a delegate may call setGrabpoints and rebuild the list during
    // the call. The locked pointer keeps each delegate alive while `f` runs.
    const QList<DelegateEntry> entries = m_delegates;
    for (const DelegateEntry &entry : entries)
        if (auto delegate = entry.delegate.lock())
            f(*delegate, entry.users);
}

template <typename F> void VRNGrabpointOperation::forEachHandle(F &&f)
{
    // grabpoints() returns a copy and releases the lock, so `f` may read or replace the
    // operation's handles without disturbing this loop.
    for (const auto &handle : grabpoints())
        f(*handle);
}

// Bookkeeping

void VRNGrabpointOperation::changeOperationTo(quint64 type)
{
    if (type == m_type)
        return;
    const quint64 old = m_type;
    // Changed before the delegates hear of it, so they read the new type from the operation. The
    // handles are not filtered again; they remain those chosen for the earlier type.
    m_type = type;
    forEachDelegate([&](VRNGrabpointDelegate &d, const QList<platform::ObjectPtr> &users) {
        d.grabpointOperationTypeChanged(*this, old, type, users);
    });
    if (auto d = delegate())
        d->typeOfGrabpointOperationChanged(*this);
}

void VRNGrabpointOperation::setOperationMode(VRNGrabpointOperationMode mode)
{
    if (mode == m_operationMode)
        return;
    const VRNGrabpointOperationMode old = m_operationMode;
    // Stored first, so delegates already see the new mode. Unlike a change of type, this is not
    // reported to the operation's own delegate.
    m_operationMode = mode;
    forEachDelegate([&](VRNGrabpointDelegate &d, const QList<platform::ObjectPtr> &users) {
        d.grabpointOperationModeChanged(*this, old, mode, users);
    });
}

Point VRNGrabpointOperation::originalPositionOfGrab(
    const VRNGrabpointRepresentationPtr &handle) const
{
    const QList<VRNGrabpointRepresentationPtr> handles = grabpoints();
    const qsizetype index = handles.indexOf(handle);
    // A handle outside the operation yields a default point, which the caller cannot tell from a
    // real position there.
    return index >= 0 && index < m_originalPositions.size() ? m_originalPositions[index] : Point();
}

bool VRNGrabpointOperation::hasMasterGrabPositionChanged() const
{
    const VRNGrabpointRepresentationPtr master = masterGrab();
    if (!master || m_masterGrabIndex == VRNNotFound ||
        m_masterGrabIndex >= quint64(m_originalPositions.size()))
        return false;
    // Compares with the start, not with the last step: a master moved away and back to its exact
    // start counts as unchanged.
    return master->transformedPosition() != m_originalPositions[qsizetype(m_masterGrabIndex)];
}

quint64 VRNGrabpointOperation::possibleGrabpointOperations() const
{
    quint64 operations = 0;
    for (const auto &handle : grabpoints())
        operations |= handle->operationMask();
    return operations;
}

Rect VRNGrabpointOperation::transformedUnionRectOfGrabpoints() const
{
    Rect result;
    bool first = true;
    for (const auto &handle : grabpoints()) {
        // Handles in the Area style count with their whole bounds, others only with their position
        // as a rectangle without size.
        const Rect extent = handle->style() == quint64(VRNGrabpointStyle::Area)
                                ? handle->transformedBounds()
                                : Rect(handle->transformedPosition(), Size());
        // The first extent replaces the default rectangle rather than being joined with it, so the
        // default has no influence on the result.
        result = first ? extent : QORUnionRect(result, extent);
        first = false;
    }
    return result;
}

Size VRNGrabpointOperation::sizeOfGrabs(const QList<VRNGrabpointRepresentationPtr> &handles, bool)
{
    // A single handle that is no area counts as 1 x 1, which lets callers divide by its size.
    // Several handles are measured by the rectangle around their positions.
    if (handles.size() == 1)
        return handles.first()->checkFlag(VRNGrabpointFlag::Area) ? handles.first()->bounds().size
                                                                  : Size(1, 1);
    return VRNGrabpointRepresentation::unionRectOfTransformedGrabpointPositionsOf(
               handles, VRNGrabpointOperationType::Resize)
        .size;
}

std::shared_ptr<platform::Cursor> VRNGrabpointOperation::draggingCursor()
{
    const VRNGrabpointRepresentationPtr master = masterGrab();
    // Without a master, or with one that has no delegate, there is no cursor and the caller gets
    // null.
    if (auto d = master ? master->delegate() : nullptr)
        return d->draggingCursorForGrabpointOperation(*this);
    return nullptr;
}

void VRNGrabpointOperation::deselectGrabpointWhenOperationFinished(
    const VRNGrabpointRepresentationPtr &handle, bool deselect)
{
    // Repeated requests leave one entry, and a single call with false withdraws it.
    // finishOperation works through the list.
    if (deselect) {
        if (!m_grabsToBeDeselected.contains(handle))
            m_grabsToBeDeselected.append(handle);
    } else {
        m_grabsToBeDeselected.removeAll(handle);
    }
}

void VRNGrabpointOperation::setObjectForGrabpoint(const QVariant &object,
                                                  const VRNGrabpointRepresentation *handle)
{
    // Keyed by the handle's address and does not keep the handle alive. The value stays until it
    // is removed, overwritten or cleared by initWithType.
    m_operationStorage.insert(handle, object);
}

QVariant VRNGrabpointOperation::objectForGrabpoint(const VRNGrabpointRepresentation *handle) const
{
    // An invalid QVariant when nothing is stored for the handle.
    return m_operationStorage.value(handle);
}

void VRNGrabpointOperation::removeObjectForGrabpoint(const VRNGrabpointRepresentation *handle)
{
    m_operationStorage.remove(handle);
}

// Steps

bool VRNGrabpointOperation::prepareForGrabpointOperationWithModifierFlags(quint64 flags,
                                                                          platform::Error *error)
{
    // Delegates are asked once each with all their users, then again for every single handle. The
    // first refusal returns false; the operation then does not become the current one and its own
    // delegate is not called.
    for (const DelegateEntry &entry : std::as_const(m_delegates))
        if (auto d = entry.delegate.lock())
            if (!d->prepareForGrabpointOperation(*this, entry.users, error))
                return false;
    for (const auto &handle : grabpoints())
        if (auto d = handle->delegate())
            if (!d->prepareGrabpointForOperation(*handle, *this, error))
                return false;
    modifierFlagsChanged(flags);
    // This reference keeps the operation alive between the steps, until finishOperation or
    // abortOperation lets go of it.
    gCurrentOperation = std::static_pointer_cast<VRNGrabpointOperation>(self());
    // Told last, when currentOperation() already returns this operation.
    if (auto d = delegate())
        d->prepareForGrabpointOperation(*this);
    return true;
}

void VRNGrabpointOperation::grabpointOperationUpdate()
{
    // The handles' delegates come before the operation's own, which can thus rely on their having
    // handled the step.
    forEachDelegate([&](VRNGrabpointDelegate &d, const QList<platform::ObjectPtr> &users) {
        d.updateGrabpointOperation(*this, users);
    });
    if (auto d = delegate())
        d->updateGrabpointOperation(*this);
}

void VRNGrabpointOperation::modifierFlagsChanged(quint64 flags)
{
    // Stored even without a master. Only the master's delegate is told, not those of the other
    // handles.
    m_modifierFlags = flags;
    const VRNGrabpointRepresentationPtr master = masterGrab();
    if (auto d = master ? master->delegate() : nullptr)
        d->grabpointOperationModifierFlagsChanged(*this, flags, *master);
}

void VRNGrabpointOperation::translateXBy(double x, double y)
{
    forEachHandle([&](VRNGrabpointRepresentation &h) { h.translateXBy(x, y, this); });
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::translateTo(const Point &to, const Point &center)
{
    // Handles move by the difference, not onto the target: from centre (10, 5) to (50, 20) each is
    // moved by (40, 15), so they keep their arrangement.
    translateXBy(to.x - center.x, to.y - center.y);
}

void VRNGrabpointOperation::rotateByAngle(double angle, const Point &center)
{
    forEachHandle([&](VRNGrabpointRepresentation &h) { h.rotateByAngle(angle, center, this); });
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::scaleBy(const Size &factors, const Point &center)
{
    // Factors (2, 0) become (2, 1): twice as wide, height unchanged.
    const Size safe(nonZero(factors.width), nonZero(factors.height));
    forEachHandle([&](VRNGrabpointRepresentation &h) { h.scaleBy(safe, center, this); });
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::shearXByAngle(double angle, const Point &center)
{
    forEachHandle([&](VRNGrabpointRepresentation &h) { h.shearXByAngle(angle, center, this); });
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::shearYByAngle(double angle, const Point &center)
{
    forEachHandle([&](VRNGrabpointRepresentation &h) { h.shearYByAngle(angle, center, this); });
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::flipHorizontal(bool flip, const Point &center)
{
    forEachHandle([&](VRNGrabpointRepresentation &h) { h.flipHorizontal(flip, center, this); });
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::flipVertical(bool flip, const Point &center)
{
    forEachHandle([&](VRNGrabpointRepresentation &h) { h.flipVertical(flip, center, this); });
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::setValueForKeyPathOfObject(const QVariant &value,
                                                       const QString &keyPath,
                                                       const platform::ObjectPtr &object)
{
    forEachHandle([&](VRNGrabpointRepresentation &h) {
        h.setValueForKeyPathOfObject(value, keyPath, object, this);
    });
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::setFlagForKeyPathOfObject(quint64 flag, bool state,
                                                      const QString &keyPath,
                                                      const platform::ObjectPtr &object)
{
    forEachHandle([&](VRNGrabpointRepresentation &h) {
        h.setFlagForKeyPathOfObject(flag, state, keyPath, object, this);
    });
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::changeSizeBy(const Size &factors, const Point &center)
{
    // The same guard as in scaleBy; changeSizeTo relies on it for a target side of 0.
    const Size safe(nonZero(factors.width), nonZero(factors.height));
    forEachHandle([&](VRNGrabpointRepresentation &h) { h.changeSizeBy(safe, center, this); });
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::changeSizeTo(const Size &size, const Point &center)
{
    const QList<VRNGrabpointRepresentationPtr> handles = grabpoints();
    // Nothing to resize, so no update is sent either.
    if (handles.isEmpty())
        return;
    if (handles.size() == 1) {
        // A single handle receives the target size itself; factors are needed only for several
        // handles.
        handles.first()->changeSizeTo(size, center, this);
        grabpointOperationUpdate();
        return;
    }
    // The inspectors ask for a width or a height with the other one as it
    // is: both factors follow the target, so either change takes effect.
    const Size current = sizeOfGrabs(handles, true);
    // From 200 x 100 to 300 x 100 gives the factors 1.5 and 1. A current side of 0 cannot be
    // divided by, so the target value serves as the factor. A target of 0 gives factor 0, which
    // changeSizeBy turns into 1.
    const double width = current.width != 0 ? size.width / current.width : size.width;
    const double height = current.height != 0 ? size.height / current.height : size.height;
    // changeSizeBy also sends the update, so none is sent here.
    changeSizeBy({width, height}, center);
}

void VRNGrabpointOperation::cutOperation()
{
    forEachHandle([&](VRNGrabpointRepresentation &h) { h.cutByOperation(this); });
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::copyOperation()
{
    forEachHandle([&](VRNGrabpointRepresentation &h) { h.copyByOperation(this); });
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::pasteOperation()
{
    forEachHandle([&](VRNGrabpointRepresentation &h) { h.pasteByOperation(this); });
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::deleteOperation()
{
    for (const auto &handle : grabpoints()) {
        platform::Error error;
        // The first failure ends the loop: its error goes through that handle's user, later
        // handles are not tried and no update is sent.
        if (!handle->deleteByOperation(this, &error)) {
            VRNGrabpointRepresentation::presentErrorThroughUser(handle->user(), error);
            return;
        }
    }
    grabpointOperationUpdate();
}

void VRNGrabpointOperation::finishOperation()
{
    bool finish = true;
    forEachDelegate([&](VRNGrabpointDelegate &d, const QList<platform::ObjectPtr> &users) {
        // One refusal is enough to abort, yet the remaining delegates are still asked. With no
        // living delegate the operation finishes.
        if (!d.shouldFinishGrabpointOperation(*this, users))
            finish = false;
    });
    if (!finish) {
        abortOperation();
        return;
    }
    // The current operation may be the last owner of this object; without this reference the reset
    // below could destroy it while its members are still in use.
    const VRNGrabpointOperationPtr keep = std::static_pointer_cast<VRNGrabpointOperation>(self());
    // Each handle is finished on its own before the delegates get their one closing call.
    forEachHandle([&](VRNGrabpointRepresentation &h) {
        if (auto d = h.delegate())
            d->finishGrabpointOperationForGrabpoint(*this, h);
    });
    forEachDelegate([&](VRNGrabpointDelegate &d, const QList<platform::ObjectPtr> &users) {
        d.finishGrabpointOperation(*this, users);
    });
    // Leaves another operation alone that has become the current one during the calls above.
    if (gCurrentOperation.get() == this)
        gCurrentOperation.reset();
    // Copied and cleared first, as deselecting may call back and change the list. It happens once
    // this operation is no longer current.
    const QList<VRNGrabpointRepresentationPtr> deselect = m_grabsToBeDeselected;
    m_grabsToBeDeselected.clear();
    for (const auto &handle : deselect)
        handle->setSelected(false);
    if (auto d = delegate())
        d->grabpointOperationFinished(*this);
}

void VRNGrabpointOperation::abortOperation()
{
    // Needed for the same reason as in finishOperation, which also ends here when a delegate
    // refuses to finish.
    const VRNGrabpointOperationPtr keep = std::static_pointer_cast<VRNGrabpointOperation>(self());
    forEachHandle([&](VRNGrabpointRepresentation &h) {
        if (auto d = h.delegate())
            d->abortGrabpointOperationForGrabpoint(*this, h);
    });
    forEachDelegate([&](VRNGrabpointDelegate &d, const QList<platform::ObjectPtr> &users) {
        d.abortGrabpointOperation(*this, users);
    });
    if (gCurrentOperation.get() == this)
        gCurrentOperation.reset();
    // The operation's delegate hears last, after the handles' delegates have had their abort calls
    // and the current operation has been released.
    if (auto d = delegate())
        d->grabpointOperationAborted(*this);
}
