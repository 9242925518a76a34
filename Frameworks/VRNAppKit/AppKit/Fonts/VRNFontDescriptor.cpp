/*
 * Describes one font face by its stored names and turns the PostScript name into a sized font or a
 * view on request.
 */
#include "VRNFontDescriptor.h"

#include "AppKit/Fonts/VRNFontDisplayView.h"

PLATFORM_DEFINE_CLASS(VRNFontDescriptor, [](platform::Class &) {})

VRNFontDescriptor::VRNFontDescriptor() : m_fontWeight(0), m_fontTraits(0) {}

std::optional<platform::Font> VRNFontDescriptor::fontOfSize(double size) const
{
    return platform::Font::withPostScriptName(m_postScriptFontName, size);
}

QString VRNFontDescriptor::description() const
{
    return QStringLiteral("%1 0x%2: %3")
        .arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(m_postScriptFontName);
}

std::shared_ptr<VRNFontDisplayView>
VRNFontDescriptor::displayViewWithFrame(const platform::Rect &frame)
{
    // shared_from_this needs a shared_ptr to own this object already, so a descriptor on the stack
    // cannot make a view.
    return VRNFontDisplayView::withFrame(
        frame, std::static_pointer_cast<VRNFontDescriptor>(shared_from_this()));
}
