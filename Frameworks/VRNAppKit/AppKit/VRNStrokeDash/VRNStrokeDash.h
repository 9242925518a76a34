#pragma once

#include "Foundation/Coding.h"
#include "Geometry/BezierPath.h"
#include "Geometry/Size.h"
#include "Runtime/Object.h"

#include <QImage>

#include <memory>
#include <vector>

class VRNStrokeDash;
using VRNStrokeDashPtr = std::shared_ptr<VRNStrokeDash>;

// The dash pattern of a stroke: up to eight lengths (mark, gap, mark, gap ...),
// all 0 or more, a phase (the offset into the pattern, 0 to the pattern's
// length) and a switch that makes lengths and phase multiples of the line width
// of the path the dash is applied to.
//
// A named registry holds the preset dashes that menus offer; it hands out the
// registered objects themselves, so a holder that must not see another's
// edits copies the dash. Main thread only. Dashes have no equality of their
// own: two dashes are equal only when they are the same object.
//
// Key-value coding: "phase" (setPhase notifies; setPhaseWithoutNotifying does
// not), "scalesToLineWidth", "isBeingEdited", "dashFactor"; "count" and
// "length" are read-only.
//
// Archive keys: "pattern" (the count lengths, an array of reals), "phase"
// (real), "count" (integer), "scale_to_width" (boolean). The dash factor and
// the edit flag are not archived.
class VRNStrokeDash : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNStrokeDash, platform::Object)

    static constexpr int kMaximumCount = 8;

    // The pattern 5, 5, phase 0, scaled to the line width, dash factor 1.
    VRNStrokeDash();
    // The pattern through setDashPattern, phase 0, scaled to the line width,
    // dash factor 0. More than eight lengths is an assertion failure.
    VRNStrokeDash(const double *pattern, int count);

    static VRNStrokeDashPtr defaultDash();
    static VRNStrokeDashPtr dashWithPattern(const double *pattern, int count);
    static VRNStrokeDashPtr dashWithPattern(std::initializer_list<double> pattern);

    // The registry, filled with the seven presets "default_1" ... "default_7"
    // on first use.
    static VRNStrokeDashPtr dashWithName(const QString &name);
    // Replaces an earlier dash of the same name. A null dash is refused.
    static void registerDash(const VRNStrokeDashPtr &dash, const QString &name);
    // Ordered by name.
    static std::vector<VRNStrokeDashPtr> registeredDashes();

    // The dash g, g (not scaled) with g the greatest common divisor of the
    // whole parts of the size's width and height. The dash length only
    // enters a diagnostic log line.
    static VRNStrokeDashPtr equallySpacedDashToFitSize(const platform::Size &size,
                                                       double dashLength);

    // Stores min(count, 8) lengths as their absolute values (a value that is
    // not finite counts as 0). When none of them is above 0 (or the count is
    // 0) the first length becomes 1 and the count stays. A null pattern counts
    // as all zeros.
    void setDashPattern(const double *pattern, int count);
    // Copies the count and the lengths (pattern has room for 8); either may be
    // null.
    void getDashPattern(double *pattern, int *count) const;
    std::vector<double> dashPattern() const;
    int count() const { return m_count; }
    // The sum of the lengths.
    double length() const;
    // 0 for an index outside 0..count - 1.
    double lengthAtIndex(int index) const;

    double phase() const { return m_phase; }
    // Limits the phase to 0..length().
    void setPhase(double phase);
    void setPhaseWithoutNotifying(double phase);

    bool scalesToLineWidth() const { return m_scalesToLineWidth; }
    void setScalesToLineWidth(bool scales);
    // A flag the dash only stores, for its editor.
    bool isBeingEdited() const { return m_isBeingEdited; }
    void setIsBeingEdited(bool editing);
    // A factor the dash only stores.
    double dashFactor() const { return m_dashFactor; }
    void setDashFactor(double factor);

    // Limits the stored phase to 0..length() and applies the dash with it.
    void applyToPath(platform::BezierPath &path);
    // Sets the path's line dash: the lengths (times the path's line width when
    // scaling) with the negated phase (scaled the same way).
    void applyToPath(platform::BezierPath &path, double phase) const;

    // A transparent image of the size with a black line of the stroke width
    // and butt caps across its middle, dashed by this dash.
    QImage dashSwatchImageWithSize(const platform::Size &size, double strokeWidth) const;
    // 80 x 4 with a line width of 2.
    QImage standardDashSwatchImage() const;

    // A new dash of the same class with the pattern, the scaling switch and
    // the phase; its dash factor is 1 and its edit flag off.
    VRNStrokeDashPtr copy() const;

    QString description() const override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    // Reads at most 8 lengths (a negative count counts as more than 8); a
    // count beyond the stored lengths, or a length that is not a number,
    // fails the archive. The lengths go through setDashPattern and the phase
    // through setPhase, so the rules of both hold. The dash factor is 0.
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    double m_pattern[kMaximumCount] = {};
    double m_phase = 0;
    int m_count = 0;
    bool m_scalesToLineWidth = true;
    bool m_isBeingEdited = false;
    double m_dashFactor = 0;
};
