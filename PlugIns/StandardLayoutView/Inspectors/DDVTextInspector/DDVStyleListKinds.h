#pragma once

#include "Inspectors/DDVTextInspector/DDVStyleListInspectorPane.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "ViewModels/VRNKPLGenericStyleManagerViewModel/VRNKPLGenericStyleManagerViewModel.h"
#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

#include <memory>

// The parts of a style list's kind that follow from the kind's classes.
namespace ddvstylelist {

// The kind's manager of the document model; the application-wide one
// without a model, or for a model without that manager.
template <class Manager> auto managerOf(std::shared_ptr<Manager> (KPLDoc::*manager)() const)
{
    return
        [manager](const std::shared_ptr<KPLDoc> &model) -> std::shared_ptr<KPLGenericStyleManager> {
            std::shared_ptr<KPLGenericStyleManager> found = model ? ((*model).*manager)() : nullptr;
            return found ? found : KPLDefaultStyleManager<Manager>();
        };
}

template <class ManagerViewModel> auto managerViewModelOf()
{
    return [](const std::shared_ptr<KPLGenericStyleManager> &manager)
               -> std::shared_ptr<VRNKPLGenericStyleManagerViewModel> {
        return VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<ManagerViewModel>(
            manager);
    };
}

// A new style of the document model (none without one).
template <class Style> auto freshStyleOf()
{
    return [](const std::shared_ptr<KPLDoc> &model) -> std::shared_ptr<KPLGenericStyle> {
        return model ? KPLObject::createForDocument<Style>(model) : nullptr;
    };
}

template <class ViewModel> auto viewModelOf()
{
    return [](const std::shared_ptr<KPLGenericStyle> &style)
               -> std::shared_ptr<VRNKPLGenericStyleViewModel> {
        return VRNKPLGenericStyleViewModel::viewModelForStyle<ViewModel>(style);
    };
}

} // namespace ddvstylelist
