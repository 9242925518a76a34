#pragma once

#include "QORDesktopEntry.h"

#include "Interface/Menu.h"

#include <QImage>
#include <QUrl>

extern const QString QOROpenWithMenuControllerTargetURL; // "QOROpenWithMenuControllerTargetURL"
extern const QString
    QOROpenWithMenuControllerApplicationURL; // "QOROpenWithMenuControllerApplicationURL"

// Fills "open with" submenus: the default application of the file first
// (with a hint and a separator below it), the other applications that can
// open it, a separator, and "Choose…", which lets the user pick any
// application. Each submenu is rebuilt every time it is about to open. One
// shared controller is the target of every entry; an entry's represented
// object is a map with the file's URL and the application's desktop entry
// (as a file URL; absent on "Choose…"). Main thread only.
class QOROpenWithMenuController : public platform::Object
{
    PLATFORM_OBJECT(QOROpenWithMenuController, platform::Object)

    static std::shared_ptr<QOROpenWithMenuController> sharedMenuController();

    // Replaces every entry but the last ("Choose…") with the applications
    // for the URL. The menu must hold at least one entry.
    void replaceAllItemsInMenu(platform::Menu &menu, const QUrl &url);
    // Rebuilds the submenu for the URL of its last entry.
    void menuNeedsUpdate(platform::Menu &menu);
    bool validateMenuItem(const platform::MenuItem &item) const;
    // The entries' action: opens the file with the entry's application, or
    // lets the user choose one. A launch that fails sounds the beep.
    void openURLWithApplication(platform::Object *sender);
    void chooseApplicationToOpenURL(const QUrl &url);

    // Launches that failed so far (each sounded the beep).
    int failedLaunches() const { return m_failedLaunches; }

private:
    int m_failedLaunches = 0;
};

namespace qor {

// Opens the URL with the application of the desktop entry at applicationURL
// (a file URL), or with the file type's default application when that is
// empty; false when there is no such application or it cannot start.
bool openURLWithApplicationURL(const QUrl &url, const QUrl &applicationURL);

// A new entry with the title and the submenu (no action) at the index.
platform::MenuItemPtr insertItemWithTitle(platform::Menu &menu, const QString &title,
                                          const platform::MenuPtr &submenu, int index);
// An "Open With" entry for the URL: with a URL, its submenu is filled by the
// shared controller each time it opens; without one it is a plain entry.
// An index not below the number of entries puts it at the top.
platform::MenuItemPtr insertOpenWithMenuForURL(platform::Menu &menu, const QUrl &url, int index);

// The side of a menu entry's image: the menu font's line height.
int menuImageSide();
// The image as an entry shows it: unchanged when it is already a square of
// menuImageSide(), else scaled smoothly into such a square.
QImage menuImage(const QImage &image);
void setImageAndSize(platform::MenuItem &item, const QImage &image);

} // namespace qor
