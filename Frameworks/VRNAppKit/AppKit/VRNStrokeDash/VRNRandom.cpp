/*
 * Divides random(), which returns at most 2^31 - 1, by 2^31, so the result stays below 1.
 */
#include "AppKit/VRNStrokeDash/VRNRandom.h"

#include <cstdlib>
#include <ctime>

namespace {
bool s_seeded = false;
}

double VRNRandom::randomNumber()
{
    if (!s_seeded) {
        srandom(static_cast<unsigned>(std::time(nullptr)));
        s_seeded = true;
    }
    return random() / 2147483648.0;
}

double VRNRandom::randomPositiveOrNegativeNumber()
{
    return randomNumber() - 0.5;
}
