/*
 * Registers four values of a gradation's drawing style as properties read through to the held
 * style.
 */
#include "VRNKPLGradationColorDrawingStyleViewModel.h"

PLATFORM_DEFINE_CLASS(VRNKPLGradationColorDrawingStyleViewModel, [](platform::Class &c) {
    for (const char *key : {"drawingType", "angle", "startValue", "endValue"})
        VRNViewModel::addReadThroughProperty(c, QString::fromLatin1(key), QStringLiteral("style"));
})
