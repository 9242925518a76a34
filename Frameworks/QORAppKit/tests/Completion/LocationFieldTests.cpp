#include "AppKit/QORLocationTextField/QORLocationTextField.h"

#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Browser : public Object
{
    PLATFORM_OBJECT(Browser, Object)

public:
    QStringList calls;
    void reload(Object *) { calls << QStringLiteral("reload"); }
    void stopLoading(Object *) { calls << QStringLiteral("stop"); }
};

} // namespace

PLATFORM_DEFINE_CLASS_NAMED(Browser, "LocationFieldTestBrowser", [](Class &cls) {
    cls.addAction(QStringLiteral("reload:"), &Browser::reload);
    cls.addAction(QStringLiteral("stopLoading:"), &Browser::stopLoading);
})

namespace {

TEST(LocationTextField, ReloadsWhenIdleAndStopsWhileLoading)
{
    Application::sharedApplication();
    auto window = create<Window>(Rect(0, 0, 400, 80), TitledWindowMask);
    window->setContentSize({400, 80});
    auto editor = QORLocationTextField::installEditorInWindow(*window);
    auto field = create<QORLocationTextField>(Rect(10, 30, 360, 24));
    auto browser = create<Browser>();
    field->setTarget(browser);
    field->setReloadAction(QStringLiteral("reload:"));
    field->setCancelAction(QStringLiteral("stopLoading:"));
    window->contentView()->addSubview(field);
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());

    field->setReflectedURL(QUrl(QStringLiteral("https://example.org/news")));
    EXPECT_EQ(field->stringValue(), QStringLiteral("https://example.org/news"));
    EXPECT_EQ(field->titleRect(), Rect(20, 0, 320, 24));

    // Progress: clamped, and the button turns into a stop button and back.
    const std::pair<double, double> progress[] = {{1.5, 1}, {0, 0}, {-0.2, 0}, {0.4, 0.4}};
    for (auto [in, stored] : progress) {
        field->setProgress(in);
        EXPECT_EQ(field->progress(), stored) << in;
        EXPECT_EQ(field->reloadOrCancelButton()->title(),
                  stored != 0 ? QStringLiteral("\u2715") : QStringLiteral("\u21BB"));
    }
    QTest::mouseClick(field->reloadOrCancelButton()->controlWidget(), Qt::LeftButton);
    field->setProgress(0);
    field->setStringValue(QStringLiteral("half typed"));
    QTest::mouseClick(field->reloadOrCancelButton()->controlWidget(), Qt::LeftButton);
    EXPECT_EQ(browser->calls, (QStringList{"stop", "reload"}));
    EXPECT_EQ(field->stringValue(), QStringLiteral("https://example.org/news"));
    window->widget()->grab().save(QStringLiteral("location-field.png"));

    // Without the button only the icon's side is kept.
    field->setShowsReloadButton(false);
    EXPECT_EQ(field->titleRect().width(), 340);

    // In an empty field every command beeps.
    int beeps = 0;
    const auto previous = setBeepHandler([&] { ++beeps; });
    editor->setString(QString());
    editor->doCommandBySelector(QStringLiteral("moveLeft:"));
    EXPECT_EQ(beeps, 1);
    setBeepHandler(previous);
    window->close();
}

// What the user types is read as a URL.
TEST(LocationTextField, TypedTextBecomesAURL)
{
    Application::sharedApplication();
    auto window = create<Window>(Rect(0, 0, 400, 80), TitledWindowMask);
    window->setContentSize({400, 80});
    QORLocationTextField::installEditorInWindow(*window);
    auto field = create<QORLocationTextField>(Rect(10, 30, 360, 24));
    window->contentView()->addSubview(field);
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());
    ASSERT_TRUE(field->selectText(nullptr));
    QTest::keyClicks(field->currentEditor()->widget(), QStringLiteral("example.org/a"));
    QTest::keyClick(field->currentEditor()->widget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->objectValue().toUrl(), QUrl(QStringLiteral("http://example.org/a")));
    window->close();
}

} // namespace
