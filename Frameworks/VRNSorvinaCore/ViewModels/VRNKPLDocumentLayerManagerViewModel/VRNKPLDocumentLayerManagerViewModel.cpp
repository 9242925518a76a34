/*
 * Keeps a list of layer view models in step with the entries of a document layer manager.
 * Initialisation stores the manager and then starts the mirror, giving it one function that lists
 * the current entries and one that wraps an entry. Readers of the "documentLayerViewModels" key
 * get the mirror's items, while the layer names are asked of the manager directly.
 */
#include "VRNKPLDocumentLayerManagerViewModel.h"

#include "ViewModels/VRNKPLDocumentLayerViewModel/VRNKPLDocumentLayerViewModel.h"

#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayer.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"

PLATFORM_DEFINE_CLASS(VRNKPLDocumentLayerManagerViewModel, [](platform::Class &c) {
    c.addProperty(QStringLiteral("documentLayerManager"),
                  &VRNKPLDocumentLayerManagerViewModel::documentLayerManager);
    platform::PropertyAccessor list;
    list.get = [](const platform::Object &object) {
        return static_cast<const VRNKPLDocumentLayerManagerViewModel &>(object)
            .m_documentLayerViewModels.itemsValue();
    };
    c.addProperty(QStringLiteral("documentLayerViewModels"), std::move(list));
})

VRNKPLDocumentLayerManagerViewModel::VRNKPLDocumentLayerManagerViewModel()
    : m_documentLayerViewModels(*this, QStringLiteral("documentLayerViewModels"))
{
}

std::shared_ptr<VRNKPLDocumentLayerManagerViewModel>
VRNKPLDocumentLayerManagerViewModel::viewModelForDocumentLayerManager(
    const std::shared_ptr<KPLDocumentLayerManager> &manager)
{
    auto viewModel = platform::create<VRNKPLDocumentLayerManagerViewModel>();
    viewModel->initWithDocumentLayerManager(manager);
    return viewModel;
}

void VRNKPLDocumentLayerManagerViewModel::initWithDocumentLayerManager(
    const std::shared_ptr<KPLDocumentLayerManager> &manager)
{
    {
        // The lock covers only the assignment and is released before observe() runs, as
        // documentLayerManager() takes the same lock.
        std::lock_guard guard(m_lock);
        m_documentLayerManager = manager;
    }
    // With a null manager this call sets up no observation.
    if (!manager)
        return;
    // The listing function holds the manager weakly and so adds no ownership;
    // m_documentLayerManager is the strong reference on this side. Once the manager is gone, the
    // function returns an empty list.
    std::weak_ptr<KPLDocumentLayerManager> weakManager = manager;
    m_documentLayerViewModels.observe(
        manager, QStringLiteral("documentLayers"),
        [weakManager] {
            QList<platform::ObjectPtr> entries;
            if (const auto held = weakManager.lock())
                for (const auto &entry : held->documentLayers())
                    entries.append(entry);
            return entries;
        },
        [](const platform::ObjectPtr &item) -> platform::ObjectPtr {
            // An item of another type is mapped to null instead of a view model.
            const auto entry = std::dynamic_pointer_cast<KPLDocumentLayer>(item);
            return entry ? VRNKPLDocumentLayerViewModel::viewModelForDocumentLayer(entry) : nullptr;
        });
}

std::shared_ptr<KPLDocumentLayerManager>
VRNKPLDocumentLayerManagerViewModel::documentLayerManager() const
{
    // The pointer is copied under the lock, so the caller owns its own reference even if another
    // manager is set afterwards.
    std::lock_guard guard(m_lock);
    return m_documentLayerManager;
}

platform::ObjectPtr VRNKPLDocumentLayerManagerViewModel::modelObject() const
{
    return documentLayerManager();
}

QStringList VRNKPLDocumentLayerManagerViewModel::arrayOfDocumentLayerNames() const
{
    const auto manager = documentLayerManager();
    return manager ? manager->arrayOfDocumentLayerNames() : QStringList();
}
