#pragma once

namespace platform {
class Object;
}

// What a shape creator's parameter editor (a view controller) may offer the
// shape parameter panel beyond showing its view: the panel's reset button
// sends resetToDefaults to an editor that has this interface.
class VRNShapeEditorViewController
{
public:
    virtual ~VRNShapeEditorViewController() = default;
    // Gives every edited shape its creator's default parameters.
    virtual void resetToDefaults(platform::Object *sender) = 0;
};
