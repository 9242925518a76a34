#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"
#include "ViewModels/VRNViewModelMirror/VRNViewModelMirror.h"

#include <QStringList>

class KPLLayerManager;

// The view model of a layer manager: its layers mirrored in
// "layerViewModels", one layer view model per layer in the manager's order,
// following every change of the manager's list at its indexes.
class VRNKPLLayerManagerViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNKPLLayerManagerViewModel, VRNViewModel)

    VRNKPLLayerManagerViewModel();

    static std::shared_ptr<VRNKPLLayerManagerViewModel>
    viewModelForLayerManager(const std::shared_ptr<KPLLayerManager> &manager);
    void initWithLayerManager(const std::shared_ptr<KPLLayerManager> &manager);
    std::shared_ptr<KPLLayerManager> layerManager() const;
    platform::ObjectPtr modelObject() const override;

    const QList<platform::ObjectPtr> &layerViewModels() const { return m_layerViewModels.items(); }
    VRNViewModelMirror &mutableArrayOfLayerViewModels() { return m_layerViewModels; }
    QStringList arrayOfLayerNames() const;

private:
    std::shared_ptr<KPLLayerManager> m_layerManager;
    VRNViewModelMirror m_layerViewModels;
};
