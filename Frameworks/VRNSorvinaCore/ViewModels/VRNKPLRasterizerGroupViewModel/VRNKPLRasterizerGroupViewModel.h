#pragma once

#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"
#include "ViewModels/VRNViewModelChild/VRNViewModelChild.h"
#include "ViewModels/VRNViewModelMirror/VRNViewModelMirror.h"

class KPLRasterizerGroup;
class VRNKPLStrokeRasterizerViewModel;
class VRNKPLPathTextRasterizerViewModel;

// The view model of a group of rasterizers (the drawing effects of a line
// stroke or shadow fill style).
//
// "selectedRasterizer" is the group's first member (null for an empty
// group), "selectedRasterizerViewModel" its view model, of the class the
// naming rule gives for the member's class (a zig-zag stroke gets a zig-zag
// stroke view model, a nested group a group view model). That child arrives
// one run-loop turn after it is first read, and again a turn after the
// first member became another object; an empty group without a child
// answers null at once and schedules nothing.
//
// "rasterizerViewModels" lists one view model per member, in the group's
// order, of the class the naming rule gives. It follows the group's own
// notices at their indexes; a member that stays in the group keeps its
// view model (by identity) when the whole list is announced anew.
class VRNKPLRasterizerGroupViewModel : public VRNKPLRasterizerViewModel
{
    PLATFORM_OBJECT(VRNKPLRasterizerGroupViewModel, VRNKPLRasterizerViewModel)

    VRNKPLRasterizerGroupViewModel();
    ~VRNKPLRasterizerGroupViewModel() override;

    void initWithRasterizer(const KPLRasterizerPtr &rasterizer) override;
    std::shared_ptr<KPLRasterizerGroup> rasterizer() const;

    KPLRasterizerPtr selectedRasterizer() const;
    std::shared_ptr<VRNKPLRasterizerViewModel> selectedRasterizerViewModel() const;
    bool isSelectedRasterizerViewModelRebuildScheduled() const
    {
        return m_selected.isRebuildScheduled();
    }

    const QList<platform::ObjectPtr> &rasterizerViewModels() const
    {
        return m_rasterizerViewModels.items();
    }
    VRNViewModelMirror &mutableArrayOfRasterizerViewModels() { return m_rasterizerViewModels; }

private:
    VRNViewModelChild m_selected;
    VRNViewModelMirror m_rasterizerViewModels;
};

// The group of the text-along-a-path stroke: a plain stroke first, the text
// last. Besides the group's keys it offers "strokeRasterizer" (the first
// member), "pathTextRasterizer" (the last) and their child view models
// "strokeRasterizerViewModel" and "pathTextRasterizerViewModel", of those
// fixed classes.
class VRNKPLPathTextRasterizerGroupViewModel : public VRNKPLRasterizerGroupViewModel
{
    PLATFORM_OBJECT(VRNKPLPathTextRasterizerGroupViewModel, VRNKPLRasterizerGroupViewModel)

    VRNKPLPathTextRasterizerGroupViewModel() = default;

    std::shared_ptr<VRNKPLStrokeRasterizerViewModel> strokeRasterizerViewModel() const;
    std::shared_ptr<VRNKPLPathTextRasterizerViewModel> pathTextRasterizerViewModel() const;
};
