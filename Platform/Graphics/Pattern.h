#pragma once

#include "Geometry/AffineTransform.h"
#include "Geometry/Rect.h"

#include <functional>
#include <memory>

namespace platform {

class GraphicsContext;

// A coloured tiling pattern: a drawing callback paints one cell in pattern
// space; cells repeat every xStep and yStep. The matrix maps pattern space to
// the default (base) user space of the context the pattern is used in, not to
// the current user space: a pattern does not follow the current transform,
// as in PDF.
//
// The callback may run on any thread that draws, any number of times (once per
// cell on screen, once into a PDF content stream); it must only read state that
// does not change while drawing is under way. It draws into the context it is
// given, in pattern space, clipped to the cell bounds.
class Pattern
{
public:
    using DrawFunction = std::function<void(GraphicsContext &context)>;

    enum class Tiling {
        ConstantSpacingMinimalDistortion = 0,
        NoDistortion = 1,
        ConstantSpacing = 2,
    };

    Pattern(const Rect &bounds, const AffineTransform &matrix, double xStep, double yStep,
            DrawFunction draw, Tiling tiling = Tiling::ConstantSpacingMinimalDistortion);

    const Rect &bounds() const { return m_bounds; }
    const AffineTransform &matrix() const { return m_matrix; }
    double xStep() const { return m_xStep; }
    double yStep() const { return m_yStep; }
    Tiling tiling() const { return m_tiling; }
    // Paints one cell; nothing when there is no callback.
    void drawCell(GraphicsContext &context) const;

private:
    Rect m_bounds;
    AffineTransform m_matrix;
    double m_xStep;
    double m_yStep;
    DrawFunction m_draw;
    Tiling m_tiling;
};

using PatternPtr = std::shared_ptr<const Pattern>;

} // namespace platform
