/*
 * Holds one rasterizer for a view model, makes view models for a class known only at run time, and
 * registers the properties that read through to the rasterizer. viewModelOfRasterizerClass finds
 * the class and passes it to viewModelForRasterizer, which creates the instance and then calls the
 * virtual initWithRasterizer, so subclasses can add their own setup.
 */
#include "VRNKPLRasterizerViewModel.h"

#include "DocumentModel/Rasterisation/KPLRasterizer.h"

PLATFORM_DEFINE_CLASS(VRNKPLRasterizerViewModel, [](platform::Class &c) {
    c.addProperty(QStringLiteral("rasterizer"), &VRNKPLRasterizerViewModel::rasterizer);
    VRNKPLRasterizerViewModel::addRasterizerProperties(
        c, {QStringLiteral("name"), QStringLiteral("enabled"), QStringLiteral("clipping")});
})

std::shared_ptr<VRNKPLRasterizerViewModel>
VRNKPLRasterizerViewModel::viewModelForRasterizer(const platform::Class &cls,
                                                  const KPLRasterizerPtr &rasterizer)
{
    // Checked before creating, so an unrelated class is never instantiated.
    if (!cls.isSubclassOf(staticClass()))
        return nullptr;
    auto viewModel = std::dynamic_pointer_cast<VRNKPLRasterizerViewModel>(cls.createInstance());
    // A null rasterizer is passed on too: the result is then a view model without a model, not
    // null.
    if (viewModel)
        viewModel->initWithRasterizer(rasterizer);
    return viewModel;
}

std::shared_ptr<VRNKPLRasterizerViewModel>
VRNKPLRasterizerViewModel::viewModelOfRasterizerClass(const KPLRasterizerPtr &rasterizer)
{
    if (!rasterizer)
        return nullptr;
    // Looks up by the object's run-time class, not by the pointer's declared type.
    const platform::Class *cls = viewModelClassForModelClass(rasterizer->objectClass());
    return cls ? viewModelForRasterizer(*cls, rasterizer) : nullptr;
}

void VRNKPLRasterizerViewModel::initWithRasterizer(const KPLRasterizerPtr &rasterizer)
{
    // Getter and initializer share m_lock, since a shared_ptr must not be copied while another
    // thread assigns it.
    std::lock_guard guard(m_lock);
    m_rasterizer = rasterizer;
}

KPLRasterizerPtr VRNKPLRasterizerViewModel::rasterizer() const
{
    std::lock_guard guard(m_lock);
    return m_rasterizer;
}

platform::ObjectPtr VRNKPLRasterizerViewModel::modelObject() const
{
    return rasterizer();
}

void VRNKPLRasterizerViewModel::addRasterizerProperties(platform::Class &cls,
                                                        const QStringList &keys, bool writable)
{
    // The empty model key stands for the same key: "name" reads "rasterizer.name".
    for (const QString &key : keys)
        VRNViewModel::addReadThroughProperty(cls, key, QStringLiteral("rasterizer"), {}, writable);
}
