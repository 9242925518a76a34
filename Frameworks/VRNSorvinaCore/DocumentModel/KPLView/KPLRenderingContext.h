#pragma once

#include "Graphics/Color.h"

#include <QtGlobal>

#include <memory>
#include <optional>

class KPXAbstractView;
class KPLRepresentation;

// What a rasterizer is handed for one call: the view being drawn, its
// representation (when the view's controller shows one), the drawing flags
// and phase, and a colour that replaces the style's colours when set.
class KPLRenderingContext
{
public:
    KPLRenderingContext(std::shared_ptr<KPXAbstractView> view, quint64 drawingFlags,
                        int drawingPhase);

    const std::shared_ptr<KPXAbstractView> &view() const { return m_view; }
    void setView(std::shared_ptr<KPXAbstractView> view);
    const std::shared_ptr<KPLRepresentation> &representation() const { return m_representation; }
    // The representation when it is a shape (the shape class registers under
    // "KPLShapeRepresentation"), else null.
    std::shared_ptr<KPLRepresentation> shapeRepresentation() const;
    quint64 drawingFlags() const { return m_drawingFlags; }
    void setDrawingFlags(quint64 flags) { m_drawingFlags = flags; }
    int drawingPhase() const { return m_drawingPhase; }
    void setDrawingPhase(int phase) { m_drawingPhase = phase; }
    const std::optional<platform::Color> &overrideColor() const { return m_overrideColor; }
    void setOverrideColor(std::optional<platform::Color> color)
    {
        m_overrideColor = std::move(color);
    }

private:
    std::shared_ptr<KPXAbstractView> m_view;
    std::shared_ptr<KPLRepresentation> m_representation;
    quint64 m_drawingFlags = 0;
    int m_drawingPhase = 0;
    std::optional<platform::Color> m_overrideColor;
};
