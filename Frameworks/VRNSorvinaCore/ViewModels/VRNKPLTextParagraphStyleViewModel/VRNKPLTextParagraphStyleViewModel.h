#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

#include "Text/TextTab.h"

#include <QList>

// The view model of a paragraph style: its tab stops, linked character
// style, language, alignment, indents, spacing, line height and writing
// direction, each read through to the style and written with one
// set-property command; "canEditLineHeight" and "canEditMaximumLineHeight"
// are read only. Adding or removing tab stops writes the whole new list of
// tab stops: one undoable command each.
class VRNKPLTextParagraphStyleViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLTextParagraphStyleViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLTextParagraphStyleViewModel() = default;

    QList<platform::TextTab> tabStops() const;
    bool setTabStops(const QList<platform::TextTab> &tabs, platform::Error *error = nullptr);
    // Each does nothing (true) without a style.
    bool addTabStop(const platform::TextTab &tab, platform::Error *error = nullptr);
    bool addTabWithType(platform::TextTabType type, double location,
                        platform::Error *error = nullptr);
    bool removeTabStop(const platform::TextTab &tab, platform::Error *error = nullptr);
    bool removeAllTabStops(platform::Error *error = nullptr);
};
