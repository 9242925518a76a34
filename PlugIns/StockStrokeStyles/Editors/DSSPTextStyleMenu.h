#pragma once

#include "Runtime/Object.h"

#include <memory>

class KPLDoc;
class VRNKPLTextStyleManagerViewModel;

namespace platform {
class PopUpButton;
}

// The text style pop-up of the dimension and path text editors.
namespace dssp {

// The view model of the document model's text styles, or of the
// application's without a model or without its manager. The current one
// when it already shows that manager.
std::shared_ptr<VRNKPLTextStyleManagerViewModel>
textStyleManagerViewModelFor(const std::shared_ptr<KPLDoc> &model,
                             const std::shared_ptr<VRNKPLTextStyleManagerViewModel> &current);

// Fills the pop-up with the manager's styles by name (each item represents
// its style).
void fillTextStylePopup(platform::PopUpButton &popup,
                        const std::shared_ptr<VRNKPLTextStyleManagerViewModel> &styles);
// Selects the item of the style's name (none for a marker or no style).
void showTextStyle(platform::PopUpButton &popup, const QVariant &style);
// A link copy of the chosen item's style, or null.
platform::ObjectPtr chosenTextStyle(const platform::PopUpButton &popup);

} // namespace dssp
