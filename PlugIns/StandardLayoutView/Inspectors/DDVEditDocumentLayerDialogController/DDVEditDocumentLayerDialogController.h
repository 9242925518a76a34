#pragma once

#include "Runtime/Object.h"

#include <QList>

#include <memory>

class KPLDoc;
class VRNColorLabelWidget;
class VRNKPLDocumentLayerViewModel;

namespace platform {
class Button;
class PopUpButton;
class TextField;
class Window;
} // namespace platform

// The layer dialog: name, colour label and blend mode of one or more
// layers, run modally.
// Every change goes to the layers' view models at once (each a property
// command); the caller brackets the run with a command sequence and aborts
// it when the dialog is cancelled. OK ends it with 1, Cancel with 0.
class DDVEditDocumentLayerDialogController : public platform::Object
{
    PLATFORM_OBJECT(DDVEditDocumentLayerDialogController, platform::Object)

    DDVEditDocumentLayerDialogController();
    ~DDVEditDocumentLayerDialogController() override;

    // Runs the dialog for the view models (at least one) of the model's
    // layers; the modal response.
    long editDocumentLayerViewModels(
        const QList<std::shared_ptr<VRNKPLDocumentLayerViewModel>> &viewModels,
        const std::shared_ptr<KPLDoc> &documentModel);

    std::shared_ptr<platform::Window> window();
    // The buttons' action: the sender's tag is the response.
    void closeDialog(platform::Object *sender);
    // The fields' actions: the edited layers take the value.
    void takeName(platform::Object *sender);
    void takeBlendMode(platform::Object *sender);
    void takeColorLabel(long labelType);
    std::shared_ptr<VRNColorLabelWidget> colorLabelControl() const { return m_colorLabelControl; }

private:
    void showValues();
    std::shared_ptr<platform::Window> m_window;
    std::shared_ptr<platform::TextField> m_nameField;
    std::shared_ptr<platform::PopUpButton> m_blendModeMenu;
    std::shared_ptr<VRNColorLabelWidget> m_colorLabelControl;
    QList<std::shared_ptr<VRNKPLDocumentLayerViewModel>> m_viewModels;
    std::shared_ptr<KPLDoc> m_documentModel;
};
