/*
 * Supplies the neutral behaviour that concrete glyph replacements build on: no content, no
 * reaction to clicks and no archived state.
 */
#include "VRNGenericGlyphReplacment.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Text/AttributedString.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNGenericGlyphReplacment, [](Class &c) { c.setVersion(1); })

std::shared_ptr<AttributedString>
VRNGenericGlyphReplacment::contentAsAttributedString(const TextStorage *, const TextContainer *,
                                                     qint64) const
{
    return nullptr;
}

void VRNGenericGlyphReplacment::doubleClickOnGlyph(TextStorage *, qint64, Object *) {}

VRNGenericGlyphReplacmentPtr VRNGenericGlyphReplacment::copy() const
{
    // The runtime class makes the instance, so a subclass gets its own type back but must copy its
    // own fields.
    return std::dynamic_pointer_cast<VRNGenericGlyphReplacment>(objectClass().createInstance());
}

void VRNGenericGlyphReplacment::encodeWithCoder(KeyedArchiver &) const {}

bool VRNGenericGlyphReplacment::initWithCoder(KeyedUnarchiver &)
{
    return true;
}
