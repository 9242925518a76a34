#pragma once

#include "Views/TextAttachmentEditors/VRNTextGeneratorEditorViewController.h"

class KPLGenericStyle;
namespace platform {
class ComboBox;
class PopUpButton;
class TextField;
} // namespace platform

// The editor of date fields: the date pattern (typed, or one of the
// document's date styles from the list), which date the field shows (the
// current date, a time stamp, the creation or the save date) and a preview
// of the field with them. Apply restyles the field with a date style of the
// pattern and the chosen kind, as one undo step of the document.
class VRNDateTGEditorViewController : public VRNTextGeneratorEditorViewController
{
    PLATFORM_OBJECT(VRNDateTGEditorViewController, VRNTextGeneratorEditorViewController)

public:
    VRNTextGenerator *textGenerator() const override;

    void setCurrentAttachment(const std::shared_ptr<VRNTextAttachment> &attachment,
                              qint64 index) override;

    // A date style of the document model with the pattern as its format
    // and name (null without a model).
    std::shared_ptr<KPLGenericStyle> styleWithPattern(const QString &pattern) const;
    // The document's date style patterns, in the manager's order.
    QStringList datePatterns() const;
    QString pattern() const;
    void setPattern(const QString &pattern);
    qint64 subType() const;
    void setSubType(qint64 subType);
    QString previewText() const;

    std::shared_ptr<platform::ComboBox> patternComboBox() const { return m_pattern; }
    std::shared_ptr<platform::PopUpButton> subTypeButton() const { return m_subType; }

    void dateFormatStringChanged(platform::Object *sender);

protected:
    void loadView() override;
    void applyTo(const std::shared_ptr<VRNTextFieldAttachment> &field, qint64 index) override;

private:
    void fillControls();
    void updatePreview();

    std::shared_ptr<platform::ComboBox> m_pattern;
    std::shared_ptr<platform::PopUpButton> m_subType;
    std::shared_ptr<platform::TextField> m_preview;
};
