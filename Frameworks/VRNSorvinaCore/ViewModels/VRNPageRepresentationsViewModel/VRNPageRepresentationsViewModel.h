#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"

class VRNKPLPageLayoutManagerViewModel;

// Several page view models edited together (the pages a page dialog
// changes) with the view model of their sequence. It holds the very list it
// was made with and never changes.
class VRNPageRepresentationsViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNPageRepresentationsViewModel, VRNViewModel)

    VRNPageRepresentationsViewModel() = default;

    static std::shared_ptr<VRNPageRepresentationsViewModel>
    viewModelForPageRepresentationViewModels(
        const QList<platform::ObjectPtr> &pageViewModels,
        const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &managerViewModel);
    void initWithPageRepresentationViewModels(
        const QList<platform::ObjectPtr> &pageViewModels,
        const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &managerViewModel);
    // The class of the list's entries.
    static const platform::Class &viewModelItemClass();

    QList<platform::ObjectPtr> pageRepresentationViewModels() const;
    std::shared_ptr<VRNKPLPageLayoutManagerViewModel> pageLayoutManagerViewModel() const;

private:
    QList<platform::ObjectPtr> m_pageViewModels;
    std::shared_ptr<VRNKPLPageLayoutManagerViewModel> m_managerViewModel;
};
