#pragma once

#include "Views/TextAttachmentEditors/VRNTextGeneratorEditorViewController.h"

namespace platform {
class Button;
}

// The editor of index markers: whether the marked word is the main
// appearance of its entry (its page number then stands out in the index).
// Apply sets it as one undo step of the document; an unchanged flag adds
// no step.
class VRNIndexMarkerTGEditorViewController : public VRNTextGeneratorEditorViewController
{
    PLATFORM_OBJECT(VRNIndexMarkerTGEditorViewController, VRNTextGeneratorEditorViewController)

public:
    VRNTextGenerator *textGenerator() const override;
    void setCurrentAttachment(const std::shared_ptr<VRNTextAttachment> &attachment,
                              qint64 index) override;

    bool isMainAppearance() const;
    void setMainAppearance(bool main);
    std::shared_ptr<platform::Button> mainAppearanceButton() const { return m_main; }

protected:
    void loadView() override;
    void applyTo(const std::shared_ptr<VRNTextFieldAttachment> &field, qint64 index) override;

private:
    std::shared_ptr<platform::Button> m_main;
};
