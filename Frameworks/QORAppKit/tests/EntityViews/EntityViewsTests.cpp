/*
 * Drives the entity outline and the entity image browser with key and mouse events in a shown
 * window, using entities for real files. A helper fills a fresh folder, entities are built on its
 * paths and given to the view, and a second helper shows the view before input is sent. The checks
 * then compare the view's state with the entities and, for renaming, with the disk. Both tests
 * finish by saving a screenshot.
 */
#include "AppKit/QOREntityViews/QOREntityImageBrowserView.h"
#include "AppKit/QOREntityViews/QOREntityOutlineView.h"
#include "ApplicationEnvironment.h"
#include "Entities/QORFileURLEntity/QORFileURLEntity.h"

#include "Interface/Application.h"
#include "Interface/Control.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Controls send their actions through the application object.
[[maybe_unused]] ::testing::Environment *const entityViewsApplicationEnvironment =
    testsupport::addApplicationEnvironment();

// Gives back a new folder on each call, because the counter lives as long as the process; a rename
// in one test cannot disturb another's files. Names ending in ".png" get a real image that can be
// decoded, other names a short text.
QString folderWith(const QStringList &names)
{
    static int counter = 0;
    const QString folder =
        QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("entities-%1").arg(++counter));
    QDir().mkpath(folder);
    for (const QString &name : names) {
        if (name.endsWith(".png")) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor(40, 140, 200));
            image.save(QDir(folder).filePath(name));
        } else {
            testsupport::writeFile(QDir(folder).filePath(name), "text");
        }
    }
    return folder;
}

// The window takes its size from the view's frame, so the frame must be set beforehand. The short
// spin lets showing and first drawing happen before the caller sends input. The caller holds the
// returned window for the rest of the test.
std::shared_ptr<Window> showIn(const std::shared_ptr<View> &view)
{
    auto window =
        create<Window>(Rect(100, 100, view->frame().size.width, view->frame().size.height), 1u);
    window->contentView()->addSubview(view);
    window->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(30);
    return window;
}

TEST(EntityOutline, ShowsTheTreeAndRenamesThroughTheView)
{
    const QString folder = folderWith({"Report.txt", "Notes.txt"});
    auto root = create<QOREntityTree>();
    auto group = create<QOREntityTree>();
    group->setTitle(QStringLiteral("Documents"));
    group->setGroup(true);
    root->addChild(group);
    auto report =
        create<QORFileURLEntity>(QUrl::fromLocalFile(QDir(folder).filePath("Report.txt")));
    auto notes = create<QORFileURLEntity>(QUrl::fromLocalFile(QDir(folder).filePath("Notes.txt")));
    group->addChild(report);
    group->addChild(notes);
    auto label = create<QOREntityTree>();
    label->setTitle(QStringLiteral("Label"));
    root->addChild(label);

    auto outline = create<QOREntityOutlineView>(Rect(0, 0, 300, 200));
    outline->setRootEntity(root);
    auto window = showIn(outline);
    outline->expandItem(group);
    // The rows are the group, its two files and the label; the root itself has no row. The files
    // count only because the group was expanded, and with the group at row 0 the report is at row
    // 1.
    ASSERT_EQ(outline->numberOfRows(), 4);
    EXPECT_EQ(outline->itemAtRow(1), report);

    // Return on a selected file starts renaming; a name with "/" is refused
    // and nothing changes on disk.
    ASSERT_TRUE(outline->selectEntity(report));
    outline->beginRenamingSelectedEntity();
    ASSERT_TRUE(outline->isRenaming());
    // The field starts with the title, so the extension is not offered for editing.
    EXPECT_EQ(outline->renameField()->stringValue(), QStringLiteral("Report"));
    QStringList refused;
    // Set before Return is pressed, since the refusal is reported during that key press.
    outline->nameRefused = [&](const QString &name) { refused << name; };
    auto *line = qobject_cast<QLineEdit *>(outline->renameField()->controlWidget());
    ASSERT_TRUE(line);
    // Selecting everything makes the typed text replace "Report" instead of being added to it.
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("a/b"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(refused, QStringList{QStringLiteral("a/b")});
    // A refusal leaves the field open, which is why the same line edit can take the second attempt
    // below.
    EXPECT_TRUE(outline->isRenaming());
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("Report.txt")));

    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Summary"));
    // This name is accepted, so Return ends the renaming and moves the file on disk, with ".txt"
    // carried over from the old name.
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_FALSE(outline->isRenaming());
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("Summary.txt")));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("Report.txt")));

    // A plain node takes any name without "/" as its title.
    ASSERT_TRUE(outline->selectEntity(label));
    outline->beginRenamingSelectedEntity();
    // Sets the text and commits by direct call, without key events; the result says whether the
    // name was taken.
    outline->renameField()->setStringValue(QStringLiteral("Renamed"));
    EXPECT_TRUE(outline->endRenaming(true));
    EXPECT_EQ(label->title(), QStringLiteral("Renamed"));
    EXPECT_FALSE(QOREntityOutlineView::canRename(*label, QStringLiteral("x/y")));
    window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("entity-outline.png")));
}

TEST(EntityImageBrowser, PreviewsArriveAndTheSelectionFollowsMouseAndKeys)
{
    // Three files make index 2 the last cell, which the arrow key checks rely on.
    const QString folder = folderWith({"one.png", "two.png", "three.txt"});
    std::vector<std::shared_ptr<QORFileURLEntity>> entities;
    for (const char *name : {"one.png", "two.png", "three.txt"})
        entities.push_back(
            create<QORFileURLEntity>(QUrl::fromLocalFile(QDir(folder).filePath(name))));
    auto browser = create<QOREntityImageBrowserView>(Rect(0, 0, 400, 200));
    browser->setEntities(entities);
    auto window = showIn(browser);
    // Drawing asks for previews; they come back from the background.
    ASSERT_TRUE(testsupport::spinUntil([&] { return browser->previewRedraws() >= 2; }, 10000));
    EXPECT_GE(entities[0]->imageVersion(), 1u);

    std::shared_ptr<QORFileURLEntity> opened;
    browser->onOpen = [&](const std::shared_ptr<QORFileURLEntity> &e) { opened = e; };
    // The click point comes from the browser's own cell frame, so the test still hits the second
    // cell if spacing or cell size changes.
    const Rect second = browser->frameOfCell(1);
    const QPoint inSecond(int(second.midX()), int(second.midY()));
    QTest::mouseClick(browser->widget(), Qt::LeftButton, {}, inSecond);
    EXPECT_EQ(browser->selectedIndex(), 1);
    // The single click before this only selects; the entity is expected in the open callback after
    // the double click.
    QTest::mouseDClick(browser->widget(), Qt::LeftButton, {}, inSecond);
    EXPECT_EQ(opened, entities[1]);
    // The browser becomes first responder before the arrow keys are sent.
    window->makeFirstResponder(browser);
    QTest::keyClick(browser->widget(), Qt::Key_Right);
    EXPECT_EQ(browser->selectedIndex(), 2);
    // The selection is already on the last cell, so another Right leaves it there and does not
    // wrap to the first.
    QTest::keyClick(browser->widget(), Qt::Key_Right);
    EXPECT_EQ(browser->selectedIndex(), 2);
    testsupport::spinEventLoop(30);
    window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("entity-browser.png")));
}

} // namespace
