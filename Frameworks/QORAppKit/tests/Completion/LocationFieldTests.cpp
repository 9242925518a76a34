#include "AppKit/QORLocationTextField/QORLocationTextField.h"
#include "AppKit/QORLocationTextField/QORLocationTextFieldCell.h"
#include "AppKit/QORLocationTextField/QORLocationTextFieldEditor.h"

#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Window.h"
#include "TestSupport.h"
#include "Text/TextView.h"

#include <QApplication>
#include <QMouseEvent>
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

// A location field in a shown window that has the fields' shared editor.
struct LocationFieldInWindow
{
    std::shared_ptr<Window> window;
    std::shared_ptr<TextView> editor;
    std::shared_ptr<QORLocationTextField> field;
};

LocationFieldInWindow showLocationField()
{
    Application::sharedApplication();
    auto window = create<Window>(Rect(0, 0, 400, 80), TitledWindowMask);
    window->setContentSize({400, 80});
    auto editor = QORLocationTextField::installEditorInWindow(*window);
    auto field = create<QORLocationTextField>(Rect(10, 30, 360, 24));
    window->contentView()->addSubview(field);
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());
    return {window, editor, field};
}

TEST(LocationTextField, ReloadsWhenIdleAndStopsWhileLoading)
{
    const auto [window, editor, field] = showLocationField();
    auto browser = create<Browser>();
    field->setTarget(browser);
    field->setReloadAction(QStringLiteral("reload:"));
    field->setCancelAction(QStringLiteral("stopLoading:"));

    field->setReflectedURL(QUrl(QStringLiteral("https://example.org/news")));
    EXPECT_EQ(field->stringValue(), QStringLiteral("https://example.org/news"));
    EXPECT_EQ(field->titleRect(), Rect(20, 0, 320, 24));

    // Progress: clamped, and the button turns into a stop button and back.
    auto button = field->locationCell()->reloadOrCancelButtonCell();
    const std::pair<double, double> progress[] = {{1.5, 1}, {0, 0}, {-0.2, 0}, {0.4, 0.4}};
    for (auto [in, stored] : progress) {
        field->setProgress(in);
        EXPECT_EQ(field->progress(), stored) << in;
        EXPECT_EQ(button->title(),
                  stored != 0 ? QStringLiteral("\u2715") : QStringLiteral("\u21BB"));
    }
    // The button area is the cell's own: a click there works the button and
    // does not edit.
    QWidget *edit = field->controlWidget();
    const Rect buttonRect = field->reloadButtonRect();
    EXPECT_EQ(buttonRect, Rect(340, 0, 20, 24));
    const QPoint inButton(int(buttonRect.midX()), int(buttonRect.midY()));
    window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("location-field-loading.png")));
    QTest::mouseClick(edit, Qt::LeftButton, {}, inButton);
    EXPECT_FALSE(field->currentEditor());
    field->setProgress(0);
    field->setStringValue(QStringLiteral("half typed"));
    QTest::mouseClick(edit, Qt::LeftButton, {}, inButton);
    EXPECT_EQ(browser->calls, (QStringList{"stop", "reload"}));
    EXPECT_EQ(field->stringValue(), QStringLiteral("https://example.org/news"));
    // Pressed in the button and released outside it: nothing.
    QTest::mousePress(edit, Qt::LeftButton, {}, inButton);
    EXPECT_TRUE(field->locationCell()->isButtonHighlighted());
    QMouseEvent away(QEvent::MouseMove, QPointF(100, 12), edit->mapToGlobal(QPointF(100, 12)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &away);
    EXPECT_FALSE(field->locationCell()->isButtonHighlighted());
    QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(100, 12));
    EXPECT_EQ(browser->calls.size(), 2);
    window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("location-field.png")));

    // A click in the text area edits, with the whole URL selected, in the
    // text area.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(100, 12));
    ASSERT_TRUE(field->currentEditor());
    QCoreApplication::processEvents();
    EXPECT_EQ(field->currentEditor()->selectedRange(),
              Range(0, field->currentEditor()->string().size()));
    const Rect editorFrame = field->currentEditor()->frame();
    EXPECT_GE(editorFrame.minX(), field->titleRect().minX());
    EXPECT_LE(editorFrame.maxX(), field->titleRect().maxX());
    field->abortEditing();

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

// The cell's geometry, hit-testing and image fitting, bezeled and not.
TEST(LocationTextFieldCell, GeometryHitTestingAndImageScaling)
{
    auto cell = create<QORLocationTextFieldCell>();
    const Rect frame(0, 0, 300, 22);
    struct Case
    {
        bool bezeled, button;
        Rect title, icon, reload;
    };
    const Case cases[] = {
        {true, true, Rect(20, 0, 260, 22), Rect(0, 0, 20, 22), Rect(280, 0, 20, 22)},
        {true, false, Rect(20, 0, 280, 22), Rect(0, 0, 20, 22), Rect()},
        {false, true, Rect(25, 0, 250, 22), Rect(0, 0, 25, 22), Rect(275, 0, 25, 22)},
    };
    for (const Case &c : cases) {
        cell->setBezeled(c.bezeled);
        cell->setShowsReloadButton(c.button);
        EXPECT_EQ(cell->titleRectForBounds(frame), c.title) << c.bezeled << c.button;
        EXPECT_EQ(cell->imageRectForBounds(frame), c.icon);
        EXPECT_EQ(cell->reloadButtonRectForBounds(frame), c.reload);
        // The button area is trackable, everything else editable text.
        const unsigned inButton = cell->hitTestForPoint(Point(290, 11), frame);
        EXPECT_EQ(inButton, c.button ? 5u : 3u);
        EXPECT_EQ(cell->hitTestForPoint(Point(5, 11), frame), 3u);
        EXPECT_EQ(cell->hitTestForPoint(Point(150, 11), frame), 3u);
    }

    struct Scale
    {
        Size image, box;
        int type;
        Size result;
    };
    const Scale scales[] = {
        {{16, 16}, {20, 22}, 0, {16, 16}}, // fits: unchanged
        {{40, 20}, {20, 22}, 0, {20, 10}}, // down, proportionally
        {{0, 16}, {20, 22}, 0, {0, 0}},    {{16, 16}, {20, 22}, 1, {20, 22}},
        {{10, 5}, {20, 22}, 3, {20, 10}}, // up
        {{-1, 5}, {20, 22}, 3, {0, 0}},    {{16, 16}, {20, 22}, 2, {16, 16}},
    };
    for (const Scale &c : scales)
        EXPECT_EQ(QORLocationTextFieldCell::scaleImageWithSize(c.image, c.box, c.type), c.result)
            << c.image.width << "x" << c.image.height << " type " << c.type;
}

// The field draws its icon flush right in the icon area, its text, the
// loading bar over them and the button.
TEST(LocationTextField, DrawsIconTextProgressAndButton)
{
    const auto [window, editor, field] = showLocationField();
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(255, 0, 0));
    field->setImage(icon);
    field->setReflectedURL(QUrl(QStringLiteral("https://example.org/")));
    QCoreApplication::processEvents();

    auto shot = [&] { return field->controlWidget()->grab().toImage(); };
    QImage idle = shot();
    const double dpr = idle.devicePixelRatio();
    auto at = [&](const QImage &image, double x, double y) {
        return image.pixelColor(int(x * dpr), int(y * dpr));
    };
    // Bezeled: the 16-point icon lies at x 4..20 of the 20-point area.
    EXPECT_EQ(at(idle, 12, 12), QColor(255, 0, 0));
    EXPECT_NE(at(idle, 2, 12), QColor(255, 0, 0));
    // Text pixels in the text area.
    int dark = 0;
    for (int x = 22; x < 200; ++x)
        for (int y = 4; y < 20; ++y)
            dark += qGray(at(idle, x, y).rgb()) < 100 ? 1 : 0;
    EXPECT_GT(dark, 20);

    // Half loaded: the bar tints the left half only.
    field->setProgress(0.5);
    QCoreApplication::processEvents();
    QImage loading = shot();
    loading.save(testsupport::screenshotPath(QStringLiteral("location-field-half-loaded.png")));
    EXPECT_NE(at(loading, 150, 3), at(idle, 150, 3));
    EXPECT_EQ(at(loading, 250, 3), at(idle, 250, 3));
    // The button shows another sign while loading.
    bool differs = false;
    for (int x = 342; x < 358 && !differs; ++x)
        for (int y = 4; y < 20 && !differs; ++y)
            differs = at(loading, x, y) != at(idle, x, y);
    EXPECT_TRUE(differs);
    window->close();
}

// What the user types is read as a URL.
TEST(LocationTextField, TypedTextBecomesAURL)
{
    const auto [window, editor, field] = showLocationField();
    ASSERT_TRUE(field->selectText(nullptr));
    QTest::keyClicks(field->currentEditor()->widget(), QStringLiteral("example.org/a"));
    QTest::keyClick(field->currentEditor()->widget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->objectValue().toUrl(), QUrl(QStringLiteral("http://example.org/a")));
    window->close();
}

} // namespace
