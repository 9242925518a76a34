#pragma once

#include "Runtime/Object.h"

#include <QList>
#include <QStringList>

#include <memory>

class KPLDoc;
class VRNKPLNumberingStyleManagerViewModel;
class VRNKPLNumberingStyleViewModel;

namespace platform {
class PopUpButton;
class TextField;
class Window;
} // namespace platform

// The numbering style dialog: the name of one style and the number type of
// each level, run application-modally. Every change goes to the styles'
// view models at once (each a property command); the caller brackets the
// run with a command sequence and aborts it unless the dialog ends with OK.
// OK ends it with 1, Cancel with 0.
class DDVEditNumberingStyleDialogController : public platform::Object
{
    PLATFORM_OBJECT(DDVEditNumberingStyleDialogController, platform::Object)

    DDVEditNumberingStyleDialogController();
    ~DDVEditNumberingStyleDialogController() override;

    // Runs the dialog for the view models (at least one) of styles of the
    // document model (null: the application-wide styles); the modal
    // response.
    long editNumberingStyleViewModels(
        const QList<std::shared_ptr<VRNKPLNumberingStyleViewModel>> &viewModels,
        const std::shared_ptr<KPLDoc> &documentModel);

    // The names of the five number types, in the order of their values.
    static QStringList numberFormatNameArray();

    std::shared_ptr<platform::Window> window();
    // The buttons' action: the sender's tag is the response.
    void closeDialog(platform::Object *sender);
    void takeName(platform::Object *sender);
    void takeLevel(platform::Object *sender);
    void takeNumberType(platform::Object *sender);

private:
    void showValues();
    void showNumberType();
    std::shared_ptr<platform::Window> m_window;
    std::shared_ptr<platform::TextField> m_nameField;
    std::shared_ptr<platform::PopUpButton> m_levelMenu;
    std::shared_ptr<platform::PopUpButton> m_typeMenu;
    QList<std::shared_ptr<VRNKPLNumberingStyleViewModel>> m_viewModels;
    std::shared_ptr<VRNKPLNumberingStyleManagerViewModel> m_managerViewModel;
    std::shared_ptr<KPLDoc> m_documentModel;
};
