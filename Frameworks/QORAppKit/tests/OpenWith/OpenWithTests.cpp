/*
 * Runs the Open With menu against a private desktop. The menu tests that need applications build a
 * Desktop first, which points the XDG variables at a fresh folder and holds the desktop entries,
 * association list and sample file they write. Only then is a menu filled for that file's URL, by
 * the submenu's aboutToShow signal, by menuNeedsUpdate or by replaceAllItemsInMenu, and compared
 * as a list of titles. Launching goes through the shared controller, whose failure count carries
 * over from one test to the next. Two further tests cover Exec parsing and the scaling of menu
 * images.
 */
#include "AppKit/QOROpenWithMenu/QORApplicationRegistry.h"
#include "AppKit/QOROpenWithMenu/QORDesktopEntry.h"
#include "AppKit/QOROpenWithMenu/QOROpenWithMenuController.h"

#include "Interface/Menu.h"
#include "TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A private XDG tree: applications, mimeapps.list and a recorder program
// that writes each argument it gets on a line of its own.
struct Desktop
{
    QString root;
    QString apps;
    QString recorder;

    // The environment variables are process-wide and stay set after the object is gone, so the
    // Desktop built last is the one in force. It has to exist before the library looks up
    // applications.
    Desktop()
    {
        // The static counter goes up before use, giving xdg-1, xdg-2 and so on. Entries written by
        // an earlier test therefore cannot turn up in a later menu.
        root =
            QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("xdg-%1").arg(++counter));
        apps = root + "/data/applications";
        QDir().mkpath(apps);
        QDir().mkpath(root + "/config");
        qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
        // The system's type database, but none of its applications.
        QDir().mkpath(root + "/share");
        QFile::link(QStringLiteral("/usr/share/mime"), root + "/share/mime");
        qputenv("XDG_DATA_DIRS", (root + "/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
        // The constructor does not create this folder, so no system-wide association list is found
        // through it.
        qputenv("XDG_CONFIG_DIRS", (root + "/none").toUtf8());
        recorder = root + "/record args.sh";
        // The script takes the output path as its first argument and shifts it away, so the
        // recorded lines begin with the second one. It writes to a .tmp file and renames it at the
        // end, so a test that waits for the output to exist never reads half of it.
        testsupport::writeFile(recorder,
                               "#!/bin/sh\nout=\"$1\"; shift\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                               "mv \"$out.tmp\" \"$out\"\n");
        QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The values go into the file as they are, so a caller must already have applied the escaping
    // of desktop files. Calling it again with the same id replaces the entry, which the Exec test
    // relies on.
    void app(const QString &id, const QString &name, const QString &exec,
             const QString &mime = QStringLiteral("text/plain"), const QString &version = {})
    {
        QByteArray text = "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() +
                          "\nExec=" + exec.toUtf8() + "\nMimeType=" + mime.toUtf8() + ";\n";
        if (!version.isEmpty())
            text += "X-AppVersion=" + version.toUtf8() + "\n";
        // The action group repeats Name and Exec. A parser that read on past the main group would
        // show "Ignored" and run false.
        text += "[Desktop Action Other]\nName=Ignored\nExec=false\n";
        testsupport::writeFile(apps + "/" + id, text);
    }

    void mimeapps(const QByteArray &text)
    {
        testsupport::writeFile(root + "/config/mimeapps.list", text);
    }

    // The callers use .txt names and the default contents are plain text, so name and contents
    // both lead to text/plain, the type that app() registers by default.
    QUrl file(const QString &name, const QByteArray &contents = "plain text\n") const
    {
        const QString path = root + "/" + name;
        testsupport::writeFile(path, contents);
        return QUrl::fromLocalFile(path);
    }

    static inline int counter = 0;
};

// A separator becomes "---", so one comparison covers the titles, their order and their grouping.
QStringList titles(const Menu &menu)
{
    QStringList list;
    for (const MenuItemPtr &item : menu.itemArray())
        list << (item->isSeparatorItem() ? QStringLiteral("---") : item->title());
    return list;
}

// Each case is written to disk and read back, so the escapes of the file are undone before the
// Exec quoting is.
TEST(DesktopEntry, ExecSplittingAndFieldCodes)
{
    struct Case
    {
        const char *exec;
        QStringList expected;
    };
    Desktop desktop;
    desktop.app("viewer.desktop", "My Viewer", "unused");
    auto entry = QORDesktopEntry::fromFile(desktop.apps + "/viewer.desktop");
    ASSERT_TRUE(entry);
    const QList<QUrl> files{QUrl::fromLocalFile("/tmp/a b.txt"), QUrl::fromLocalFile("/tmp/c.txt")};
    // With two files given, %f takes only the first and %F takes both, and a blank in a path never
    // splits an argument. %U passes URLs, so the blank becomes %20. %c gives the entry's name, %%
    // a single percent sign, and %d and %m leave no argument behind, not even an empty one.
    const Case cases[] = {
        {"viewer %f", {"viewer", "/tmp/a b.txt"}},
        {"viewer %F", {"viewer", "/tmp/a b.txt", "/tmp/c.txt"}},
        {"viewer --file=%f", {"viewer", "--file=/tmp/a b.txt"}},
        {"viewer %U", {"viewer", "file:///tmp/a%20b.txt", "file:///tmp/c.txt"}},
        {"\"/opt/my app/viewer\" %c %%", {"/opt/my app/viewer", "My Viewer", "%"}},
        // In the file, the quoting's backslashes are themselves escaped.
        {"viewer \"a \\\\\"quoted\\\\\" \\\\$HOME\" %d %m", {"viewer", "a \"quoted\" $HOME"}},
        {"viewer", {"viewer"}},
    };
    for (const Case &c : cases) {
        QORDesktopEntry e = *entry;
        desktop.app("viewer.desktop", "My Viewer", QString::fromUtf8(c.exec));
        e = *QORDesktopEntry::fromFile(desktop.apps + "/viewer.desktop");
        EXPECT_EQ(e.commandForFiles(files), c.expected) << c.exec;
    }
    // An unclosed quote fails the whole split instead of returning the words read so far.
    EXPECT_FALSE(QORDesktopEntry::splitExec(QStringLiteral("viewer \"unbalanced")));
}

TEST(OpenWithMenu, DefaultFirstThenOthersThenChoose)
{
    Desktop desktop;
    desktop.app("alpha.desktop", "Alpha Editor", "true %f");
    desktop.app("beta.desktop", "Beta Viewer", "true %f");
    desktop.app("gamma.desktop", "Gamma Reader", "true %f");
    // Handles only image/png, so it must be absent from the menu of a text file.
    desktop.app("image.desktop", "Image Tool", "true %f", "image/png");
    // Beta is made the default because Alpha comes first by file name: the expected order can only
    // come from this list.
    desktop.mimeapps("[Default Applications]\ntext/plain=beta.desktop;\n");
    const QUrl url = desktop.file("notes.txt");

    auto menu = create<Menu>(QStringLiteral("File"));
    menu->addItemWithTitle(QStringLiteral("Open"), QStringLiteral("open:"));
    menu->addItemWithTitle(QStringLiteral("Close"), QStringLiteral("close:"));
    auto item = qor::insertOpenWithMenuForURL(*menu, url, 1);
    ASSERT_EQ(menu->indexOfItem(item.get()), 1);
    auto submenu = item->submenu();
    ASSERT_TRUE(submenu);
    EXPECT_EQ(titles(*submenu), QStringList{QStringLiteral("Choose…")});

    // Opening the submenu fills it; opening it again does not duplicate.
    for (int round = 0; round < 2; ++round) {
        Q_EMIT submenu->qMenu()->aboutToShow();
        EXPECT_EQ(titles(*submenu), (QStringList{"Beta Viewer (default)", "---", "Alpha Editor",
                                                 "Gamma Reader", "---", "Choose…"}));
    }
    auto controller = QOROpenWithMenuController::sharedMenuController();
    EXPECT_TRUE(controller->validateMenuItem(*submenu->itemAtIndex(0)));
    // Has the right action but carries no application or URL, so validation has to refuse it.
    auto bare = create<MenuItem>(QStringLiteral("x"), QStringLiteral("openURLWithApplication:"));
    EXPECT_FALSE(controller->validateMenuItem(*bare));

    // Index not below the count: the top. Without a URL: a plain entry.
    auto top = qor::insertOpenWithMenuForURL(*menu, QUrl(), menu->numberOfItems());
    EXPECT_EQ(menu->indexOfItem(top.get()), 0);
    EXPECT_FALSE(top->hasSubmenu());
    EXPECT_EQ(top->title(), QStringLiteral("Open With"));
}

TEST(OpenWithMenu, DuplicateNamesCarryVersionsAndRemovedAssociationsGo)
{
    Desktop desktop;
    desktop.app("viewer-old.desktop", "Viewer", "true %f", "text/plain", "1.2");
    desktop.app("viewer-new.desktop", "Viewer", "true %f", "text/plain", "2.0");
    desktop.app("plain.desktop", "Plain", "true %f");
    desktop.app("hidden.desktop", "Unwanted", "true %f");
    desktop.mimeapps("[Removed Associations]\ntext/plain=hidden.desktop;\n"
                     "[Added Associations]\ntext/plain=plain.desktop;\n");
    // viewer-new sorts before viewer-old, which is why 2.0 is expected above 1.2. Plain has a name
    // of its own and so gets no version.
    const QUrl url = desktop.file("notes.txt");
    auto menu = create<Menu>(QString());
    menu->addItemWithTitle(QStringLiteral("Choose…"), QString());
    // menuNeedsUpdate receives nothing but the menu, so the URL has to travel in the item's
    // represented object and must be set before the call.
    menu->itemAtIndex(0)->setRepresentedObject(
        QVariantMap{{QOROpenWithMenuControllerTargetURL, url}});
    QOROpenWithMenuController::sharedMenuController()->menuNeedsUpdate(*menu);
    // No default among the mimeapps defaults: the first capable application.
    // Entries of one folder come in file-name order.
    EXPECT_EQ(titles(*menu), (QStringList{"Plain (default)", "---", "Viewer (2.0)", "Viewer (1.2)",
                                          "---", "Choose…"}));
}

TEST(OpenWithMenu, LaunchingPassesPlainArgumentsWithoutAShell)
{
    Desktop desktop;
    const QString output = desktop.root + "/out.txt";
    const QString canary = desktop.root + "/pwned";
    // A name full of shell syntax; Exec quotes the recorder's path (it has a
    // blank) and passes the output file, the name and the file.
    const QString name =
        QStringLiteral("Evil; touch %1 $(touch %1) `touch %1` | cat && x").arg(canary);
    // The two-argument arg() fills %1 and %2 in one pass and leaves %c and %f for the launcher to
    // expand.
    desktop.app("evil.desktop", name,
                QStringLiteral("\"%1\" \"%2\" %c %f").arg(desktop.recorder, output));
    const QUrl url = desktop.file("odd $(touch x); name.txt");

    auto menu = create<Menu>(QString());
    menu->addItemWithTitle(QStringLiteral("Choose…"), QString());
    menu->itemAtIndex(0)->setRepresentedObject(
        QVariantMap{{QOROpenWithMenuControllerTargetURL, url}});
    auto controller = QOROpenWithMenuController::sharedMenuController();
    controller->replaceAllItemsInMenu(*menu, url);
    // The least a filled menu can hold here is the default application, a separator and Choose….
    ASSERT_GE(menu->numberOfItems(), 3);
    // The controller is shared between tests, so the count is compared with this reading and not
    // with zero.
    const int failed = controller->failedLaunches();
    controller->openURLWithApplication(menu->itemAtIndex(0).get());
    EXPECT_EQ(controller->failedLaunches(), failed);
    // The recorder runs as a separate process and may finish well after the launch call has
    // returned.
    ASSERT_TRUE(testsupport::spinUntil([&] { return QFile::exists(output); }, 10000));
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The last line ends in a newline, and skipping empty parts drops the empty string that would
    // follow it.
    const QStringList args = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(args, (QStringList{name, url.toLocalFile()}));
    // Any shell that interpreted the name would have run one of its touch commands and created
    // this file.
    EXPECT_FALSE(QFile::exists(canary));

    // An application that cannot start: a beep, and the menu stays.
    desktop.app("broken.desktop", "Broken", "/nonexistent/program %f");
    controller->replaceAllItemsInMenu(*menu, url);
    const QStringList before = titles(*menu);
    // Matched by prefix because a title can carry a suffix such as " (default)".
    for (const MenuItemPtr &item : menu->itemArray())
        if (item->title().startsWith(QStringLiteral("Broken")))
            controller->openURLWithApplication(item.get());
    EXPECT_EQ(controller->failedLaunches(), failed + 1);
    EXPECT_EQ(titles(*menu), before);
}

TEST(OpenWithMenu, MenuImagesAreSquaresOfTheLineHeight)
{
    const int side = qor::menuImageSide();
    QImage big(32, 32, QImage::Format_ARGB32);
    big.fill(Qt::red);
    const QImage scaled = qor::menuImage(big);
    EXPECT_EQ(scaled.size(), QSize(side, side));
    QImage exact(side, side, QImage::Format_ARGB32);
    exact.fill(Qt::blue);
    // Equal cache keys mean that an image of the right size comes back sharing its data, neither
    // scaled nor copied.
    EXPECT_EQ(qor::menuImage(exact).cacheKey(), exact.cacheKey());
}

} // namespace
