/*
 * Checks themes and the controls that draw with them on three levels: values read from theme
 * objects, pixels of drawn controls, and cells sent through an archive or a copy. Tests that
 * compare whole windows build a ControlSheet for one theme key, grab its image and compare the
 * regions of single controls with notBlank and differingPixels. The archiving tests configure a
 * cell, pass it through roundTrip or copy() and compare its properties and, for button cells, its
 * rendering. The theme manager is shared by all tests, so the one that changes its default key and
 * adds a theme undoes both.
 */
#include "AppKit/QORColorTagView/QORColorTagView.h"
#include "AppKit/QORControlWindowBackgroundView/QORControlWindowBackgroundView.h"
#include "AppKit/QOREmptyView/QOREmptyView.h"
#include "AppKit/QORFloatingStringView/QORFloatingStringView.h"
#include "AppKit/QORTBorderedView/QORTBorderedView.h"
#include "AppKit/QORTButton/QORTButton.h"
#include "AppKit/QORTImageCell/QORTImageCell.h"
#include "AppKit/QORTPopUpButton/QORTPopUpButtonCell.h"
#include "AppKit/QORTSegmentedCell/QORTSegmentedCell.h"
#include "AppKit/QORThemes/QORFlatDarkTheme.h"
#include "AppKit/QORThemes/QORGrayTheme.h"
#include "AppKit/QORThemes/QORHUDTheme.h"
#include "AppKit/QORThemes/QORNamedGradients.h"
#include "AppKit/QORThemes/QORThemeManager.h"
#include "AppKit/QORThemes/QORWhiteTheme.h"
#include "AppKit/QORWelcomeWindowHighlightButton/QORWelcomeWindowHighlightButton.h"
#include "ApplicationEnvironment.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/PropertyList.h"
#include "Graphics/CairoContext.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Window.h"
#include "LogCapture.h"
#include "Runtime/Log.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

using namespace platform;

namespace {

// Controls send their actions through the application object.
[[maybe_unused]] ::testing::Environment *const themesApplicationEnvironment =
    testsupport::addApplicationEnvironment();

// Made on first use: the theme keys are globals of the library.
const QStringList &allThemes()
{
    // The order in which globals of different source files are initialised is not fixed, so a
    // global list could copy the keys before they are set. A local static is filled at the first
    // call instead.
    static const QStringList themes = {kQORGlassTheme, kQORFlatDarkTheme,  kQORHUDTheme,
                                       kQORGrayTheme,  kQORLightGrayTheme, kQORWhiteTheme};
    return themes;
}

// --- theme values

TEST(ThemeManager, LooksUpByKeyAndFallsBackToTheDefaultKey)
{
    QORThemeManager &manager = QORThemeManager::sharedThemeManager();
    for (const QString &key : allThemes())
        EXPECT_TRUE(manager.themeForKey(key)) << key.toStdString();
    // As long as no default key is set, an unknown key and a null key both give no theme.
    EXPECT_FALSE(manager.themeForKey(QStringLiteral("NoSuchTheme")));
    EXPECT_FALSE(manager.themeForKey(QString()));

    // With a default key set, unknown and null keys lead to the same theme object that the default
    // key names.
    QORThemeManager::setKeyOfDefaultThemeKey(kQORGrayTheme);
    EXPECT_EQ(manager.themeForKey(QStringLiteral("NoSuchTheme")),
              manager.themeForKey(kQORGrayTheme));
    EXPECT_EQ(manager.themeForKey(QString()), manager.themeForKey(kQORGrayTheme));
    // Has to be cleared again: later tests count on "NoSuchTheme" having no theme.
    QORThemeManager::setKeyOfDefaultThemeKey(QString());

    const QString key = QStringLiteral("TemporaryTheme");
    manager.setThemeForKey(std::make_shared<QORWhiteTheme>(), key);
    EXPECT_TRUE(manager.themeForKey(key));
    // Storing null under a key removes the theme, and the lookup then fails as for a key that was
    // never there.
    manager.setThemeForKey(nullptr, key);
    EXPECT_FALSE(manager.themeForKey(key));
}

// In the state mask 1 means disabled and 4 highlighted, so 5 is both. The HUD theme gives 0.7 for
// a normal control, 0.6 for a highlighted one and 0.2 for a disabled one.
TEST(ThemeValues, AlphaAndStrokeFollowTheStateMask)
{
    const QORHUDTheme hud;
    EXPECT_DOUBLE_EQ(hud.alphaValueForStateMask(0), 0.7);
    EXPECT_DOUBLE_EQ(hud.alphaValueForStateMask(4), 0.6);
    EXPECT_DOUBLE_EQ(hud.alphaValueForStateMask(1), 0.2);
    EXPECT_DOUBLE_EQ(hud.strokeColorForStateMask(0).alpha(), 0.7);
    // The stroke differs from the fill here: highlighting makes it fully opaque, where the fill
    // drops to 0.6.
    EXPECT_DOUBLE_EQ(hud.strokeColorForStateMask(4).alpha(), 1.0);
    EXPECT_DOUBLE_EQ(hud.strokeColorForStateMask(1).alpha(), 0.2);
    // A dark background keeps enabled controls opaque, even in the HUD theme.
    EXPECT_DOUBLE_EQ(hud.alphaValueForBackgroundStyle(1, 0), 1.0);
    // The background style comes first and the state mask second. Disabled wins over the dark
    // background, so (1, 1) stays at 0.2, and (0, 0) gives the plain 0.7 of the state mask.
    EXPECT_DOUBLE_EQ(hud.alphaValueForBackgroundStyle(1, 1), 0.2);
    EXPECT_DOUBLE_EQ(hud.alphaValueForBackgroundStyle(0, 0), 0.7);

    const QORFlatDarkTheme dark;
    // Disabled and highlighted: the normal colour set, at the disabled alpha.
    const QORGradientRef complex = dark.complexGradientForStateMask(5);
    ASSERT_TRUE(complex);
    ASSERT_EQ(complex->stops().size(), 4u);
    EXPECT_DOUBLE_EQ(complex->stops()[0].alpha, 0.2);
    EXPECT_NEAR(complex->colorAt(0).toRGBA().red,
                dark.complexGradientForStateMask(0)->colorAt(0).toRGBA().red, 1e-6);
    EXPECT_GT(dark.complexGradientForStateMask(4)->colorAt(0).toRGBA().red,
              dark.complexGradientForStateMask(0)->colorAt(0).toRGBA().red + 0.1);

    // Shadows are off in each of the themes, so a control must not count on one being drawn for
    // it.
    for (const QString &key : allThemes())
        EXPECT_FALSE(QORThemeManager::themeFor(key)->applyShadows()) << key.toStdString();
    EXPECT_EQ(QORThemeManager::themeFor(kQORFlatDarkTheme)->backgroundStyle(), 1);
    EXPECT_EQ(QORThemeManager::themeFor(kQORGrayTheme)->backgroundStyle(), 0);
    // The abstract theme gives no shadow for unknown background styles.
    EXPECT_FALSE(dark.dropShadowForBackgroundStyle(7));
    EXPECT_EQ(dark.dropShadowForBackgroundStyle(1)->color, Color::white());
}

TEST(NamedGradients, TypesAndSharing)
{
    // A number without a gradient gives null, not some default gradient, so callers have to be
    // ready for it.
    EXPECT_FALSE(qor::gradientByType(4));
    EXPECT_FALSE(qor::gradientByType(150));
    EXPECT_EQ(qor::gradientByType(0), qor::grayBarGradient());
    EXPECT_EQ(qor::inactiveGradientByType(0), qor::lightGrayBarGradient());
    // Type 1 keeps its blue bar when inactive, whereas type 0 changes from gray to light gray.
    EXPECT_EQ(qor::inactiveGradientByType(1), qor::blueBarGradient());
    EXPECT_EQ(qor::gradientByType(100), qor::lightGrayBarGradient());
    // Two calls return the same object, so a gradient is made once and shared.
    EXPECT_EQ(qor::glassBarGradient(), qor::glassBarGradient());
    // These two are separate objects with equal stops, which shows that comparing the references
    // tests identity and not contents.
    EXPECT_NE(qor::highlightedButtonGradient(), qor::selectedButtonGradient());
    EXPECT_EQ(qor::highlightedButtonGradient()->stops(), qor::selectedButtonGradient()->stops());
    EXPECT_DOUBLE_EQ(qor::highlightedButtonGradient()->stops()[1].alpha, 1.0);
}

// --- pixels

// True when the region holds more than one colour.
bool notBlank(const QImage &image, const QRect &region)
{
    // Clipped so that no pixel outside the image is read. A control that lies wholly outside
    // leaves an empty rectangle and counts as blank, so a layout mistake fails the test.
    const QRect r = region.intersected(image.rect());
    if (r.isEmpty())
        return false;
    // One pixel serves as the reference: the region is blank if no other pixel departs from it,
    // and the search stops at the first that does.
    const QRgb first = image.pixel(r.topLeft());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// Pixels that differ by more than a small tolerance in any channel.
int differingPixels(const QImage &a, const QImage &b, const QRect &region)
{
    // Only the area that both images share is counted, so images of different size do not cause
    // reads out of range.
    int count = 0;
    const QRect r = region.intersected(a.rect()).intersected(b.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // One channel is enough to count a pixel, and a pixel counts once however many
            // channels differ. Red values of 100 and 108 are taken as equal, 100 and 109 are not.
            // Alpha is not compared.
            if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
                std::abs(qBlue(p) - qBlue(q)) > 8)
                ++count;
        }
    return count;
}

Image testImage(QColor color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it is cleared before the disc is painted. The
    // corners stay transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    // The painter has to let go of the image before it is converted, so that all drawing has
    // reached the pixels.
    painter.end();
    return Image::fromQImage(image);
}

// One window showing every themed control in one theme.
struct ControlSheet
{
    std::shared_ptr<Window> window;
    std::shared_ptr<QORTBorderedView> background;
    // Tests find a control here by its name and cast it back to its own type. The map shares
    // ownership with the view tree.
    std::map<std::string, std::shared_ptr<View>> controls;

    explicit ControlSheet(const QString &themeKey)
    {
        window = create<Window>(Rect(100, 100, 440, 330), 1u | 2u);
        // An empty key means the desktop's own look. An unknown key is passed on unchanged, which
        // is how the tests get a sheet without a theme.
        window->setTitle(themeKey.isEmpty() ? QStringLiteral("platform look") : themeKey);
        background = create<QORTBorderedView>(Rect(0, 0, 440, 330));
        background->setThemeKey(themeKey);
        background->setBorderSides(15);
        window->contentView()->addSubview(background);

        auto push = create<QORTButton>(Rect(20, 20, 120, 28), QStringLiteral("Push"));
        push->setThemeKey(themeKey);
        push->setBorderSideMask(15);
        add("push", push);

        auto toggle = create<QORTButton>(Rect(150, 20, 120, 28), QStringLiteral("Toggle"),
                                         ButtonType::PushOnPushOff);
        toggle->setThemeKey(themeKey);
        toggle->themedCell()->setBezelStyle(QORTButtonCell::TexturedRoundedBezel);
        // The toggle, the check box and the radio button are switched on, so the sheet shows the
        // look of the on state next to the plain push button.
        toggle->setState(1);
        add("toggle", toggle);

        auto square = create<QORTButton>(Rect(280, 20, 120, 28), QStringLiteral("Square"));
        square->setThemeKey(themeKey);
        square->themedCell()->setBezelStyle(QORTButtonCell::SmallSquareBezel);
        add("square", square);

        auto check =
            create<QORTButton>(Rect(20, 60, 120, 24), QStringLiteral("Check"), ButtonType::Switch);
        check->setThemeKey(themeKey);
        check->setState(1);
        add("check", check);

        auto radio =
            create<QORTButton>(Rect(150, 60, 120, 24), QStringLiteral("Radio"), ButtonType::Radio);
        radio->setThemeKey(themeKey);
        radio->setState(1);
        add("radio", radio);

        auto popUp = create<QORTPopUpButton>(Rect(280, 60, 120, 24));
        popUp->setThemeKey(themeKey);
        popUp->addItemsWithTitles({QStringLiteral("Centimetres"), QStringLiteral("Points")});
        popUp->selectItemAtIndex(0);
        add("popup", popUp);

        auto segments = create<QORTSegmentedControl>(Rect(20, 100, 250, 26));
        segments->themedCell()->setThemeKey(themeKey);
        segments->setSegmentCount(3);
        segments->setLabel(QStringLiteral("Left"), 0);
        segments->setLabel(QStringLiteral("Centre"), 1);
        segments->setLabel(QStringLiteral("Right"), 2);
        segments->setSelectedSegment(1);
        add("segments", segments);

        auto image = create<QORTImageView>(Rect(290, 100, 26, 26), true);
        image->cell()->setThemeKey(themeKey);
        image->cell()->setImage(testImage(QColor(30, 120, 220)));
        add("image", image);

        // From here to the control window the views get no theme key of their own. Only the button
        // inside the control window is given one again.
        auto tag = create<QORColorTagView>(Rect(330, 104, 18, 18));
        tag->setColor(Color::deviceRGB(0.9, 0.2, 0.2));
        add("tag", tag);

        auto floating = create<QORFloatingStringView>(Rect(20, 150, 200, 40));
        floating->setString(QStringLiteral("Saved"));
        add("floating", floating);

        auto empty = create<QOREmptyView>(Rect(230, 140, 190, 70));
        empty->setTemplateType(QOREmptyView::NoSelection);
        add("empty", empty);

        auto welcome = create<QORWelcomeWindowHighlightButton>(Rect(20, 220, 240, 50),
                                                               QStringLiteral("New Document"));
        welcome->highlightCell()->setImage(testImage(QColor(230, 140, 20)));
        // Set by hand, because no pointer hovers over the window in a test. The welcome button's
        // own test switches it off to get the other picture.
        welcome->highlightCell()->setMouseInside(true);
        add("welcome", welcome);

        auto controlWindow = create<QORControlWindowBackgroundView>(Rect(280, 220, 140, 90));
        add("controlWindow", controlWindow);
        auto inner = create<QORTButton>(Rect(10, 30, 120, 28), QStringLiteral("Dark"));
        inner->setThemeKey(themeKey);
        controlWindow->addSubview(inner);
        // Entered directly because add() would make the button a child of the background, and it
        // has to stay inside the control window to pick up that view's dark style.
        controls["inner"] = inner;

        // The window is shown only when all controls are in place, and the loop is then spun so
        // that the first grab finds them laid out and painted.
        window->makeKeyAndOrderFront(nullptr);
        testsupport::spinEventLoop(50);
    }

    void add(const std::string &name, const std::shared_ptr<View> &view)
    {
        background->addSubview(view);
        controls[name] = view;
    }

    QImage grab() const
    {
        // Lets pending redraws run first, so a change made just before the grab is in the picture.
        // The conversion gives all grabs the same pixel format.
        testsupport::spinEventLoop(20);
        return window->contentView()->widget()->grab().toImage().convertToFormat(
            QImage::Format_ARGB32);
    }

    // The control's frame in the grabbed image's pixels.
    QRect pixelRect(const std::string &name, const QImage &image) const
    {
        // at() throws for a name that was not added, where operator[] would quietly insert a null
        // view.
        const View &view = *controls.at(name);
        const QWidget *host = view.widget();
        // The position is worked out through the parents up to the content widget, so it also
        // holds for a control nested in another view.
        const QPoint topLeft = host->mapTo(window->contentView()->widget(), QPoint(0, 0));
        // Widget sizes are in logical units and the image is in device pixels. At a ratio of 2 a
        // widget at (20, 20) of 120 by 28 gives a rectangle at (40, 40) of 240 by 56.
        const double dpr = image.devicePixelRatio();
        return QRect(QPoint(int(topLeft.x() * dpr), int(topLeft.y() * dpr)),
                     QSize(int(host->width() * dpr), int(host->height() * dpr)));
    }
};

// The names must match those given to add(), since pixelRect() looks them up. The button inside
// the control window is left out, so it is not checked for blankness on its own.
const std::vector<std::string> kSheetControls = {
    "push",  "toggle", "square",   "check", "radio",   "popup",        "segments",
    "image", "tag",    "floating", "empty", "welcome", "controlWindow"};

// Takes one picture per theme and one for a key without a theme. The first loop finds controls
// that draw nothing, and the comparisons after it find themes that are not applied.
TEST(ControlSheet, EveryControlRendersInEveryThemeAndThemesDiffer)
{
    std::map<QString, QImage> shots;
    QStringList keys = allThemes();
    keys << QStringLiteral("NoSuchTheme");
    // The sheets are kept until the end because their views are still asked for positions and
    // state after the loop.
    std::map<QString, std::unique_ptr<ControlSheet>> sheets;
    for (const QString &key : keys) {
        sheets[key] = std::make_unique<ControlSheet>(key);
        const QImage shot = sheets[key]->grab();
        ASSERT_FALSE(shot.isNull());
        shot.save(testsupport::screenshotPath("themes-" + key + ".png"));
        for (const std::string &name : kSheetControls)
            EXPECT_TRUE(notBlank(shot, sheets[key]->pixelRect(name, shot)))
                << name << " is blank in " << key.toStdString();
        shots[key] = shot;
    }
    // The themed buttons, pop-up and segments look different in each theme,
    // and different from the platform look of an unknown key.
    const ControlSheet &ref = *sheets[kQORGrayTheme];
    for (const char *name : {"push", "toggle", "segments", "popup", "check"}) {
        const QRect r = ref.pixelRect(name, shots[kQORGrayTheme]);
        for (const QString &other :
             {kQORFlatDarkTheme, kQORGlassTheme, kQORWhiteTheme, QStringLiteral("NoSuchTheme")})
            EXPECT_GT(differingPixels(shots[kQORGrayTheme], shots[other], r), 20)
                << name << ": gray and " << other.toStdString() << " look the same";
    }
    // The flat dark and HUD themes differ in their gradients (HUD: four stops).
    const QRect seg = ref.pixelRect("segments", shots[kQORFlatDarkTheme]);
    EXPECT_GT(differingPixels(shots[kQORFlatDarkTheme], shots[kQORHUDTheme], seg), 20);
    // The dark control-window background gives the button inside it the
    // dark background style.
    auto inner = std::dynamic_pointer_cast<QORTButton>(ref.controls.at("inner"));
    // The gray theme itself has background style 0, so the 1 can only come from the control window
    // around the button.
    EXPECT_EQ(inner->themedCell()->backgroundStyle(), 1);
    // Views that are not themed look the same whatever the theme.
    const QRect tag = ref.pixelRect("tag", shots[kQORGrayTheme]);
    // Three pixels are cut off on each side, at ratio 1 leaving 12 by 12 of 18 by 18. The edge is
    // left out because the themed background shows through there.
    EXPECT_EQ(
        differingPixels(shots[kQORGrayTheme], shots[kQORWhiteTheme], tag.adjusted(3, 3, -3, -3)),
        0);
}

TEST(ThemedButton, PressingDrawsTheHighlightOnlyWithTheBackgroundMask)
{
    ControlSheet sheet(kQORGrayTheme);
    auto push = std::dynamic_pointer_cast<QORTButton>(sheet.controls.at("push"));
    const QImage before = sheet.grab();
    const QRect r = sheet.pixelRect("push", before);
    // The button stays pressed while the picture is taken, so the grab has to come before the
    // release.
    QTest::mousePress(push->controlWidget(), Qt::LeftButton, {}, QPoint(20, 14));
    const QImage pressed = sheet.grab();
    EXPECT_TRUE(push->themedCell()->isHighlighted());
    EXPECT_GT(differingPixels(before, pressed, r), 100);
    // Released before the setting changes, so the second press starts from a button at rest.
    QTest::mouseRelease(push->controlWidget(), Qt::LeftButton, {}, QPoint(20, 14));

    // Now a press may change only the title. The same limit of 100 pixels, out of 120 by 28 or
    // 3360 at ratio 1, separates a filled background from a recoloured title.
    push->themedCell()->setHighlightsBy(QORTButtonCell::ChangeGrayCellMask);
    QTest::mousePress(push->controlWidget(), Qt::LeftButton, {}, QPoint(20, 14));
    const QImage pressedWithoutBackground = sheet.grab();
    QTest::mouseRelease(push->controlWidget(), Qt::LeftButton, {}, QPoint(20, 14));
    // Only the title's colour may change: no fill behind it.
    EXPECT_LT(differingPixels(before, pressedWithoutBackground, r), 100);
}

// Each button is drawn with and without its side mask, and only the strip of the left line is
// compared. Four themes must show a difference there, and the white and light gray ones none.
TEST(ThemedButton, BorderSideLinesOnlyWhereTheThemeHasTheirGradient)
{
    struct Case
    {
        QString theme;
        bool lines;
    };
    for (const Case &c : {Case{kQORFlatDarkTheme, true}, Case{kQORHUDTheme, true},
                          Case{kQORGlassTheme, true}, Case{kQORGrayTheme, true},
                          Case{kQORWhiteTheme, false}, Case{kQORLightGrayTheme, false}}) {
        ControlSheet sheet(c.theme);
        auto push = std::dynamic_pointer_cast<QORTButton>(sheet.controls.at("push"));
        const QImage with = sheet.grab();
        push->setBorderSideMask(0);
        // Asks for the redraw explicitly. The grab that follows spins the loop, so the new mask is
        // on screen when the picture is taken.
        push->controlWidget()->update();
        const QImage without = sheet.grab();
        const QRect r = sheet.pixelRect("push", with);
        // The left line: one pixel wide, 2 in from the drawing rectangle.
        const QRect left(r.left() + 2 * int(with.devicePixelRatio()), r.top(), 2, r.height());
        EXPECT_EQ(differingPixels(with, without, left) > 0, c.lines) << c.theme.toStdString();
    }
}

TEST(ThemedButton, TitleRectangleDependsOnTheButtonType)
{
    auto push = create<QORTButton>(Rect(0, 0, 100, 30), QStringLiteral("A"));
    push->setThemeKey(kQORGrayTheme);
    auto check = create<QORTButton>(Rect(0, 0, 100, 30), QStringLiteral("A"), ButtonType::Switch);
    check->setThemeKey(kQORGrayTheme);
    auto context = CairoContext::forBitmap(100, 30, 1.0, true);
    const Rect frame(0, 0, 100, 30);
    // A push button's title gets 5 off each side, 100 - 10 = 90, and 2 off the height, 30 - 2 =
    // 28. The rectangle is returned even for an empty title.
    EXPECT_EQ(push->themedCell()->drawTitle(QString(), frame, *push, *context), Rect(5, 0, 90, 28));
    // A switch leaves the frame as it is, without the margins of a push button.
    EXPECT_EQ(check->themedCell()->drawTitle(QStringLiteral("A"), frame, *check, *context), frame);
}

TEST(ThemedSegments, StylesAndText)
{
    auto control = create<QORTSegmentedControl>(Rect(0, 0, 200, 24));
    auto cell = control->themedCell();
    // Has to exist before the call whose warning it is meant to catch.
    testsupport::LogCapture logCapture;
    cell->setSegmentStyle(2);
    const QStringList logged = logCapture.lines();
    // An unsupported style is replaced by Rounded with a single warning. It is neither stored nor
    // does it leave the former style in place.
    EXPECT_EQ(cell->segmentStyle(), unsigned(QORTSegmentedCell::Rounded));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("Warning: unsupported segment style for:QORTSegmentedCell"));
    cell->setSegmentStyle(6);
    EXPECT_EQ(cell->segmentStyle(), 6u);

    control->setSegmentCount(2);
    EXPECT_FALSE(cell->hasText());
    control->setLabel(QStringLiteral("B"), 1);
    // A label on any one segment is enough: segment 0 still has none.
    EXPECT_TRUE(cell->hasText());

    // An image with scaling 0 keeps the size it was scaled to.
    cell->setThemeKey(kQORGrayTheme);
    QImage big(40, 20, QImage::Format_RGB32);
    big.fill(Qt::red);
    cell->setImage(Image::fromQImage(big), 0);
    auto context = CairoContext::forBitmap(200, 24, 1.0, true);
    cell->drawWithFrame(control->bounds(), *control, *context);
    // The image of 40 by 20 is drawn at 38 by 19, both sides times 0.95, so its 2:1 shape is kept.
    EXPECT_EQ(cell->drawnImageSizeForSegment(0), Size(38, 19));
}

// --- bordered view

TEST(BorderedView, ActiveLookFollowsTheMainWindowOnlyWhenAsked)
{
    ControlSheet front(kQORGrayTheme);
    ControlSheet back(kQORGrayTheme);
    // `back` was ordered front last: `front` is in the background now.
    front.background->setRespectWindowState(false);
    EXPECT_TRUE(front.background->drawsActiveLook());
    front.background->setRespectWindowState(true);
    // Which window becomes main is up to the window system. If it did not move, the checks below
    // would say nothing about the view, so the test is skipped.
    if (front.window->isMainWindow())
        GTEST_SKIP() << "the window system did not move the main window";
    EXPECT_FALSE(front.background->drawsActiveLook());
    EXPECT_TRUE(back.background->drawsActiveLook());

    // Setting the state a view already has must not ask for a redraw, while a real change asks for
    // exactly one. Being set inactive also outweighs the window being the main one.
    const int requests = back.background->redrawRequests();
    back.background->setIsActive(true);
    EXPECT_EQ(back.background->redrawRequests(), requests);
    back.background->setIsActive(false);
    EXPECT_EQ(back.background->redrawRequests(), requests + 1);
    EXPECT_FALSE(back.background->drawsActiveLook());
}

TEST(BorderedView, BackgroundAndBorderPainting)
{
    // Draws a view straight into a bitmap of 60 by 40, without a window. The bitmap starts out
    // transparent, so alpha 0 at a pixel means that the view painted nothing there.
    auto render = [](const std::function<void(QORTBorderedView &)> &setUp) {
        auto view = create<QORTBorderedView>(Rect(0, 0, 60, 40));
        setUp(*view);
        auto context = CairoContext::forBitmap(60, 40, 1.0, false);
        view->drawRect(view->bounds(), *context);
        return context->image();
    };
    // Gray theme: its gradient, no fill.
    const QImage gray = render([](QORTBorderedView &v) { v.setThemeKey(kQORGrayTheme); });
    EXPECT_GT(qAlpha(gray.pixel(30, 20)), 250);
    // White: no gradient, the white fill.
    const QImage white = render([](QORTBorderedView &v) { v.setThemeKey(kQORWhiteTheme); });
    EXPECT_EQ(QColor(white.pixel(30, 20)), QColor(Qt::white));
    // Border style 3 draws no lines; style 0 draws them on the chosen sides.
    const QImage lines = render([](QORTBorderedView &v) {
        v.setThemeKey(kQORWhiteTheme);
        v.setBorderSides(1);
    });
    const QImage noLines = render([](QORTBorderedView &v) {
        v.setThemeKey(kQORWhiteTheme);
        v.setBorderSides(1);
        v.setBorderStyle(3);
    });
    // Side 1 is the left edge: the pixel in column 0 differs from the white fill with style 0 and
    // equals it with style 3.
    EXPECT_NE(QColor(lines.pixel(0, 20)), QColor(Qt::white));
    EXPECT_EQ(QColor(noLines.pixel(0, 20)), QColor(Qt::white));
    // A view's own gradient fades out to the right; a theme gradient does not.
    const QImage own = render([](QORTBorderedView &v) {
        v.setThemeKey(kQORWhiteTheme);
        // Both stops are the same opaque red, so the fade from left to right can only come from
        // the way the view draws it.
        v.setActiveBackgroundGradient(
            qor::makeGradient({Color::deviceRGB(1, 0, 0), Color::deviceRGB(1, 0, 0)}, {0, 1}));
    });
    EXPECT_GT(qAlpha(own.pixel(1, 20)), 240);
    EXPECT_GT(qRed(own.pixel(1, 20)), 200);
    // Column 58 is next to the right edge of a 60 pixel view, where the fade has almost reached
    // transparency.
    EXPECT_LT(qAlpha(own.pixel(58, 20)), 40);
    // Without a theme: nothing.
    const QImage none = render([](QORTBorderedView &v) { v.setThemeKey("NoSuchTheme"); });
    EXPECT_EQ(qAlpha(none.pixel(30, 20)), 0);
}

// The button sits inside a plain group, so the style has to pass through a view that has no theme.
// The key is set before the group is added, so views that arrive later must be reached as well.
TEST(BorderedView, DarkThemesSwitchDescendantCells)
{
    for (const QString &key : allThemes()) {
        auto view = create<QORTBorderedView>(Rect(0, 0, 100, 100));
        view->setThemeKey(key);
        auto group = create<View>(Rect(0, 0, 100, 100));
        auto button = create<QORTButton>(Rect(0, 0, 80, 24), QStringLiteral("x"));
        group->addSubview(button);
        view->addSubview(group);
        // Only background style 1 is dark. The themes decide which value is expected, so a new
        // theme in the list needs no change here.
        const long expected = QORThemeManager::themeFor(key)->backgroundStyle() == 1 ? 1 : 0;
        EXPECT_EQ(button->themedCell()->backgroundStyle(), expected) << key.toStdString();
    }
}

// --- small views

TEST(SmallViews, ColourTagFloatingStringAndEmptyView)
{
    auto tag = create<QORColorTagView>(Rect(0, 0, 16, 16));
    tag->setEdgeInsets({2, 2, 2, 2});
    // An inset of 2 on all sides leaves 16 - 4 = 12 in each direction.
    EXPECT_EQ(tag->dotRect(), Rect(2, 2, 12, 12));
    auto context = CairoContext::forBitmap(16, 16);
    tag->drawRect(tag->bounds(), *context);
    EXPECT_EQ(qAlpha(context->image().pixel(8, 8)), 0); // no colour, no dot

    auto floating = create<QORFloatingStringView>(Rect(100, 100, 40, 20));
    floating->setString(QStringLiteral("A much longer message"));
    const Rect wide = floating->frame();
    EXPECT_GT(wide.size.width, 40);
    // The view grows around its old centre: 100 + 40 / 2 = 120 across and 100 + 20 / 2 = 110 down.
    // The origin therefore moves when the text changes.
    EXPECT_NEAR(wide.midX(), 120, 1e-9);
    EXPECT_NEAR(wide.midY(), 110, 1e-9);
    floating->setString(QString());
    // An empty string shrinks the view to 8 by 2 around the same centre: 116 + 4 = 120 and 109 + 1
    // = 110.
    EXPECT_EQ(floating->frame(), Rect(116, 109, 8, 2));

    auto empty = create<QOREmptyView>(Rect(50, 50, 200, 100));
    empty->setTemplateType(2);
    EXPECT_EQ(empty->title(), QStringLiteral("No Data"));
    empty->setTemplateType(4);
    // Types 2 and 4 share one title.
    EXPECT_EQ(empty->title(), QStringLiteral("No Data"));
    // Centred on the bounds size, whatever the origin.
    const Rect box = empty->boxRect();
    // Half of 200 by 100, with the frame's origin of (50, 50) left out. The tolerance of 0.51
    // allows for an origin rounded to whole pixels.
    EXPECT_NEAR(box.midX(), 100, 0.51);
    EXPECT_NEAR(box.midY(), 50, 0.51);
    // With this flag the caption gives way as soon as the view has a subview and comes back when
    // the last one is removed.
    empty->setRespectSubviews(true);
    EXPECT_TRUE(empty->showsCaption());
    auto child = create<View>(Rect(0, 0, 10, 10));
    empty->addSubview(child);
    EXPECT_FALSE(empty->showsCaption());
    child->removeFromSuperview();
    EXPECT_TRUE(empty->showsCaption());
}

TEST(WelcomeButton, HighlightOnlyWhileThePointerIsInside)
{
    ControlSheet sheet(kQORGrayTheme);
    auto welcome =
        std::dynamic_pointer_cast<QORWelcomeWindowHighlightButton>(sheet.controls.at("welcome"));
    const QImage inside = sheet.grab();
    welcome->highlightCell()->setMouseInside(false);
    // The flag was changed on the cell and not by a pointer event, so the widget is asked to
    // redraw.
    welcome->controlWidget()->update();
    const QImage outside = sheet.grab();
    const QRect r = sheet.pixelRect("welcome", inside);
    EXPECT_GT(differingPixels(inside, outside, r), 200);
    const Rect title = welcome->highlightCell()->titleRectForBounds(Rect(0, 0, 240, 50));
    // The title begins after a margin of 15, the image's width of 16 and a gap of 15, that is at
    // 46.
    EXPECT_EQ(title.origin.x, 15 + 16 + 15);
}

// --- archiving and copying

template <typename CellT> std::shared_ptr<CellT> roundTrip(const std::shared_ptr<CellT> &cell)
{
    Error error;
    // Only the cell's own class is named as allowed. On failure the expectation reports the error
    // and the cast passes the null on, so callers check the result before using it.
    auto decoded = KeyedUnarchiver::unarchivedObject(KeyedArchiver::archivedData(cell),
                                                     {&CellT::staticClass()}, &error);
    EXPECT_TRUE(decoded) << error.localizedDescription().toStdString();
    return std::dynamic_pointer_cast<CellT>(decoded);
}

std::shared_ptr<QORTButtonCell> configuredButtonCell(const QString &themeKey)
{
    // Two calls with the same key give separate cells with equal settings, which lets tests
    // compare renderings of cells that share nothing.
    auto cell = create<QORTButtonCell>();
    cell->setTitle(QStringLiteral("Toggle"));
    cell->setAlternateTitle(QStringLiteral("On"));
    cell->setThemeKey(themeKey);
    cell->setButtonType(unsigned(ButtonType::PushOnPushOff));
    cell->setBezelStyle(QORTButtonCell::TexturedRoundedBezel);
    cell->setHighlightBackgroundMode(QORHighlightBackgroundMode::GradientBackground);
    cell->setStateBackgroundMode(1);
    cell->setBorderSideMask(15);
    cell->setIntegerValue(1);
    cell->setImage(testImage(QColor(200, 40, 40)));
    cell->setImagePosition(QORTButtonCell::ImageLeft);
    return cell;
}

// A button in a window showing the cell; the image of the button's pixels.
QImage renderButtonCell(const std::shared_ptr<QORTButtonCell> &cell)
{
    // Window, button and position are the same at each call, so two pictures can be compared for
    // exact equality and differ only through the cell.
    auto window = create<Window>(Rect(100, 100, 160, 50), 1u);
    auto button = create<QORTButton>(Rect(10, 10, 140, 30));
    window->contentView()->addSubview(button);
    // A control hands its own title and value to a new cell.
    const QString title = cell->title();
    const long state = cell->integerValue();
    button->setCell(cell);
    button->setTitle(title);
    button->setState(state);
    window->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(30);
    const QImage image = button->widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Closed at once, so that windows from several calls do not pile up and influence each other.
    window->close();
    return image;
}

TEST(ThemedCellArchiving, ButtonCellKeepsThemeStateAndModesButNotTheBorderSides)
{
    const auto cell = configuredButtonCell(kQORGrayTheme);
    const QByteArray data = KeyedArchiver::archivedData(cell);

    // An independent reader sees the keys under their names.
    const QString path = testsupport::saveTemporary(data, QStringLiteral("button-cell.archive"));
    QString err;
    // The expected text lists the theme key, the button type 1, the highlight mode 2 and the state
    // mode 1. The key is stored as a reference to another object and has to be followed, while the
    // numbers sit in the cell's own entry.
    EXPECT_EQ(
        testsupport::plistlibEval(
            path,
            QStringLiteral("[(deref(c['themeKey']), c['QORButtonType'], c['highlightBgMode'], "
                           "c['stateBgMode']) for c in objects "
                           "if isinstance(c, dict) and 'QORButtonType' in c][0]"),
            &err),
        QStringLiteral("QORGrayTheme 1 2 1"))
        << err.toStdString();

    // Archiving and copying must keep the same things, so both results run through the same
    // checks.
    for (const auto &other : {roundTrip(cell), cell->copy()}) {
        ASSERT_TRUE(other);
        EXPECT_EQ(other->themeKey(), kQORGrayTheme);
        EXPECT_EQ(other->buttonType(), unsigned(ButtonType::PushOnPushOff));
        EXPECT_EQ(other->highlightBackgroundMode(), QORHighlightBackgroundMode::GradientBackground);
        EXPECT_EQ(other->stateBackgroundMode(), 1u);
        // The mask was set to 15 and comes back as 0: the border sides are neither archived nor
        // copied, so whoever decodes a cell has to set them again.
        EXPECT_EQ(other->borderSideMask(), 0u);
        EXPECT_EQ(other->state(), 1);
        EXPECT_EQ(other->title(), QStringLiteral("Toggle"));
        EXPECT_EQ(other->alternateTitle(), QStringLiteral("On"));
        EXPECT_EQ(other->bezelStyle(), unsigned(QORTButtonCell::TexturedRoundedBezel));
        EXPECT_EQ(other->image().width(), 16);
        EXPECT_TRUE(other->drawsItself());
    }

    // Shown in a real button, the decoded cell and the copy look exactly like
    // the original once the original's border sides are gone as well.
    cell->setBorderSideMask(0);
    const QImage original = renderButtonCell(cell);
    EXPECT_EQ(renderButtonCell(roundTrip(cell)), original);
    EXPECT_EQ(renderButtonCell(cell->copy()), original);
    original.save(testsupport::screenshotPath("themed-cell-archived.png"));
    // Guards the equalities above: if the theme were not drawn at all, they would hold for any
    // cell.
    EXPECT_NE(renderButtonCell(configuredButtonCell(QString())), original);

    // A cell that is not bordered changes its background when highlighted.
    auto plain = create<QORTButtonCell>();
    plain->setBordered(false);
    plain->setHighlightsBy(QORTButtonCell::ContentsCellMask);
    // Only ContentsCellMask was asked for. The decoded cell has ChangeBackgroundCellMask as well,
    // because it is not bordered.
    EXPECT_EQ(roundTrip(plain)->highlightsBy(), unsigned(QORTButtonCell::ContentsCellMask |
                                                         QORTButtonCell::ChangeBackgroundCellMask));
}

TEST(ThemedCellArchiving, UnknownThemeKeyDecodesToThePlatformLook)
{
    const auto cell = configuredButtonCell(QStringLiteral("NoSuchTheme"));
    const auto decoded = roundTrip(cell);
    ASSERT_TRUE(decoded);
    // The key survives although no theme answers to it, so a cell can pass through a program that
    // lacks its theme without losing the setting.
    EXPECT_EQ(decoded->themeKey(), QStringLiteral("NoSuchTheme"));
    EXPECT_FALSE(decoded->drawsItself());
    // With the desktop's look the button looks like one with no key at all.
    EXPECT_EQ(renderButtonCell(decoded), renderButtonCell(configuredButtonCell(QString())));
}

TEST(ThemedCellArchiving, OtherThemedCellsKeepKeyAndState)
{
    auto popUp = create<QORTPopUpButtonCell>();
    popUp->setThemeKey(kQORHUDTheme);
    popUp->setHighlightBackgroundMode(QORHighlightBackgroundMode::Glow);
    popUp->setBorderSideMask(3);
    popUp->setBordered(false);
    popUp->setIntegerValue(2);
    for (const auto &other : {roundTrip(popUp), popUp->copy()}) {
        ASSERT_TRUE(other);
        EXPECT_EQ(other->themeKey(), kQORHUDTheme);
        EXPECT_EQ(other->highlightBackgroundMode(), QORHighlightBackgroundMode::Glow);
        // Set to 3 before, so the side mask is dropped for pop-up cells just as it is for button
        // cells.
        EXPECT_EQ(other->borderSideMask(), 0u);
        EXPECT_FALSE(other->isBordered());
        EXPECT_EQ(other->integerValue(), 2);
    }

    auto segments = create<QORTSegmentedCell>();
    segments->setThemeKey(kQORFlatDarkTheme);
    segments->setSegmentStyle(QORTSegmentedCell::SmallSquare);
    segments->setIntegerValue(1);
    segments->setEnabled(false);
    for (const auto &other : {roundTrip(segments), segments->copy()}) {
        ASSERT_TRUE(other);
        EXPECT_EQ(other->themeKey(), kQORFlatDarkTheme);
        EXPECT_EQ(other->segmentStyle(), unsigned(QORTSegmentedCell::SmallSquare));
        // The integer value set above is the selected segment under another name, so it must come
        // back through this getter.
        EXPECT_EQ(other->selectedSegment(), 1);
        EXPECT_FALSE(other->isEnabled());
    }

    auto image = create<QORTImageCell>();
    image->setThemeKey(kQORWhiteTheme);
    image->setImage(testImage(QColor(20, 160, 60)));
    image->setBackgroundStyle(1);
    for (const auto &other : {roundTrip(image), image->copy()}) {
        ASSERT_TRUE(other);
        EXPECT_EQ(other->themeKey(), kQORWhiteTheme);
        EXPECT_EQ(other->backgroundStyle(), 1);
        EXPECT_EQ(other->image().toQImage(), image->image().toQImage());
    }
    // A cell archived without a key decodes without one.
    EXPECT_TRUE(roundTrip(create<QORTImageCell>())->themeKey().isNull());
}

// The archive with one value of the cell's entry replaced.
QByteArray withCellValue(const QByteArray &archive, const QString &key, const QVariant &value)
{
    // Maps and lists taken out of a QVariant are copies, so each changed level has to be put back
    // into the one above: the entry into the list, and the list into the top map.
    QVariantMap top = PropertyList::read(archive).toMap();
    QVariantList objects = top.value(QStringLiteral("$objects")).toList();
    for (QVariant &entry : objects) {
        QVariantMap map = entry.toMap();
        // Only the button cell's entry has this key. Entries that are not maps convert to an empty
        // map and are passed over.
        if (map.contains(QStringLiteral("QORButtonType"))) {
            map.insert(key, value);
            entry = map;
        }
    }
    top.insert(QStringLiteral("$objects"), objects);
    return PropertyList::write(top, PropertyListFormat::Binary);
}

// Each case damages one thing in an otherwise good archive, so a failure points to the check for
// that value. Decoding must return no object and also fill in the error.
TEST(ThemedCellArchiving, DamagedArchivesFailWithAnError)
{
    const QByteArray good = KeyedArchiver::archivedData(configuredButtonCell(kQORGrayTheme));
    const QList<const Class *> allowed = {&QORTButtonCell::staticClass()};
    struct Case
    {
        const char *what;
        QByteArray data;
    };
    // The button type is negative where an unsigned value is expected. The mode is 2 to the power
    // of 40, which needs the 64-bit cast before the shift and does not fit in 32 bits.
    const Case cases[] = {
        {"truncated", good.left(good.size() / 2)},
        {"theme key not a string", withCellValue(good, QStringLiteral("themeKey"), 5)},
        {"negative button type", withCellValue(good, QStringLiteral("QORButtonType"), -3)},
        {"mode beyond 32 bits",
         withCellValue(good, QStringLiteral("highlightBgMode"), qlonglong(1) << 40)},
        {"image not an image",
         withCellValue(good, QStringLiteral("ButtonCellImage"), QByteArray("not a picture"))},
    };
    for (const Case &c : cases) {
        // A fresh error for each case, so that one left by an earlier case cannot make a later one
        // pass.
        Error error;
        EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(c.data, allowed, &error)) << c.what;
        EXPECT_FALSE(error.isNull()) << c.what;
    }
    // The same archive unharmed still decodes.
    EXPECT_TRUE(KeyedUnarchiver::unarchivedObject(good, allowed));
}

} // namespace
