/*
 * Wraps one document layer entry and offers the layer it refers to, both as a model and as a child
 * view model. Initialisation stores the entry under the lock, and the accessors, the comparison
 * and the hash all obtain it through documentLayer(). Identity follows the entry, so two separate
 * view models of one entry count as equal.
 */
#include "VRNKPLDocumentLayerViewModel.h"

#include "ViewModels/VRNKPLLayerViewModel/VRNKPLLayerViewModel.h"

#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayer.h"
#include "DocumentModel/KPLLayer/KPLLayer.h"

#include <functional>

PLATFORM_DEFINE_CLASS(VRNKPLDocumentLayerViewModel, [](platform::Class &c) {
    c.addProperty(QStringLiteral("documentLayer"), &VRNKPLDocumentLayerViewModel::documentLayer);
    VRNViewModel::addReadThroughProperty(c, QStringLiteral("layer"),
                                         QStringLiteral("documentLayer"));
    // The child is tied to the "layer" key registered just above, and its function turns that
    // key's value into a view model. A value that is not a layer reaches viewModelForLayer as
    // null.
    VRNViewModel::addChildViewModelProperty(
        c, QStringLiteral("layerViewModel"), QStringLiteral("layer"),
        [](const platform::ObjectPtr &layer) -> std::shared_ptr<VRNViewModel> {
            return VRNKPLLayerViewModel::viewModelForLayer(
                std::dynamic_pointer_cast<KPLLayer>(layer));
        });
})

std::shared_ptr<VRNKPLDocumentLayerViewModel>
VRNKPLDocumentLayerViewModel::viewModelForDocumentLayer(
    const std::shared_ptr<KPLDocumentLayer> &documentLayer)
{
    auto viewModel = platform::create<VRNKPLDocumentLayerViewModel>();
    viewModel->initWithDocumentLayer(documentLayer);
    return viewModel;
}

void VRNKPLDocumentLayerViewModel::initWithDocumentLayer(
    const std::shared_ptr<KPLDocumentLayer> &documentLayer)
{
    std::lock_guard guard(m_lock);
    m_documentLayer = documentLayer;
}

std::shared_ptr<KPLDocumentLayer> VRNKPLDocumentLayerViewModel::documentLayer() const
{
    std::lock_guard guard(m_lock);
    return m_documentLayer;
}

platform::ObjectPtr VRNKPLDocumentLayerViewModel::modelObject() const
{
    return documentLayer();
}

std::shared_ptr<VRNKPLLayerViewModel> VRNKPLDocumentLayerViewModel::layerViewModel() const
{
    // The string must match the key in the class registration, and the template type must fit what
    // that key's function creates.
    return childViewModel<VRNKPLLayerViewModel>(QStringLiteral("layerViewModel"));
}

bool VRNKPLDocumentLayerViewModel::isEqual(const platform::Object &other) const
{
    // This shortcut is what makes a view model without an entry equal to itself, because the final
    // test requires an entry.
    if (&other == this)
        return true;
    const auto *viewModel = dynamic_cast<const VRNKPLDocumentLayerViewModel *>(&other);
    const auto model = documentLayer();
    return viewModel && model && viewModel->documentLayer() == model;
}

size_t VRNKPLDocumentLayerViewModel::hash() const
{
    const auto model = documentLayer();
    // Agrees with isEqual: equal view models share an entry and therefore a hash, and one without
    // an entry uses its own address. Setting another entry changes the hash, so that must not
    // happen while the object is in a hashed container.
    return std::hash<const void *>()(model ? static_cast<const void *>(model.get())
                                           : static_cast<const void *>(this));
}
