#pragma once

#include "Documents/WindowController.h"

#include "Inspectors/DDVColorInspector/DDVColorSpaceChoices.h"

#include "Graphics/Color.h"

#include <QList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KPLColor;
class KPLDoc;
class QORArrayController;
class QORBinder;
class VRNColorLabelWidget;
class VRNColorScaleSlider;
class VRNKPLColorManagerViewModel;
class VRNKPLColorViewModel;
class VRNNumberField;

namespace platform {
class Button;
class ColorWell;
class PopUpButton;
class TextField;
} // namespace platform

// The dialog that edits one or more plain colours: name (or a name that
// follows the colour's values), colour label, colour-space model (grey, RGB,
// CMYK), colour space and components, and the colour as a whole in the
// colour well. Its controls are bound to the colours'
// view models, whose setters are undoable property commands carried out at
// once: the dialog writes nothing itself. The caller opens a command
// sequence around a run, ends it on OK and aborts it on Cancel, so an edit
// is one undo step and Cancel restores every value.
//
// The component fields show per cent with two decimals for grey and CMYK
// colours and whole numbers up to 255 for RGB; the sliders draw the scale
// of their component. Several colours with different values show no scale.
// A new model or colour space converts the colour into it; a colour picked
// in the well is converted into the colour's own space, so the model stays.
// Runs application-modal; the window is made once and reused. Main thread.
class DDVEditColorStyleDialogController : public platform::WindowController
{
    PLATFORM_OBJECT(DDVEditColorStyleDialogController, platform::WindowController)

public:
    DDVEditColorStyleDialogController() = default;
    ~DDVEditColorStyleDialogController() override;

    // Runs the dialog on the colours: 1 for OK, any other answer is Cancel.
    long editColorViewModels(const QList<std::shared_ptr<VRNKPLColorViewModel>> &colors,
                             const std::shared_ptr<KPLDoc> &document);
    // OK (tag 1) and Cancel.
    void closeDialog(platform::Object *sender);

    const QList<std::shared_ptr<VRNKPLColorViewModel>> &colorViewModels() const { return m_colors; }
    std::shared_ptr<VRNKPLColorManagerViewModel> colorManagerViewModel() const
    {
        return m_colorManagerViewModel;
    }

    // The controls, for the tests and the key view loop.
    std::shared_ptr<platform::TextField> colorNameField() const { return m_nameField; }
    std::shared_ptr<platform::PopUpButton> colorModePopup() const { return m_modePopup; }
    std::shared_ptr<platform::PopUpButton> colorSpacePopup() const { return m_spacePopup; }
    std::shared_ptr<platform::Button> nameWithColorValuesButton() const
    {
        return m_nameFollowsButton;
    }
    std::shared_ptr<VRNColorLabelWidget> colorLabelControl() const { return m_colorLabelControl; }
    std::shared_ptr<platform::ColorWell> editColorView() const { return m_colorWell; }
    // The colour spaces of the edited colours' model, in the pop-up's order.
    const std::vector<DDVColorSpaceChoice> &availableColorSpaces() const
    {
        return m_availableSpaces;
    }
    std::shared_ptr<VRNNumberField> colorValueField(int index) const
    {
        return m_fields.at(std::size_t(index));
    }
    std::shared_ptr<VRNColorScaleSlider> colorValueSlider(int index) const
    {
        return m_sliders.at(std::size_t(index));
    }
    std::shared_ptr<platform::TextField> colorValueText(int index) const
    {
        return m_labels.at(std::size_t(index));
    }
    std::shared_ptr<platform::TextField> webColorField() const { return m_webField; }
    std::shared_ptr<platform::Button> okButton() const { return m_okButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }

    void takeColorMode(platform::Object *sender);
    void takeWebColor(platform::Object *sender);
    void takeColorSpace(platform::Object *sender);
    void takeWellColor(platform::Object *sender);
    void takeColorLabel(long labelType);

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void setColors(const QList<std::shared_ptr<VRNKPLColorViewModel>> &colors);
    // Fields, sliders, labels and the model pop-up follow the edited colours.
    void colorDidChange();
    // Writes a new colour for each edited colour, made from its old one;
    // an invalid answer leaves that colour alone.
    void convertColors(const std::function<std::optional<platform::Color>(const KPLColor &)> &make);

    QList<std::shared_ptr<VRNKPLColorViewModel>> m_colors;
    std::shared_ptr<KPLDoc> m_documentModel;
    std::shared_ptr<VRNKPLColorManagerViewModel> m_colorManagerViewModel;
    std::shared_ptr<QORArrayController> m_arrayController;
    std::shared_ptr<QORBinder> m_binder;
    std::shared_ptr<platform::TextField> m_nameField;
    std::shared_ptr<platform::PopUpButton> m_modePopup;
    std::shared_ptr<platform::PopUpButton> m_spacePopup;
    std::shared_ptr<platform::Button> m_nameFollowsButton;
    std::shared_ptr<VRNColorLabelWidget> m_colorLabelControl;
    std::shared_ptr<platform::ColorWell> m_colorWell;
    std::vector<DDVColorSpaceChoice> m_availableSpaces;
    std::array<std::shared_ptr<platform::TextField>, 4> m_labels;
    std::array<std::shared_ptr<VRNColorScaleSlider>, 4> m_sliders;
    std::array<std::shared_ptr<VRNNumberField>, 4> m_fields;
    std::shared_ptr<platform::TextField> m_webField;
    std::shared_ptr<platform::Button> m_okButton;
    std::shared_ptr<platform::Button> m_cancelButton;
    bool m_updating = false;
};
