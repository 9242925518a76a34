/*
 * Connects an entry of a page sequence with the view model of the spread it shows. The entry is
 * set after creation and read back under the lock; the read-through "pageContainer" key takes the
 * spread from it, and the child view model is built from that key's value. Equality and hash rest
 * on the entry, not on the spread.
 */
#include "VRNKPLPageContainerRepresentationViewModel.h"

#include "ViewModels/VRNKPLPageContainerViewModel/VRNKPLPageContainerViewModel.h"

#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"

#include <functional>

PLATFORM_DEFINE_CLASS(VRNKPLPageContainerRepresentationViewModel, [](platform::Class &c) {
    c.addProperty(QStringLiteral("pageContainerRepresentation"),
                  &VRNKPLPageContainerRepresentationViewModel::pageContainerRepresentation);
    // This key has to exist for the child below, which names it as its source.
    VRNViewModel::addReadThroughProperty(c, QStringLiteral("pageContainer"),
                                         QStringLiteral("pageContainerRepresentation"));
    VRNViewModel::addChildViewModelProperty(
        c, QStringLiteral("pageContainerViewModel"), QStringLiteral("pageContainer"),
        [](const platform::ObjectPtr &model) -> std::shared_ptr<VRNViewModel> {
            // A value that is not a spread becomes null in the cast, so the spread's factory must
            // accept null.
            return VRNKPLPageContainerViewModel::viewModelForPageContainer(
                std::dynamic_pointer_cast<KPLPageContainer>(model));
        });
})

std::shared_ptr<VRNKPLPageContainerRepresentationViewModel>
VRNKPLPageContainerRepresentationViewModel::viewModelForPageContainerRepresentation(
    const std::shared_ptr<KPLPageContainerRepresentation> &entry)
{
    auto viewModel = platform::create<VRNKPLPageContainerRepresentationViewModel>();
    // Until this call the view model has no entry and equals only itself.
    viewModel->initWithPageContainerRepresentation(entry);
    return viewModel;
}

void VRNKPLPageContainerRepresentationViewModel::initWithPageContainerRepresentation(
    const std::shared_ptr<KPLPageContainerRepresentation> &entry)
{
    std::lock_guard guard(m_lock);
    m_entry = entry;
}

std::shared_ptr<KPLPageContainerRepresentation>
VRNKPLPageContainerRepresentationViewModel::pageContainerRepresentation() const
{
    std::lock_guard guard(m_lock);
    // The returned copy shares ownership, so the entry stays alive for the caller after the lock
    // is released.
    return m_entry;
}

platform::ObjectPtr VRNKPLPageContainerRepresentationViewModel::modelObject() const
{
    return pageContainerRepresentation();
}

std::shared_ptr<VRNKPLPageContainerViewModel>
VRNKPLPageContainerRepresentationViewModel::pageContainerViewModel() const
{
    return childViewModel<VRNKPLPageContainerViewModel>(QStringLiteral("pageContainerViewModel"));
}

bool VRNKPLPageContainerRepresentationViewModel::isEqual(const platform::Object &other) const
{
    if (&other == this)
        return true;
    const auto *viewModel =
        dynamic_cast<const VRNKPLPageContainerRepresentationViewModel *>(&other);
    // Each entry is fetched in its own locked call, so the two view models' locks are not held
    // together.
    const auto model = pageContainerRepresentation();
    // Compares addresses: two separate entries that show the same spread are unequal.
    return viewModel && model && viewModel->pageContainerRepresentation() == model;
}

size_t VRNKPLPageContainerRepresentationViewModel::hash() const
{
    const auto model = pageContainerRepresentation();
    // Hashes the address that equality compares, or this object's own when there is no entry. Bind
    // the entry before using the view model as a hash key, as the hash changes with it.
    return std::hash<const void *>()(model ? static_cast<const void *>(model.get())
                                           : static_cast<const void *>(this));
}
