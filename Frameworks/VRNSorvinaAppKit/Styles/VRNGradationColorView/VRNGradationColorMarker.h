#pragma once

#include <memory>

class VRNKPLColorRepresentationViewModel;

// One marker of the gradation strip: a colour-stop marker below the bar, or
// an emphasis marker above it that shows the emphasis of the stop on its
// left (whose view model it carries).
class VRNGradationColorMarker
{
public:
    enum Type : unsigned { ColorStop = 1, Emphasis = 2 };

    VRNGradationColorMarker(Type type,
                            std::shared_ptr<VRNKPLColorRepresentationViewModel> viewModel)
        : m_type(type), m_viewModel(std::move(viewModel))
    {
    }

    Type type() const { return m_type; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    const std::shared_ptr<VRNKPLColorRepresentationViewModel> &colorRepresentationViewModel() const
    {
        return m_viewModel;
    }
    void setColorRepresentationViewModel(std::shared_ptr<VRNKPLColorRepresentationViewModel> vm)
    {
        m_viewModel = std::move(vm);
    }

private:
    Type m_type;
    bool m_selected = false;
    std::shared_ptr<VRNKPLColorRepresentationViewModel> m_viewModel;
};

using VRNGradationColorMarkerPtr = std::shared_ptr<VRNGradationColorMarker>;
