#pragma once

#include "ViewModels/VRNKPLGenericStyleManagerViewModel/VRNKPLGenericStyleManagerViewModel.h"

#include "Geometry/Size.h"
#include "Interface/Menu.h"

#include <QImage>

#include <functional>

class VRNKPLColorViewModel;

// Kinds of colour, combined into the list type of colour lists.
enum VRNColorListType : unsigned {
    VRNColorListPlainColors = 0x2,
    VRNColorListGradations = 0x4,
    VRNColorListRegistrationColors = 0x8,
    VRNColorListSpotColors = 0x10,
    VRNColorListAllColors = 0x1e,
};

// The view model of a document's colour manager: its colours mirrored as
// colour view models (gradations as gradation view models), and the filter
// that colour lists of one kind of colour apply to them.
class VRNKPLColorManagerViewModel : public VRNKPLGenericStyleManagerViewModel
{
    PLATFORM_OBJECT(VRNKPLColorManagerViewModel, VRNKPLGenericStyleManagerViewModel)

    VRNKPLColorManagerViewModel() = default;

    const platform::Class &viewModelItemClass() const override;
    std::shared_ptr<VRNKPLGenericStyleViewModel>
    makeItemViewModel(const std::shared_ptr<KPLGenericStyle> &style) const override;

    using Filter = std::function<bool(const VRNKPLColorViewModel &)>;
    // Passes a colour when one of the mask's kinds is its kind; empty (no
    // filter) for all colours.
    static Filter filterPredicateForListType(unsigned listType);
    // The colour view models of the list that pass the list type's filter.
    QList<std::shared_ptr<VRNKPLColorViewModel>> colorViewModelsOfListType(unsigned listType) const;

    // The no-colour entry of colour menus: its title, and an image of 8 by 8
    // pixels holding a black frame only.
    static QString menuTitleForNoSelection();
    static QImage menuImageForNoSelection();
    // An image of the size holding a black frame of one pixel only (the
    // no-colour entry's); null for an empty size.
    static QImage frameImageWithSize(const platform::Size &size);

    // A colour pop-up menu: with noColorEntry first the no-colour entry
    // (menuTitleForNoSelection, no represented object), then one entry per
    // colour of the list type in list order, titled with its name, its view
    // model as represented object. Each entry shows a swatch of the image
    // size (the colour's, a frame for the no-colour entry); none when a side
    // of the size is 0. The entries have no action.
    platform::MenuPtr colorMenuWithColorsOfListType(unsigned listType, bool noColorEntry,
                                                    const platform::Size &imageSize) const;
};
