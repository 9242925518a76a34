#pragma once

#include "Inspectors/DDVColorInspector/DDVColorComponentRows.h"
#include "Inspectors/DDVColorInspector/DDVColorSpaceChoices.h"
#include "Inspectors/DDVEditStyleDialogController/DDVEditStyleDialogController.h"

#include <QList>

#include <memory>
#include <vector>

class KPLColor;
class QORBinder;
class VRNGradationColorView;
class VRNKPLColorManagerViewModel;
class VRNKPLColorRepresentationViewModel;
class VRNKPLColorViewModel;
class VRNKPLGradationColorViewModel;
class VRNNumberField;

namespace platform {
class Button;
class ColorWell;
class PopUpButton;
class TextField;
} // namespace platform

// The dialog that edits gradation colours: name, colour label and opacity,
// and for one gradation its colour stops on the gradation strip. A stop's colour is a
// named colour (a plain colour of the document the stop refers to) or a
// free grey, RGB or CMYK colour of its own, whose colour space and value
// (the colour well) are chosen here too. Every change is an undoable
// command carried out at once (stops added and removed through the
// gradation's view model, position, emphasis and colour as property
// commands); the caller brackets a run with a command sequence, ends it on
// OK and aborts it otherwise, so an edit is one undo step and Cancel
// restores the gradation. The run, the name, OK and Cancel and the label
// are the style dialogs' common part.
class DDVEditGradationColorStyleDialogController : public DDVEditStyleDialogController
{
    PLATFORM_OBJECT(DDVEditGradationColorStyleDialogController, DDVEditStyleDialogController)

public:
    // The colour modes: a named colour, or the model of a free colour.
    static constexpr int NamedColorMode = -1;

    DDVEditGradationColorStyleDialogController();
    ~DDVEditGradationColorStyleDialogController() override;

    // Runs the dialog: 1 for OK, 0 for Cancel.
    long editGradationColorViewModels(
        const QList<std::shared_ptr<VRNKPLGradationColorViewModel>> &gradations,
        const std::shared_ptr<KPLDoc> &documentModel);
    void takeColorMode(platform::Object *sender);
    void takeNamedColor(platform::Object *sender);
    void takeMarkerPosition(platform::Object *sender);
    void takeColorSpace(platform::Object *sender);
    void takeWellColor(platform::Object *sender);

    // The gradation whose stops the strip shows: the edited one when one is
    // edited, else none.
    std::shared_ptr<VRNKPLGradationColorViewModel> gradationColorViewModel() const
    {
        return m_gradation;
    }
    std::shared_ptr<VRNKPLColorRepresentationViewModel> selectedColorRepresentationViewModel() const
    {
        return m_selectedStop;
    }
    void setSelectedColorRepresentationViewModel(
        const std::shared_ptr<VRNKPLColorRepresentationViewModel> &stop);
    // -1 named, 0 grey, 1 RGB, 2 CMYK; 0 without a selected stop.
    int colorMode() const;
    // Changes the selected stop's kind of colour (see the mode numbers): to
    // the document's colour equal to the free colour (else its CMYK black),
    // to a free copy of the named colour, or to another model.
    void setColorMode(int mode);
    bool canChangeColorMode() const { return m_gradation != nullptr; }
    // A free colour's space can be chosen (never a named colour's).
    bool canChangeColorSpace() const;
    // The colour spaces of the selected stop's free colour, in the pop-up's
    // order; none in the named mode.
    const std::vector<DDVColorSpaceChoice> &availableColorSpaces() const
    {
        return m_availableSpaces;
    }
    // The colour of a stop the user adds on the strip.
    std::shared_ptr<KPLColor> colorForNewStop() const;

    std::shared_ptr<VRNGradationColorView> editGradationColorView() const { return m_strip; }
    std::shared_ptr<platform::TextField> gradationColorNameField() const
    {
        return styleNameTextField();
    }
    std::shared_ptr<platform::PopUpButton> gradationColorModePopup() const { return m_modePopup; }
    std::shared_ptr<platform::PopUpButton> namedColorPopup() const { return m_namedPopup; }
    std::shared_ptr<platform::PopUpButton> gradationColorSpacePopup() const { return m_spacePopup; }
    std::shared_ptr<platform::ColorWell> editGradationSelectedColorView() const
    {
        return m_colorWell;
    }
    std::shared_ptr<VRNColorLabelWidget> gradationColorLabelControl() const
    {
        return colorLabelControl();
    }
    std::shared_ptr<VRNNumberField> colorValueField(int index) const
    {
        return m_components.fields.at(std::size_t(index));
    }
    std::shared_ptr<VRNNumberField> markerPositionField() const { return m_positionField; }

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    void showEditedStyles() override;
    void endEditingStyles() override;
    bool hasRefusedWrite() const override;
    void takeColorLabel(long labelType) override;

private:
    void setGradations(const QList<std::shared_ptr<VRNKPLGradationColorViewModel>> &gradations);
    // The controls follow the selected stop: mode, named colour, free colour.
    void stopDidChange();
    QList<std::shared_ptr<VRNKPLColorViewModel>> namedColors() const;
    std::shared_ptr<KPLColor> stopColor() const;
    // Writes a new value of the selected stop's free colour.
    void setStopColorValue(const platform::Color &value);

    QList<std::shared_ptr<VRNKPLGradationColorViewModel>> m_gradations;
    std::shared_ptr<VRNKPLGradationColorViewModel> m_gradation;
    std::shared_ptr<VRNKPLColorRepresentationViewModel> m_selectedStop;
    std::shared_ptr<VRNKPLColorViewModel> m_boundColor;
    std::shared_ptr<VRNKPLColorManagerViewModel> m_colorManagerViewModel;
    std::shared_ptr<QORBinder> m_stopBinder;
    std::shared_ptr<VRNNumberField> m_opacityField;
    std::shared_ptr<VRNGradationColorView> m_strip;
    std::shared_ptr<VRNNumberField> m_positionField;
    std::shared_ptr<platform::PopUpButton> m_modePopup;
    std::shared_ptr<platform::PopUpButton> m_namedPopup;
    std::shared_ptr<platform::PopUpButton> m_spacePopup;
    std::shared_ptr<platform::ColorWell> m_colorWell;
    DDVColorComponentRows m_components;
    std::vector<DDVColorSpaceChoice> m_availableSpaces;
    bool m_updating = false;
};
