#pragma once

// The random source of the drawing effects. Seeded once per process from the
// current time in whole seconds, so runs started within the same second
// repeat the same numbers.
class VRNRandom
{
public:
    VRNRandom() = delete;
    // In [0, 1).
    static double randomNumber();
    // In [-0.5, 0.5).
    static double randomPositiveOrNegativeNumber();
};
