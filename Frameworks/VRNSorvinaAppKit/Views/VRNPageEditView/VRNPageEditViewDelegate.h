#pragma once

#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include "Interface/Event.h"
#include "Runtime/Range.h"

#include <QList>

#include <memory>

class VRNPageEditView;

namespace platform {
class Menu;
}

// What the page overview asks of its host: it never changes the model
// itself. Every message has a default that does nothing.
class VRNPageEditViewDelegate
{
public:
    virtual ~VRNPageEditViewDelegate() = default;

    virtual void pageEditViewSelectionDidChange(VRNPageEditView &) {}
    virtual void pageEditViewDoubleClickOnPageContainerRepresentation(
        VRNPageEditView &, const KPLPageContainerRepresentationPtr &, platform::EventModifierFlags)
    {
    }
    virtual void pageEditViewDoubleClickOnPageRepresentation(VRNPageEditView &,
                                                             const KPLPageRepresentationPtr &,
                                                             platform::EventModifierFlags)
    {
    }
    // The pages go to the global page index; side 0 none, 1 left, 2 right.
    virtual bool pageEditViewMovePages(VRNPageEditView &, const QList<KPLPageRepresentationPtr> &,
                                       qint64 /*toIndex*/, qint64 /*side*/)
    {
        return false;
    }
    virtual bool pageEditViewApplyMasterContainer(VRNPageEditView &, const KPLPageContainerPtr &,
                                                  const platform::Range & /*globalPageIndexes*/)
    {
        return false;
    }
    virtual std::shared_ptr<platform::Menu> contextMenuForPageEditView(VRNPageEditView &)
    {
        return nullptr;
    }
};
