/*
 * Hands out the cached child while it wraps the object the link gives, and otherwise queues one
 * rebuild, which asks the link again when it runs.
 */
#include "VRNViewModelChild.h"

#include "ViewModels/VRNViewModel/VRNViewModel.h"

#include "Categories/ObjectExtensions.h"

std::shared_ptr<VRNViewModel> VRNViewModelChild::get(const platform::Object &parent,
                                                     const QString &key, const Link &link,
                                                     const Make &make) const
{
    if (m_scheduled)
        return m_child;
    if (m_child && m_child->modelObject().get() == link().get())
        return m_child;
    m_scheduled = true;
    auto *owner = const_cast<platform::Object *>(&parent);
    // The block holds the parent, and the parent holds this slot.
    QORFoundation::performBlockOnMainThread(
        owner->self(),
        [this, key, link, make](const platform::ObjectPtr &target) {
            target->willChangeValueForKey(key);
            m_child.reset();
            m_child = make(link());
            // Cleared before the did-change notice, so an observer reading the child there can
            // queue a further rebuild if the link has moved on.
            m_scheduled = false;
            target->didChangeValueForKey(key);
        },
        false);
    return m_child;
}
