#pragma once

#include "Documents/WindowController.h"

#include <QList>

#include <memory>

class KPLDoc;
class QORArrayController;
class QORBinder;
class VRNFontFamiliesContainer;
class VRNKPLColorManagerViewModel;
class VRNKPLTextStyleManagerViewModel;
class VRNKPLTextStyleViewModel;
class VRNNumberField;

namespace platform {
class Button;
class PopUpButton;
class TextField;
class TextView;
} // namespace platform

// The dialog that edits one or more character styles: name, font family
// and face, size, text colour, underline and strikethrough, with a sample
// of the result. Its controls write to the styles' view models, whose
// setters are undoable property commands carried out at once; the caller
// brackets a run with a command sequence, ends it on OK and aborts it
// otherwise, so an edit is one undo step and Cancel restores every value.
// Several styles open at the first one's font; the name is edited only for
// one style. Runs application-modal; the window is made once. Main thread.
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
    void takeColor(platform::Object *sender);

    const QList<std::shared_ptr<VRNKPLTextStyleViewModel>> &textStyleViewModels() const
    {
        return m_viewModels;
    }
    std::shared_ptr<platform::TextField> styleNameTextField() const { return m_nameField; }
    std::shared_ptr<platform::PopUpButton> familyPopup() const { return m_familyPopup; }
    std::shared_ptr<platform::PopUpButton> facePopup() const { return m_facePopup; }
    std::shared_ptr<VRNNumberField> sizeField() const { return m_sizeField; }
    std::shared_ptr<platform::PopUpButton> fontColorPopup() const { return m_colorPopup; }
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
    std::shared_ptr<platform::Button> m_underlineSwitch;
    std::shared_ptr<platform::Button> m_strikethroughSwitch;
    std::shared_ptr<platform::TextView> m_preview;
    std::shared_ptr<platform::Button> m_okButton;
    std::shared_ptr<platform::Button> m_cancelButton;
    bool m_updating = false;
};
