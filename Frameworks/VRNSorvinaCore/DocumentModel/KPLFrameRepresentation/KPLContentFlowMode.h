#pragma once

#include <QtGlobal>

// Text-wrap modes: how text of other frames flows around a frame. The
// numbers are what documents store and observers see.
enum class KPLContentFlowMode : quint64 {
    None = 0,
    Rectangular = 1,
    Contour = 2,
    // Rectangular, and the text layout widens the area to the whole width of
    // the text container: no text runs beside the frame.
    RectangularNoText = 3,
};
inline constexpr KPLContentFlowMode KPLContentFlowNone = KPLContentFlowMode::None;
inline constexpr KPLContentFlowMode KPLContentFlowRectangular = KPLContentFlowMode::Rectangular;
inline constexpr KPLContentFlowMode KPLContentFlowContour = KPLContentFlowMode::Contour;
inline constexpr KPLContentFlowMode KPLContentFlowRectangularNoText =
    KPLContentFlowMode::RectangularNoText;

// The mode a stored number names; false for a number outside the modes.
inline bool contentFlowModeFromNumber(quint64 number, KPLContentFlowMode *mode)
{
    if (number > quint64(KPLContentFlowMode::RectangularNoText))
        return false;
    *mode = KPLContentFlowMode(number);
    return true;
}
