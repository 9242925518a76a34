#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"

class KPLPageContainer;

// The view model of a spread: its name, colour label, page-flow exclusion
// and its page and guide layers, read through and written with
// set-property commands; "labelColor" (read only) follows the label.
class VRNKPLPageContainerViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNKPLPageContainerViewModel, VRNViewModel)

    VRNKPLPageContainerViewModel() = default;

    static std::shared_ptr<VRNKPLPageContainerViewModel>
    viewModelForPageContainer(const std::shared_ptr<KPLPageContainer> &spread);
    void initWithPageContainer(const std::shared_ptr<KPLPageContainer> &spread);
    std::shared_ptr<KPLPageContainer> pageContainer() const;
    platform::ObjectPtr modelObject() const override;

    // Any string of at least one character; the value is never changed.
    static bool validateName(const QVariant &value);

    // Equal when the other is a spread view model of an equal spread; one
    // without a spread is equal only to itself.
    bool isEqual(const platform::Object &other) const;
    size_t hash() const;

private:
    std::shared_ptr<KPLPageContainer> m_spread;
};
