/*
 * Exposes a spread's properties under view model keys and gives the view model its identity from
 * the spread. The spread is bound after creation and then read through pageContainer(), which
 * locks briefly and returns a shared pointer. Name validation is static and needs no spread.
 */
#include "VRNKPLPageContainerViewModel.h"

#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"

#include <functional>

PLATFORM_DEFINE_CLASS(VRNKPLPageContainerViewModel, [](platform::Class &c) {
    c.addProperty(QStringLiteral("pageContainer"), &VRNKPLPageContainerViewModel::pageContainer);
    const QString model = QStringLiteral("pageContainer");
    for (const char *key : {"name", "colorLabelType", "excludeFromPageFlow",
                            "guideLayerRepresentation", "pageLayerRepresentation"})
        VRNViewModel::addReadThroughProperty(c, QString::fromLatin1(key), model);
    // The final false leaves this key without writing, unlike the keys above.
    VRNViewModel::addReadThroughProperty(c, QStringLiteral("labelColor"), model, {}, false);
})

std::shared_ptr<VRNKPLPageContainerViewModel>
VRNKPLPageContainerViewModel::viewModelForPageContainer(
    const std::shared_ptr<KPLPageContainer> &spread)
{
    auto viewModel = platform::create<VRNKPLPageContainerViewModel>();
    viewModel->initWithPageContainer(spread);
    return viewModel;
}

void VRNKPLPageContainerViewModel::initWithPageContainer(
    const std::shared_ptr<KPLPageContainer> &spread)
{
    std::lock_guard guard(m_lock);
    m_spread = spread;
}

std::shared_ptr<KPLPageContainer> VRNKPLPageContainerViewModel::pageContainer() const
{
    std::lock_guard guard(m_lock);
    return m_spread;
}

platform::ObjectPtr VRNKPLPageContainerViewModel::modelObject() const
{
    return pageContainer();
}

bool VRNKPLPageContainerViewModel::validateName(const QVariant &value)
{
    // The type is tested first because toString() would also convert a number: 12 would become
    // "12" and pass. Nothing is trimmed, so a single space is accepted, while an invalid variant
    // is refused.
    return value.typeId() == QMetaType::QString && !value.toString().isEmpty();
}

bool VRNKPLPageContainerViewModel::isEqual(const platform::Object &other) const
{
    if (&other == this)
        return true;
    const auto *viewModel = dynamic_cast<const VRNKPLPageContainerViewModel *>(&other);
    const auto model = pageContainer();
    // The spreads are compared by address, so two spreads with the same name and settings are
    // still different.
    return viewModel && model && viewModel->pageContainer() == model;
}

size_t VRNKPLPageContainerViewModel::hash() const
{
    const auto model = pageContainer();
    // Follows equality: the spread's address, or this object's own without one. Binding a spread
    // changes the hash.
    return std::hash<const void *>()(model ? static_cast<const void *>(model.get())
                                           : static_cast<const void *>(this));
}
