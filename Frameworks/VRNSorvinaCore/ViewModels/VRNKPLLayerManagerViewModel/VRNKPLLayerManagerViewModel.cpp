/*
 * Keeps a list of layer view models in step with a layer manager's layers.
 * viewModelForLayerManager creates the object and calls initWithLayerManager, which stores the
 * manager under the lock and then starts a mirror on its "layers" key. Layer names are not
 * mirrored but asked of the manager on request.
 */
#include "VRNKPLLayerManagerViewModel.h"

#include "ViewModels/VRNKPLLayerViewModel/VRNKPLLayerViewModel.h"

#include "DocumentModel/KPLLayer/KPLLayer.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"

PLATFORM_DEFINE_CLASS(VRNKPLLayerManagerViewModel, [](platform::Class &c) {
    c.addProperty(QStringLiteral("layerManager"), &VRNKPLLayerManagerViewModel::layerManager);
    platform::PropertyAccessor list;
    list.get = [](const platform::Object &object) {
        return static_cast<const VRNKPLLayerManagerViewModel &>(object)
            .m_layerViewModels.itemsValue();
    };
    c.addProperty(QStringLiteral("layerViewModels"), std::move(list));
})

VRNKPLLayerManagerViewModel::VRNKPLLayerManagerViewModel()
    : m_layerViewModels(*this, QStringLiteral("layerViewModels"))
{
}

std::shared_ptr<VRNKPLLayerManagerViewModel> VRNKPLLayerManagerViewModel::viewModelForLayerManager(
    const std::shared_ptr<KPLLayerManager> &manager)
{
    auto viewModel = platform::create<VRNKPLLayerManagerViewModel>();
    viewModel->initWithLayerManager(manager);
    return viewModel;
}

void VRNKPLLayerManagerViewModel::initWithLayerManager(
    const std::shared_ptr<KPLLayerManager> &manager)
{
    {
        // The lock covers the assignment alone and is released before the mirror starts;
        // layerManager() takes the same lock to copy the pointer.
        std::lock_guard guard(m_lock);
        m_layerManager = manager;
    }
    // Without a manager there is nothing to observe, so the list stays empty and
    // arrayOfLayerNames() gives an empty list.
    if (!manager)
        return;
    // The weak pointer keeps the collecting function from prolonging the manager's life; after the
    // manager is gone, the function gives no layers.
    std::weak_ptr<KPLLayerManager> weakManager = manager;
    m_layerViewModels.observe(
        manager, QStringLiteral("layers"),
        [weakManager] {
            QList<platform::ObjectPtr> layers;
            if (const auto held = weakManager.lock())
                for (const auto &layer : held->layers())
                    layers.append(layer);
            return layers;
        },
        [](const platform::ObjectPtr &item) -> platform::ObjectPtr {
            const auto layer = std::dynamic_pointer_cast<KPLLayer>(item);
            // An item that is not a layer gives null rather than a view model without a layer.
            return layer ? VRNKPLLayerViewModel::viewModelForLayer(layer) : nullptr;
        });
}

std::shared_ptr<KPLLayerManager> VRNKPLLayerManagerViewModel::layerManager() const
{
    std::lock_guard guard(m_lock);
    return m_layerManager;
}

platform::ObjectPtr VRNKPLLayerManagerViewModel::modelObject() const
{
    return layerManager();
}

QStringList VRNKPLLayerManagerViewModel::arrayOfLayerNames() const
{
    const auto manager = layerManager();
    return manager ? manager->arrayOfLayerNames() : QStringList();
}
