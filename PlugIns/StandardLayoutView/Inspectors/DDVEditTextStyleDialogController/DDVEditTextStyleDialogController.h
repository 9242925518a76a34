#pragma once

#include "Documents/WindowController.h"

#include <QHash>
#include <QList>
#include <QVariantMap>

#include <memory>

class KPLColor;
class KPLDoc;
class QORArrayController;
class QORBinder;
class VRNColorLabelWidget;
class VRNFontFamiliesContainer;
class VRNKPLColorManagerViewModel;
class VRNKPLTextStyleManagerViewModel;
class VRNKPLTextStyleViewModel;
class VRNNumberField;
class VRNShortcutRecorderControl;

namespace platform {
class Button;
class ComboBox;
class Control;
class PopUpButton;
class TextField;
class TextView;
} // namespace platform

// The dialog that edits one or more character styles: name, keyboard
// shortcut, colour label, font family and face, size and kerning, the
// colours of the text, its underline, strikethrough, outline and shadow,
// those decorations themselves, expansion and skew, super- and subscript and
// the baseline offset, with a sample of the result. Its controls write to the styles' view models,
// whose setters are undoable property commands carried out at once; the caller brackets a run with
// a command sequence, ends it on OK and aborts it otherwise, so an edit is one undo step and Cancel
// restores every value. Several styles open at the first one's font; the name is edited only for
// one style. A shortcut taken by a menu item or by another style is refused
// with a beep and a sheet that says who has it. Runs application-modal; the window is made once.
// Main thread.
class DDVEditTextStyleDialogController : public platform::WindowController
{
    PLATFORM_OBJECT(DDVEditTextStyleDialogController, platform::WindowController)

public:
    DDVEditTextStyleDialogController();
    ~DDVEditTextStyleDialogController() override;

    // Runs the dialog on the styles of the document model (null: the
    // application-wide styles): 1 for OK, 0 for Cancel.
    long editTextStyleViewModels(const QList<std::shared_ptr<VRNKPLTextStyleViewModel>> &viewModels,
                                 const std::shared_ptr<KPLDoc> &documentModel);
    // OK (tag 1) and Cancel (tag 0).
    void closeDialog(platform::Object *sender);
    std::shared_ptr<platform::Button> okButton() const { return m_okButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }
    void takeName(platform::Object *sender);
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
    std::shared_ptr<platform::TextField> styleNameTextField() const { return m_nameField; }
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
    std::shared_ptr<VRNShortcutRecorderControl> shortcutRecorder() const
    {
        return m_shortcutRecorder;
    }
    std::shared_ptr<VRNColorLabelWidget> colorLabelControl() const { return m_colorLabelControl; }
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

private:
    void setViewModels(const QList<std::shared_ptr<VRNKPLTextStyleViewModel>> &viewModels);
    void showFont();
    void fillFaces(int family);
    void fillColors();
    void fillColorPopup(platform::PopUpButton &popup, unsigned listType,
                        const std::shared_ptr<KPLColor> &current);
    void showShortcutAndLabel();
    bool mayRecordShortcut(const QVariantMap &shortcut);
    void takeShortcut(const QVariantMap &shortcut);
    void takeColorLabel(long labelType);
    void updatePreview();

    QList<std::shared_ptr<VRNKPLTextStyleViewModel>> m_viewModels;
    std::shared_ptr<KPLDoc> m_documentModel;
    std::shared_ptr<VRNKPLColorManagerViewModel> m_colorManagerViewModel;
    std::shared_ptr<VRNKPLTextStyleManagerViewModel> m_textStyleManagerViewModel;
    std::shared_ptr<VRNFontFamiliesContainer> m_families;
    std::shared_ptr<QORArrayController> m_arrayController;
    std::shared_ptr<QORBinder> m_binder;
    std::shared_ptr<platform::TextField> m_nameField;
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
    std::shared_ptr<VRNShortcutRecorderControl> m_shortcutRecorder;
    std::shared_ptr<VRNColorLabelWidget> m_colorLabelControl;
    QHash<QString, std::shared_ptr<platform::Control>> m_boundControls;
    std::shared_ptr<platform::TextView> m_preview;
    std::shared_ptr<platform::Button> m_okButton;
    std::shared_ptr<platform::Button> m_cancelButton;
    bool m_updating = false;
};
