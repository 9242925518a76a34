#pragma once

#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QByteArray>

#include <functional>
#include <memory>

class VRNPDFEditorWindowController;

namespace platform {
class Error;
class Window;
} // namespace platform

// Runs the PDF page editor as a sheet on a window and hands the result to
// the caller: the return code (1 only when pages were removed and OK was
// pressed) and the edited PDF. Made per edit. Main thread.
class VRNEditPDFDialog : public platform::Object
{
    PLATFORM_OBJECT(VRNEditPDFDialog, platform::Object)

public:
    using CompletionHandler = std::function<void(long returnCode, const QByteArray &pdf)>;

    static std::shared_ptr<VRNEditPDFDialog> editorDialog();

    // False, showing nothing, when the data is no PDF with pages.
    bool beginSheetWithPDFData(const QByteArray &data, quint64 initialPageIndex,
                               const std::shared_ptr<platform::Window> &window,
                               CompletionHandler completionHandler,
                               platform::Error *error = nullptr);

    std::shared_ptr<VRNPDFEditorWindowController> editorWindowController() const
    {
        return m_editorWindowController;
    }

private:
    std::shared_ptr<VRNPDFEditorWindowController> m_editorWindowController;
};
