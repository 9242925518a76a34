/*
 * Links the text style pop-ups to a style manager: it finds the manager's view model, lists its
 * styles, shows a stroke's style and returns the chosen one. Listed styles stay with the manager,
 * as a choice is handed out as a copy, and a stroke's style is therefore found in the menu by name
 * and not by identity.
 */
#include "DSSPTextStyleMenu.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyleManager.h"
#include "ViewModels/VRNKPLTextStyleManagerViewModel/VRNKPLTextStyleManagerViewModel.h"

#include "AppKit/QORBinding/QORSelectionMarker.h"

#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"

namespace dssp {

std::shared_ptr<VRNKPLTextStyleManagerViewModel>
textStyleManagerViewModelFor(const std::shared_ptr<KPLDoc> &model,
                             const std::shared_ptr<VRNKPLTextStyleManagerViewModel> &current)
{
    KPLGenericStyleManagerPtr manager =
        model ? KPLGenericStyleManagerPtr(model->textStyleManager()) : nullptr;
    // Covers both a missing document model and a model that has no manager.
    if (!manager)
        manager = KPLDefaultStyleManager<KPLTextStyleManager>();
    // Returning the same object lets callers compare pointers to see whether their menu must be
    // refilled.
    if (current && current->styleManager() == manager)
        return current;
    return VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
        VRNKPLTextStyleManagerViewModel>(manager);
}

void fillTextStylePopup(platform::PopUpButton &popup,
                        const std::shared_ptr<VRNKPLTextStyleManagerViewModel> &styles)
{
    popup.removeAllItems();
    const KPLGenericStyleManagerPtr manager = styles ? styles->styleManager() : nullptr;
    // The items were removed before this check, so without a manager the pop-up ends up empty.
    if (!manager)
        return;
    for (const KPLGenericStylePtr &style : manager->styles()) {
        auto item = platform::create<platform::MenuItem>(style->name(), QString());
        item->setRepresentedObject(platform::toVariant(platform::ObjectPtr(style)));
        popup.addItem(item);
    }
}

void showTextStyle(platform::PopUpButton &popup, const QVariant &style)
{
    const auto shown =
        qor::isSelectionMarker(style)
            ? nullptr
            : std::dynamic_pointer_cast<KPLGenericStyle>(platform::objectFromVariant(style));
    // Index -1 clears the selection, so a style shown earlier does not linger when the strokes
    // differ.
    popup.selectItemAtIndex(shown ? popup.indexOfItemWithTitle(shown->name()) : -1);
}

platform::ObjectPtr chosenTextStyle(const platform::PopUpButton &popup)
{
    const platform::MenuItemPtr item = popup.selectedItem();
    const auto style = item ? std::dynamic_pointer_cast<KPLGenericStyle>(
                                  platform::objectFromVariant(item->representedObject()))
                            : nullptr;
    // No selected item, or an item that represents no style, ends here with null, which callers
    // take as nothing to write.
    if (!style)
        return nullptr;
    // New objects link a copy of a listed style, as with the current style.
    const KPLObjectList copies = KPLObject::arrayOfCopiedObjects({style}, 3);
    return copies.isEmpty() ? nullptr : platform::ObjectPtr(copies.first());
}

} // namespace dssp
