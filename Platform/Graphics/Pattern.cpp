/*
 * Keeps a tiling pattern's geometry and callback; placing and repeating the cells is left to the
 * caller.
 */
#include "Graphics/Pattern.h"

namespace platform {

Pattern::Pattern(const Rect &bounds, const AffineTransform &matrix, double xStep, double yStep,
                 DrawFunction draw, Tiling tiling)
    : m_bounds(bounds), m_matrix(matrix), m_xStep(xStep), m_yStep(yStep), m_draw(std::move(draw)),
      m_tiling(tiling)
{
}

void Pattern::drawCell(GraphicsContext &context) const
{
    // Calling an empty std::function would throw.
    if (m_draw)
        m_draw(context);
}

} // namespace platform
