#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

class KPLColor;

// The view model of a character style: its font and size, kerning,
// underline, strikethrough, stroke and shadow with their colours, the
// foreground and background colours, sub- and superscript, baseline offset,
// expansion and obliqueness, each read through to the style and written with
// one set-property command. "textAttributes", "nameOfFont" and
// "fontDisplayName" are read only.
//
// Choosing a font by name and giving a colour of one of the five colour
// types (0 foreground, 1 background, 2 strikethrough, 3 stroke,
// 4 underline) are writes like the others: one undoable command each.
class VRNKPLTextStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLTextStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLTextStyleViewModel() = default;

    // The font of that name at the style's size (12 points without one);
    // false with the error for a name that names no font.
    bool setFontWithName(const QString &name, platform::Error *error = nullptr);
    bool setFontWithName(const QString &name, double size, platform::Error *error = nullptr);
    std::shared_ptr<KPLColor> colorForType(int type) const;
    bool setColorForType(const std::shared_ptr<KPLColor> &color, int type,
                         platform::Error *error = nullptr);
    // The key of a colour type ("foregroundColor" ...), empty for others.
    static QString keyForColorType(int type);
};
