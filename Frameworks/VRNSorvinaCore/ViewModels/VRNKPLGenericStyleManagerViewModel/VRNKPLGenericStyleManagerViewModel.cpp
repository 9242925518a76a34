/*
 * Keeps a list of style view models in step with the styles of a manager. initWithStyleManager
 * stores the manager under the lock and then starts the mirror, giving it one function that
 * collects the manager's styles and one that wraps a single style through makeItemViewModel. That
 * method asks the virtual viewModelItemClass which class to build, so a subclass can change the
 * items by overriding either of the two. The type name and the style names are read from the
 * manager on request and are empty without one.
 */
#include "VRNKPLGenericStyleManagerViewModel.h"

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "VRNSorvinaCore.h"

namespace {
} // namespace

PLATFORM_DEFINE_CLASS(VRNKPLGenericStyleManagerViewModel, [](platform::Class &c) {
    using VM = VRNKPLGenericStyleManagerViewModel;
    c.addProperty(QStringLiteral("styleManager"), &VM::styleManager);
    platform::PropertyAccessor list;
    list.get = [](const platform::Object &object) {
        return static_cast<const VM &>(object).m_styleViewModels.itemsValue();
    };
    c.addProperty(QStringLiteral("styleViewModels"), std::move(list));
    c.addProperty(QStringLiteral("arrayOfStyleNames"), &VM::arrayOfStyleNames);
    c.addProperty(QStringLiteral("localizedManagedStyleTypeName"),
                  &VM::localizedManagedStyleTypeName);
})

VRNKPLGenericStyleManagerViewModel::VRNKPLGenericStyleManagerViewModel()
    : m_styleViewModels(*this, QStringLiteral("styleViewModels"))
{
}

void VRNKPLGenericStyleManagerViewModel::initWithStyleManager(
    const KPLGenericStyleManagerPtr &manager)
{
    {
        // The inner scope releases the lock before observe is called, so the mirror's functions do
        // not start out under it.
        std::lock_guard guard(m_lock);
        m_styleManager = manager;
    }
    if (!manager)
        return;
    // The collecting function holds the manager weakly, so it does not keep it alive; once the
    // manager is gone it gives an empty list.
    std::weak_ptr<KPLGenericStyleManager> weakManager = manager;
    m_styleViewModels.observe(
        manager, QStringLiteral("styles"),
        [weakManager] {
            QList<platform::ObjectPtr> styles;
            if (const auto held = weakManager.lock())
                for (const auto &style : held->styles())
                    styles.append(style);
            return styles;
        },
        [this](const platform::ObjectPtr &item) -> platform::ObjectPtr {
            // The virtual call lets a subclass choose the item. An object that is not a style
            // becomes null in the cast, and makeItemViewModel then answers null.
            return makeItemViewModel(std::dynamic_pointer_cast<KPLGenericStyle>(item));
        });
}

KPLGenericStyleManagerPtr VRNKPLGenericStyleManagerViewModel::styleManager() const
{
    std::lock_guard guard(m_lock);
    return m_styleManager;
}

platform::ObjectPtr VRNKPLGenericStyleManagerViewModel::modelObject() const
{
    return styleManager();
}

const platform::Class &VRNKPLGenericStyleManagerViewModel::viewModelItemClass() const
{
    return VRNKPLGenericStyleViewModel::staticClass();
}

std::shared_ptr<VRNKPLGenericStyleViewModel> VRNKPLGenericStyleManagerViewModel::makeItemViewModel(
    const std::shared_ptr<KPLGenericStyle> &style) const
{
    if (!style)
        return nullptr;
    return VRNKPLGenericStyleViewModel::viewModelForStyle(viewModelItemClass(), style);
}

std::shared_ptr<VRNKPLGenericStyleViewModel>
VRNKPLGenericStyleManagerViewModel::styleViewModelAt(qsizetype index) const
{
    const QList<platform::ObjectPtr> &items = styleViewModels();
    if (index < 0 || index >= items.size())
        return nullptr;
    // The cast is unchecked, so whatever is put into the list through
    // mutableArrayOfStyleViewModels must be a style view model too.
    return std::static_pointer_cast<VRNKPLGenericStyleViewModel>(items.at(index));
}

QString VRNKPLGenericStyleManagerViewModel::localizedManagedStyleTypeName() const
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    return manager ? manager->managedStyleTypeName() : QString();
}

QStringList VRNKPLGenericStyleManagerViewModel::arrayOfStyleNames() const
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    return manager ? manager->arrayOfStyleNames() : QStringList();
}

QString VRNKPLGenericStyleManagerViewModel::menuTitleForNoSelection()
{
    const QString key = QStringLiteral("KPLGenericStyleManagerNoneStyle");
    const QString title =
        VRNSorvinaCore::localizedString(key, QStringLiteral("KPLGenericStyleManager"));
    // A result equal to the key is taken as a missing translation and becomes a null string, so
    // the raw key never reaches a menu.
    return title == key ? QString() : title;
}
