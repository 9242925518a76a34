#pragma once

// What sits behind a highlighted themed button or pop-up button. The numbers
// are what archives keep.
enum class QORHighlightBackgroundMode : unsigned {
    Fill = 0,
    Glow = 1,
    GradientBackground = 2,
};

// The mode a stored number names; Fill for a number outside the modes.
inline QORHighlightBackgroundMode highlightBackgroundModeFromNumber(unsigned number)
{
    return number <= unsigned(QORHighlightBackgroundMode::GradientBackground)
               ? QORHighlightBackgroundMode(number)
               : QORHighlightBackgroundMode::Fill;
}
