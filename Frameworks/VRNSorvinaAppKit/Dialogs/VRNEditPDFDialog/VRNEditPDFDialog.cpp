/*
 * Loads PDF bytes into a page editor window, shows that window as a sheet and, when the sheet
 * ends, hands the response and the resulting bytes to the caller's handler.
 */
#include "Dialogs/VRNEditPDFDialog/VRNEditPDFDialog.h"

#include "Dialogs/VRNEditPDFDialog/VRNPDFEditorWindowController.h"

#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNEditPDFDialog, [](Class &) {})

std::shared_ptr<VRNEditPDFDialog> VRNEditPDFDialog::editorDialog()
{
    return create<VRNEditPDFDialog>();
}

bool VRNEditPDFDialog::beginSheetWithPDFData(const QByteArray &data, quint64 initialPageIndex,
                                             const std::shared_ptr<Window> &window,
                                             CompletionHandler completionHandler, Error *error)
{
    if (!m_editorWindowController)
        m_editorWindowController = create<VRNPDFEditorWindowController>();
    // A missing window fails before the data is looked at and leaves error untouched.
    if (!window || !m_editorWindowController->updateWithPDFData(data, initialPageIndex, error))
        return false;
    // The handler keeps the dialog, and with it the editor, until it ran.
    const auto self = std::static_pointer_cast<VRNEditPDFDialog>(shared_from_this());
    window->beginSheet(m_editorWindowController->window(),
                       [self, handler = std::move(completionHandler)](long response) {
                           const auto editor = self->m_editorWindowController;
                           // Has to be taken before cleanUpAfterEditing, which clears the editor's
                           // bytes. The handler runs last and works with this copy.
                           const QByteArray result = editor->resultingPDFData();
                           editor->cleanUpAfterEditing();
                           if (handler)
                               handler(response, result);
                       });
    return true;
}
