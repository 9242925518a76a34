#include "Dialogs/VRNNewDocumentAssistant/VRNNewDocumentAssistant.h"
#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"
#include "Managers/VRNDocumentTemplateManager/VRNDocumentTemplateManager.h"
#include "Managers/VRNTemplateLibrary/VRNTemplateLibrary.h"
#include "VRNSorvinaAppKit.h"

#include "AppKitTestDocuments.h"

#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include "Foundation/PropertyList.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/CollectionView.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/TableView.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include "TestSupport.h"
#include "XServerEvents.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

const QString ChooserPhotoDomain = QStringLiteral("org.example.PhotoBook");

QString chooserFolder()
{
    return QDir::cleanPath(VRNDocumentTemplateManager::sharedInstance()
                               ->customTemplateDirectoryURL(nullptr)
                               .toLocalFile());
}

void makeChooserTemplate(const QString &path, const QString &domain = {})
{
    QDir().mkpath(path + "/Contents/Resources");
    testsupport::writeFile(path + "/Contents/Resources/content.qdk", "archive");
    if (!domain.isEmpty())
        PropertyList::writeFile(QVariantMap{{VRNDocumentMetadataDomainIdentifierKey, domain}},
                                path + "/Contents/Resources/metadata.plist",
                                PropertyListFormat::XML);
}

// Loose templates, a category with a nested one, a template of another
// domain and a file of another type.
void emptyChooserFolder()
{
    const QString folder = chooserFolder();
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        QFile::remove(folder + "/" + name);
        QDir(folder + "/" + name).removeRecursively();
    }
}

void fillChooserFolder()
{
    emptyChooserFolder();
    const QString folder = chooserFolder();
    const QString layout = VRNDefaultDocumentDomain::identifier();
    makeChooserTemplate(folder + "/Letter.sorvinatemplate");
    makeChooserTemplate(folder + "/Memo.sorvinatemplate", ChooserPhotoDomain);
    makeChooserTemplate(folder + "/Flyers/Offer.sorvinatemplate", layout);
    makeChooserTemplate(folder + "/Flyers/Sale.sorvina", layout);
    makeChooserTemplate(folder + "/Flyers/Album.sorvinatemplate", ChooserPhotoDomain);
    makeChooserTemplate(folder + "/Flyers/Summer/Beach.sorvinatemplate", layout);
    testsupport::writeFile(folder + "/Flyers/notes.txt", "not a template");
}

QStringList shownNames(const VRNNewDocumentAssistant &chooser)
{
    QStringList names;
    for (const QString &path : chooser.shownTemplatePaths())
        names << QFileInfo(path).fileName();
    return names;
}

QStringList sidebarTitles(VRNNewDocumentAssistant &chooser)
{
    QStringList titles;
    TableView &sidebar = *chooser.sidebar();
    for (int row = 0; row < chooser.numberOfRowsInTableView(sidebar); ++row)
        titles << chooser.objectValueForTableColumn(sidebar, nullptr, row).toString();
    return titles;
}

QAbstractItemView *itemView(TableView &table)
{
    return qobject_cast<QAbstractItemView *>(table.controlWidget());
}

void clickRow(TableView &table, int row, int clicks = 1)
{
    QAbstractItemView *view = itemView(table);
    ASSERT_NE(view, nullptr);
    const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
    if (clicks == 2)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Types a name into the open in-place editor of the list and ends with
// Return.
void typeIntoEditor(TableView &table, const QString &name)
{
    QAbstractItemView *view = itemView(table);
    // The open editor: earlier ones may still wait for their deletion.
    QLineEdit *editor = nullptr;
    for (QLineEdit *candidate : view->findChildren<QLineEdit *>())
        if (candidate->isVisible())
            editor = candidate;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, name);
    QTest::keyClick(editor, Qt::Key_Return);
}

void clickButton(Button &button)
{
    QWidget *widget = button.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A template package; with a colour, its saved first-page picture is a page
// of that colour (400 x 566 px, larger than the grid shows).
void makeGridTemplate(const QString &path, const QColor &thumbnail = {})
{
    QDir().mkpath(path + "/Contents/Resources");
    testsupport::writeFile(path + "/Contents/Resources/content.qdk", "archive");
    if (!thumbnail.isValid())
        return;
    QDir().mkpath(path + "/Contents/QuickLook");
    QImage picture(400, 566, QImage::Format_RGB32);
    picture.fill(thumbnail);
    ASSERT_TRUE(picture.save(path + "/Contents/QuickLook/Thumbnail.jpg", "JPEG", 95));
}

bool nearColor(QRgb pixel, const QColor &color)
{
    return std::abs(qRed(pixel) - color.red()) < 12 &&
           std::abs(qGreen(pixel) - color.green()) < 12 &&
           std::abs(qBlue(pixel) - color.blue()) < 12;
}

struct ChooserRun
{
    ChooserRun()
    {
        appkittests::documentController();
        appkittests::selectBuiltInDomain();
        fillChooserFolder();
        previous = Alert::setModalHandler([this](const Alert &alert) {
            alerts << alert.messageText();
            return answer;
        });
    }
    ~ChooserRun() { Alert::setModalHandler(previous); }
    QStringList alerts;
    int answer = FirstButtonReturn;
    Alert::ModalHandler previous;
};

} // namespace

TEST(TemplateChooser, ListsFlatCategoriesAndTheTemplatesOfTheSelectedDomain)
{
    ChooserRun run;
    const auto chooser = VRNNewDocumentAssistant::sharedAssistant();
    chooser->setInitialGroupIdentifier({});
    chooser->setInitialEditingFileURL({});
    bool checked = false;
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope, [&] {
        const auto window = chooser->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
        EXPECT_EQ(sidebarTitles(*chooser).mid(1),
                  (QStringList{"All", "Uncategorized", "Flyers", "Summer"}));
        // Nothing set: the first category, "All", of the default domain.
        EXPECT_EQ(chooser->selectedCategory(), 0);
        EXPECT_EQ(shownNames(*chooser),
                  (QStringList{"Beach.sorvinatemplate", "Letter.sorvinatemplate",
                               "Offer.sorvinatemplate", "Sale.sorvina"}));
        // The group row is a heading, not a category.
        clickRow(*chooser->sidebar(), 0);
        EXPECT_EQ(chooser->selectedCategory(), 0);
        clickRow(*chooser->sidebar(), 3);
        testsupport::spinEventLoop(20);
        EXPECT_EQ(shownNames(*chooser), (QStringList{"Offer.sorvinatemplate", "Sale.sorvina"}));
        EXPECT_TRUE(chooser->canEditFoldersOfRows({3}));
        EXPECT_FALSE(chooser->canEditFoldersOfRows({1, 3}));
        window->widget()->grab().save(
            testsupport::screenshotPath(QStringLiteral("template-chooser.png")));
        checked = true;
        clickButton(*chooser->cancelButton());
    });
    EXPECT_EQ(chooser->runModal(), VRNNewDocumentAssistant::CancelResponse);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(chooser->window()->isVisible());
}

// Escape cancels the chooser as its Cancel button does.
TEST(TemplateChooser, EscapeCancels)
{
    ChooserRun run;
    const auto chooser = VRNNewDocumentAssistant::sharedAssistant();
    chooser->setInitialGroupIdentifier({});
    chooser->setInitialEditingFileURL({});
    bool buttonNeeded = false;
    // The timers end with the test: the fallback would otherwise fire into
    // whatever test of the process runs five seconds later.
    QObject timers;
    QTimer::singleShot(0, &timers, [&] {
        const auto window = chooser->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
        window->widget()->activateWindow();
        testsupport::spinEventLoop(20);
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window->widget(), Qt::Key_Escape);
    });
    // Should Escape do nothing, the button ends the run.
    QTimer::singleShot(5000, &timers, [&] {
        if (chooser->window()->isVisible()) {
            buttonNeeded = true;
            clickButton(*chooser->cancelButton());
        }
    });
    EXPECT_EQ(chooser->runModal(), VRNNewDocumentAssistant::CancelResponse);
    EXPECT_FALSE(buttonNeeded);
    EXPECT_FALSE(chooser->window()->isVisible());
    testsupport::spinEventLoop(20);
}

TEST(TemplateChooser, EditsCategoriesAndTemplatesOnDisk)
{
    ChooserRun run;
    const auto chooser = VRNNewDocumentAssistant::sharedAssistant();
    chooser->setInitialGroupIdentifier(QStringLiteral("Uncategorized"));
    chooser->setInitialEditingFileURL({});
    const QString folder = chooserFolder();
    QObject timerScope2; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope2, [&] {
        (void)QTest::qWaitForWindowExposed(chooser->window()->widget());
        EXPECT_EQ(shownNames(*chooser), QStringList{"Letter.sorvinatemplate"});

        // A new category "Untitled", renamed in place; a second one while
        // "Untitled" exists fails with the file-exists error.
        chooser->createFolder(nullptr);
        testsupport::spinEventLoop(20);
        EXPECT_TRUE(QFileInfo(folder + "/Untitled").isDir());
        typeIntoEditor(*chooser->sidebar(), QStringLiteral("Posters"));
        testsupport::spinEventLoop(20);
        EXPECT_TRUE(QFileInfo(folder + "/Posters").isDir());
        EXPECT_FALSE(QFileInfo::exists(folder + "/Untitled"));
        chooser->createFolder(nullptr);
        chooser->createFolder(nullptr);
        EXPECT_EQ(run.alerts.size(), 1);

        // A template renamed in place: "/" is refused, a taken name too,
        // the extension is kept.
        chooser->selectCategory(1);
        clickRow(*chooser->templateList(), 0);
        for (const QString &name : {QStringLiteral("A/B"), QStringLiteral("Memo")}) {
            chooser->renameTemplate(nullptr);
            typeIntoEditor(*chooser->templateList(), name);
            testsupport::spinEventLoop(20);
        }
        EXPECT_TRUE(QFileInfo::exists(folder + "/Letter.sorvinatemplate"));
        EXPECT_EQ(run.alerts.size(), 3);
        chooser->renameTemplate(nullptr);
        typeIntoEditor(*chooser->templateList(), QStringLiteral("Invoice"));
        testsupport::spinEventLoop(20);
        EXPECT_TRUE(QFileInfo::exists(folder + "/Invoice.sorvinatemplate"));
        EXPECT_EQ(shownNames(*chooser), QStringList{"Invoice.sorvinatemplate"});

        // Trashing a template and a category asks first.
        clickRow(*chooser->templateList(), 0);
        chooser->deleteTemplates(nullptr);
        EXPECT_FALSE(QFileInfo::exists(folder + "/Invoice.sorvinatemplate"));
        const int posters = int(sidebarTitles(*chooser).indexOf("Posters"));
        ASSERT_GT(posters, 0);
        clickRow(*chooser->sidebar(), posters);
        run.answer = FirstButtonReturn + 1; // Cancel
        chooser->deleteFolders(nullptr);
        EXPECT_TRUE(QFileInfo(folder + "/Posters").isDir());
        run.answer = FirstButtonReturn;
        chooser->deleteFolders(nullptr);
        EXPECT_FALSE(QFileInfo::exists(folder + "/Posters")) << run.alerts.join("\n").toStdString();
        EXPECT_EQ(run.alerts.size(), 6) << run.alerts.join("\n").toStdString();
        clickButton(*chooser->cancelButton());
    });
    EXPECT_EQ(chooser->runModal(), VRNNewDocumentAssistant::CancelResponse);
}

namespace {

QPoint screenPointOfRow(TableView &table, int row)
{
    QAbstractItemView *view = itemView(table);
    return view->viewport()->mapToGlobal(view->visualRect(view->model()->index(row, 0)).center());
}

// A real right click on a row; true once the row's context menu shows.
bool rightClickRow(TableView &table, int row)
{
    if (!testsupport::xdo(testsupport::xdoMoveTo(screenPointOfRow(table, row)) +
                          testsupport::xdoPause(0.15) + QStringList{"click", "3"}))
        return false;
    QMenu *menu = table.menu()->qMenu();
    return testsupport::spinUntil([&] { return menu->isVisible(); }, 3000);
}

MenuItemPtr menuItemWithAction(Menu &menu, const QString &action)
{
    for (const MenuItemPtr &item : menu.itemArray())
        if (item->action() == action)
            return item;
    return nullptr;
}

} // namespace

// Right-clicking a template selects it alone, and the commands of its menu
// act on it, not on the template selected before; the category commands are
// offered for user categories only.
TEST(TemplateChooser, ContextMenusActOnTheClickedRow)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool makes the clicks";
    ChooserRun run;
    const auto chooser = VRNNewDocumentAssistant::sharedAssistant();
    chooser->setInitialGroupIdentifier(QStringLiteral("Uncategorized"));
    chooser->setInitialEditingFileURL({});
    const QString folder = chooserFolder();
    makeChooserTemplate(folder + "/Notice.sorvinatemplate");
    QObject timerScope;
    // The steps stop at a failed assertion; the chooser is closed after them
    // in any case.
    const auto steps = [&] {
        (void)QTest::qWaitForWindowExposed(chooser->window()->widget());
        QWidget *shown = chooser->window()->widget();
        shown->raise();
        shown->activateWindow();
        (void)testsupport::xdo({"windowfocus", "--sync", QString::number(shown->winId())});
        (void)QTest::qWaitForWindowActive(shown);
        testsupport::spinEventLoop(200);
        TableView &list = *chooser->templateList();
        ASSERT_EQ(shownNames(*chooser),
                  (QStringList{"Letter.sorvinatemplate", "Notice.sorvinatemplate"}));
        clickRow(list, 0);
        ASSERT_TRUE(rightClickRow(list, 1));
        EXPECT_EQ(list.selectedRowIndexes().indexes(), QList<qint64>{1});
        const MenuItemPtr trash = menuItemWithAction(*list.menu(), "deleteTemplates:");
        ASSERT_TRUE(trash);
        QMenu *menu = list.menu()->qMenu();
        const QPoint at = menu->mapToGlobal(menu->actionGeometry(trash->qAction()).center());
        ASSERT_TRUE(testsupport::xdo(testsupport::xdoMoveTo(at) + testsupport::xdoPause(0.15) +
                                     QStringList{"click", "1"}));
        testsupport::spinUntil(
            [&] { return !QFileInfo::exists(folder + "/Notice.sorvinatemplate"); }, 3000);
        EXPECT_TRUE(QFileInfo::exists(folder + "/Letter.sorvinatemplate"));
        EXPECT_FALSE(QFileInfo::exists(folder + "/Notice.sorvinatemplate"));
        EXPECT_EQ(shownNames(*chooser), QStringList{"Letter.sorvinatemplate"});

        // Row 0 is the group; "All" and "Uncategorized" are fixed.
        TableView &sidebar = *chooser->sidebar();
        const auto &categories = chooser->library()->categories();
        int userCategories = 0;
        for (int row = 0; row < chooser->numberOfRowsInTableView(sidebar); ++row) {
            const bool user = row > 0 && categories[row - 1].isUserCategory();
            userCategories += user ? 1 : 0;
            ASSERT_TRUE(rightClickRow(sidebar, row)) << row;
            for (const char *action : {"renameFolder:", "deleteFolders:"}) {
                const MenuItemPtr item = menuItemWithAction(*sidebar.menu(), action);
                ASSERT_TRUE(item);
                EXPECT_EQ(item->isEnabled(), user) << row << " " << action;
            }
            (void)testsupport::xdo({"key", "Escape"});
            testsupport::spinUntil([&] { return !sidebar.menu()->qMenu()->isVisible(); }, 2000);
        }
        EXPECT_GT(userCategories, 0);

        // With a fixed category among the rows, Delete Category deletes
        // nothing.
        const int all = chooser->library()->indexOfCategoryWithIdentifier("All") + 1;
        const int flyers = int(sidebarTitles(*chooser).indexOf("Flyers"));
        ASSERT_GT(all, 0);
        ASSERT_GT(flyers, 0);
        EXPECT_FALSE(chooser->canDeleteFoldersOfItems({all, flyers}));
        EXPECT_TRUE(chooser->canDeleteFoldersOfItems({flyers}));
        sidebar.setAllowsMultipleSelection(true);
        sidebar.selectRowIndexes(IndexSet(all), false);
        sidebar.selectRowIndexes(IndexSet(flyers), true);
        chooser->deleteFolders(nullptr);
        sidebar.setAllowsMultipleSelection(false);
        EXPECT_TRUE(QFileInfo(folder + "/Flyers").isDir());
    };
    QTimer::singleShot(0, &timerScope, [&] {
        steps();
        clickButton(*chooser->cancelButton());
    });
    EXPECT_EQ(chooser->runModal(), VRNNewDocumentAssistant::CancelResponse);
}

TEST(TemplateChooser, RenameModeSelectsTheTemplateAndOpensNothing)
{
    ChooserRun run;
    const auto chooser = VRNNewDocumentAssistant::sharedAssistant();
    const auto controller = appkittests::documentController();
    chooser->setInitialGroupIdentifier(QStringLiteral("Uncategorized"));
    chooser->setInitialEditingFileURL(
        QUrl::fromLocalFile(chooserFolder() + "/Letter.sorvinatemplate"));
    const size_t documents = controller->documents().size();
    QObject timerScope3; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope3, [&] {
        (void)QTest::qWaitForWindowExposed(chooser->window()->widget());
        testsupport::spinEventLoop(30);
        EXPECT_TRUE(chooser->cancelButton()->isHidden());
        EXPECT_TRUE(chooser->blankDocumentButton()->isHidden());
        EXPECT_EQ(chooser->templateList()->selectedRow(), 0);
        typeIntoEditor(*chooser->templateList(), QStringLiteral("Letterhead"));
        testsupport::spinEventLoop(20);
        chooser->window()->widget()->grab().save(
            testsupport::screenshotPath(QStringLiteral("template-chooser-rename.png")));
        clickButton(*chooser->chooseButton());
    });
    EXPECT_EQ(chooser->runModal(), VRNNewDocumentAssistant::ChooseResponse);
    EXPECT_TRUE(QFileInfo::exists(chooserFolder() + "/Letterhead.sorvinatemplate"));
    EXPECT_TRUE(chooser->initialEditingFileURL().isEmpty());
    EXPECT_EQ(controller->documents().size(), documents);
}

namespace {

// Presses on a template row, moves in steps and lets go over a sidebar
// row; the events go to the pressed viewport, which holds the mouse.
void dragTemplateOntoRow(VRNNewDocumentAssistant &chooser, int templateRow, int sidebarRow)
{
    QAbstractItemView *from = itemView(*chooser.templateList());
    QAbstractItemView *to = itemView(*chooser.sidebar());
    const QPoint start = from->visualRect(from->model()->index(templateRow, 0)).center();
    const QPoint target = to->visualRect(to->model()->index(sidebarRow, 0)).center();
    const QPoint end = from->viewport()->mapFromGlobal(to->viewport()->mapToGlobal(target));
    QTest::mousePress(from->viewport(), Qt::LeftButton, {}, start);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(from->viewport(), start + (end - start) * step / 8);
    QTest::mouseRelease(from->viewport(), Qt::LeftButton, {}, end);
    QCoreApplication::processEvents();
}

} // namespace

// A template dragged onto a user category moves into its folder; a drop on
// "All" or on a category whose folder holds a file of that name moves
// nothing.
TEST(TemplateChooser, DraggingATemplateOntoACategoryMovesItsFile)
{
    ChooserRun run;
    const auto chooser = VRNNewDocumentAssistant::sharedAssistant();
    chooser->setInitialGroupIdentifier({});
    chooser->setInitialEditingFileURL({});
    const QString folder = chooserFolder();
    makeChooserTemplate(folder + "/Flyers/Summer/Sale.sorvina",
                        VRNDefaultDocumentDomain::identifier());
    QObject timerScope4; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope4, [&] {
        (void)QTest::qWaitForWindowExposed(chooser->window()->widget());
        const QStringList titles = sidebarTitles(*chooser);
        const int flyers = int(titles.indexOf("Flyers"));
        const int summer = int(titles.indexOf("Summer"));
        clickRow(*chooser->sidebar(), flyers);
        ASSERT_EQ(shownNames(*chooser), (QStringList{"Offer.sorvinatemplate", "Sale.sorvina"}));

        dragTemplateOntoRow(*chooser, 0, 1); // onto "All"
        EXPECT_TRUE(QFileInfo::exists(folder + "/Flyers/Offer.sorvinatemplate"));
        dragTemplateOntoRow(*chooser, 1, summer); // Summer holds a Sale.sorvina
        EXPECT_TRUE(QFileInfo::exists(folder + "/Flyers/Sale.sorvina"));
        EXPECT_EQ(run.alerts.size(), 1);
        dragTemplateOntoRow(*chooser, 0, summer);
        EXPECT_TRUE(QFileInfo::exists(folder + "/Flyers/Summer/Offer.sorvinatemplate"));
        EXPECT_FALSE(QFileInfo::exists(folder + "/Flyers/Offer.sorvinatemplate"));
        EXPECT_EQ(shownNames(*chooser), QStringList{"Sale.sorvina"});
        clickButton(*chooser->cancelButton());
    });
    EXPECT_EQ(chooser->runModal(), VRNNewDocumentAssistant::CancelResponse);
}

// The templates show as a grid of their thumbnails: items side by side,
// wrapping to the next line, each with the picture saved in its package (a
// blank page when it has none); a click selects, a double click opens.
TEST(TemplateGrid, ShowsTemplatesAsThumbnailsSideBySide)
{
    appkittests::documentController();
    appkittests::selectBuiltInDomain();
    emptyChooserFolder();
    const QString folder = chooserFolder();
    const QColor red(200, 30, 30), blue(30, 60, 200);
    makeGridTemplate(folder + "/Brochure.sorvinatemplate", red);
    makeGridTemplate(folder + "/Card.sorvinatemplate", blue);
    makeGridTemplate(folder + "/Plain.sorvinatemplate");
    for (int i = 0; i < 6; ++i)
        makeGridTemplate(folder + QStringLiteral("/Sheet %1.sorvinatemplate").arg(i), blue);

    const auto chooser = VRNNewDocumentAssistant::sharedAssistant();
    chooser->setInitialGroupIdentifier({});
    chooser->setInitialEditingFileURL({});
    bool checked = false;
    QObject timerScope5; // the timer ends with this scope, never after its locals
    QTimer::singleShot(0, &timerScope5, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser->window()->widget()));
        auto grid = std::dynamic_pointer_cast<CollectionView>(chooser->templateList());
        ASSERT_TRUE(grid);
        auto *view = qobject_cast<QAbstractItemView *>(grid->controlWidget());
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(chooser->shownTemplatePaths().size(), 9);
        testsupport::spinEventLoop(20);

        // Side by side on the first line, the later ones wrapped below.
        auto rectOf = [&](int item) { return view->visualRect(view->model()->index(item, 0)); };
        EXPECT_EQ(rectOf(0).top(), rectOf(1).top());
        EXPECT_GT(rectOf(1).left(), rectOf(0).right());
        EXPECT_GT(rectOf(8).top(), rectOf(0).bottom());

        // The thumbnails: the saved pictures scaled into the item, a blank
        // page for the template without one. They are read off the main
        // thread; a blank page stands in until they arrive.
        EXPECT_TRUE(testsupport::spinUntil([&] {
            const QImage shown = chooser->imageForTableColumn(*grid, nullptr, 0);
            return !shown.isNull() && nearColor(shown.pixel(shown.width() / 2, 56), red);
        }));
        testsupport::spinEventLoop(50);
        const QImage brochure = chooser->imageForTableColumn(*grid, nullptr, 0);
        ASSERT_FALSE(brochure.isNull());
        EXPECT_LE(brochure.width(), 112);
        EXPECT_EQ(brochure.height(), 112);
        EXPECT_TRUE(nearColor(brochure.pixel(brochure.width() / 2, 56), red));
        const QImage plain = chooser->imageForTableColumn(*grid, nullptr, 2);
        ASSERT_FALSE(plain.isNull());
        EXPECT_TRUE(nearColor(plain.pixel(plain.width() / 2, 56), Qt::white));

        // On screen: the first item's picture is red, the second's blue.
        const QImage shot = view->viewport()->grab().toImage();
        const QRect first = view->visualRect(view->model()->index(0, 0));
        const QRect second = view->visualRect(view->model()->index(1, 0));
        auto hasColor = [&](const QRect &rect, const QColor &color) {
            for (int y = rect.top(); y <= rect.bottom(); y += 3)
                for (int x = rect.left(); x <= rect.right(); x += 3)
                    if (nearColor(shot.pixel(x * shot.width() / view->viewport()->width(),
                                             y * shot.height() / view->viewport()->height()),
                                  color))
                        return true;
            return false;
        };
        EXPECT_TRUE(hasColor(first, red));
        EXPECT_FALSE(hasColor(first, blue));
        EXPECT_TRUE(hasColor(second, blue));

        // A click on the second item selects it alone.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
        EXPECT_EQ(grid->selectedRow(), 1);
        chooser->window()->widget()->grab().save(
            testsupport::screenshotPath(QStringLiteral("template-chooser-grid.png")));
        checked = true;
        QTest::mouseClick(chooser->cancelButton()->controlWidget(), Qt::LeftButton);
    });
    EXPECT_EQ(chooser->runModal(), VRNNewDocumentAssistant::CancelResponse);
    EXPECT_TRUE(checked);
}
