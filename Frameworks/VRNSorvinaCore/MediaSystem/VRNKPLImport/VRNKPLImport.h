#pragma once

#include "Documents/ViewController.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <memory>

class VRNEncodingPopUpButton;
namespace platform {
class Button;
class PopUpButton;
} // namespace platform

// Kinds of content for UTIsForImportType (a bit set; 7 asks for all three).
enum VRNKPLImportType : unsigned {
    VRNKPLImportTypeImage = 1,
    VRNKPLImportTypeText = 2,
    VRNKPLImportTypePDF = 4,
};

// The open panel through which the user chooses files to import, with an
// accessory that holds the import options: how frame and content are fitted
// (the adjust rule), the text encoding of a plain-text file and whether a
// rich-text file is read as plain text. The choices are remembered in the
// user defaults; the panel opens in the folder of the last import.
//
// One instance lives for the whole process; main thread only.
class VRNKPLImport : public platform::Object
{
    PLATFORM_OBJECT(VRNKPLImport, platform::Object)

    VRNKPLImport();
    void init() override;

    // Made on first use; null when its accessory cannot be made.
    static std::shared_ptr<VRNKPLImport> sharedImportObject();

    // The importable type identifiers of the content kinds in the mask: the
    // image handler's, then the text handler's, then the PDF handler's.
    static QStringList UTIsForImportType(unsigned mask);

    // Fills a pop-up with the adjust rules that placed content may follow,
    // each item tagged with its rule, in the order the import panel shows
    // them (replacing the pop-up's items).
    static void addAdjustRuleItems(platform::PopUpButton &popUp);

    // Runs the panel modally with the allowed types and answers the chosen
    // files, or nothing when the panel was cancelled. The adjust rule is read
    // and written through its pointer (its pop-up is enabled only for a rule
    // other than 0); the text controls are enabled only when both the
    // encoding and the flag pointers are given, and then fill them.
    static QList<QUrl> selectFilesToImportWithTypes(const QStringList &types, bool multiSelection,
                                                    const QString &title, unsigned *adjustRule,
                                                    std::uint32_t *encoding, bool *ignoreRichText);

    std::shared_ptr<platform::ViewController> accessoryViewController() const
    {
        return m_accessoryViewController;
    }
    void setAccessoryViewController(const std::shared_ptr<platform::ViewController> &controller)
    {
        m_accessoryViewController = controller;
    }

    // The accessory's controls (valid once the accessory exists).
    const std::shared_ptr<platform::PopUpButton> &importAdjustPopup() const
    {
        return m_importAdjustPopup;
    }
    const std::shared_ptr<VRNEncodingPopUpButton> &encodingPopupButton() const
    {
        return m_encodingPopupButton;
    }
    const std::shared_ptr<platform::Button> &noRichTextCheckBox() const
    {
        return m_noRichTextCheckBox;
    }

private:
    QList<QUrl> runPanel(const QStringList &types, bool multiSelection, const QString &title,
                         unsigned *adjustRule, std::uint32_t *encoding, bool *ignoreRichText);
    void makeAccessory();

    std::shared_ptr<platform::ViewController> m_accessoryViewController;
    std::shared_ptr<platform::PopUpButton> m_importAdjustPopup;
    std::shared_ptr<VRNEncodingPopUpButton> m_encodingPopupButton;
    std::shared_ptr<platform::Button> m_noRichTextCheckBox;
};
