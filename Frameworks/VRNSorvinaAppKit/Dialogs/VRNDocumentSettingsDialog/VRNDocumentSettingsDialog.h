#pragma once

#include "Documents/WindowController.h"

#include <QVariant>

#include <functional>
#include <memory>

class KPLDocController;

namespace platform {
class Button;
class PopUpButton;
class Window;
} // namespace platform

// What the grid and guide dialogs share: they edit either one document,
// through its view model (OK applies every value in one command sequence,
// one undo step named after the dialog), or, without a view model, the
// new-document defaults (the dictionary under VRNSVDocumentDefaults in the
// user defaults), written directly and without undo.
//
// Both buttons send documentSettingsAbortAction:; the sender's tag is the
// return code (1 OK, anything else Cancel). OK first ends field editing and
// keeps the dialog open when a field refuses its text. A modal run ends with
// the return code; a sheet ends with it on its parent window.
//
// A dialog lives for one showing: the modal run or the sheet's completion
// keeps it until the end.
class VRNDocumentSettingsDialog : public platform::WindowController
{
    PLATFORM_OBJECT(VRNDocumentSettingsDialog, platform::WindowController)

public:
    static constexpr long OKReturnCode = 1;
    static constexpr long CancelReturnCode = 0;

    std::shared_ptr<KPLDocController> documentViewModel() const { return m_documentViewModel; }
    void setDocumentViewModel(const std::shared_ptr<KPLDocController> &viewModel)
    {
        m_documentViewModel = viewModel;
    }

    // Fills the controls and runs the window modally: the return code.
    long runModal();
    // Fills the controls and shows the window as a sheet on the window; the
    // handler gets the return code (the owner applies the changes).
    void beginSheetModalForWindow(const std::shared_ptr<platform::Window> &window,
                                  std::function<void(long)> completionHandler);
    // Writes the controls' values into the document (one command sequence)
    // or into the new-document defaults. A sequence that cannot be ended is
    // presented as an error.
    void applyChanges();
    void documentSettingsAbortAction(platform::Object *sender);

    std::shared_ptr<platform::Button> okButton() const { return m_okButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }

    // The new-document defaults, read and written by key.
    static QVariant documentDefaultValueForKey(const QString &key);
    static void setDocumentDefaultValue(const QVariant &value, const QString &key);

protected:
    // Builds the window of the given content size with the two buttons at
    // the bottom right; the subclass adds its controls above them.
    std::shared_ptr<platform::Window> makeDialogWindow(const QString &title, double width,
                                                       double height);
    // Fills the controls from the view model or the defaults.
    virtual void updateGUI() = 0;
    // Sets the view model's properties in their order (each one undoable
    // property command), or writes the defaults in the same order.
    virtual void writeToDocument(KPLDocController &viewModel) = 0;
    virtual void writeToDefaults() = 0;
    // The undo action name of the sequence.
    virtual QString commandSequenceName() const = 0;
    // How the dialog's texts are looked up.
    virtual QString stringTable() const = 0;
    QString localized(const QString &key) const;

    // A frame given from the top-left of the content view (which is not
    // flipped) of the window made by makeDialogWindow.
    platform::Rect fromTop(double x, double y, double width, double height) const;
    // Controls shared by both dialogs, added to the window's content view.
    void addLabel(const std::shared_ptr<platform::Window> &window, const QString &text,
                  const platform::Rect &frame);
    std::shared_ptr<platform::PopUpButton>
    addColorPopUp(const std::shared_ptr<platform::Window> &window, const platform::Rect &frame);
    std::shared_ptr<platform::Button> addCheckBox(const std::shared_ptr<platform::Window> &window,
                                                  const QString &title,
                                                  const platform::Rect &frame);
    // A new menu of the 14 guide colours (12 x 12 swatches, tag = type).
    static void fillColorPopUp(platform::PopUpButton &popUp);
    // Selects the item of the colour type; none when no item has it.
    static void selectColorType(platform::PopUpButton &popUp, quint64 type);
    // The selected item's tag; 0 without a selection.
    static quint64 selectedColorType(const platform::PopUpButton &popUp);

    // A dialog of the class for the view model (or the defaults) with its
    // window loaded, not yet shown.
    template <typename T>
    static std::shared_ptr<T> makeDialog(const std::shared_ptr<KPLDocController> &viewModel)
    {
        auto dialog = platform::create<T>();
        dialog->setDocumentViewModel(viewModel);
        dialog->window();
        return dialog;
    }
    // Runs the dialog modally and applies on OK; the return code narrowed
    // as the callers expect.
    static signed char runModalDialog(const std::shared_ptr<VRNDocumentSettingsDialog> &dialog);
    static void beginSheetDialog(const std::shared_ptr<VRNDocumentSettingsDialog> &dialog,
                                 const std::shared_ptr<platform::Window> &window,
                                 std::function<void(long)> completionHandler);

private:
    std::shared_ptr<KPLDocController> m_documentViewModel;
    std::shared_ptr<platform::Button> m_okButton;
    std::shared_ptr<platform::Button> m_cancelButton;
    double m_contentHeight = 0;
};
