/*
 * Registers the class with version 1 and hands out a newly created shared instance on every call.
 */
#include "VRNPagenumberGlyphReplacement.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNPagenumberGlyphReplacement, [](Class &c) { c.setVersion(1); })

std::shared_ptr<VRNPagenumberGlyphReplacement>
VRNPagenumberGlyphReplacement::pagenumberGlyphReplacement()
{
    return create<VRNPagenumberGlyphReplacement>();
}
