#pragma once

#include "Views/TextAttachmentEditors/VRNTextGeneratorEditorViewController.h"

#include <QList>

class KPLGenericStyle;
class VRNKPLNumberingStyleManagerViewModel;
class VRNKPLTextParagraphStyleManagerViewModel;
class VRNMultiLevelNumber;
class VRNStylePopUpButton;
namespace platform {
class Button;
class PopUpButton;
} // namespace platform

// The editor of chapter number fields: whether the field starts a new
// sequence, and its number, chosen from the numbers that may follow the
// chapter field before it (2, 1.3 or 1.2.1 after 1.2) or, for a new
// sequence, from 1, 1.1, 1.1.1 and deeper. Apply gives the field that
// number as one undo step; the fields after it are renumbered. The field's
// style links the numbering style that writes the number and, optionally, a
// paragraph style given to the field's paragraph; both are chosen from the
// document's styles, listed through their managers' view models, and Apply
// restyles the field in the same undo step.
class VRNChapterNumberTGEditorViewController : public VRNTextGeneratorEditorViewController
{
    PLATFORM_OBJECT(VRNChapterNumberTGEditorViewController, VRNTextGeneratorEditorViewController)

public:
    VRNTextGenerator *textGenerator() const override;
    void setCurrentAttachment(const std::shared_ptr<VRNTextAttachment> &attachment,
                              qint64 index) override;

    bool restartsNumbering() const;
    void setRestartsNumbering(bool restart);
    // The numbers offered, as "1.2.3".
    QStringList offeredNumbers() const;
    QString chosenNumber() const;
    void chooseNumber(const QString &number);

    std::shared_ptr<platform::Button> restartButton() const { return m_restart; }
    std::shared_ptr<platform::PopUpButton> numberPopUp() const { return m_numbers; }
    std::shared_ptr<platform::PopUpButton> numberingStylePopup() const { return m_numberingStyles; }
    std::shared_ptr<VRNStylePopUpButton> paragraphStylePopup() const { return m_paragraphStyles; }

    // The numbering style chosen (null without a field), and the paragraph
    // style chosen (null: none).
    std::shared_ptr<KPLGenericStyle> chosenNumberingStyle() const;
    void chooseNumberingStyle(const std::shared_ptr<KPLGenericStyle> &style);
    std::shared_ptr<KPLGenericStyle> chosenParagraphStyle() const;
    void chooseParagraphStyle(const std::shared_ptr<KPLGenericStyle> &style);

    void restartNumberingChanged(platform::Object *sender);

protected:
    void loadView() override;
    void applyTo(const std::shared_ptr<VRNTextFieldAttachment> &field, qint64 index) override;

private:
    // The number of the chapter field before the edited one (null: none).
    std::shared_ptr<VRNMultiLevelNumber> previousNumber() const;
    void fillNumbers(qint64 preferredLevels);
    // Lists the document's numbering and paragraph styles and selects those
    // of the field's style.
    void fillStyles();
    // The numbering style a field's style writes with: its own, else the
    // one the document links new fields to.
    std::shared_ptr<KPLGenericStyle>
    numberingStyleOfField(const std::shared_ptr<KPLGenericStyle> &fieldStyle) const;

    std::shared_ptr<platform::Button> m_restart;
    std::shared_ptr<platform::PopUpButton> m_numbers;
    std::shared_ptr<platform::PopUpButton> m_numberingStyles;
    std::shared_ptr<VRNStylePopUpButton> m_paragraphStyles;
    QList<std::shared_ptr<VRNMultiLevelNumber>> m_offered;
    std::shared_ptr<VRNKPLNumberingStyleManagerViewModel> m_numberingViewModel;
    std::shared_ptr<VRNKPLTextParagraphStyleManagerViewModel> m_paragraphViewModel;
};
