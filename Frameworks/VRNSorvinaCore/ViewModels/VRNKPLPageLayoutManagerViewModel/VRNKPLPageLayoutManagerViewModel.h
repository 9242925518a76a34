#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"
#include "ViewModels/VRNViewModelMirror/VRNViewModelMirror.h"

#include <QStringList>

class KPLPageLayoutManager;

// The view model of a page sequence (the layout pages, the master pages or
// the cover): its layout flags and page numbering, read through and written
// with set-property commands, and its spreads mirrored in
// "pageContainerRepresentationViewModels", one entry view model per spread
// in the sequence's order, following every change at its indexes.
class VRNKPLPageLayoutManagerViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNKPLPageLayoutManagerViewModel, VRNViewModel)

    VRNKPLPageLayoutManagerViewModel();

    static std::shared_ptr<VRNKPLPageLayoutManagerViewModel>
    viewModelForPageLayoutManager(const std::shared_ptr<KPLPageLayoutManager> &manager);
    void initWithPageLayoutManager(const std::shared_ptr<KPLPageLayoutManager> &manager);
    std::shared_ptr<KPLPageLayoutManager> pageLayoutManager() const;
    platform::ObjectPtr modelObject() const override;
    // The class of the list's entries.
    static const platform::Class &viewModelItemClass();

    const QList<platform::ObjectPtr> &pageContainerRepresentationViewModels() const
    {
        return m_spreads.items();
    }
    // The list's accessors; they change the view models only, never the
    // sequence.
    VRNViewModelMirror &mutableArrayOfPageContainerRepresentationViewModels() { return m_spreads; }
    // The spreads' names, for making a new name unique.
    QStringList arrayOfPageContainerNames() const;

private:
    std::shared_ptr<KPLPageLayoutManager> m_pageLayoutManager;
    VRNViewModelMirror m_spreads;
};
