#pragma once

#include "Views/TextAttachmentEditors/VRNTextGeneratorEditorViewController.h"

// The editor of page number fields: it tells what the field shows (the
// number of its page or the document's page count); the field has nothing
// to edit, so Apply changes nothing.
class VRNPageNumberTGEditorViewController : public VRNTextGeneratorEditorViewController
{
    PLATFORM_OBJECT(VRNPageNumberTGEditorViewController, VRNTextGeneratorEditorViewController)

public:
    VRNTextGenerator *textGenerator() const override;
    void setCurrentAttachment(const std::shared_ptr<VRNTextAttachment> &attachment,
                              qint64 index) override;
    QString description() const;

protected:
    void loadView() override;

private:
    std::shared_ptr<platform::TextField> m_description;
};
