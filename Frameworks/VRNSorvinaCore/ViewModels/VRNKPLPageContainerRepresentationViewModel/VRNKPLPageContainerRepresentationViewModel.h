#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"

class KPLPageContainerRepresentation;
class VRNKPLPageContainerViewModel;

// The view model of one entry of a page sequence: "pageContainer", the
// spread it shows (written with a set-property command), and
// "pageContainerViewModel", the spread's view model, which arrives a
// run-loop turn after the first read and is kept while the entry shows the
// same spread.
class VRNKPLPageContainerRepresentationViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNKPLPageContainerRepresentationViewModel, VRNViewModel)

    VRNKPLPageContainerRepresentationViewModel() = default;

    static std::shared_ptr<VRNKPLPageContainerRepresentationViewModel>
    viewModelForPageContainerRepresentation(
        const std::shared_ptr<KPLPageContainerRepresentation> &entry);
    void initWithPageContainerRepresentation(
        const std::shared_ptr<KPLPageContainerRepresentation> &entry);
    std::shared_ptr<KPLPageContainerRepresentation> pageContainerRepresentation() const;
    platform::ObjectPtr modelObject() const override;

    // Null before the child has arrived.
    std::shared_ptr<VRNKPLPageContainerViewModel> pageContainerViewModel() const;

    // Equal when the other is an entry view model of an equal entry; one
    // without an entry is equal only to itself.
    bool isEqual(const platform::Object &other) const;
    size_t hash() const;

private:
    std::shared_ptr<KPLPageContainerRepresentation> m_entry;
};
