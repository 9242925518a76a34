#pragma once

#include "Documents/WindowController.h"

#include <QUrl>

// The small window that tells the user how a photo book or calendar laid
// out in a photo application is ordered: from its PDF, through the PDF
// import. It runs modally; its website button opens the service's import
// web page in the browser and closes the note, as its close button does.
//
// Owned by the photo-book domain for its life. Main thread.
class QBKiPhotoImportNoteWindowController : public platform::WindowController
{
    PLATFORM_OBJECT(QBKiPhotoImportNoteWindowController, platform::WindowController)

public:
    // Runs the window modally until a button ends it; at once without a
    // window.
    void runModal();
    // Opens the import web page, then closes the note.
    void visitQBKWebsite(platform::Object *sender);
    // Closes the note and ends its modal session (code 1); a note shown as
    // a sheet ends the sheet with code 1.
    void closeNote(platform::Object *sender);

    // The service's import web page.
    static QUrl importWebPageURL();

protected:
    void loadWindow() override;
};
