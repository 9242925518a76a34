/*
 * Keeps the parts of a placement and the matrix composed from them in step. Moving, rotating,
 * scaling, skewing and flipping change the parts and end in invalidateTransform(); the next
 * mapping goes through updateTransform(), which composes the matrix again, and inverse() derives
 * the inverse from that. Edits about a centre also work out the translation that keeps the centre
 * where it was. invert() is the exception: it changes the matrix and leaves the parts alone. The
 * lock is recursive because these methods call one another while holding it.
 */
#include "VRNTransformPrefix.h"

#include "Geometry/GeometryStrings.h"
#include "Graphics/GraphicsContext.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(VRNTransformPrefix, [](platform::Class &c) {
    c.setVersion(1);
    // Read without composing: the old value of a change notice is the
    // transform that was cached.
    c.addProperty(QStringLiteral("transform"), &VRNTransformPrefix::cachedTransform);
})

namespace {

// Shears use the tangent of the angle, which grows without bound towards 90 degrees; at 89 it is
// still about 57.
constexpr double MaximumShearAngle = 89;

// Moves the centre to the origin, applies the operation and moves back, so the centre of a
// scaling, rotation or mirror stays fixed. Scaling x by 2 about (10, 0) takes 15 to 5, to 10, to
// 20, while 10 stays at 10.
platform::AffineTransform aboutPoint(const platform::AffineTransform &operation,
                                     const platform::Point &center)
{
    platform::AffineTransform t = platform::AffineTransform::translation(-center.x, -center.y);
    t.append(operation);
    t.append(platform::AffineTransform::translation(center.x, center.y));
    return t;
}

} // namespace

VRNTransformPrefixPtr VRNTransformPrefix::prefix()
{
    return platform::create<VRNTransformPrefix>();
}

VRNTransformPrefixPtr VRNTransformPrefix::prefixWithTransform(const VRNAffineTransform &transform)
{
    auto prefix = platform::create<VRNTransformPrefix>();
    prefix->initWithTransform(transform);
    return prefix;
}

void VRNTransformPrefix::initWithTransform(const VRNAffineTransform &transform)
{
    std::lock_guard guard(m_lock);
    m_scaleFactors = transform.scalingFactors();
    m_xShearAngle = transform.shearXAngle();
    m_yShearAngle = transform.shearYAngle();
    m_translation = transform.translation();
    m_rotationAngle = transform.rotationAngle();
    m_isFlippedHorizontally = transform.isFlippedHorizontally();
    m_isFlippedVertically = transform.isFlippedVertically();
    m_transform.reset();
    // Both flags must be cleared: with m_composedKnown left set, the next use would take the old
    // m_composed instead of composing the new parts.
    m_composedValid = false;
    m_composedKnown = false;
    m_invertedInPlace = false;
}

platform::Size VRNTransformPrefix::scaleFactors() const
{
    std::lock_guard guard(m_lock);
    return m_scaleFactors;
}

double VRNTransformPrefix::xScale() const
{
    std::lock_guard guard(m_lock);
    return m_scaleFactors.width;
}

double VRNTransformPrefix::yScale() const
{
    std::lock_guard guard(m_lock);
    return m_scaleFactors.height;
}

platform::Point VRNTransformPrefix::translation() const
{
    std::lock_guard guard(m_lock);
    return m_translation;
}

std::optional<platform::Point> VRNTransformPrefix::plainTranslation() const
{
    // Asked for nearly every item a page command moves or keeps for its
    // undo: read without the lock, which guards the composed transform that
    // drawing threads may fill in. The parts change only by edits, on the
    // thread that edits. Composed from plain parts (or taken by a copy from
    // an original with the same parts), the transform is the translation to
    // the bit: only one inverted in place since the last change is another.
    const auto positiveZero = [](double value) { return value == 0 && !std::signbit(value); };
    // The comparisons are exact, and -0 counts as not plain although it equals 0. An empty result
    // does not prove that the prefix does more than translate: with both flip flags set the two
    // mirrors cancel, yet nothing is returned.
    if (m_scaleFactors != platform::Size{1, 1} || !positiveZero(m_rotationAngle) ||
        !positiveZero(m_xShearAngle) || !positiveZero(m_yShearAngle) || m_isFlippedHorizontally ||
        m_isFlippedVertically || m_invertedInPlace)
        return std::nullopt;
    return m_translation;
}

// Also true for a fresh copy that took over its original's composition, until something asks that
// copy for its transform.
bool VRNTransformPrefix::isTransformInvalid() const
{
    std::lock_guard guard(m_lock);
    return !m_composedValid;
}

// Composes from the stored parts but takes the shear angles as arguments, so that skewBy() can try
// an angle before storing it. It touches no cache and sends no notice. The order of the steps is
// fixed: the edits below rely on it when they turn a changed matrix back into parts.
platform::AffineTransform VRNTransformPrefix::composeWith(double xShearAngle,
                                                          double yShearAngle) const
{
    VRNAffineTransform t;
    t.appendTransform(
        platform::AffineTransform::scaling(m_scaleFactors.width, m_scaleFactors.height));
    t.shearXByDegrees(xShearAngle);
    t.shearYByDegrees(yShearAngle);
    // Both flags add the same mirror in y. A left-right flip is this mirror plus a half turn, and
    // flipHorizontal() puts that half turn into the rotation angle.
    if (m_isFlippedHorizontally)
        t.appendTransform(platform::AffineTransform::scaling(1, -1));
    if (m_isFlippedVertically)
        t.appendTransform(platform::AffineTransform::scaling(1, -1));
    // initWithCoder() accepts any finite angle, so the stored one can be 360 or more; 400 is
    // composed as 40.
    t.appendTransform(platform::AffineTransform::rotationByDegrees(
        m_rotationAngle >= 360 ? m_rotationAngle - 360 : m_rotationAngle));
    // Coming last, the translation is neither scaled nor turned, so tX and tY of the composed
    // matrix are the stored translation. That is why the edits can read it back from there.
    t.appendTransform(platform::AffineTransform::translation(m_translation.x, m_translation.y));
    return t.transformStruct();
}

void VRNTransformPrefix::updateTransform() const
{
    // Every caller holds the lock already: it is not taken again.
    if (m_composedValid)
        return;
    // Parts that only translate (scale 1, no flip, each angle +0) compose,
    // step by step, to the identity's linear part and the translation added
    // to a zero one, which turns -0 into +0: written out at once, since
    // nearly every item is placed so and composes again after each move.
    const auto positiveZero = [](double value) { return value == 0 && !std::signbit(value); };
    const bool plain = m_scaleFactors == platform::Size{1, 1} && positiveZero(m_rotationAngle) &&
                       positiveZero(m_xShearAngle) && positiveZero(m_yShearAngle) &&
                       !m_isFlippedHorizontally && !m_isFlippedVertically;
    platform::AffineTransform composed = m_composed;
    if (!m_composedKnown)
        composed = plain ? platform::AffineTransform(1, 0, 0, 1, 0.0 + m_translation.x,
                                                     0.0 + m_translation.y)
                         : composeWith(m_xShearAngle, m_yShearAngle);
    auto *self = const_cast<VRNTransformPrefix *>(this);
    // The new matrix is stored between the two notices. cachedTransform(), which backs the
    // property, answers null until m_composedValid is set, and the new transform once the second
    // notice goes out.
    self->willChangeValueForKey(QStringLiteral("transform"));
    m_composed = composed;
    m_transform.reset();
    m_inverseState = InverseState::Unknown;
    m_composedValid = true;
    m_inverted = false;
    m_composedKnown = false;
    self->didChangeValueForKey(QStringLiteral("transform"));
}

// The pointer leads into m_inverse, which a later change overwrites, so callers hold the lock for
// as long as they use it. Changes of the parts need not reset m_inverseState: updateTransform()
// runs first and sets it to Unknown whenever it composes.
const platform::AffineTransform *VRNTransformPrefix::inverse() const
{
    std::lock_guard guard(m_lock);
    updateTransform();
    if (m_inverseState == InverseState::Unknown) {
        const auto found = VRNAffineTransform::inverseOf(m_composed);
        if (found)
            m_inverse = *found;
        m_inverseState = found ? InverseState::Known : InverseState::None;
    }
    return m_inverseState == InverseState::Known ? &m_inverse : nullptr;
}

// Returns a copy, so the caller can go on using the matrix after the lock is released.
platform::AffineTransform VRNTransformPrefix::composedTransform() const
{
    std::lock_guard guard(m_lock);
    if (!m_composedValid)
        updateTransform();
    return m_composed;
}

VRNAffineTransformPtr VRNTransformPrefix::cachedTransform() const
{
    std::lock_guard guard(m_lock);
    if (!m_composedValid)
        return nullptr;
    // Later calls share this object until the next change. A change lets go of it without altering
    // it, so a holder keeps the old transform.
    if (!m_transform)
        m_transform = VRNAffineTransform::transformWith(m_composed);
    return m_transform;
}

VRNAffineTransformPtr VRNTransformPrefix::transform() const
{
    std::lock_guard guard(m_lock);
    updateTransform();
    return VRNAffineTransform::transformWith(m_composed);
}

// Unlike the inverse mappings, which give a zero value when there is no inverse, this then returns
// the composed transform unchanged. With a scale of {0, 1}, inverseTransformPoint() answers (0,
// 0).
VRNAffineTransformPtr VRNTransformPrefix::inverseTransform() const
{
    std::lock_guard guard(m_lock);
    updateTransform();
    return VRNAffineTransform::transformWith(VRNAffineTransform::inverted(m_composed));
}

platform::Point VRNTransformPrefix::transformPoint(const platform::Point &point) const
{
    return composedTransform().transformPoint(point);
}

platform::Point VRNTransformPrefix::inverseTransformPoint(const platform::Point &point) const
{
    std::lock_guard guard(m_lock);
    const platform::AffineTransform *inverted = inverse();
    return inverted ? inverted->transformPoint(point) : platform::Point{};
}

platform::Rect VRNTransformPrefix::transformRect(const platform::Rect &rect) const
{
    std::lock_guard guard(m_lock);
    if (!m_composedValid)
        updateTransform();
    return VRNAffineTransform::mapRect(m_composed, rect);
}

platform::Rect VRNTransformPrefix::inverseTransformRect(const platform::Rect &rect) const
{
    std::lock_guard guard(m_lock);
    const platform::AffineTransform *inverted = inverse();
    return inverted ? VRNAffineTransform::mapRect(*inverted, rect) : platform::Rect{};
}

platform::Size VRNTransformPrefix::transformSize(const platform::Size &size) const
{
    return composedTransform().transformSize(size);
}

platform::Size VRNTransformPrefix::inverseTransformSize(const platform::Size &size) const
{
    std::lock_guard guard(m_lock);
    const platform::AffineTransform *inverted = inverse();
    return inverted ? inverted->transformSize(size) : platform::Size{};
}

void VRNTransformPrefix::concat() const
{
    // Without a current context nothing happens, and the transform is not composed either.
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->concatCTM(composedTransform());
}

void VRNTransformPrefix::invert()
{
    std::lock_guard guard(m_lock);
    updateTransform();
    // A transform object handed out follows, as it did when it was the
    // composed transform itself.
    if (m_transform)
        m_transform->invert();
    // The parts keep their values, so invalidateTransform() is enough to bring back the transform
    // that is not inverted. The cached inverse belongs to the old matrix and has to be found
    // again.
    m_composed = VRNAffineTransform::inverted(m_composed);
    m_inverseState = InverseState::Unknown;
    m_inverted = true;
    m_invertedInPlace = true;
}

// Must run after the parts are changed and after any use of the old matrix, since the next request
// composes from whatever the parts then hold.
void VRNTransformPrefix::invalidateTransform()
{
    std::lock_guard guard(m_lock);
    m_transform.reset();
    m_composedValid = false;
    m_composedKnown = false;
    m_invertedInPlace = false;
}

void VRNTransformPrefix::translateRelativeBy(const platform::Point &delta)
{
    std::lock_guard guard(m_lock);
    m_translation.x += delta.x;
    m_translation.y += delta.y;
    invalidateTransform();
}

void VRNTransformPrefix::translateTo(const platform::Point &translation)
{
    std::lock_guard guard(m_lock);
    m_translation = translation;
    invalidateTransform();
}

// The centre is mapped first, because the rotation is appended and so turns about a point in the
// outer coordinates. Only the translation is taken from the result; the turn itself goes into the
// angle.
void VRNTransformPrefix::rotateByAngle(double angle, const platform::Point &center)
{
    std::lock_guard guard(m_lock);
    platform::AffineTransform t = composedTransform();
    const platform::Point e = t.transformPoint(center);
    t.append(aboutPoint(platform::AffineTransform::rotationByDegrees(angle), e));
    m_translation = {t.tX, t.tY};
    // One correction is enough while the stored angle is in [0, 360) and the change is less than a
    // full turn: 350 + 20 gives 10, and 10 - 30 gives 340.
    double rotation = m_rotationAngle + angle;
    if (rotation >= 360)
        rotation -= 360;
    if (rotation < 0)
        rotation += 360;
    m_rotationAngle = rotation;
    invalidateTransform();
}

void VRNTransformPrefix::rotateToAngle(double angle, const platform::Point &center)
{
    // Held across the subtraction and the call, so the difference is applied to the same angle it
    // was taken from.
    std::lock_guard guard(m_lock);
    rotateByAngle(angle - m_rotationAngle, center);
}

void VRNTransformPrefix::scaleXBy(double sx, double sy, const platform::Point &center)
{
    std::lock_guard guard(m_lock);
    platform::AffineTransform t = composedTransform();
    // Scaling is the first step of the composition, so the new factors are prepended, about the
    // centre in the object's own coordinates. The result then matches the multiplied scale factors
    // with only the translation adjusted.
    t.prepend(aboutPoint(platform::AffineTransform::scaling(sx, sy), center));
    m_translation = {t.tX, t.tY};
    m_scaleFactors = {m_scaleFactors.width * sx, m_scaleFactors.height * sy};
    invalidateTransform();
}

void VRNTransformPrefix::scaleXTo(double sx, double sy, const platform::Point &center)
{
    std::lock_guard guard(m_lock);
    // A collapsed axis cannot be scaled back by a factor: it stays as it is
    // rather than turning the transform into infinities.
    const double fx = m_scaleFactors.width != 0 ? sx / m_scaleFactors.width : 1;
    const double fy = m_scaleFactors.height != 0 ? sy / m_scaleFactors.height : 1;
    scaleXBy(fx, fy, center);
}

// Finds where the centre lies now and where the new angle would put it, then moves the translation
// by the difference, so the centre stays in place.
void VRNTransformPrefix::skewBy(double delta, const platform::Point &center, bool yAxis)
{
    std::lock_guard guard(m_lock);
    const platform::Point e = composedTransform().transformPoint(center);
    const double old = yAxis ? m_yShearAngle : m_xShearAngle;
    // Shortens the step rather than refusing it: from 80, a step of 20 becomes 9 and ends at 89.
    if (old + delta > MaximumShearAngle)
        delta = MaximumShearAngle - old;
    if (old + delta < -MaximumShearAngle)
        delta = -MaximumShearAngle - old;
    const double newAngle = old + delta;
    const platform::AffineTransform trial =
        yAxis ? composeWith(m_xShearAngle, newAngle) : composeWith(newAngle, m_yShearAngle);
    const platform::Point b = trial.transformPoint(center);
    m_translation = {m_translation.x + (e.x - b.x), m_translation.y + (e.y - b.y)};
    (yAxis ? m_yShearAngle : m_xShearAngle) = newAngle;
    invalidateTransform();
}

void VRNTransformPrefix::skewByXAngle(double angle, const platform::Point &center)
{
    skewBy(angle, center, false);
}

void VRNTransformPrefix::skewToXAngle(double angle, const platform::Point &center)
{
    std::lock_guard guard(m_lock);
    skewBy(angle - m_xShearAngle, center, false);
}

void VRNTransformPrefix::skewByYAngle(double angle, const platform::Point &center)
{
    skewBy(angle, center, true);
}

void VRNTransformPrefix::skewToYAngle(double angle, const platform::Point &center)
{
    std::lock_guard guard(m_lock);
    skewBy(angle - m_yShearAngle, center, true);
}

void VRNTransformPrefix::flipHorizontal(bool horizontal, bool vertical,
                                        const platform::Point &center)
{
    std::lock_guard guard(m_lock);
    platform::AffineTransform t = composedTransform();
    const platform::Point e = t.transformPoint(center);
    // Appended about the mapped centre, so the mirror runs along the outer axes however the object
    // is rotated.
    t.append(
        aboutPoint(platform::AffineTransform::scaling(horizontal ? -1 : 1, vertical ? -1 : 1), e));
    m_translation = {t.tX, t.tY};
    if (horizontal) {
        m_isFlippedHorizontally = !m_isFlippedHorizontally;
        // Mirroring after a rotation equals mirroring before it and rotating the other way;
        // left-right adds a half turn. So 30 becomes 150 here and 330 for a vertical flip; doing
        // both gives 150, then 210, which is 30 plus a half turn.
        m_rotationAngle = 180 - m_rotationAngle;
        if (m_rotationAngle < 0)
            m_rotationAngle += 360;
    }
    if (vertical) {
        m_isFlippedVertically = !m_isFlippedVertically;
        m_rotationAngle = 360 - m_rotationAngle;
        if (m_rotationAngle < 0)
            m_rotationAngle += 360;
    }
    // A vertical flip of an unrotated object gives 360 - 0, which is brought back into the range
    // as 0.
    if (m_rotationAngle == 360)
        m_rotationAngle = 0;
    invalidateTransform();
}

// Compares the parts exactly, not what they compose to. An inversion in place does not count, and
// a prefix with both flips set differs from one with none, though their mirrors cancel.
bool VRNTransformPrefix::isEqual(const VRNTransformPrefix &other) const
{
    return scaleFactors() == other.scaleFactors() && m_xShearAngle == other.m_xShearAngle &&
           m_yShearAngle == other.m_yShearAngle && translation() == other.translation() &&
           m_rotationAngle == other.m_rotationAngle &&
           m_isFlippedHorizontally == other.m_isFlippedHorizontally &&
           m_isFlippedVertically == other.m_isFlippedVertically;
}

VRNTransformPrefixPtr VRNTransformPrefix::copy() const
{
    std::lock_guard guard(m_lock);
    // A plain prefix, which nearly every one is, is made directly: the class
    // registry is asked only for a subclass.
    VRNTransformPrefixPtr copied;
    if (&objectClass() != &staticClass())
        copied = std::dynamic_pointer_cast<VRNTransformPrefix>(objectClass().createInstance());
    // Also reached when the registry gives no object of this type; the copy is then a plain
    // prefix.
    if (!copied)
        copied = platform::create<VRNTransformPrefix>();
    copied->m_isFlippedHorizontally = m_isFlippedHorizontally;
    copied->m_isFlippedVertically = m_isFlippedVertically;
    copied->m_rotationAngle = m_rotationAngle;
    copied->m_xShearAngle = m_xShearAngle;
    copied->m_yShearAngle = m_yShearAngle;
    copied->m_scaleFactors = m_scaleFactors;
    copied->m_translation = m_translation;
    // The copy composes anew (and announces it), from the composition its
    // original holds where it holds one that is not inverted.
    copied->m_transform.reset();
    copied->m_composedValid = false;
    // The second case is a copy of a copy that has not composed yet: its m_composed already
    // matches the parts. After an inversion in place the copy composes from the parts, so it
    // starts out not inverted.
    if ((m_composedValid && !m_inverted) || (!m_composedValid && m_composedKnown)) {
        copied->m_composed = m_composed;
        copied->m_composedKnown = true;
    }
    return copied;
}

QString VRNTransformPrefix::description() const
{
    using platform::detail::geometryNumber;
    std::lock_guard guard(m_lock);
    // The first arg() call fills %1 to %8, which leaves %9 and %10 to the second.
    return QStringLiteral("<%1: %2>\nscale: {%3, %4}\nshear angle: %5\noffset: {%6, %7}\n"
                          "rotation angle: %8\nhorizontal flip: %9\nvertical flip: %10")
        .arg(className(), QString::asprintf("%p", static_cast<const void *>(this)),
             geometryNumber(m_scaleFactors.width), geometryNumber(m_scaleFactors.height),
             geometryNumber(m_xShearAngle), geometryNumber(m_translation.x),
             geometryNumber(m_translation.y), geometryNumber(m_rotationAngle))
        .arg(m_isFlippedHorizontally ? QStringLiteral("YES") : QStringLiteral("NO"),
             m_isFlippedVertically ? QStringLiteral("YES") : QStringLiteral("NO"));
}
