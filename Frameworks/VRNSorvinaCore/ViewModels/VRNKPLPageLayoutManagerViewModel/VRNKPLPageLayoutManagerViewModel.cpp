/*
 * Presents a page sequence as view model keys plus a mirrored list of entry view models.
 * Initialising stores the sequence and then hands the mirror two functions: one reads the current
 * entries, the other wraps a single entry in a view model. The mirror holds the list, and the list
 * key and the header's accessors read from it, while names are asked of the sequence directly.
 */
#include "VRNKPLPageLayoutManagerViewModel.h"

#include "ViewModels/VRNKPLPageContainerRepresentationViewModel/VRNKPLPageContainerRepresentationViewModel.h"

#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

PLATFORM_DEFINE_CLASS(VRNKPLPageLayoutManagerViewModel, [](platform::Class &c) {
    c.addProperty(QStringLiteral("pageLayoutManager"),
                  &VRNKPLPageLayoutManagerViewModel::pageLayoutManager);
    const QString model = QStringLiteral("pageLayoutManager");
    for (const char *key : {"layoutManagerFlags", "doublePages", "rightFirstPage",
                            "pageIndexOffset", "pageIndexNumberingStyle"})
        VRNViewModel::addReadThroughProperty(c, QString::fromLatin1(key), model);
    platform::PropertyAccessor list;
    // Reads the mirror itself, not the sequence. No setter is given, so the list cannot be
    // replaced through this key.
    list.get = [](const platform::Object &object) {
        return static_cast<const VRNKPLPageLayoutManagerViewModel &>(object).m_spreads.itemsValue();
    };
    c.addProperty(QStringLiteral("pageContainerRepresentationViewModels"), std::move(list));
})

VRNKPLPageLayoutManagerViewModel::VRNKPLPageLayoutManagerViewModel()
    : m_spreads(*this, QStringLiteral("pageContainerRepresentationViewModels"))
{
}

std::shared_ptr<VRNKPLPageLayoutManagerViewModel>
VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(
    const std::shared_ptr<KPLPageLayoutManager> &manager)
{
    auto viewModel = platform::create<VRNKPLPageLayoutManagerViewModel>();
    viewModel->initWithPageLayoutManager(manager);
    return viewModel;
}

void VRNKPLPageLayoutManagerViewModel::initWithPageLayoutManager(
    const std::shared_ptr<KPLPageLayoutManager> &manager)
{
    {
        // The inner block releases the lock before the mirror is set up, so reading the sequence
        // and building view models do not run under it. The sequence is stored first, so
        // pageLayoutManager() already returns it by then.
        std::lock_guard guard(m_lock);
        m_pageLayoutManager = manager;
    }
    if (!manager)
        return;
    // A strong pointer in the function below would keep the sequence alive for as long as the
    // function exists.
    std::weak_ptr<KPLPageLayoutManager> weakManager = manager;
    m_spreads.observe(
        manager, QStringLiteral("pageContainerRepresentations"),
        [weakManager] {
            QList<platform::ObjectPtr> spreads;
            // Once the sequence is gone the list is simply empty.
            if (const auto held = weakManager.lock())
                for (const auto &spread : held->pageContainerRepresentations())
                    spreads.append(spread);
            return spreads;
        },
        [](const platform::ObjectPtr &item) -> platform::ObjectPtr {
            const auto entry = std::dynamic_pointer_cast<KPLPageContainerRepresentation>(item);
            // An item of another class gets no view model.
            if (!entry)
                return nullptr;
            // Created through the class object, so viewModelItemClass() alone decides what the
            // list holds; the cast requires that class to be the entry view model or derived from
            // it.
            auto viewModel = std::dynamic_pointer_cast<VRNKPLPageContainerRepresentationViewModel>(
                viewModelItemClass().createInstance());
            if (viewModel)
                viewModel->initWithPageContainerRepresentation(entry);
            return viewModel;
        });
}

const platform::Class &VRNKPLPageLayoutManagerViewModel::viewModelItemClass()
{
    return VRNKPLPageContainerRepresentationViewModel::staticClass();
}

std::shared_ptr<KPLPageLayoutManager> VRNKPLPageLayoutManagerViewModel::pageLayoutManager() const
{
    std::lock_guard guard(m_lock);
    return m_pageLayoutManager;
}

platform::ObjectPtr VRNKPLPageLayoutManagerViewModel::modelObject() const
{
    return pageLayoutManager();
}

QStringList VRNKPLPageLayoutManagerViewModel::arrayOfPageContainerNames() const
{
    const auto manager = pageLayoutManager();
    // Without a sequence there are no names, and the caller gets an empty list.
    return manager ? manager->arrayOfPageContainerNames() : QStringList();
}
