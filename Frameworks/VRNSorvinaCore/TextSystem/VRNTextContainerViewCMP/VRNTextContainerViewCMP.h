#pragma once

#include "Interface/Menu.h"
#include "Runtime/Object.h"

#include <mutex>

// The shared provider of the entries that the system text views' context
// menu adds to the platform's default text menu: one menu of entries put
// after the paste entry (or at the top), one appended at the end. The
// entries send insert commands of the text views along the responder chain.
// One instance per process, made on first use and never freed; the menus
// are read and replaced under the provider's lock.
class VRNTextContainerViewCMP : public platform::Object
{
    PLATFORM_OBJECT(VRNTextContainerViewCMP, platform::Object)

    VRNTextContainerViewCMP() = default;
    void init() override;
    static std::shared_ptr<VRNTextContainerViewCMP> sharedContextMenuProvider();

    platform::MenuPtr contextMenuToPrepend() const;
    void setContextMenuToPrepend(const platform::MenuPtr &menu);
    platform::MenuPtr contextMenuToAppend() const;
    void setContextMenuToAppend(const platform::MenuPtr &menu);

private:
    mutable std::mutex m_lock;
    platform::MenuPtr m_prepend;
    platform::MenuPtr m_append;
};
