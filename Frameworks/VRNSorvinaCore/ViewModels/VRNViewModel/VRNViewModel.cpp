#include "VRNViewModel.h"

#include "Runtime/Error.h"
#include "Runtime/Log.h"

PLATFORM_DEFINE_CLASS(VRNViewModel, [](platform::Class &c) {
    c.addProperty(QStringLiteral("active"), &VRNViewModel::isActive, &VRNViewModel::setActive);
})

void VRNViewModel::init()
{
    platform::Object::init();
    {
        std::lock_guard guard(m_lock);
        m_active = true;
    }
    didBecomeActive();
}

const platform::Class *VRNViewModel::viewModelClassForModelClass(const platform::Class &modelClass)
{
    const QString name = QStringLiteral("VRN%1ViewModel").arg(modelClass.name());
    const platform::Class *found = platform::Class::named(name);
    if (!found)
        platform::log(
            QStringLiteral("VRNViewModel: Cannot create view model class %1 for model class %2")
                .arg(name, modelClass.name()));
    return found;
}

bool VRNViewModel::isActive() const
{
    std::lock_guard guard(m_lock);
    return m_active;
}

void VRNViewModel::setActive(bool active)
{
    if (active == m_active)
        return;
    if (!active) {
        willBecomeInactive();
        setValueNotifying(m_active, false, QStringLiteral("active"));
    } else {
        setValueNotifying(m_active, true, QStringLiteral("active"));
        didBecomeActive();
    }
}

void VRNViewModel::logFailedSet(const QString &key, const platform::Object *object,
                                const platform::Error &error)
{
    platform::log(QStringLiteral("Could not set property %1 of %2. Error:%3")
                      .arg(key, object ? object->description() : QStringLiteral("(null)"),
                           error.localizedDescription()));
}
