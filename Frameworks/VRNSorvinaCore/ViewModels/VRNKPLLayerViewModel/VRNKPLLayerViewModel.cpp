/*
 * Publishes a layer's properties as view model keys and binds each view model to one layer. An
 * instance is created empty and then given its layer; the model accessor, equality and hash all
 * fetch it through layer(), which copies the shared pointer under the lock.
 */
#include "VRNKPLLayerViewModel.h"

#include "DocumentModel/KPLLayer/KPLLayer.h"

#include <functional>

PLATFORM_DEFINE_CLASS(VRNKPLLayerViewModel, [](platform::Class &c) {
    c.addProperty(QStringLiteral("layer"), &VRNKPLLayerViewModel::layer);
    for (const char *key : {"name", "colorLabel", "blendMode", "protected", "visible"})
        VRNViewModel::addReadThroughProperty(c, QString::fromLatin1(key), QStringLiteral("layer"));
    VRNViewModel::addReadThroughProperty(c, QStringLiteral("labelColor"), QStringLiteral("layer"),
                                         QStringLiteral("color"), false);
    // The colour is derived from the label, so observers of "labelColor" must also be told when
    // only the label changes.
    c.addKeyPathsAffecting(QStringLiteral("labelColor"), {QStringLiteral("layer.colorLabel")});
    for (const char *key : {"protected", "visible"})
        c.addKeyPathsAffecting(QString::fromLatin1(key), {QStringLiteral("layer.layerFlags")});
})

std::shared_ptr<VRNKPLLayerViewModel>
VRNKPLLayerViewModel::viewModelForLayer(const std::shared_ptr<KPLLayer> &layer)
{
    auto viewModel = platform::create<VRNKPLLayerViewModel>();
    viewModel->initWithLayer(layer);
    return viewModel;
}

void VRNKPLLayerViewModel::initWithLayer(const std::shared_ptr<KPLLayer> &layer)
{
    std::lock_guard guard(m_lock);
    m_layer = layer;
}

std::shared_ptr<KPLLayer> VRNKPLLayerViewModel::layer() const
{
    std::lock_guard guard(m_lock);
    return m_layer;
}

platform::ObjectPtr VRNKPLLayerViewModel::modelObject() const
{
    return layer();
}

bool VRNKPLLayerViewModel::isEqual(const platform::Object &other) const
{
    if (&other == this)
        return true;
    const auto *viewModel = dynamic_cast<const VRNKPLLayerViewModel *>(&other);
    const auto model = layer();
    // A null layer fails before the pointers are compared, so two view models without a layer stay
    // unequal.
    return viewModel && model && viewModel->layer() == model;
}

size_t VRNKPLLayerViewModel::hash() const
{
    const auto model = layer();
    // Uses the pointer that equality compares, so equal view models hash alike. Setting a layer
    // changes the hash.
    return std::hash<const void *>()(model ? static_cast<const void *>(model.get())
                                           : static_cast<const void *>(this));
}
