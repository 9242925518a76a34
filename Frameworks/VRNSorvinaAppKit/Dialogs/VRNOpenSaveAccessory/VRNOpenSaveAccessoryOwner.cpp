/*
 * Builds the view that open and save panels show for plain-text files: a label, the encoding
 * pop-up beside it and a check box underneath, at fixed positions. The owner is a local that holds
 * the parts while they are put together, so a caller that wants to read the pop-up or the check
 * box later has to ask for them through the two out pointers.
 */
#include "Dialogs/VRNOpenSaveAccessory/VRNOpenSaveAccessoryOwner.h"

#include "VRNSorvinaAppKit.h"

#include "AppKit/Encodings/VRNEncodingManager.h"
#include "AppKit/Encodings/VRNEncodingPopUpButtonCell.h"

#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/View.h"

#include <QWidget>

using namespace platform;

namespace {

QString accessoryText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNSorvinaDocumentController"));
}

} // namespace

std::shared_ptr<View> VRNOpenSaveAccessoryOwner::encodingAccessory(
    std::uint32_t selectedEncoding, bool includeDefaultEntry,
    std::shared_ptr<VRNEncodingPopUpButton> *encodingPopUp, std::shared_ptr<Button> *checkBox)
{
    // Null out pointers are allowed and skipped. The check box gets no state, target or action
    // here.
    VRNOpenSaveAccessoryOwner owner;
    owner.accessoryView = create<View>(Rect(0, 0, 420, 64));
    auto label = create<TextField>(Rect(8, 35, 120, 22));
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    label->setStringValue(accessoryText(QStringLiteral("EncodingAccessoryLabel")));
    owner.accessoryView->addSubview(label);
    owner.encodingPopUp = create<VRNEncodingPopUpButton>(Rect(132, 32, 280, 26));
    owner.accessoryView->addSubview(owner.encodingPopUp);
    owner.checkBox = create<Button>(Rect(132, 4, 280, 24),
                                    accessoryText(QStringLiteral("EncodingAccessoryCheckBox")),
                                    ButtonType::Switch);
    owner.accessoryView->addSubview(owner.checkBox);
    VRNEncodingManager::sharedInstance()->setupPopUpCell(owner.encodingPopUp->encodingCell(),
                                                         selectedEncoding, includeDefaultEntry);
    // Panels lay their accessory out by its size.
    owner.accessoryView->widget()->setMinimumSize(420, 64);
    if (encodingPopUp)
        *encodingPopUp = owner.encodingPopUp;
    if (checkBox)
        *checkBox = owner.checkBox;
    return owner.accessoryView;
}
