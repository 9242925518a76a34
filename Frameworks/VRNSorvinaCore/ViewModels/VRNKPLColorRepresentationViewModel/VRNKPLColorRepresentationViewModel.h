#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"
#include "ViewModels/VRNViewModelChild/VRNViewModelChild.h"

class KPLColor;
class KPLColorRepresentation;
class VRNKPLColorViewModel;

// The view model of one colour stop of a gradation: its colour, its
// position along the gradation (0 to 1) and its emphasis (the midpoint of
// the transition to the next stop), read through and written with
// set-property commands. Its colour is also offered as a child view model,
// "colorViewModel", which arrives one run-loop turn after it is first read
// or after the stop got another colour. "needsUpdateOfVisualRepresentations"
// is announced whenever the stop changes how the gradation looks.
class VRNKPLColorRepresentationViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNKPLColorRepresentationViewModel, VRNViewModel)

    VRNKPLColorRepresentationViewModel() = default;

    static std::shared_ptr<VRNKPLColorRepresentationViewModel>
    viewModelForColorRepresentation(const std::shared_ptr<KPLColorRepresentation> &stop);
    void initWithColorRepresentation(const std::shared_ptr<KPLColorRepresentation> &stop);

    std::shared_ptr<KPLColorRepresentation> colorRepresentation() const;
    platform::ObjectPtr modelObject() const override;

    std::shared_ptr<KPLColor> color() const;
    double gradationColorPosition() const;
    double gradationEmphasis() const;
    std::shared_ptr<VRNKPLColorViewModel> colorViewModel() const;

private:
    std::shared_ptr<KPLColorRepresentation> m_stop;
    VRNViewModelChild m_colorViewModel;
};
