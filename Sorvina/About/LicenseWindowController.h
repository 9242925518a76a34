#pragma once

#include "Documents/WindowController.h"

class LicenseTextView;

// The credits window: the application's "License.rtf" in a window of its
// own, its links blue and underlined; a click on one opens it. One per process, made on first use.
class LicenseWindowController : public platform::WindowController
{
    PLATFORM_OBJECT(LicenseWindowController, platform::WindowController)

    static std::shared_ptr<LicenseWindowController> sharedLicenseWindowController();

    std::shared_ptr<LicenseTextView> textView() const { return m_textView; }

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    std::shared_ptr<LicenseTextView> m_textView;
};
