#pragma once

#include "Views/TextAttachmentEditors/VRNTextGeneratorEditorViewController.h"

namespace platform {
class TextField;
}

// The editor of index fields: the texts of the index's layout (between an
// entry and its pages, between pages, and around the page of a main
// appearance). Apply gives the field a style with those texts, keeping
// the index and the styles its old style names, as one undo step.
class VRNIndexTGEditorViewController : public VRNTextGeneratorEditorViewController
{
    PLATFORM_OBJECT(VRNIndexTGEditorViewController, VRNTextGeneratorEditorViewController)

public:
    enum TextKind { Separator, PageNumberSeparator, MainMarkerPrefix, MainMarkerPostfix };

    VRNTextGenerator *textGenerator() const override;
    void setCurrentAttachment(const std::shared_ptr<VRNTextAttachment> &attachment,
                              qint64 index) override;

    QString text(TextKind kind) const;
    void setText(TextKind kind, const QString &text);
    std::shared_ptr<platform::TextField> textField(TextKind kind) const;

protected:
    void loadView() override;
    void applyTo(const std::shared_ptr<VRNTextFieldAttachment> &field, qint64 index) override;

private:
    std::shared_ptr<platform::TextField> m_texts[4];
};
