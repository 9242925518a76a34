#pragma once

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"

#include "Foundation/Coding.h"
#include "Runtime/Object.h"

#include <mutex>
#include <optional>

class VRNTransformPrefix;
using VRNTransformPrefixPtr = std::shared_ptr<VRNTransformPrefix>;

// The geometry of a placed object as a decomposed transform: scale factors,
// x and y shear angles, two flip flags, a rotation and a translation. The
// composed transform applies, to a point: scale, x shear, y shear, the flips
// (each set flag a mirror in y), rotation, translation. It is composed on
// first use after a change and cached; composing sends a change notice for
// "transform".
//
// Angles in degrees; the operations keep the rotation in [0, 360) and the
// shear angles in [-89, 89]. Centre points are in the object's own
// coordinates (before the transform).
//
// Archived under "scale", "offset", "hFlip", "vFlip", "angle", "shearAngle"
// and "shearYAngle".
class VRNTransformPrefix : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNTransformPrefix, platform::Object)

    VRNTransformPrefix() = default;

    static VRNTransformPrefixPtr prefix();
    // The decomposition of the transform.
    static VRNTransformPrefixPtr prefixWithTransform(const VRNAffineTransform &transform);
    void initWithTransform(const VRNAffineTransform &transform);

    double rotationAngle() const { return m_rotationAngle; }
    double xShearAngle() const { return m_xShearAngle; }
    double yShearAngle() const { return m_yShearAngle; }
    platform::Size scaleFactors() const;
    double xScale() const;
    double yScale() const;
    bool isFlippedHorizontally() const { return m_isFlippedHorizontally; }
    bool isFlippedVertically() const { return m_isFlippedVertically; }
    platform::Point translation() const;
    // The translation, when the prefix is a plain one: scale 1, no shear,
    // flip or rotation (each angle +0), and a composed transform, if one is
    // cached, that is that translation alone (not inverted). Read without
    // composing and without the lock: a plain prefix maps by its
    // translation.
    std::optional<platform::Point> plainTranslation() const;
    bool isTransformInvalid() const;

    // Copies of the composed transform (composed first when invalid); the
    // inverse is left as it is when the transform cannot be inverted.
    VRNAffineTransformPtr transform() const;
    VRNAffineTransformPtr inverseTransform() const;
    // The composed transform, or null while invalid (no composing).
    VRNAffineTransformPtr cachedTransform() const;
    // The composed transform as a value (composed first when invalid): for
    // drawing, which asks for it per object, without making or sharing an
    // object.
    platform::AffineTransform composedTransform() const;

    platform::Point transformPoint(const platform::Point &point) const;
    platform::Point inverseTransformPoint(const platform::Point &point) const;
    platform::Rect transformRect(const platform::Rect &rect) const;
    platform::Rect inverseTransformRect(const platform::Rect &rect) const;
    platform::Size transformSize(const platform::Size &size) const;
    platform::Size inverseTransformSize(const platform::Size &size) const;

    // Applies the composed transform to the current graphics context.
    void concat() const;
    // Inverts the composed transform in place until the next change.
    void invert();

    void translateRelativeBy(const platform::Point &delta);
    void translateXBy(double dx, double dy) { translateRelativeBy({dx, dy}); }
    void translateTo(const platform::Point &translation);
    void rotateByAngle(double angle, const platform::Point &center);
    void rotateToAngle(double angle, const platform::Point &center);
    void scaleXBy(double sx, double sy, const platform::Point &center);
    // An axis whose scale factor is 0 is left unchanged.
    void scaleXTo(double sx, double sy, const platform::Point &center);
    void skewByXAngle(double angle, const platform::Point &center);
    void skewToXAngle(double angle, const platform::Point &center);
    void skewByYAngle(double angle, const platform::Point &center);
    void skewToYAngle(double angle, const platform::Point &center);
    void flipHorizontal(bool horizontal, bool vertical, const platform::Point &center);
    void invalidateTransform();

    bool isEqual(const VRNTransformPrefix &other) const;
    VRNTransformPrefixPtr copy() const;
    QString description() const override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    void updateTransform() const;
    platform::AffineTransform composeWith(double xShearAngle, double yShearAngle) const;
    void skewBy(double delta, const platform::Point &center, bool yAxis);

    // The inverse of the composed transform (null when it has none), found
    // on first use after composing.
    const platform::AffineTransform *inverse() const;

    mutable std::recursive_mutex m_lock;
    // The composed transform, while m_composedValid. Kept as a value: a
    // document holds two prefixes for every object on its pages (the
    // model's and the view's), and an object for each would double what
    // they take.
    mutable platform::AffineTransform m_composed;
    mutable platform::AffineTransform m_inverse;
    // The composed transform as an object, made only when one is asked for
    // (transform(), cachedTransform()) and kept until the next change.
    mutable VRNAffineTransformPtr m_transform;
    enum class InverseState : quint8 { Unknown, Known, None };
    mutable InverseState m_inverseState = InverseState::Unknown;
    mutable bool m_composedValid = false;
    // Whether the composed transform was inverted in place: a copy does not
    // take it as its own composition.
    mutable bool m_inverted = false;
    // Whether the prefix was inverted in place since its last change. Set
    // and cleared only by edits, which run on the thread that edits, so that
    // plainTranslation reads it without the lock, as it reads the parts;
    // m_inverted is also written by composing, which any thread may do.
    bool m_invertedInPlace = false;
    // While the composed transform is not valid: m_composed holds the
    // composition of the parts already (a copy takes its original's), and
    // composing takes it instead of composing again.
    mutable bool m_composedKnown = false;
    bool m_isFlippedHorizontally = false;
    bool m_isFlippedVertically = false;
    double m_rotationAngle = 0;
    double m_xShearAngle = 0;
    double m_yShearAngle = 0;
    platform::Size m_scaleFactors{1, 1};
    platform::Point m_translation{0, 0};
};
