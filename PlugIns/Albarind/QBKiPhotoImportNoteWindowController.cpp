/*
 * Builds a small note window in code and runs it modally. loadWindow lays out the text lines and
 * two buttons whose actions come back to this controller by name. Either button ends in closeNote,
 * which hides the window and stops the modal session, and that lets runModal return.
 */
#include "QBKiPhotoImportNoteWindowController.h"

#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"

#include "AppKit/QORAppKitExtensions/WorkspaceExtensions.h"

#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/View.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(QBKiPhotoImportNoteWindowController, [](Class &c) {
    using Self = QBKiPhotoImportNoteWindowController;
    // These names must equal the ones given to setAction in loadWindow, since the buttons find
    // their methods through them.
    c.addAction(QStringLiteral("visitQBKWebsite:"), &Self::visitQBKWebsite);
    c.addAction(QStringLiteral("close:"), &Self::closeNote);
})

namespace {

constexpr double QBKNoteWidth = 480;
constexpr double QBKNoteHeight = 200;

} // namespace

QUrl QBKiPhotoImportNoteWindowController::importWebPageURL()
{
    return QBKDocumentDomain::importWebPageURL();
}

void QBKiPhotoImportNoteWindowController::loadWindow()
{
    auto window = create<Window>(Rect(0, 0, QBKNoteWidth, QBKNoteHeight), TitledWindowMask);
    window->setTitle(QBKLocalizedString(QStringLiteral("QBKImportNoteTitle")));
    // The controller keeps using the window it was given by setWindow, so closing must not release
    // it.
    window->setReleasedWhenClosed(false);
    auto content = create<View>(Rect(0, 0, QBKNoteWidth, QBKNoteHeight));
    // One label per line of the note, from the top down.
    QString note = QBKLocalizedString(QStringLiteral("QBKImportNoteText"));
    // The pattern is a backslash followed by the letter n. Text that spells its line breaks this
    // way is split below just like text with real ones.
    note.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    // The first line lies at 160, the second at 140. Six lines stay above the buttons, which reach
    // up to 46; a seventh would lie at 40 and run into them.
    double top = QBKNoteHeight - 20;
    for (const QString &line : note.split(QLatin1Char('\n'))) {
        top -= 20;
        auto text = create<TextField>(Rect(20, top, QBKNoteWidth - 40, 20));
        text->setStringValue(line);
        text->setEditable(false);
        text->setSelectable(false);
        text->setBezeled(false);
        text->setDrawsBackground(false);
        content->addSubview(text);
    }
    // shared_from_this needs a controller that is already owned by a shared pointer, so the window
    // cannot be built from the constructor.
    const ObjectPtr self = shared_from_this();
    auto website = create<Button>(Rect(20, 16, 220, 30),
                                  QBKLocalizedString(QStringLiteral("QBKImportNoteVisitWebsite")));
    website->setTarget(self);
    website->setAction(QStringLiteral("visitQBKWebsite:"));
    content->addSubview(website);
    auto close = create<Button>(Rect(QBKNoteWidth - 120, 16, 100, 30),
                                QBKLocalizedString(QStringLiteral("QBKImportNoteClose")));
    close->setTarget(self);
    close->setAction(QStringLiteral("close:"));
    // The Return key closes the note without opening the web page.
    close->setKeyEquivalentReturn(true);
    content->addSubview(close);
    window->setContentView(content);
    setWindow(window);
}

void QBKiPhotoImportNoteWindowController::runModal()
{
    const WindowPtr note = window();
    if (!note)
        return;
    note->center();
    Application::sharedApplication()->runModalForWindow(note);
}

void QBKiPhotoImportNoteWindowController::visitQBKWebsite(Object *sender)
{
    qor::openURL(importWebPageURL());
    closeNote(sender);
}

void QBKiPhotoImportNoteWindowController::closeNote(Object *)
{
    const WindowPtr note = window();
    if (note)
        note->orderOut(nullptr);
    // Called even without a window, so that a running modal session ends in any case. runModal
    // does not use the code.
    Application::sharedApplication()->stopModalWithCode(1);
}
