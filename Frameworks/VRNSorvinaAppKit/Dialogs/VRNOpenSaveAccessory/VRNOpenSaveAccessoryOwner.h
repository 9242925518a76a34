#pragma once

#include <cstdint>
#include <memory>

class VRNEncodingPopUpButton;
namespace platform {
class Button;
class View;
} // namespace platform

// The encoding accessory of the open and save panels of plain-text files:
// a pop-up of the user's text encodings (with "Automatic" first when asked)
// and a check box below it. The owner keeps the accessory's parts.
class VRNOpenSaveAccessoryOwner
{
public:
    // The accessory view, the pop-up set to the encoding; the pop-up and
    // the check box are handed out through the pointers that are given.
    static std::shared_ptr<platform::View>
    encodingAccessory(std::uint32_t selectedEncoding, bool includeDefaultEntry,
                      std::shared_ptr<VRNEncodingPopUpButton> *encodingPopUp,
                      std::shared_ptr<platform::Button> *checkBox);

    std::shared_ptr<platform::View> accessoryView;
    std::shared_ptr<VRNEncodingPopUpButton> encodingPopUp;
    std::shared_ptr<platform::Button> checkBox;
};
