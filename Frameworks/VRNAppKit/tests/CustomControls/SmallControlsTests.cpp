/*
 * Checks several small controls and helpers: a clickable link field, a zoom box, an overlay
 * window, a help button, and functions for views, menus and transforms. The link and help tests
 * replace a process-wide opener with a lambda that records URLs, so a click can be followed to the
 * URL it would open without starting a program. One help test instead keeps the real opener and
 * puts a script in front of it on the search path. Openers, hooks and environment variables are
 * shared by the whole process, so each test that changes them saves the old value first and puts
 * it back at its end.
 */
#include "ControlTestSupport.h"

#include "AppKit/VRNOverlayWindow/VRNOverlayWindow.h"
#include "AppKit/VRNURLClickField/VRNURLClickField.h"
#include "AppKit/VRNZoomComboBox/VRNZoomComboBox.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace platform;
using namespace controltest;

namespace {

// A click opens the field's URL, not its text; only web and mail links open.
TEST(URLClickField, AClickOpensTheURLNotTheLabel)
{
    QList<QUrl> opened;
    // The opener belongs to the class and not to one field, and the lambda refers to the local
    // list, so the previous opener has to return before this test ends.
    const auto previous = VRNURLClickField::setOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    auto window = shownWindow(300, 60);
    auto field = create<VRNURLClickField>(Rect(10, 20, 200, 22));
    window->contentView()->addSubview(field);
    field->setStringValue(QStringLiteral("Our help pages"));
    field->setURLString(QStringLiteral("https://example.org/help?page=1"));
    QCoreApplication::processEvents();
    QTest::mouseClick(field->controlWidget(), Qt::LeftButton);
    // ASSERT is used because the next line reads opened[0], which needs an entry.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.org/help?page=1")));
    EXPECT_EQ(field->stringValue(), QStringLiteral("Our help pages"));
    const auto *edit = qobject_cast<QLineEdit *>(field->controlWidget());
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->font().underline());
    EXPECT_EQ(edit->cursor().shape(), Qt::PointingHandCursor);

    // None of these reaches the opener, so the count below stays at the one URL from the first
    // click.
    for (const char *url : {"file:///bin/sh", "javascript:alert(1)", "not a url at all", ""}) {
        field->setURLString(QString::fromLatin1(url));
        QTest::mouseClick(field->controlWidget(), Qt::LeftButton);
    }
    EXPECT_EQ(opened.size(), 1);
    field->setURLString(QStringLiteral("mailto:support@example.org"));
    // Opened by a direct call this time; the result tells that the link was accepted, and the
    // recorder grows to two.
    EXPECT_TRUE(field->openURL());
    EXPECT_EQ(opened.size(), 2);
    VRNURLClickField::setOpener(previous);
    window->close();
}

// Keeps only the digits, so that the checks don't depend on the decimal sign, the grouping or the
// spacing of the percent text. With two decimals, 25 % becomes "2500" and 1600 % becomes "160000".
QString digitsOf(const QString &text)
{
    QString digits;
    for (QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}

TEST(ZoomComboBox, ListsPercentagesAndReadsTypedOnes)
{
    auto window = shownWindow(300, 60);
    auto zoom = create<VRNZoomComboBox>(Rect(10, 20, 140, 26));
    window->contentView()->addSubview(zoom);
    auto *box = qobject_cast<QComboBox *>(zoom->controlWidget());
    ASSERT_TRUE(box);
    ASSERT_EQ(box->count(), 9);
    EXPECT_EQ(digitsOf(box->itemText(0)), QStringLiteral("2500"));
    EXPECT_EQ(digitsOf(box->itemText(8)), QStringLiteral("160000"));
    EXPECT_TRUE(box->itemText(0).contains(QLatin1Char('%')));

    // Typed by the user, confirmed with Return.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("150 %"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // The value is a factor and not a percentage: 150 / 100 = 1.5.
    EXPECT_DOUBLE_EQ(zoom->doubleValue(), 1.5);
    // Beyond 10,000 % is refused: the value stays and the box shows it.
    EXPECT_FALSE(zoom->takeText(QStringLiteral("20000 %")));
    EXPECT_DOUBLE_EQ(zoom->doubleValue(), 1.5);
    EXPECT_EQ(digitsOf(box->currentText()), QStringLiteral("15000"));
    // Picking an item sets its factor.
    box->setCurrentIndex(6);
    Q_EMIT box->activated(6);
    EXPECT_DOUBLE_EQ(zoom->doubleValue(), 4);
    // A number that begins a listed one is taken as typed: 40 is not 400 %.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("40"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    // The value was 4 before, the same as 400 % would give, so 0.4 shows both that the entry was
    // read and that it was not completed to the listed item.
    EXPECT_DOUBLE_EQ(zoom->doubleValue(), 0.4);
    window->close();
}

TEST(OverlayWindow, IsNotShownUntilOrderedInAndNeverTakesTheKeyboard)
{
    Application::sharedApplication();
    auto view = create<View>(Rect(0, 0, 100, 80));
    auto overlay =
        VRNOverlayWindow::overlayWindowWithContentRect(Rect(50, 60, 100, 80), view, false);
    // Creating the overlay must not show it; it becomes visible only through orderFront below, and
    // even then it doesn't become the key window.
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(overlay->contentView(), view);
    EXPECT_FALSE(overlay->canBecomeKeyWindow());
    EXPECT_FALSE(overlay->hasShadow());
    overlay->orderFront(nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FALSE(overlay->isKeyWindow());
    overlay->close();
}

} // namespace

#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "AppKit/VRNHelpButton/VRNHelpButton.h"
#include "Commands/ApplicationCommands.h"
#include "Foundation/Bundle.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

namespace {

// The help button opens its page, with its anchor, from the help book's
// folder among the resources; names that would leave it open nothing.
TEST(HelpButton, OpensItsPageInTheHelpBook)
{
    const QByteArray previousTree = qgetenv("SORVINA_TREE");
    const QString tree = testsupport::temporaryFolder() + QStringLiteral("/tree");
    QDir().mkpath(tree);
    // Set before the resource path is asked for, so that a path which follows this variable leads
    // into the temporary tree, where the page is then written.
    qputenv("SORVINA_TREE", tree.toUtf8());
    const QString resources = Bundle::mainBundle()->resourcePath();
    testsupport::writeFile(resources + QStringLiteral("/Guide/styles.html"), "<html></html>");

    QList<QUrl> opened;
    const auto previous = vrnappkit::setHelpOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    auto window = shownWindow(200, 60);
    auto button = create<VRNHelpButton>(Rect(10, 20, 24, 24));
    button->setHelpBook(QStringLiteral("Guide"));
    button->setHelpPage(QStringLiteral("styles.html"));
    button->setHelpAnchor(QStringLiteral("paragraph"));
    window->contentView()->addSubview(button);
    QCoreApplication::processEvents();
    QTest::mouseClick(button->controlWidget(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    // The anchor travels as the URL's fragment, so the local path ends with the page's name and
    // the anchor is checked separately.
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_TRUE(opened[0].toLocalFile().endsWith(QStringLiteral("/Guide/styles.html")));
    EXPECT_EQ(opened[0].fragment(), QStringLiteral("paragraph"));

    using namespace vrnappkit;
    // The arguments are anchor, page and book. A well-formed name without a file gives "not
    // found", while a page or book that climbs out with ".." or starts at the root is rejected as
    // a parameter.
    EXPECT_EQ(gotoHelpAnchor({}, QStringLiteral("missing.html"), QStringLiteral("Guide")),
              HelpFileNotFound);
    EXPECT_EQ(gotoHelpAnchor({}, QStringLiteral("../../etc/passwd"), QStringLiteral("Guide")),
              HelpInvalidParameter);
    EXPECT_EQ(gotoHelpAnchor({}, QStringLiteral("/etc/passwd"), QStringLiteral("Guide")),
              HelpInvalidParameter);
    EXPECT_EQ(gotoHelpAnchor({}, {}, QStringLiteral("../Guide")), HelpInvalidParameter);
    // No book named and none in the main bundle's information.
    EXPECT_EQ(gotoHelpAnchor({}, QStringLiteral("styles.html"), QString()), HelpFileNotFound);
    // Still the one page from the click: none of the failing calls got as far as the opener.
    EXPECT_EQ(opened.size(), 1);
    // The line is built as method, colon, message, then the detail in quotes and brackets. The
    // method name here already ends in a colon, hence the two in a row. A code without a message
    // of its own, such as -7, is reported by its number.
    EXPECT_EQ(helpErrorLine(-43, QStringLiteral("openHelpAnchor:onPage:inBook:"),
                            QStringLiteral("Guide:x.html:")),
              QStringLiteral("openHelpAnchor:onPage:inBook:: File not found. (\"Guide:x.html:\")"));
    EXPECT_EQ(helpErrorLine(-7, QStringLiteral("m"), QStringLiteral("d")),
              QStringLiteral("m: Unknown error -7. (\"d\")"));

    setHelpOpener(previous);
    window->close();
    qputenv("SORVINA_TREE", previousTree);
}

// Help pages open through the desktop's opener, which answers only later
// whether anything on the machine opens them: on a machine without a
// browser the user is told so, where another one opens the page nothing is
// said.
TEST(HelpButton, AMachineWithoutABrowserSaysSo)
{
    const QByteArray previousPath = qgetenv("PATH");
    const QString bin = testsupport::temporaryFolder() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    const QString page = testsupport::temporaryFolder() + QStringLiteral("/page.html");
    testsupport::writeFile(page, "<html></html>");
    // The hooks are copied and only presentError is replaced, so the other entries keep working as
    // before.
    auto hooks = VRNAppKit::commandEntryHooks();
    const auto previousHooks = hooks;
    QStringList told;
    hooks.presentError = [&told](const Error &error) {
        told << error.localizedDescription() + ' ' + error.localizedRecoverySuggestion();
    };
    VRNAppKit::setCommandEntryHooks(hooks);
    // The desktop's opener as it answers: 3 when it finds nothing to open
    // the page with, 0 when a browser took it.
    for (const int answer : {3, 0}) {
        told.clear();
        const QString opener = bin + QStringLiteral("/xdg-open");
        // The script writes its first argument to a file named after itself with ".asked" added,
        // then exits with the given answer. For the answer 3 its last line is "exit 3". The file
        // tells the test that the script has run.
        testsupport::writeFile(opener, QStringLiteral("#!/bin/sh\necho \"$1\" >\"%1.asked\"\n"
                                                      "exit %2\n")
                                           .arg(opener)
                                           .arg(answer)
                                           .toUtf8());
        // Without the execute permission the script could not be started from the search path.
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A file left by the first round would end the second round's wait before the script had
        // run.
        QFile::remove(opener + QStringLiteral(".asked"));
        // The folder goes in front so that this script is found before an installed one. The path
        // is built from the saved value each time, so it doesn't grow with the rounds.
        qputenv("PATH", (bin + QLatin1Char(':')).toUtf8() + previousPath);
        // Setting an opener returns the one in force, and this is the way to get hold of it; the
        // empty one stands only until the next line.
        const auto opened = vrnappkit::setHelpOpener({});
        vrnappkit::setHelpOpener(opened); // the program's own opener, back in place
        // True for both answers, because the call returns before the script's exit code is known.
        // A failure is reported later, through presentError.
        EXPECT_TRUE(opened(QUrl::fromLocalFile(page))) << answer;
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return QFile::exists(opener + QStringLiteral(".asked")); }, 20000))
            << answer;
        if (answer != 0) {
            ASSERT_TRUE(testsupport::spinUntil([&] { return !told.isEmpty(); }, 20000));
            EXPECT_TRUE(told[0].contains(QStringLiteral("no application on this computer to open "
                                                        "help pages")))
                << told[0].toStdString();
        } else {
            // Silence gives no event to wait for, so the loop runs for 1500 ms to let a mistaken
            // message arrive before the list is checked.
            testsupport::spinEventLoop(1500);
            EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
        }
    }
    qputenv("PATH", previousPath);
    VRNAppKit::setCommandEntryHooks(previousHooks);
}

TEST(InterfaceExtensions, ViewsMenusAndTransforms)
{
    using namespace vrnappkit;
    auto root = create<View>(Rect(0, 0, 200, 200));
    EXPECT_EQ(unionRectOfSubviews(*root), Rect(0, 0, 0, 0));
    auto a = create<View>(Rect(10, 10, 20, 20));
    auto b = create<Control>(Rect(50, 40, 10, 10));
    auto inner = create<Control>(Rect(1, 1, 2, 2));
    root->addSubview(a);
    root->addSubview(b);
    a->addSubview(inner);
    // The views span x from 10 to 60 and y from 10 to 50, giving a size of 50 by 40. The origin of
    // inner, (1, 1), is relative to its parent and doesn't enter.
    EXPECT_EQ(unionRectOfSubviews(*root), Rect(10, 10, 50, 40));
    // With true the search goes into each subview before its next sibling, so inner, inside a, is
    // found before b. With false only direct subviews count, and a is a plain View, which leaves
    // b.
    EXPECT_EQ(firstSubviewKindOfClass(*root, Control::staticClass(), true), inner);
    EXPECT_EQ(firstSubviewKindOfClass(*root, Control::staticClass(), false), b);
    // A parent comes before its children, and its children before its next sibling.
    EXPECT_EQ(descendants(*root), (std::vector<ViewPtr>{a, inner, b}));
    EXPECT_EQ(descendants(*root, &Control::staticClass()), (std::vector<ViewPtr>{inner, b}));
    EXPECT_EQ(numberOfSubviews(*root), 2);

    auto menu = create<Menu>(QStringLiteral("m"));
    auto first = menu->addItemWithTitle(QStringLiteral("One"), QStringLiteral("copy:"));
    auto second = menu->addItemWithTitle(QStringLiteral("Two"), QStringLiteral("copy:"));
    EXPECT_EQ(itemWithAction(*menu, QStringLiteral("copy:")), second); // the lowest
    EXPECT_FALSE(itemWithAction(*menu, QStringLiteral("paste:")));
    auto other = create<Menu>(QStringLiteral("o"));
    other->addItemWithTitle(QStringLiteral("Three"), QStringLiteral("cut:"));
    updateWithItemsOfMenu(*menu, *other, true);
    ASSERT_EQ(menu->numberOfItems(), 2);
    // The first item is still the same object; the second has given way to the one titled "Three",
    // so the count stays at two.
    EXPECT_EQ(menu->itemAtIndex(0), first);
    EXPECT_EQ(menu->itemAtIndex(1)->title(), QStringLiteral("Three"));

    AffineTransform t;
    shearXBy(t, 1, 0);
    // The shear adds y times the factor to x: 0 + 1 * 2 = 2, with y unchanged.
    EXPECT_EQ(t.transformPoint(Point(0, 2)), Point(2, 2));
    AffineTransform f = AffineTransform::translation(10, 0);
    flip(f, true, false);
    // The point goes to (11, 1) and then to (-11, 1). Mirroring first would give (9, 1), so this
    // fixes the order in which flip is applied.
    EXPECT_EQ(f.transformPoint(Point(1, 1)), Point(-11, 1)); // moved, then mirrored
    AffineTransform r;
    r.rotateByDegrees(90);
    // A quarter turn takes (x, y) to (-y, x), so the 10 by 20 box spans x from -20 to 0 and y from
    // 0 to 10. The result is the box around the turned corners, and the tolerance allows for
    // rounding in the sine and cosine.
    const Rect box = transformRect(r, Rect(0, 0, 10, 20));
    EXPECT_NEAR(box.minX(), -20, 1e-9);
    EXPECT_NEAR(box.width(), 20, 1e-9);
    EXPECT_NEAR(box.height(), 10, 1e-9);
}

} // namespace
