#pragma once

#include "ViewModels/VRNKPLGenericStyleManagerViewModel/VRNKPLGenericStyleManagerViewModel.h"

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
};
