#pragma once

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"

#include "Documents/PrintInfo.h"
#include "Documents/ViewController.h"

#include <memory>

class VRNNumberField;
class VRNSorvinaAppDocument;

namespace platform {
class Button;
class Menu;
class PopUpButton;
} // namespace platform

// The page-layout panel of a document: the printer paper (a standard size),
// its orientation and the print scale, with the accessories that the
// document's domain adds (the print marks and bleeds of the built-in
// domain) below. Every control edits one copy of the document's print
// settings; OK gives the copy to the document (which counts as a change of
// the document when it differs), Cancel drops it. Hosted in a
// VRNAbstractDialogWindowController. Main thread.
class VRNPageLayoutViewController : public platform::ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(VRNPageLayoutViewController, platform::ViewController)

public:
    // The panel for the document, filled from its print settings; null when
    // its domain has no interface side.
    static std::shared_ptr<VRNPageLayoutViewController>
    createForDocument(const std::shared_ptr<VRNSorvinaAppDocument> &document);

    bool commitEditing() override;
    // The settings as edited so far.
    const platform::PrintInfo &editedPrintInfo() const { return *m_printInfo; }

    void paperPopUpChanged(platform::Object *sender);
    void orientationChanged(platform::Object *sender);
    void scaleChanged(platform::Object *sender);

    std::shared_ptr<platform::PopUpButton> paperPopUp() const { return m_paperPopUp; }
    std::shared_ptr<platform::Button> portraitButton() const { return m_portrait; }
    std::shared_ptr<platform::Button> landscapeButton() const { return m_landscape; }
    std::shared_ptr<VRNNumberField> scaleField() const { return m_scale; }
    QList<platform::ViewControllerPtr> accessories() const { return m_accessories; }

protected:
    void loadView() override;

private:
    void showPaper();

    std::weak_ptr<VRNSorvinaAppDocument> m_document;
    std::shared_ptr<platform::PrintInfo> m_printInfo;
    QList<platform::ViewControllerPtr> m_accessories;
    std::shared_ptr<platform::Menu> m_paperMenu;
    std::shared_ptr<platform::PopUpButton> m_paperPopUp;
    std::shared_ptr<platform::Button> m_portrait;
    std::shared_ptr<platform::Button> m_landscape;
    std::shared_ptr<VRNNumberField> m_scale;
};
