#pragma once

#include "Inspectors/DDVEditStyleDialogController/DDVEditStyleDialogController.h"

#include <QHash>
#include <QList>
#include <QVariantMap>

#include <memory>

class KPLColor;
class VRNFontFamiliesContainer;
class VRNKPLColorManagerViewModel;
class VRNKPLTextStyleManagerViewModel;
class VRNKPLTextStyleViewModel;
class VRNNumberField;

namespace platform {
class ComboBox;
class PopUpButton;
class TextView;
} // namespace platform

// The dialog that edits one or more character styles: name, keyboard
// shortcut, colour label, font family and face, size and kerning, the
// colours of the text, its underline, strikethrough, outline and shadow,
// those decorations themselves, expansion and skew, super- and subscript and
// the baseline offset, with a sample of the result. Several styles open at
// the first one's font. The rest is the style dialogs' common part.
class DDVEditTextStyleDialogController : public DDVEditStyleDialogController
{
    PLATFORM_OBJECT(DDVEditTextStyleDialogController, DDVEditStyleDialogController)

public:
    DDVEditTextStyleDialogController();
    ~DDVEditTextStyleDialogController() override;

    // Runs the dialog on the styles of the document model (null: the
    // application-wide styles): 1 for OK, 0 for Cancel.
    long editTextStyleViewModels(const QList<std::shared_ptr<VRNKPLTextStyleViewModel>> &viewModels,
                                 const std::shared_ptr<KPLDoc> &documentModel);
    void takeFamily(platform::Object *sender);
    void takeFace(platform::Object *sender);
    // The colour of the pop-up that sent it: its tag is the colour type
    // (0 text, 2 strikethrough, 3 outline, 4 underline) or ShadowColorTag.
    void takeColor(platform::Object *sender);
    static constexpr long ShadowColorTag = 5;

    const QList<std::shared_ptr<VRNKPLTextStyleViewModel>> &textStyleViewModels() const
    {
        return m_viewModels;
    }
    std::shared_ptr<platform::PopUpButton> familyPopup() const { return m_familyPopup; }
    std::shared_ptr<platform::PopUpButton> facePopup() const { return m_facePopup; }
    std::shared_ptr<VRNNumberField> sizeField() const { return m_sizeField; }
    std::shared_ptr<platform::PopUpButton> fontColorPopup() const { return m_colorPopup; }
    std::shared_ptr<platform::PopUpButton> underlineColorPopup() const
    {
        return m_underlineColorPopup;
    }
    std::shared_ptr<platform::PopUpButton> strikethroughColorPopup() const
    {
        return m_strikethroughColorPopup;
    }
    std::shared_ptr<platform::PopUpButton> outlineColorPopup() const { return m_outlineColorPopup; }
    std::shared_ptr<platform::PopUpButton> shadowColorPopup() const { return m_shadowColorPopup; }
    std::shared_ptr<platform::ComboBox> expansionFactor() const { return m_expansionFactor; }
    std::shared_ptr<platform::ComboBox> skewFactor() const { return m_skewFactor; }
    // The switches and fields bound to the style's properties, by key
    // ("expanded", "kerning" ...).
    std::shared_ptr<platform::Control> boundControl(const QString &key) const
    {
        return m_boundControls.value(key);
    }
    std::shared_ptr<platform::TextView> fontPreview() const { return m_preview; }

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    void endEditingStyles() override;

private:
    void setViewModels(const QList<std::shared_ptr<VRNKPLTextStyleViewModel>> &viewModels);
    void showFont();
    void fillFaces(int family);
    void fillColors();
    void fillColorPopup(platform::PopUpButton &popup, unsigned listType,
                        const std::shared_ptr<KPLColor> &current);
    void updatePreview();

    QList<std::shared_ptr<VRNKPLTextStyleViewModel>> m_viewModels;
    std::shared_ptr<VRNKPLColorManagerViewModel> m_colorManagerViewModel;
    std::shared_ptr<VRNKPLTextStyleManagerViewModel> m_textStyleManagerViewModel;
    std::shared_ptr<VRNFontFamiliesContainer> m_families;
    std::shared_ptr<platform::PopUpButton> m_familyPopup;
    std::shared_ptr<platform::PopUpButton> m_facePopup;
    std::shared_ptr<VRNNumberField> m_sizeField;
    std::shared_ptr<platform::PopUpButton> m_colorPopup;
    std::shared_ptr<platform::PopUpButton> m_underlineColorPopup;
    std::shared_ptr<platform::PopUpButton> m_strikethroughColorPopup;
    std::shared_ptr<platform::PopUpButton> m_outlineColorPopup;
    std::shared_ptr<platform::PopUpButton> m_shadowColorPopup;
    std::shared_ptr<platform::ComboBox> m_expansionFactor;
    std::shared_ptr<platform::ComboBox> m_skewFactor;
    QHash<QString, std::shared_ptr<platform::Control>> m_boundControls;
    std::shared_ptr<platform::TextView> m_preview;
    bool m_updating = false;
};
