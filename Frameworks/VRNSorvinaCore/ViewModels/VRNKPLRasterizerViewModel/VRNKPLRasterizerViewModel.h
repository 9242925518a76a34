#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"

class KPLRasterizer;
using KPLRasterizerPtr = std::shared_ptr<KPLRasterizer>;

// The view model of one rasterizer (one drawing effect of a line stroke or
// shadow fill style), and the base of the view models of every kind of
// rasterizer. It holds its rasterizer (fixed when made; may be null) and
// reads through to it: "name", "enabled", "clipping", each depending on
// "rasterizer.<key>". Every write is one set-property command on the
// rasterizer; values pass in the model's own units, unclamped (the model
// keeps its ranges).
//
// Two view models of the same rasterizer are different objects.
class VRNKPLRasterizerViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNKPLRasterizerViewModel, VRNViewModel)

    VRNKPLRasterizerViewModel() = default;

    // A new view model of the class T for the rasterizer (which may be null).
    template <class T = VRNKPLRasterizerViewModel>
    static std::shared_ptr<T> viewModelForRasterizer(const KPLRasterizerPtr &rasterizer)
    {
        auto viewModel = platform::create<T>();
        viewModel->initWithRasterizer(rasterizer);
        return viewModel;
    }
    // The same for a class found at run time: null when the class is not a
    // rasterizer view-model class.
    static std::shared_ptr<VRNKPLRasterizerViewModel>
    viewModelForRasterizer(const platform::Class &cls, const KPLRasterizerPtr &rasterizer);
    // The view model of the class the naming rule gives for the rasterizer's
    // own class ("VRN<class>ViewModel"); null without a rasterizer or
    // without such a class (the lookup logs that).
    static std::shared_ptr<VRNKPLRasterizerViewModel>
    viewModelOfRasterizerClass(const KPLRasterizerPtr &rasterizer);

    // The designated initializer: holds the rasterizer.
    virtual void initWithRasterizer(const KPLRasterizerPtr &rasterizer);

    KPLRasterizerPtr rasterizer() const;
    platform::ObjectPtr modelObject() const override;

    // Registers read-through properties of a rasterizer view-model class,
    // each depending on "rasterizer.<key>" and written (when writable) with
    // one set-property command.
    static void addRasterizerProperties(platform::Class &cls, const QStringList &keys,
                                        bool writable = true);

private:
    KPLRasterizerPtr m_rasterizer;
};
