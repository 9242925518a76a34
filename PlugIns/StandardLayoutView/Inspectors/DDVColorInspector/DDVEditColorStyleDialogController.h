#pragma once

#include "Inspectors/DDVColorInspector/DDVColorComponentRows.h"
#include "Inspectors/DDVColorInspector/DDVColorSpaceChoices.h"
#include "Inspectors/DDVEditStyleDialogController/DDVEditStyleDialogController.h"

#include "Graphics/Color.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KPLColor;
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
// The run, OK and Cancel and the label are the style dialogs' common part.
class DDVEditColorStyleDialogController : public DDVEditStyleDialogController
{
    PLATFORM_OBJECT(DDVEditColorStyleDialogController, DDVEditStyleDialogController)

public:
    DDVEditColorStyleDialogController();
    ~DDVEditColorStyleDialogController() override;

    // Runs the dialog on the colours: 1 for OK, any other answer is Cancel.
    long editColorViewModels(const QList<std::shared_ptr<VRNKPLColorViewModel>> &colors,
                             const std::shared_ptr<KPLDoc> &document);

    const QList<std::shared_ptr<VRNKPLColorViewModel>> &colorViewModels() const { return m_colors; }
    std::shared_ptr<VRNKPLColorManagerViewModel> colorManagerViewModel() const
    {
        return m_colorManagerViewModel;
    }

    // The controls, for the tests and the key view loop.
    std::shared_ptr<platform::TextField> colorNameField() const { return styleNameTextField(); }
    std::shared_ptr<platform::PopUpButton> colorModePopup() const { return m_modePopup; }
    std::shared_ptr<platform::PopUpButton> colorSpacePopup() const { return m_spacePopup; }
    std::shared_ptr<platform::Button> nameWithColorValuesButton() const
    {
        return m_nameFollowsButton;
    }
    std::shared_ptr<platform::ColorWell> editColorView() const { return m_colorWell; }
    // The colour spaces of the edited colours' model, in the pop-up's order.
    const std::vector<DDVColorSpaceChoice> &availableColorSpaces() const
    {
        return m_availableSpaces;
    }
    std::shared_ptr<VRNNumberField> colorValueField(int index) const
    {
        return m_components.fields.at(std::size_t(index));
    }
    std::shared_ptr<VRNColorScaleSlider> colorValueSlider(int index) const
    {
        return m_components.sliders.at(std::size_t(index));
    }
    std::shared_ptr<platform::TextField> colorValueText(int index) const
    {
        return m_components.captions.at(std::size_t(index));
    }
    std::shared_ptr<platform::TextField> webColorField() const { return m_webField; }

    void takeColorMode(platform::Object *sender);
    void takeWebColor(platform::Object *sender);
    void takeColorSpace(platform::Object *sender);
    void takeWellColor(platform::Object *sender);

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    void showEditedStyles() override;
    void endEditingStyles() override;
    void takeColorLabel(long labelType) override;

private:
    void setColors(const QList<std::shared_ptr<VRNKPLColorViewModel>> &colors);
    // Fields, sliders, labels and the model pop-up follow the edited colours.
    void colorDidChange();
    // Writes a new colour for each edited colour, made from its old one;
    // an invalid answer leaves that colour alone.
    void convertColors(const std::function<std::optional<platform::Color>(const KPLColor &)> &make);

    QList<std::shared_ptr<VRNKPLColorViewModel>> m_colors;
    std::shared_ptr<VRNKPLColorManagerViewModel> m_colorManagerViewModel;
    std::shared_ptr<platform::PopUpButton> m_modePopup;
    std::shared_ptr<platform::PopUpButton> m_spacePopup;
    std::shared_ptr<platform::Button> m_nameFollowsButton;
    std::shared_ptr<platform::ColorWell> m_colorWell;
    std::vector<DDVColorSpaceChoice> m_availableSpaces;
    DDVColorComponentRows m_components;
    std::shared_ptr<platform::TextField> m_webField;
    bool m_updating = false;
};
