#pragma once

#include "Views/TextAttachmentEditors/VRNTextGeneratorEditorViewController.h"

#include <QList>

class VRNMultiLevelNumber;
namespace platform {
class Button;
class PopUpButton;
} // namespace platform

// The editor of chapter number fields: whether the field starts a new
// sequence, and its number, chosen from the numbers that may follow the
// chapter field before it (2, 1.3 or 1.2.1 after 1.2) or, for a new
// sequence, from 1, 1.1, 1.1.1 and deeper. Apply gives the field that
// number as one undo step; the fields after it are renumbered.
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

    void restartNumberingChanged(platform::Object *sender);

protected:
    void loadView() override;
    void applyTo(const std::shared_ptr<VRNTextFieldAttachment> &field, qint64 index) override;

private:
    // The number of the chapter field before the edited one (null: none).
    std::shared_ptr<VRNMultiLevelNumber> previousNumber() const;
    void fillNumbers(qint64 preferredLevels);

    std::shared_ptr<platform::Button> m_restart;
    std::shared_ptr<platform::PopUpButton> m_numbers;
    QList<std::shared_ptr<VRNMultiLevelNumber>> m_offered;
};
