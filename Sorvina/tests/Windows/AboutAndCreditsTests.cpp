#include "ShellWindowTestSupport.h"
#include "TestSupport.h"

#include "About/AboutPanelController.h"
#include "About/LicenseTextView.h"
#include "About/LicenseWindowController.h"

#include "Graphics/Color.h"
#include "Interface/Application.h"
#include "Interface/Cursor.h"
#include "Interface/ScrollView.h"
#include "Interface/TextField.h"
#include "Text/LayoutManager.h"
#include "Text/TextAttributes.h"
#include "Text/TextStorage.h"
#include "Text/TextView.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

namespace {

double aboutScrollPosition(const AboutPanelController &about)
{
    return about.textScrollView()->documentVisibleRect().origin.y;
}

} // namespace

// The about box shows the version, build and copyright and scrolls the
// credits one point per step from the top, back to the top at their end.
// A key press or a click in it hides it and stops the scrolling; shown
// again, it starts at the top.
TEST(AboutBox, ScrollsWhileShownAndAKeyOrClickHidesIt)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto about = AboutPanelController::sharedInstance();
    Application::sharedApplication()->sendAction("showAboutPanel:", nullptr, nullptr);
    const auto panel = about->panelToDisplay();
    // The credits start at the top; read before the event loop turns, since
    // their timer runs from the moment the panel is shown.
    EXPECT_EQ(aboutScrollPosition(*about), 0);
    ASSERT_TRUE(shelltest::waitForWindow(*panel));
    EXPECT_TRUE(about->isScrolling());
    EXPECT_EQ(about->shortInfoField()->stringValue(), "Version 2.0.0");
    EXPECT_EQ(about->buildInfoField()->stringValue(), "Build 2");
    EXPECT_TRUE(about->copyrightField()->stringValue().contains("Sorvina"));
    // The timer moves the credits down: at least one step in 0.3 s.
    EXPECT_TRUE(testsupport::spinUntil([&] { return aboutScrollPosition(*about) >= 1; }, 3000));
    shelltest::screenshot(*panel, "about-box");

    // Steps by hand: one point each, and at the end back to the top.
    about->stopScrollingAnimation();
    about->setScrollAmount(0);
    about->scrollOneUnit();
    EXPECT_EQ(aboutScrollPosition(*about), 1);
    double last = -1;
    for (int i = 0; i < 5000 && aboutScrollPosition(*about) != last; ++i) {
        last = aboutScrollPosition(*about);
        about->scrollOneUnit();
    }
    EXPECT_GT(last, 0) << "the credits are taller than their view";
    about->scrollOneUnit();
    EXPECT_EQ(aboutScrollPosition(*about), 0) << "after the end the credits start again";

    about->startScrollingAnimation();
    QTest::keyClick(panel->widget(), Qt::Key_Space);
    testsupport::spinEventLoop(20);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(about->isScrolling());

    about->showPanel();
    ASSERT_TRUE(shelltest::waitForWindow(*panel));
    EXPECT_EQ(aboutScrollPosition(*about), 0);
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton}) {
        about->showPanel();
        ASSERT_TRUE(shelltest::waitForWindow(*panel));
        // The click reaches the view that the screen shows there.
        QWidget *target = panel->widget()->childAt(QPoint(30, 30));
        ASSERT_TRUE(target);
        QTest::mouseClick(target, button, {}, target->mapFrom(panel->widget(), QPoint(30, 30)));
        testsupport::spinEventLoop(20);
        EXPECT_FALSE(panel->isVisible()) << int(button);
        EXPECT_FALSE(about->isScrolling());
    }
}

// The credits window shows the licence text with its links blue and
// underlined, centred on each showing.
TEST(CreditsWindow, ShowsTheLicenceWithMarkedLinks)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    Application::sharedApplication()->sendAction("showCreditsWindow:", nullptr, nullptr);
    const auto controller = LicenseWindowController::sharedLicenseWindowController();
    const auto window = controller->window();
    ASSERT_TRUE(shelltest::waitForWindow(*window));
    EXPECT_EQ(window->title(), "Credits and Licenses");
    TextStorage *text = controller->textView()->textStorage();
    const qint64 at = text->string().indexOf("https://www.qt.io/licensing/");
    ASSERT_GE(at, 0);
    EXPECT_TRUE(text->attribute(LinkAttributeName, at).isValid());
    EXPECT_EQ(text->attribute(UnderlineStyleAttributeName, at).toInt(), 1);
    const Color colour = text->attribute(ForegroundColorAttributeName, at).value<Color>();
    EXPECT_EQ(colour, Color::deviceRGB(0, 0, 1));
    EXPECT_FALSE(text->attribute(LinkAttributeName, 0).isValid());
    shelltest::screenshot(*window, "credits-window");

    // A click on a link opens its address; a click on plain text does not.
    QList<QUrl> opened;
    const auto textView = controller->textView();
    textView->urlOpener = [&opened](const QUrl &url) {
        opened.append(url);
        return true;
    };
    const auto clickCharacter = [&](qint64 index) {
        // Where the character is laid out, in the (flipped) view.
        const QList<Rect> rects = textView->layoutManager()->selectionRectsForCharacterRange(
            Range(index, 1), textView->textContainer());
        ASSERT_FALSE(rects.isEmpty());
        const Point origin = textView->textContainerOrigin();
        const Rect rect = rects.first().offsetBy(origin.x, origin.y);
        QTest::mouseClick(textView->widget(), Qt::LeftButton, {},
                          QPoint(int(rect.midX()), int(rect.midY())));
        testsupport::spinEventLoop(20);
    };
    // Over the link the pointer is a pointing hand.
    const auto &cursorRects = textView->cursorRects();
    ASSERT_FALSE(cursorRects.empty());
    EXPECT_EQ(cursorRects.front().cursor, Cursor::pointingHandCursor());
    EXPECT_EQ(cursorRects.back().cursor, Cursor::IBeamCursor());
    clickCharacter(text->string().indexOf("harfbuzz.github") + 3);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl("https://harfbuzz.github.io/"));
    clickCharacter(text->string().indexOf("Libraries") + 2);
    EXPECT_EQ(opened.size(), 1);
    textView->urlOpener = nullptr;
    window->close();
}
