#include "AppKit/QORFindBar/QORStringMatchFinderBarViewController.h"
#include "AppKit/QORFindBar/QORTextFinderBarContainerView.h"
#include "AppKit/QORStringDrawing/QORStringDrawing.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "Interface/Window.h"
#include "TestSupport.h"
#include "Text/LayoutManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace platform;

// The view that owns the search: it takes the find commands that come up
// the chain from the bar.
class FindBarOwnerView : public View
{
    PLATFORM_OBJECT(FindBarOwnerView, View)

public:
    FindBarOwnerView() = default;
    explicit FindBarOwnerView(const Rect &frame) : View(frame) {}
    QStringList received;
    QList<Object *> senders;
    void performTextFinderAction(Object *sender)
    {
        received << QStringLiteral("performTextFinderAction:");
        senders << sender;
    }
    void centerSelectionInVisibleArea(Object *sender)
    {
        received << QStringLiteral("centerSelectionInVisibleArea:");
        senders << sender;
    }
};

PLATFORM_DEFINE_CLASS(FindBarOwnerView, [](Class &cls) {
    cls.addAction(QStringLiteral("performTextFinderAction:"),
                  &FindBarOwnerView::performTextFinderAction);
    cls.addAction(QStringLiteral("centerSelectionInVisibleArea:"),
                  &FindBarOwnerView::centerSelectionInVisibleArea);
})

namespace {

// A client searching the text of a text field; a match is the position of
// the found text, and the match shown last is the selection searched from.
class FieldClient : public QORStringMatchFinderClient
{
public:
    std::shared_ptr<TextField> field;
    QORStringMatchFinder *finder = nullptr;
    QVariant selected;
    QVariantList shown;

    QString text() const { return field->stringValue(); }
    bool beginFindMatchesForStrings(const QStringList &strings) override
    {
        const QString needle = strings.value(0);
        finder->clientDidStartIncrementalSearch();
        for (qsizetype at = text().indexOf(needle); at >= 0;
             at = text().indexOf(needle, at + needle.size()))
            finder->addMatch(qlonglong(at));
        finder->clientDidEndIncrementalSearch();
        return true;
    }
    std::optional<QVariant> findNextMatchForString(const QString &string, const QVariant &from,
                                                   bool backwards) override
    {
        qsizetype at = -1;
        if (backwards)
            at = from.isNull()           ? text().lastIndexOf(string)
                 : from.toLongLong() > 0 ? text().lastIndexOf(string, from.toLongLong() - 1)
                                         : -1;
        else
            at = text().indexOf(string, from.isNull() ? 0 : from.toLongLong() + 1);
        return at < 0 ? QVariant() : QVariant(qlonglong(at));
    }
    QVariant firstSelectedObject() const override { return selected; }
    void scrollMatchToVisible(const QVariant &match) override
    {
        selected = match;
        shown << match;
        // The field shows the match selected.
        if (auto *edit = qobject_cast<QLineEdit *>(field->controlWidget()))
            edit->setSelection(int(match.toLongLong()), 3);
    }
};

struct FindWindow
{
    std::shared_ptr<Window> window;
    std::shared_ptr<FindBarOwnerView> owner;
    std::shared_ptr<QORTextFinderBarContainerView> container;
    std::shared_ptr<TextField> content;
    std::shared_ptr<QORStringMatchFinder> finder = std::make_shared<QORStringMatchFinder>();
    std::shared_ptr<FieldClient> client = std::make_shared<FieldClient>();
    std::shared_ptr<QORStringMatchFinderBarViewController> bar =
        create<QORStringMatchFinderBarViewController>();
    int beeps = 0;
    BeepHandler previousBeep;

    FindWindow()
    {
        previousBeep = setBeepHandler([this] { ++beeps; });
        UserDefaults::standardUserDefaults()->setBool(false, kUDQORStringMatchFinderWrapAround);
        Application::sharedApplication();
        window = create<Window>(Rect(0, 0, 480, 200), TitledWindowMask | ClosableWindowMask);
        window->setContentSize({480, 200});
        owner = create<FindBarOwnerView>(Rect(0, 0, 480, 200));
        window->contentView()->addSubview(owner);
        container = create<QORTextFinderBarContainerView>(Rect(0, 0, 480, 200));
        owner->addSubview(container);
        content = create<TextField>(Rect(0, 0, 480, 40));
        content->setStringValue(QStringLiteral("tea for two and tea for three, tea"));
        container->setContainerContentView(content);
        client->field = content;
        client->finder = finder.get();
        finder->setClient(client);
        finder->setFindBarContainer(container);
        bar->setStringMatchFinder(finder);
        bar->setContainer(container);
        window->makeKeyAndOrderFront(nullptr);
        (void)QTest::qWaitForWindowExposed(window->widget());
        window->makeFirstResponder(content);
        QCoreApplication::processEvents();
    }
    ~FindWindow()
    {
        window->close();
        setBeepHandler(previousBeep);
    }
    // The search field's editor, which takes the typing while the bar shows.
    TextView *editor() { return bar->searchField()->currentEditor(); }
    QWidget *searchEdit()
    {
        TextView *current = editor();
        return current ? current->widget() : nullptr;
    }
    void clearSearchField()
    {
        bar->searchField()->selectText(nullptr);
        QTest::keyClick(searchEdit(), Qt::Key_Backspace);
        QCoreApplication::processEvents();
    }
    // Whether the status shows in the search field now.
    bool statusShown() { return bar->searchField()->statusCell()->drawsStatus(); }
    void pressSegment(int segment)
    {
        auto buttons = bar->forwardBackButton()->controlWidget()->findChildren<QAbstractButton *>();
        ASSERT_EQ(buttons.size(), 2);
        QTest::mouseClick(buttons[segment], Qt::LeftButton);
        // Clicks in quick succession would make a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
};

// Showing the bar puts it over the content and the typing into its search
// field's own editor; Escape there hides the bar, clears the matches and
// gives the focus back. complete: does the same; other commands stay with
// the editor.
TEST(FindBar, EscapeHidesTheBarAndReturnsTheFocus)
{
    FindWindow w;
    EXPECT_EQ(w.window->firstResponder(), w.content);
    w.bar->performFinderAction(QORStringMatchFinder::ShowFindInterface);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.container->isFindBarVisible());
    EXPECT_EQ(w.bar->view()->superview(), w.container);
    EXPECT_EQ(w.bar->view()->frame().maxY(), 200); // along the top
    EXPECT_EQ(w.content->frame().height(), 200 - QORStringMatchFinderBarViewController::kBarHeight);
    ASSERT_TRUE(w.editor());
    EXPECT_TRUE(dynamic_cast<QORStringMatchFinderFieldEditor *>(w.editor()));
    EXPECT_EQ(w.window->firstResponder().get(), w.editor());
    EXPECT_NE(w.window->firstResponder(), w.window->fieldEditor(false, nullptr));
    EXPECT_TRUE(w.searchEdit()->hasFocus());

    w.window->widget()->grab().save(testsupport::screenshotPath(QStringLiteral("find-bar.png")));

    w.finder->addMatch(qlonglong(4));
    QTest::keyClick(w.searchEdit(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.container->isFindBarVisible());
    EXPECT_FALSE(w.bar->view()->superview());
    EXPECT_TRUE(w.finder->matches().isEmpty());
    EXPECT_EQ(w.window->firstResponder(), w.content);
    EXPECT_EQ(w.content->frame().height(), 200);

    // Done does the same.
    w.bar->performFinderAction(QORStringMatchFinder::ShowFindInterface);
    QTest::mouseClick(w.bar->doneButton()->controlWidget(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.container->isFindBarVisible());
    EXPECT_EQ(w.window->firstResponder(), w.content);

    // complete: closes the bar too; a move stays in the field.
    w.bar->performFinderAction(QORStringMatchFinder::ShowFindInterface);
    ASSERT_TRUE(w.editor());
    w.editor()->doCommandBySelector(QStringLiteral("moveLeft:"));
    EXPECT_TRUE(w.container->isFindBarVisible());
    EXPECT_EQ(w.window->firstResponder().get(), w.editor());
    w.editor()->doCommandBySelector(QStringLiteral("complete:"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.container->isFindBarVisible());
    EXPECT_EQ(w.window->firstResponder(), w.content);
}

// Typing searches as it goes: the first match is shown at once and the
// status in the field counts the matches.
TEST(FindBar, IncrementalSearchShowsTheFirstMatch)
{
    FindWindow w;
    w.finder->setIncrementalSearchingEnabled(true);
    w.bar->performFinderAction(QORStringMatchFinder::ShowFindInterface);
    QTest::keyClicks(w.searchEdit(), QStringLiteral("tea"));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.finder->matches().size(), 3);
    ASSERT_FALSE(w.client->shown.isEmpty());
    EXPECT_EQ(w.client->shown.front(), QVariant(qlonglong(0)));
    EXPECT_EQ(w.finder->findIndicatorMatch(), QVariant(qlonglong(0)));
    EXPECT_EQ(w.bar->searchField()->statusString(), QStringLiteral("3"));
    EXPECT_TRUE(w.statusShown());

    // Emptying the field clears the matches and hides the status; matches
    // added from outside while the field is empty leave it hidden.
    w.clearSearchField();
    EXPECT_TRUE(w.finder->matches().isEmpty());
    EXPECT_FALSE(w.statusShown());
    w.finder->addMatch(qlonglong(4));
    EXPECT_EQ(w.bar->searchField()->statusString(), QStringLiteral("1"));
    EXPECT_FALSE(w.statusShown());
    // Typing brings it back with the new count.
    QTest::keyClicks(w.searchEdit(), QStringLiteral("two"));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.bar->searchField()->statusString(), QStringLiteral("1"));
    EXPECT_TRUE(w.statusShown());
}

// Next and previous through the bar's buttons, with wrap-around off and on
// (switched in the search menu).
TEST(FindBar, NextAndPreviousWrapOnlyWhenAsked)
{
    FindWindow w;
    w.bar->performFinderAction(QORStringMatchFinder::ShowFindInterface);
    // Return ends the typing and searches: the first match is shown. (The
    // field starts with the find pasteboard's string, all selected: typing
    // replaces it.)
    QTest::keyClicks(w.searchEdit(), QStringLiteral("tea"));
    QTest::keyClick(w.searchEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.client->shown, QVariantList{qlonglong(0)});
    EXPECT_EQ(w.bar->searchField()->statusString(), QStringLiteral("3"));
    w.pressSegment(1);
    w.pressSegment(1);
    EXPECT_EQ(w.client->shown, (QVariantList{qlonglong(0), qlonglong(16), qlonglong(31)}));
    EXPECT_EQ(w.beeps, 0);
    w.pressSegment(1); // past the last match, no wrap
    EXPECT_EQ(w.beeps, 1);
    EXPECT_EQ(w.client->shown.size(), 3);

    auto menu = w.bar->searchMenu();
    auto wrap = menu->itemAtIndex(1);
    ASSERT_EQ(wrap->title(), QStringLiteral("Wrap Around"));
    EXPECT_EQ(wrap->state(), ControlStateValue::Off);
    w.bar->performAction(wrap->action(), wrap.get());
    EXPECT_TRUE(w.finder->wrapAround());
    EXPECT_EQ(w.bar->searchMenu()->itemAtIndex(1)->state(), ControlStateValue::On);
    w.pressSegment(1);
    EXPECT_EQ(w.client->shown.back(), QVariant(qlonglong(0))); // round to the first
    w.pressSegment(0);
    EXPECT_EQ(w.client->shown.back(), QVariant(qlonglong(31))); // and back to the last
    EXPECT_EQ(w.beeps, 1);
    EXPECT_EQ(w.bar->forwardBackButton()->selectedSegment(), -1);
    // The search string went to the find pasteboard.
    EXPECT_EQ(w.finder->searchString(), QStringLiteral("tea"));
}

// Ink of the field drawn into an image: the pixels clearly darker than the
// field's white inside an area (the field's own coordinates).
struct FindBarInk
{
    int count = 0;
    int minX = INT_MAX;
    int maxX = -1;
    int darkest = 255;
};

FindBarInk findBarInkIn(const QImage &image, const Rect &area)
{
    FindBarInk ink;
    const int x0 = std::max(0, int(std::floor(area.minX())));
    const int x1 = std::min(image.width(), int(std::ceil(area.maxX())));
    const int y0 = std::max(0, int(std::floor(area.minY())));
    const int y1 = std::min(image.height(), int(std::ceil(area.maxY())));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int gray = qGray(image.pixel(x, y));
            if (gray >= 230)
                continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.darkest = std::min(ink.darkest, gray);
        }
    return ink;
}

// With a search string typed, the status shows inside the field, right of
// the text, in the disabled text colour, and the text area (with the editor
// in it) narrows by the status width plus 4. An empty field shows no status,
// whatever the status string.
TEST(FindBar, StatusShowsInsideTheFieldRightOfTheText)
{
    FindWindow w;
    w.finder->setIncrementalSearchingEnabled(true);
    w.bar->performFinderAction(QORStringMatchFinder::ShowFindInterface);
    QTest::keyClicks(w.searchEdit(), QStringLiteral("tea"));
    QCoreApplication::processEvents();
    auto field = w.bar->searchField();
    auto cell = field->statusCell();
    ASSERT_EQ(field->statusString(), QStringLiteral("3"));
    const Rect bounds = field->bounds();
    const Rect full = cell->SearchFieldCell::searchTextRectForBounds(bounds);
    const Rect text = cell->searchTextRectForBounds(bounds);
    const Rect status = cell->statusStringFieldRectForBounds(bounds);
    const Size statusSize = qor::sizeOfString(QStringLiteral("3"), LayoutManager::defaultFont());
    ASSERT_GT(statusSize.width, 0);
    EXPECT_EQ(text.origin, full.origin);
    EXPECT_DOUBLE_EQ(text.width(), full.width() - (statusSize.width + 4));
    EXPECT_EQ(cell->titleRectForBounds(bounds), text);
    EXPECT_DOUBLE_EQ(status.minX(), text.maxX() + 2);
    EXPECT_DOUBLE_EQ(status.minY(), text.minY());
    EXPECT_EQ(status.size, statusSize);
    EXPECT_LE(status.maxX(), bounds.maxX());
    EXPECT_EQ(w.editor()->frame(), text);

    testsupport::spinEventLoop(50);
    w.window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("find-bar-status.png")));
    // The typed text lies left of the status, which is drawn lighter.
    const QImage typing = field->widget()->grab().toImage();
    const FindBarInk typed = findBarInkIn(typing, text);
    const FindBarInk shown = findBarInkIn(
        typing, Rect(text.maxX(), full.minY(), full.maxX() - text.maxX(), full.height()));
    EXPECT_GT(typed.count, 0);
    EXPECT_GT(shown.count, 0);
    EXPECT_LT(typed.maxX, status.minX());
    EXPECT_GE(shown.minX, int(status.minX()) - 1);
    EXPECT_LT(typed.darkest + 40, shown.darkest);

    // Out of editing, the field's own text keeps left of the status too.
    ASSERT_TRUE(w.window->makeFirstResponder(w.content));
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->currentEditor());
    EXPECT_TRUE(cell->drawsStatus());
    testsupport::spinEventLoop(50);
    const QImage shownAfter = field->widget()->grab().toImage();
    const FindBarInk value = findBarInkIn(shownAfter, text);
    const FindBarInk statusAfter = findBarInkIn(
        shownAfter, Rect(text.maxX(), full.minY(), full.maxX() - text.maxX(), full.height()));
    EXPECT_GT(value.count, 0);
    EXPECT_LT(value.maxX, status.minX());
    EXPECT_GT(statusAfter.count, 0);

    // An empty field: no status, the whole text area, no ink at its right.
    w.clearSearchField();
    field->setStatusString(QStringLiteral("12"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(cell->drawsStatus());
    EXPECT_EQ(cell->statusStringFieldRectForBounds(bounds), Rect());
    EXPECT_EQ(cell->searchTextRectForBounds(bounds), full);
    ASSERT_TRUE(w.editor());
    EXPECT_EQ(w.editor()->frame(), full);
    testsupport::spinEventLoop(50);
    const QImage empty = field->widget()->grab().toImage();
    EXPECT_EQ(
        findBarInkIn(empty, Rect(full.midX(), full.minY(), full.width() / 2, full.height())).count,
        0);
}

// While the user types in the search field, the find commands and the jump
// to the selection go on to the view that owns the search; a locked editor
// keeps the keyboard.
TEST(FindBar, FieldEditorHandsFindCommandsOnAndHoldsTheFocusWhenLocked)
{
    FindWindow w;
    w.bar->performFinderAction(QORStringMatchFinder::ShowFindInterface);
    auto *editor = dynamic_cast<QORStringMatchFinderFieldEditor *>(w.editor());
    ASSERT_TRUE(editor);
    auto field = w.bar->searchField();
    // The cell's own editor, made once; other views use the window's.
    EXPECT_EQ(field->statusCell()->fieldEditorForView(*field).get(), editor);
    EXPECT_EQ(field->statusCell()->fieldEditorForView(*w.content), nullptr);

    auto app = Application::sharedApplication();
    for (const char *action : {"performTextFinderAction:", "centerSelectionInVisibleArea:"}) {
        auto item = create<MenuItem>(QStringLiteral("Find"), QString::fromLatin1(action));
        item->setTag(2);
        EXPECT_EQ(app->targetForAction(item->action()), editor) << action;
        EXPECT_TRUE(app->validateItem(*item, nullptr)) << action;
        EXPECT_TRUE(app->sendAction(item->action(), nullptr, item.get())) << action;
        ASSERT_FALSE(w.owner->received.isEmpty()) << action;
        EXPECT_EQ(w.owner->received.back(), QString::fromLatin1(action));
        EXPECT_EQ(w.owner->senders.back(), item.get());
    }
    EXPECT_EQ(w.owner->received.size(), 2);
    EXPECT_EQ(w.window->firstResponder().get(), editor);

    editor->setLockFirstResponderState(true);
    EXPECT_FALSE(w.window->makeFirstResponder(w.content));
    EXPECT_EQ(w.window->firstResponder().get(), editor);
    EXPECT_TRUE(field->currentEditor());
    // The window knows the field edits in an editor of its own: unforced,
    // ending the editing fails while locked; forced, it ends.
    EXPECT_FALSE(w.window->endEditingFor(nullptr));
    EXPECT_TRUE(field->currentEditor());
    EXPECT_TRUE(w.window->endEditingFor(nullptr, true));
    EXPECT_FALSE(field->currentEditor());
    editor->setLockFirstResponderState(false);
    EXPECT_TRUE(w.window->makeFirstResponder(w.content));
    EXPECT_EQ(w.window->firstResponder(), w.content);

    // Unlocked, leaving the field ends its editing.
    w.bar->performFinderAction(QORStringMatchFinder::ShowFindInterface);
    ASSERT_TRUE(field->currentEditor());
    EXPECT_TRUE(w.window->endEditingFor(nullptr));
    EXPECT_FALSE(field->currentEditor());
}

// The titles of the menu's items that show, a separator as "-".
QStringList findBarShownTitles(const Menu &menu)
{
    QStringList titles;
    for (const MenuItemPtr &item : menu.itemArray())
        if (!item->isHidden())
            titles << (item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    return titles;
}

bool findBarRecentsSectionShown(const Menu &menu)
{
    bool any = false, all = true;
    for (const MenuItemPtr &item : menu.itemArray())
        if (item->tag() == -2 || item->tag() == -3) {
            any = true;
            all = all && !item->isHidden();
        }
    return any && all;
}

// Searches entered with Return show in the search menu, newest first, under
// their title and above the item that clears them; choosing one in the
// popped-up menu searches for it again. Clearing empties the list and hides
// the section.
TEST(FindBar, RecentSearchesShowInTheSearchMenu)
{
    FindWindow w;
    auto field = w.bar->searchField();
    field->setRecentSearches({});
    EXPECT_FALSE(findBarRecentsSectionShown(*w.bar->searchMenu()));

    w.bar->performFinderAction(QORStringMatchFinder::ShowFindInterface);
    for (const char *search : {"tea", "two"}) {
        ASSERT_TRUE(w.searchEdit());
        QTest::keyClicks(w.searchEdit(), QString::fromLatin1(search));
        QTest::keyClick(w.searchEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(field->recentSearches(), (QStringList{"two", "tea"}));
    EXPECT_EQ(w.finder->matches().size(), 1);

    auto menu = w.bar->searchMenu();
    EXPECT_TRUE(findBarRecentsSectionShown(*menu));
    const QStringList titles = findBarShownTitles(*menu);
    const qsizetype head = titles.indexOf(QStringLiteral("Recent Searches"));
    ASSERT_GE(head, 1);
    EXPECT_EQ(titles.mid(head - 1),
              (QStringList{"-", "Recent Searches", "two", "tea", "Clear Recent Searches"}));
    EXPECT_FALSE(menu->itemWithTitle(QStringLiteral("Recent Searches"))->isEnabled());
    // The client offers no patterns: neither the pattern item nor its
    // separator shows.
    EXPECT_TRUE(menu->itemWithTitle(QStringLiteral("Insert Pattern"))->isHidden());
    EXPECT_TRUE(menu->itemWithTag(-1)->isHidden());

    // Pop the menu up with the button and click the older search.
    QTest::mouseClick(w.bar->searchMenuButton()->controlWidget(), Qt::LeftButton);
    QCoreApplication::processEvents();
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(popup);
    QAction *tea = nullptr;
    for (QAction *action : popup->actions())
        if (action->text() == QStringLiteral("tea"))
            tea = action;
    ASSERT_TRUE(tea);
    popup->grab().save(testsupport::screenshotPath(QStringLiteral("find-bar-recents.png")));
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(tea).center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(QApplication::activePopupWidget());
    EXPECT_EQ(field->currentText(), QStringLiteral("tea"));
    EXPECT_EQ(w.finder->matches().size(), 3);
    EXPECT_EQ(field->recentSearches(), (QStringList{"tea", "two"}));

    menu = w.bar->searchMenu();
    auto clear = menu->itemWithTitle(QStringLiteral("Clear Recent Searches"));
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->tag(), -3);
    menu->performActionForItemAtIndex(menu->indexOfItem(clear.get()));
    EXPECT_TRUE(field->recentSearches().isEmpty());
    menu = w.bar->searchMenu();
    EXPECT_FALSE(findBarRecentsSectionShown(*menu));
    EXPECT_FALSE(findBarShownTitles(*menu).contains(QStringLiteral("tea")));

    // A search shows as typed, an ampersand too.
    field->setRecentSearches({"R&D"});
    menu = w.bar->searchMenu();
    const int at = menu->indexOfItemWithAction(QStringLiteral("selectRecentSearch:"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(menu->itemAtIndex(at)->qAction()->iconText(), QStringLiteral("R&D"));
    EXPECT_EQ(menu->itemAtIndex(at)->representedObject().toString(), QStringLiteral("R&D"));
}

// The list keeps each search once, newest first, never an empty one, and
// no more than the maximum.
TEST(FindBar, RecentSearchesKeepTheNewestUpToTheMaximum)
{
    auto field = create<SearchField>(Rect(0, 0, 200, 22));
    EXPECT_EQ(field->maximumRecents(), 10);
    field->setRecentSearches({"a", "", "b", "a", "c"});
    EXPECT_EQ(field->recentSearches(), (QStringList{"a", "b", "c"}));
    field->addRecentSearch(QStringLiteral("c"));
    field->addRecentSearch(QString());
    EXPECT_EQ(field->recentSearches(), (QStringList{"c", "a", "b"}));
    field->setMaximumRecents(2);
    EXPECT_EQ(field->recentSearches(), (QStringList{"c", "a"}));
    field->addRecentSearch(QStringLiteral("d"));
    EXPECT_EQ(field->recentSearches(), (QStringList{"d", "c"}));
    for (int i = 0; i < 12; ++i)
        field->addRecentSearch(QString::number(i));
    EXPECT_EQ(field->recentSearches(), (QStringList{"11", "10"}));
    field->setMaximumRecents(0);
    EXPECT_TRUE(field->recentSearches().isEmpty());
}

// Fields with the same autosave name share their list through the user
// defaults; a name with nothing kept yet takes the field's own list, and a
// kept value that is no list of strings reads as an empty list.
TEST(FindBar, RecentSearchesAutosaveNameSharesTheList)
{
    auto defaults = UserDefaults::standardUserDefaults();
    const QString name = QStringLiteral("FindBarRecentsTest");
    const QString key = SearchField::recentsDefaultsKey(name);
    defaults->removeObjectForKey(key);

    auto first = create<SearchField>(Rect(0, 0, 200, 22));
    first->setRecentSearches({"older"});
    first->setRecentsAutosaveName(name);
    EXPECT_EQ(defaults->stringArrayForKey(key), QStringList{"older"});
    first->addRecentSearch(QStringLiteral("newer"));

    auto second = create<SearchField>(Rect(0, 0, 200, 22));
    second->setRecentSearches({"own"});
    second->setRecentsAutosaveName(name);
    EXPECT_EQ(second->recentsAutosaveName(), name);
    EXPECT_EQ(second->recentSearches(), (QStringList{"newer", "older"}));
    // Without a name nothing more is kept.
    second->setRecentsAutosaveName(QString());
    second->addRecentSearch(QStringLiteral("private"));
    EXPECT_EQ(defaults->stringArrayForKey(key), (QStringList{"newer", "older"}));

    defaults->setObject(QVariantList{1, 2}, key);
    auto third = create<SearchField>(Rect(0, 0, 200, 22));
    third->setRecentsAutosaveName(name);
    EXPECT_TRUE(third->recentSearches().isEmpty());
    defaults->removeObjectForKey(key);
}

} // namespace
