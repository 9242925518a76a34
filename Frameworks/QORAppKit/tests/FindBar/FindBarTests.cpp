#include "AppKit/QORFindBar/QORStringMatchFinderBarViewController.h"
#include "AppKit/QORFindBar/QORTextFinderBarContainerView.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "Interface/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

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
        container = create<QORTextFinderBarContainerView>(Rect(0, 0, 480, 200));
        window->contentView()->addSubview(container);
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
    QLineEdit *searchEdit()
    {
        return qobject_cast<QLineEdit *>(bar->searchField()->controlWidget());
    }
    void pressSegment(int segment)
    {
        auto buttons = bar->forwardBackButton()->controlWidget()->findChildren<QAbstractButton *>();
        ASSERT_EQ(buttons.size(), 2);
        QTest::mouseClick(buttons[segment], Qt::LeftButton);
        // Clicks in quick succession would make a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
};

// Showing the bar puts it over the content and the focus into its field;
// Escape hides it and gives the focus back.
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
    EXPECT_EQ(w.window->firstResponder(), w.bar->searchField());
    EXPECT_TRUE(w.searchEdit()->hasFocus());

    w.window->widget()->grab().save(QStringLiteral("find-bar.png"));

    QTest::keyClick(w.searchEdit(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.container->isFindBarVisible());
    EXPECT_FALSE(w.bar->view()->superview());
    EXPECT_EQ(w.window->firstResponder(), w.content);
    EXPECT_EQ(w.content->frame().height(), 200);

    // Done does the same.
    w.bar->performFinderAction(QORStringMatchFinder::ShowFindInterface);
    QTest::mouseClick(w.bar->doneButton()->controlWidget(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.container->isFindBarVisible());
    EXPECT_EQ(w.window->firstResponder(), w.content);
}

// Typing searches as it goes: the first match is shown at once and the
// status counts the matches.
TEST(FindBar, IncrementalSearchShowsTheFirstMatch)
{
    FindWindow w;
    w.finder->setIncrementalSearchingEnabled(true);
    w.bar->performFinderAction(QORStringMatchFinder::ShowFindInterface);
    w.searchEdit()->selectAll();
    QTest::keyClicks(w.searchEdit(), QStringLiteral("tea"));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.finder->matches().size(), 3);
    ASSERT_FALSE(w.client->shown.isEmpty());
    EXPECT_EQ(w.client->shown.front(), QVariant(qlonglong(0)));
    EXPECT_EQ(w.finder->findIndicatorMatch(), QVariant(qlonglong(0)));
    EXPECT_EQ(w.bar->statusField()->stringValue(), QStringLiteral("3"));

    // Emptying the field clears the matches and hides the status; matches
    // added from outside while the field is empty leave it hidden.
    w.searchEdit()->selectAll();
    QTest::keyClick(w.searchEdit(), Qt::Key_Backspace);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.finder->matches().isEmpty());
    EXPECT_EQ(w.bar->statusField()->stringValue(), QString());
    w.finder->addMatch(qlonglong(4));
    EXPECT_EQ(w.bar->statusField()->stringValue(), QString());
    // Typing brings it back with the new count.
    QTest::keyClicks(w.searchEdit(), QStringLiteral("two"));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.bar->statusField()->stringValue(), QStringLiteral("1"));
}

// Next and previous through the bar's buttons, with wrap-around off and on
// (switched in the search menu).
TEST(FindBar, NextAndPreviousWrapOnlyWhenAsked)
{
    FindWindow w;
    w.bar->performFinderAction(QORStringMatchFinder::ShowFindInterface);
    // Return ends the typing and searches: the first match is shown. (The
    // field starts with the find pasteboard's string: typing replaces it.)
    w.searchEdit()->selectAll();
    QTest::keyClicks(w.searchEdit(), QStringLiteral("tea"));
    QTest::keyClick(w.searchEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.client->shown, QVariantList{qlonglong(0)});
    EXPECT_EQ(w.bar->statusField()->stringValue(), QStringLiteral("3"));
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

} // namespace
