/*
 * Groups a list of page view models with the view model of their layout manager, so that both can
 * be handed around and bound to as one object. The factory creates the object and passes both to
 * the initializer, which stores them under the lock; the getters return copies taken under the
 * same lock. Neither property has a setter.
 */
#include "VRNPageRepresentationsViewModel.h"

#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"
#include "ViewModels/VRNKPLPageRepresentationViewModel/VRNKPLPageRepresentationViewModel.h"

PLATFORM_DEFINE_CLASS(VRNPageRepresentationsViewModel, [](platform::Class &c) {
    // The accessor is written by hand because the list has to be turned into a QVariantList, entry
    // by entry and in the same order, before key-value coding can return it.
    platform::PropertyAccessor pages;
    pages.get = [](const platform::Object &object) {
        QVariantList list;
        for (const platform::ObjectPtr &page :
             static_cast<const VRNPageRepresentationsViewModel &>(object)
                 .pageRepresentationViewModels())
            list.append(platform::toVariant(page));
        return QVariant(list);
    };
    c.addProperty(QStringLiteral("pageRepresentationViewModels"), std::move(pages));
    c.addProperty(QStringLiteral("pageLayoutManagerViewModel"),
                  &VRNPageRepresentationsViewModel::pageLayoutManagerViewModel);
})

std::shared_ptr<VRNPageRepresentationsViewModel>
VRNPageRepresentationsViewModel::viewModelForPageRepresentationViewModels(
    const QList<platform::ObjectPtr> &pageViewModels,
    const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &managerViewModel)
{
    auto viewModel = platform::create<VRNPageRepresentationsViewModel>();
    viewModel->initWithPageRepresentationViewModels(pageViewModels, managerViewModel);
    return viewModel;
}

void VRNPageRepresentationsViewModel::initWithPageRepresentationViewModels(
    const QList<platform::ObjectPtr> &pageViewModels,
    const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &managerViewModel)
{
    std::lock_guard guard(m_lock);
    m_pageViewModels = pageViewModels;
    m_managerViewModel = managerViewModel;
}

const platform::Class &VRNPageRepresentationsViewModel::viewModelItemClass()
{
    // Names the expected entry class; the initializer does not check the list against it.
    return VRNKPLPageRepresentationViewModel::staticClass();
}

QList<platform::ObjectPtr> VRNPageRepresentationsViewModel::pageRepresentationViewModels() const
{
    std::lock_guard guard(m_lock);
    // The returned copy is made before the guard releases the lock.
    return m_pageViewModels;
}

std::shared_ptr<VRNKPLPageLayoutManagerViewModel>
VRNPageRepresentationsViewModel::pageLayoutManagerViewModel() const
{
    std::lock_guard guard(m_lock);
    return m_managerViewModel;
}
