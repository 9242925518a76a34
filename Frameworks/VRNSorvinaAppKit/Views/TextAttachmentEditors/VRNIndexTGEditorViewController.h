#pragma once

#include "Views/TextAttachmentEditors/VRNTextGeneratorEditorViewController.h"

#include <QVariantMap>

class KPLGenericStyle;
class VRNKPLGenericStyleManagerViewModel;
class VRNStylePopUpButton;
namespace platform {
class TextField;
}

// The texts of the index editor's pop-ups for no index and for no style,
// from the string table "VRNIndexTextGenerator" of this framework.
extern const QString &VRNIndexTextGeneratorNoIndex();
extern const QString &VRNIndexTextGeneratorNoGroupStyle();
extern const QString &VRNIndexTextGeneratorNoEntryStyle();
extern const QString &VRNIndexTextGeneratorNoMainPageNumberStyle();
extern const QString &VRNIndexTextGeneratorNoMainPrefixStyle();

// The editor of index fields: which of the document's indexes the field
// writes, the paragraph styles of its group and entry lines, the character
// styles of main page numbers and of the text around them, and the texts of
// the layout (between an entry and its pages, between pages, and around the
// page of a main appearance). The pop-ups list the document's indexes,
// paragraph styles and character styles through their managers' view
// models. Apply gives the field a style with these values as one undo step.
class VRNIndexTGEditorViewController : public VRNTextGeneratorEditorViewController
{
    PLATFORM_OBJECT(VRNIndexTGEditorViewController, VRNTextGeneratorEditorViewController)

public:
    enum TextKind { Separator, PageNumberSeparator, MainMarkerPrefix, MainMarkerPostfix };
    enum StyleKind { IndexSource, GroupStyle, EntryStyle, MainPageNumberStyle, MainPrefixStyle };

    VRNTextGenerator *textGenerator() const override;
    void setCurrentAttachment(const std::shared_ptr<VRNTextAttachment> &attachment,
                              qint64 index) override;

    QString text(TextKind kind) const;
    void setText(TextKind kind, const QString &text);
    std::shared_ptr<platform::TextField> textField(TextKind kind) const;

    // The pop-up of the index or of one of the styles, and its choice (null:
    // no index, or no change of style).
    std::shared_ptr<VRNStylePopUpButton> popUp(StyleKind kind) const;
    std::shared_ptr<VRNStylePopUpButton> indexPopup() const { return popUp(IndexSource); }
    std::shared_ptr<VRNStylePopUpButton> groupStylePopup() const { return popUp(GroupStyle); }
    std::shared_ptr<VRNStylePopUpButton> entryStylePopup() const { return popUp(EntryStyle); }
    std::shared_ptr<VRNStylePopUpButton> mainPageNumberStylePopup() const
    {
        return popUp(MainPageNumberStyle);
    }
    std::shared_ptr<VRNStylePopUpButton> mainPrefixStylePopup() const
    {
        return popUp(MainPrefixStyle);
    }
    std::shared_ptr<KPLGenericStyle> chosenStyle(StyleKind kind) const;
    void chooseStyle(StyleKind kind, const std::shared_ptr<KPLGenericStyle> &style);

    // The nine parameters of the index the controls show, under the keys
    // "separator", "pageNumberSeparator", "mainMarkerPrefix",
    // "mainMarkerPostfix", "indexSource", "indexGroupStyle",
    // "indexEntryStyle", "indexMainPageNumberStyle" and
    // "indexMainPrefixStyle"; a missing value is a null variant.
    QVariantMap indexParameters() const;

protected:
    void loadView() override;
    void applyTo(const std::shared_ptr<VRNTextFieldAttachment> &field, qint64 index) override;

private:
    std::shared_ptr<platform::TextField> m_texts[4];
    std::shared_ptr<VRNStylePopUpButton> m_popUps[5];
    // The view models the pop-ups list: indexes, paragraph styles and
    // character styles of the field's document.
    std::shared_ptr<VRNKPLGenericStyleManagerViewModel> m_indexViewModel;
    std::shared_ptr<VRNKPLGenericStyleManagerViewModel> m_paragraphViewModel;
    std::shared_ptr<VRNKPLGenericStyleManagerViewModel> m_characterViewModel;
};
