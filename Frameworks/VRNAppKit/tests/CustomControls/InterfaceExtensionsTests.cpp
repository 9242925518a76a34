/*
 * Exercises the helper functions that extend images, views, windows, pop-up buttons, transforms
 * and title bars. Drawing tests paint two-coloured shapes into a bitmap or a PDF page and then
 * look for the area each colour covers, so position, size and orientation can be checked together.
 * A drawing context is closed before its pixels are read. Window tests show real windows, wait for
 * exposure and let events run before they measure, grab or click. The pop-up checks are templates
 * that run on a button and on a bare cell alike.
 */
#include "ControlTestSupport.h"

#include "AppKit/VRNAppKitExtensions/ImageExtensions.h"
#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "AppKit/VRNAppKitExtensions/ToolPanelCloseButton.h"

#include "Graphics/BitmapImageRep.h"
#include "Graphics/CairoContext.h"
#include "Graphics/PDFImageRep.h"
#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/Menu.h"
#include "Interface/Panel.h"
#include "Interface/PopUpButton.h"
#include "Interface/PopUpButtonCell.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "Runtime/Exception.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace platform;
using namespace vrnappkit;

namespace {

// 8 x 8 pixels: the top half red, the bottom half blue, so that an image
// drawn upside down shows.
Image twoToneImage()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixelColor(x, y, QColor(255, 0, 0));
    return Image::fromQImage(image);
}

// Where the colour covers the bitmap (pixel rows top to bottom), or an empty
// rectangle.
QRect areaOf(const QImage &image, QRgb colour)
{
    // Grows a bounding box pixel by pixel; uniting an empty QRect with another gives the other.
    // Alpha is left out of the colour comparison, but fully transparent pixels are skipped, since
    // a cleared bitmap would otherwise count as black.
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) && qAlpha(image.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
    return area;
}

QImage canvas(int size = 100)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it has to be cleared before anything is drawn or
    // searched for.
    image.fill(Qt::transparent);
    return image;
}

TEST(ImageExtensions, GrabpointImagesKeepTheirDeviceSizeAndStayUpright)
{
    const Image image = twoToneImage();
    struct Case
    {
        const char *what;
        AffineTransform ctm;
        Size size;
        QSize expected;
    };
    // The scale applies before the translation, so (5, 5) goes to (20, -20) and then to (20, 80).
    // In the rotated case it goes to (20, 20), by the quarter turn to (-20, 20) and finally to
    // (30, 70). Both stay well inside the 100-pixel canvas.
    AffineTransform flippedZoom = AffineTransform::translation(0, 100);
    flippedZoom.scale(4, -4);
    AffineTransform rotated = AffineTransform::translation(50, 50);
    rotated.rotateByDegrees(90);
    rotated.scale(4);
    // A size of 0 by 0 asks for the image's own 8 by 8 pixels. The matrix moves the image but must
    // not enlarge it, so 400 % still expects 8 pixels, and a given size is counted in device
    // pixels too.
    const Case cases[] = {
        {"identity, own size", AffineTransform(), Size(0, 0), QSize(8, 8)},
        {"zoomed to 400 %", AffineTransform::scaling(4, 4), Size(0, 0), QSize(8, 8)},
        {"flipped and zoomed", flippedZoom, Size(0, 0), QSize(8, 8)},
        {"rotated and zoomed", rotated, Size(0, 0), QSize(8, 8)},
        {"given size", AffineTransform::scaling(4, 4), Size(16, 24), QSize(16, 24)},
    };
    for (const Case &c : cases) {
        QImage pixels = canvas();
        const AffineTransform ctm = c.ctm;
        Point device;
        {
            CairoContext context(pixels);
            context.concatCTM(ctm);
            // The position is taken from the context's full matrix, which includes whatever the
            // context set up before concatCTM, so it can be compared with bitmap pixels directly.
            device = context.ctm().transformPoint(Point(5, 5));
            drawAsGrabpointAtPoint(context, image, Point(5, 5), c.size, ZeroRect, 1.0);
        }
        const QRect red = areaOf(pixels, qRgb(255, 0, 0));
        const QRect blue = areaOf(pixels, qRgb(0, 0, 255));
        const QRect all = red | blue;
        // Scaled images may blend their outermost pixels.
        EXPECT_NEAR(all.width(), c.expected.width(), 2) << c.what;
        EXPECT_NEAR(all.height(), c.expected.height(), 2) << c.what;
        // Centred on the point's device position (the bitmap's pixels).
        EXPECT_NEAR(all.center().x() + 0.5, device.x, 1.0) << c.what;
        // QRect's centre is a whole pixel index, rounded down for an even size. Rows 16 to 23 give
        // 19, and adding 0.5 gives 19.5 for a true centre of 20, which is within the tolerance.
        EXPECT_NEAR(all.center().y() + 0.5, device.y, 1.0) << c.what;
        // Upright: red above blue.
        EXPECT_LT(red.top(), blue.top()) << c.what;
    }
}

TEST(ImageExtensions, FlippedTintedAndNewBitmaps)
{
    const Image image = twoToneImage();
    QImage pixels = canvas(20);
    {
        CairoContext context(pixels);
        drawFlippedInRect(context, image, Rect(2, 2, 8, 8), ZeroRect, 1.0);
    }
    // Upside down: blue on top.
    EXPECT_LT(areaOf(pixels, qRgb(0, 0, 255)).top(), areaOf(pixels, qRgb(255, 0, 0)).top());
    // The target is as large as the image, so no scaling blurs the colours and the size can be
    // compared exactly.
    EXPECT_EQ((areaOf(pixels, qRgb(0, 0, 255)) | areaOf(pixels, qRgb(255, 0, 0))).size(),
              QSize(8, 8));

    // Tinting keeps transparent pixels transparent.
    QImage spot(10, 10, QImage::Format_ARGB32);
    spot.fill(Qt::transparent);
    for (int y = 3; y < 7; ++y)
        for (int x = 3; x < 7; ++x)
            spot.setPixelColor(x, y, QColor(0, 0, 0, 128));
    // Only the middle 4 by 4 pixels are painted, black at alpha 128. The tint has to replace their
    // colour and keep their alpha.
    const QImage tinted =
        tintedImageWithColor(Image::fromQImage(spot), Color::deviceRGB(0, 1, 0)).toQImage();
    EXPECT_EQ(qAlpha(tinted.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(tinted.pixel(9, 9)), 0);
    EXPECT_NEAR(qAlpha(tinted.pixel(5, 5)), 128, 2);
    // QImage::pixel gives the colour without the alpha multiplied in, so green reads 255 although
    // the pixel is half transparent.
    EXPECT_EQ(qGreen(tinted.pixel(5, 5)), 255);
    EXPECT_EQ(qRed(tinted.pixel(5, 5)), 0);

    // New bitmaps: the size truncated, transparent, with alpha.
    const Image bitmap = rgbaBitmapImageWithPixelSize(Size(10.9, 4.2));
    EXPECT_EQ(bitmap.width(), 10);
    EXPECT_EQ(bitmap.height(), 4);
    EXPECT_EQ(bitmap.bitsPerComponent(), 8);
    EXPECT_TRUE(bitmap.hasAlpha());
    EXPECT_EQ(qAlpha(bitmap.toQImage().pixel(3, 2)), 0);
    // A width of 0.9 is cut to 0. An image with no pixels, like one of negative size, comes back
    // as a null image.
    EXPECT_TRUE(rgbaBitmapImageWithPixelSize(Size(0.9, 3)).isNull());
    EXPECT_TRUE(rgbaBitmapImageWithPixelSize(Size(-2, 3)).isNull());
}

// --- views

class FilledView : public View
{
    PLATFORM_OBJECT(FilledView, View)
public:
    FilledView(const Rect &frame, QColor colour, bool flipped = false)
        : View(frame), m_colour(colour), m_flipped(flipped)
    {
    }
    // The flip is fixed at creation. It decides whether the view's own y runs down, and with that
    // whether the mark at (0, 0) shows at the bottom left or at the top left.
    bool isFlipped() const override { return m_flipped; }
    void drawRect(const Rect &, GraphicsContext &context) override
    {
        context.setFillColor(
            Color::deviceRGB(m_colour.redF(), m_colour.greenF(), m_colour.blueF()));
        // Paints the whole bounds whatever rectangle was asked for. The mark comes after the fill,
        // which would otherwise cover it.
        context.fillRect(bounds());
        // A mark at the view's own origin shows its orientation.
        context.setFillColor(Color::deviceRGB(1, 1, 0));
        context.fillRect(Rect(0, 0, 2, 2));
    }

private:
    QColor m_colour;
    bool m_flipped;
};

PLATFORM_DEFINE_CLASS_NAMED(FilledView, "InterfaceExtensionsTestFilledView", [](Class &) {})

TEST(ViewExtensions, DrawSelfAndSubviewsPutsEachViewInItsPlace)
{
    // The child covers y from 20 to 60, which is rows 40 to 79 of the 100-row bitmap, with its
    // mark in rows 78 and 79. The flipped view lies at (5, 5) in the child, so at (15, 25) in the
    // root and in rows 65 to 74. The last view lies outside the root's bounds and must not appear.
    auto root = create<FilledView>(Rect(0, 0, 100, 100), QColor(128, 128, 128));
    auto child = create<FilledView>(Rect(10, 20, 40, 40), QColor(255, 0, 0));
    auto flipped = create<FilledView>(Rect(5, 5, 10, 10), QColor(0, 0, 255), true);
    auto outside = create<FilledView>(Rect(200, 200, 10, 10), QColor(0, 255, 0));
    root->addSubview(child);
    child->addSubview(flipped);
    root->addSubview(outside);

    QImage pixels = canvas();
    {
        CairoContext context(pixels);
        drawSelfAndSubviewsInRect(*root, root->bounds(), context);
    }
    // Bitmap rows count down from the top (y = 100).
    EXPECT_EQ(areaOf(pixels, qRgb(255, 0, 0)) | QRect(10, 78, 2, 2) | QRect(15, 65, 10, 10),
              QRect(10, 40, 40, 40));
    // The flipped view's origin is its top-left corner.
    EXPECT_EQ(areaOf(pixels, qRgb(0, 0, 255)) | QRect(15, 65, 2, 2), QRect(15, 65, 10, 10));
    EXPECT_EQ(pixels.pixel(15, 65) & 0xffffff, 0xffff00u);
    EXPECT_EQ(pixels.pixel(10, 78) & 0xffffff, 0xffff00u);
    EXPECT_TRUE(areaOf(pixels, qRgb(0, 255, 0)).isEmpty());
}

TEST(ViewExtensions, ScaleAndScreenResolution)
{
    auto window = controltest::shownWindow(200, 120);
    auto view = create<View>(Rect(0, 0, 100, 100));
    window->contentView()->addSubview(view);
    auto expectScale = [&](Size expected) {
        EXPECT_NEAR(scale(*view).width, expected.width, 1e-9);
        EXPECT_NEAR(scale(*view).height, expected.height, 1e-9);
    };
    expectScale(Size(1, 1));
    setScale(*view, Size(2, 3));
    expectScale(Size(2, 3));
    // A scale is set, not multiplied with the one before: after (2, 3), asking for (4, 4) gives
    // (4, 4) and not (8, 12).
    setScale(*view, Size(4, 4));
    expectScale(Size(4, 4));
    resetScaling(*view);
    expectScale(Size(1, 1));

    struct Case
    {
        Size points, millimetres, expected;
    };
    // The resolution is the points divided by the size in inches, each axis on its own: 1600
    // points over 423.3 mm, or 16.67 inches, give 96. If either side of the physical size is 0,
    // both axes fall back to 72.
    const Case cases[] = {
        {Size(1600, 1200), Size(0, 300), Size(72, 72)},
        {Size(1600, 1200), Size(400, 0), Size(72, 72)},
        {Size(1600, 1200), Size(1600 / 96.0 * 25.4, 1200 / 96.0 * 25.4), Size(96, 96)},
        {Size(1440, 900), Size(1440 / 110.0 * 25.4, 900 / 100.0 * 25.4), Size(110, 100)},
    };
    for (const Case &c : cases) {
        const Size r = effectiveScreenResolution(c.points, c.millimetres);
        EXPECT_NEAR(r.width, c.expected.width, 1e-9);
        EXPECT_NEAR(r.height, c.expected.height, 1e-9);
    }

    // A view follows its window's screen; one in no window the primary screen.
    const QScreen *screen = window->widget()->screen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(effectiveScreenResolution(*view), effectiveScreenResolution(screen));
    auto loose = create<View>(Rect(0, 0, 10, 10));
    EXPECT_EQ(effectiveScreenResolution(*loose),
              effectiveScreenResolution(QGuiApplication::primaryScreen()));
    // The factor is measured against 72 points per inch, so a screen of 96 would give 1.333.
    const Size factor = effectiveScreenResolutionScaleFactor(*view);
    EXPECT_NEAR(factor.width, effectiveScreenResolution(screen).width / 72, 1e-9);
    EXPECT_EQ(displayID(QGuiApplication::primaryScreen()), 1u);
    EXPECT_EQ(displayID(nullptr), 0u);

    EXPECT_TRUE(isWindowTopmostAtPoint(*window, Point(50, 50)));
    EXPECT_FALSE(isWindowTopmostAtPoint(*window, Point(-500, 50)));
    window->close();
}

TEST(WindowExtensions, CentringOnTheCursorKeepsTwentyPointsInside)
{
    auto window = controltest::shownWindow(200, 100);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case
    {
        const char *what;
        QPoint mouse;
        QPoint expectedTopLeft;
    };
    // Centring a window of 200 by 100 puts its corner 100 to the left of the pointer and 50 above
    // it. Five points from the left edge that would be 95 outside, so the window stops 20 inside.
    // The far edges are written as left plus width, because QRect::right() is one less.
    const Case cases[] = {
        {"middle", screen.center(), screen.center() - QPoint(100, 50)},
        {"near the left edge", QPoint(screen.left() + 5, screen.center().y()),
         QPoint(screen.left() + 20, screen.center().y() - 50)},
        {"near the bottom right",
         QPoint(screen.left() + screen.width() - 3, screen.top() + screen.height() - 3),
         QPoint(screen.left() + screen.width() - 20 - 200,
                screen.top() + screen.height() - 20 - 100)},
    };
    for (const Case &c : cases) {
        QCursor::setPos(c.mouse);
        // Some displays do not let a program move the pointer. The cases mean nothing there, so
        // the test is skipped instead of failing.
        if (QCursor::pos() != c.mouse)
            GTEST_SKIP() << "the display does not move the pointer";
        centerAtCursorLocation(*window);
        EXPECT_NEAR(window->frame().minX(), c.expectedTopLeft.x(), 1) << c.what;
        // Window frames count y from the top of the screen, so minY is the top edge.
        EXPECT_NEAR(window->frame().minY(), c.expectedTopLeft.y(), 1) << c.what;
    }
    window->close();
}

// The same cases for a pop-up button and for a pop-up button cell of its
// own: both forms work on the cell's items.
template <typename PopUp> void checkItemsFoundByTitleIdentity(PopUp &popUp)
{
    const QString points = QStringLiteral("Points");
    const QString inches = QString::fromLatin1("Inches");
    // QString copies share their character data until one is changed, so a title can still be
    // recognised as the very string given here.
    popUp.addItemWithTitle(points);
    popUp.addItemWithTitle(inches);
    popUp.addItemWithTitle(QStringLiteral("Picas"));
    popUp.selectItemAtIndex(2);

    // Put together at run time, this string has character data of its own. The assertion makes
    // sure it is equal, so that a failed lookup can only be due to identity.
    const QString equalInches = QString::fromLatin1("Inch") + QLatin1Char('e') + QLatin1Char('s');
    ASSERT_EQ(equalInches, inches);
    EXPECT_EQ(indexOfItemWithTitleIdenticalTo(popUp, inches), 1);
    EXPECT_EQ(indexOfItemWithTitleIdenticalTo(popUp, equalInches), -1);

    selectItemWithTitleIdenticalTo(popUp, equalInches); // no match: stays
    EXPECT_EQ(popUp.indexOfSelectedItem(), 2);
    selectItemWithTitleIdenticalTo(popUp, points);
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);

    removeItemWithTitleIdenticalTo(popUp, equalInches); // no match: nothing changes
    EXPECT_EQ(popUp.numberOfItems(), 3);
    popUp.selectItemAtIndex(2);
    // The selected item, "Picas", moves from index 2 to 1, and the selection has to follow the
    // item, not the number.
    removeItemWithTitleIdenticalTo(popUp, inches);
    EXPECT_EQ(popUp.itemTitles(), (QStringList{points, QStringLiteral("Picas")}));
    EXPECT_EQ(popUp.titleOfSelectedItem(), QStringLiteral("Picas"));
    // The titles kept are still the very strings given.
    EXPECT_EQ(indexOfItemWithTitleIdenticalTo(popUp, points), 0);
}

// Represented objects match by identity: the very same object or string; an
// equal copy does not. Removing an item by its title keeps the other items
// as they were (their tags and represented objects).
template <typename PopUp> void checkItemsFoundByRepresentedObjectIdentity(PopUp &popUp)
{
    const ObjectPtr swatch = create<Object>();
    const ObjectPtr otherSwatch = create<Object>();
    const QString name = QStringLiteral("Pantone");
    const QString equalName = QString::fromLatin1("Pan") + QLatin1String("tone");
    const QString title = QStringLiteral("Spot");
    const QVariant represented[] = {QVariant::fromValue(otherSwatch), QVariant::fromValue(swatch),
                                    QVariant(name), QVariant(42)};
    const QString titles[] = {QStringLiteral("Other"), title, QStringLiteral("Named"),
                              QStringLiteral("Number")};
    // The tags 100 to 103 name the items independently of their positions, which shift after the
    // removal below.
    for (int i = 0; i < 4; ++i) {
        auto item = std::make_shared<MenuItem>(titles[i], QString());
        item->setTag(100 + i);
        item->setRepresentedObject(represented[i]);
        popUp.addItem(item);
    }

    struct Case
    {
        const char *what;
        QVariant object;
        int expected;
    };
    // Objects and strings match only as the very same instance, while a number has no identity and
    // matches by value. An empty variant finds nothing.
    const Case cases[] = {
        {"the same object", QVariant::fromValue(swatch), 1},
        {"another object", QVariant::fromValue(create<Object>()), -1},
        {"the very same string", QVariant(name), 2},
        {"an equal string", QVariant(equalName), -1},
        {"an equal number", QVariant(42), 3},
        {"nothing", QVariant(), -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(indexOfItemWithRepresentedObjectIdenticalTo(popUp, c.object), c.expected)
            << c.what;

    const MenuItemPtr spot = itemWithTitleIdenticalTo(popUp, title);
    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->tag(), 101);
    EXPECT_EQ(itemWithTitleIdenticalTo(popUp, QString::fromLatin1("Sp") + QLatin1String("ot")),
              nullptr);

    // With item 3 selected, item 1 is removed: tag 103 stays selected, tag 102 moves to index 1
    // and its represented string is still found there. Rebuilding the list from titles alone would
    // lose this.
    popUp.selectItemAtIndex(3);
    removeItemWithTitleIdenticalTo(popUp, title);
    ASSERT_EQ(popUp.numberOfItems(), 3);
    EXPECT_EQ(popUp.selectedItem()->tag(), 103);
    EXPECT_EQ(popUp.itemAtIndex(1)->tag(), 102);
    EXPECT_EQ(indexOfItemWithRepresentedObjectIdenticalTo(popUp, QVariant(name)), 1);
}

TEST(PopUpExtensions, ItemsAreFoundByTheIdentityOfTheirTitles)
{
    auto window = controltest::shownWindow(200, 60);
    auto popUp = create<PopUpButton>(Rect(10, 10, 150, 26));
    window->contentView()->addSubview(popUp);
    checkItemsFoundByTitleIdentity(*popUp);
    // The button shows what its cell holds.
    auto *combo = qobject_cast<QComboBox *>(popUp->controlWidget());
    ASSERT_TRUE(combo);
    // The combo box is the widget on screen. It must have followed the additions, the removal and
    // the selection made through the extension functions.
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Picas"));
    window->close();

    auto cell = create<PopUpButtonCell>();
    // A cell without items has no selection, which is reported as -1.
    EXPECT_EQ(cell->indexOfSelectedItem(), -1);
    checkItemsFoundByTitleIdentity(*cell);
}

TEST(PopUpExtensions, ItemsAreFoundByTheIdentityOfTheirRepresentedObjects)
{
    auto window = controltest::shownWindow(200, 60);
    auto popUp = create<PopUpButton>(Rect(10, 10, 150, 26));
    window->contentView()->addSubview(popUp);
    checkItemsFoundByRepresentedObjectIdentity(*popUp);
    window->close();

    // The temporary cell lives until the end of the full expression, so the reference stays valid
    // throughout the call.
    checkItemsFoundByRepresentedObjectIdentity(*create<PopUpButtonCell>());
}

// A pop-up button's items are its cell's: a new pop-up cell takes them over
// (the selection with them), and a cell of another kind is refused.
TEST(PopUpExtensions, ANewCellTakesOverTheItems)
{
    auto window = controltest::shownWindow(200, 60);
    auto popUp = create<PopUpButton>(Rect(10, 10, 150, 26));
    window->contentView()->addSubview(popUp);
    // The title is kept in a variable because the lookup in the new cell goes by identity. Finding
    // it there shows that the items came across with their own strings.
    const QString title = QStringLiteral("Millimetres");
    popUp->addItemsWithTitles({QStringLiteral("Points"), title});
    popUp->selectItemAtIndex(1);
    auto cell = create<PopUpButtonCell>();
    popUp->setCell(cell);
    EXPECT_EQ(&popUp->popUpCell(), cell.get());
    EXPECT_EQ(indexOfItemWithTitleIdenticalTo(*cell, title), 1);
    EXPECT_EQ(cell->indexOfSelectedItem(), 1);
    // This change goes to the cell, not the button, yet the combo box has to show it. The removed
    // item was the selected one, and the remaining "Points" becomes current.
    removeItemWithTitleIdenticalTo(*cell, title);
    auto *combo = qobject_cast<QComboBox *>(popUp->controlWidget());
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Points"));
    EXPECT_THROW(popUp->setCell(create<Cell>()), Exception);
    // The refused cell must leave the old one, and its single item, in place.
    EXPECT_EQ(popUp->numberOfItems(), 1);
    window->close();
}

TEST(TransformExtensions, SingleAxisShearsAndDescription)
{
    AffineTransform x;
    // Shearing along x adds 0.5 * y to x, so (0, 2) becomes (1, 2). Shearing along y adds 0.5 * x
    // to y, so (2, 0) becomes (2, 1).
    shearXBy(x, 0.5);
    EXPECT_EQ(x.transformPoint(Point(0, 2)), Point(1, 2));
    AffineTransform y;
    shearYBy(y, 0.5);
    EXPECT_EQ(y.transformPoint(Point(2, 0)), Point(2, 1));

    AffineTransform r;
    r.rotateByDegrees(45);
    // The result is the box around the turned square. Its width is the diagonal, 10 * 1.4142, and
    // its leftmost corner is (0, 10) turned to x = -7.071.
    const Rect box = transformRect(r, Rect(0, 0, 10, 10));
    EXPECT_NEAR(box.width(), 14.142, 1e-3);
    EXPECT_NEAR(box.minX(), -7.071, 1e-3);

    // Only the end of the text is compared; what stands before the six numbers is left open.
    const QString text = description(AffineTransform(1, 2, 3, 4, 5, 6));
    EXPECT_TRUE(text.endsWith(QStringLiteral(" m11:1.000000 m12:2.000000 m21:3.000000 "
                                             "m22:4.000000 tX:5.000000 tY:6.000000")))
        << text.toStdString();
}

} // namespace

namespace {

// A titled utility panel, shown, with the given content size.
std::shared_ptr<Panel> shownTitleBarPanel(double width, double height)
{
    // The application has to exist before a window and its widget are created.
    Application::sharedApplication();
    auto panel = create<Panel>(Rect(0, 0, width, height),
                               TitledWindowMask | ClosableWindowMask | UtilityWindowMask);
    panel->setTitle(QStringLiteral("Panel"));
    panel->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(panel->widget());
    testsupport::spinEventLoop(20);
    return panel;
}

TEST(WindowExtensions, ToolPanelCloseButtonDrawsItsCrossAndClosesThePanel)
{
    auto window = shownTitleBarPanel(160, 90);
    auto button = toolPanelCloseButton(*window);
    // The button arrives with its size, as high as the panel's title bar, but without target or
    // action; whoever places it has to set both.
    EXPECT_EQ(button->frame().width(), 13);
    EXPECT_EQ(button->frame().height(), heightOfTitleBar(*window));
    EXPECT_EQ(button->frame().height(), Window::SmallTitleBarHeight);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->target());
    EXPECT_TRUE(button->action().isEmpty());

    // The panel puts it in place and makes the window its target.
    button->setTarget(window);
    button->setAction(QStringLiteral("performClose:"));
    addViewToTitleBar(*window, button, 3);
    // The title bar begins where the content ends, so y is the content height of 90.
    EXPECT_EQ(button->frame(), Rect(3, 90, 13, 16));
    testsupport::spinEventLoop(20);

    const QImage shot = button->widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    shot.save(testsupport::screenshotPath(QStringLiteral("tool-panel-close.png")));
    // Dark pixels on both diagonals of the 13 x 13 image in the middle of
    // the 16-point high button, light ones away from them.
    const double dpr = shot.devicePixelRatio();
    // Takes y upwards, as the view does, and turns it into an image row, which counts down from
    // the top of the 16-point button.
    auto dark = [&](double x, double yUp) {
        const QRgb p = shot.pixel(int(x * dpr), int((16 - yUp) * dpr));
        return qGray(p) < 100;
    };
    const double y0 = 1.5;            // (16 - 13) / 2
    EXPECT_TRUE(dark(6.5, y0 + 6.5)); // where the strokes cross
    // In the 13-point square, (4.5, 4.5) lies on one diagonal and (8.5, 4.5) on the other, since
    // 4.5 + 8.5 = 13.
    EXPECT_TRUE(dark(4.5, y0 + 4.5));
    EXPECT_TRUE(dark(8.5, y0 + 4.5));
    EXPECT_FALSE(dark(6.5, y0 + 1));
    EXPECT_FALSE(dark(1, y0 + 6.5));

    // A click where it shows in the panel's title bar closes the panel.
    QWindow *handle = window->widget()->windowHandle();
    // The click goes to the top-level window at the button's position, not to the button itself,
    // so it also shows that nothing else covers the button.
    QTest::mouseClick(handle, Qt::LeftButton, {}, controltest::inWindow(*button, Point(6.5, 8)));
    testsupport::spinEventLoop(20);
    EXPECT_FALSE(window->isVisible());
}

// Title-bar views sit in the frame view above the content view, as high as
// the title bar; those right of the middle keep to the right edge when the
// window grows, the others to the left; they take clicks.
TEST(WindowExtensions, TitleBarViewsTakeTheirPlaceFollowTheirEdgeAndTakeClicks)
{
    auto panel = shownTitleBarPanel(200, 100);
    const auto frameView = panel->contentView()->superview();
    ASSERT_TRUE(frameView);
    EXPECT_GT(heightOfTitleBar(*panel), 0);
    EXPECT_EQ(heightOfTitleBar(*panel),
              frameView->frame().height() - panel->contentView()->frame().height());
    auto document = controltest::shownWindow(120, 60);
    EXPECT_EQ(heightOfTitleBar(*document), 0);
    // A window the window manager decorates takes no title-bar views.
    auto stray = create<View>(Rect(0, 0, 10, 10));
    addViewToTitleBar(*document, stray, 3);
    EXPECT_FALSE(stray->superview());
    document->close();

    // The flexible margin is the one on the side away from the edge the view follows. A flexible
    // margin below keeps both kinds at the top when the height changes.
    const unsigned left = ViewMaxXMargin | ViewMinYMargin;
    const unsigned right = ViewMinXMargin | ViewMinYMargin;
    const struct
    {
        // The panel is 200 wide and the view's left edge decides: 100 still belongs to the left,
        // 101 to the right. The view's centre plays no part, as x = 100 with a width of 12 shows.
        double x;
        unsigned mask;
    } cases[] = {{3, left}, {60, left}, {100, left}, {101, right}, {180, right}};
    std::vector<ViewPtr> views;
    for (const auto &c : cases) {
        auto view = create<View>(Rect(0, 0, 12, 40));
        addViewToTitleBar(*panel, view, c.x);
        EXPECT_EQ(view->superview(), frameView) << c.x;
        // The view asked for a height of 40 but gets the title bar's 16.
        EXPECT_EQ(view->frame(), Rect(c.x, 100, 12, 16)) << c.x;
        EXPECT_EQ(view->autoresizingMask(), c.mask) << c.x;
        views.push_back(view);
    }
    // The content view stays the first subview, so the title-bar views lie in front of it.
    EXPECT_EQ(frameView->subviews().front(), panel->contentView());

    // The panel grows by 100 across and 40 up. Views on the left keep x at 3 and 100, the one on
    // the right goes from 180 to 280, and y follows the title bar to 140.
    panel->setContentSize(Size(300, 140));
    testsupport::spinEventLoop(20);
    EXPECT_EQ(views[0]->frame(), Rect(3, 140, 12, 16));
    EXPECT_EQ(views[2]->frame(), Rect(100, 140, 12, 16));
    EXPECT_EQ(views[4]->frame(), Rect(280, 140, 12, 16));

    auto recorder = create<controltest::ActionRecorder>();
    auto button = create<Button>(Rect(0, 0, 16, 16), QStringLiteral("B"));
    button->setTarget(recorder);
    button->setAction(QStringLiteral("act:"));
    // The button covers x from 281 to 297 and overlaps the view at 280 to 292. Added last, it lies
    // in front, so the click at 289 reaches it.
    addViewToTitleBar(*panel, button, 300 - 19);
    testsupport::spinEventLoop(20);
    QWindow *handle = panel->widget()->windowHandle();
    QTest::mouseClick(handle, Qt::LeftButton, {}, controltest::inWindow(*button, Point(8, 8)));
    testsupport::spinEventLoop(20);
    EXPECT_EQ(recorder->count, 1);
    panel->close();
}

// A one-page PDF of 100 x 50 points drawn by the function.
QString writePDF(const QString &name, const std::function<void(GraphicsContext &)> &draw)
{
    const QString path = QDir(testsupport::temporaryFolder()).filePath(name);
    PDFContext pdf(PDFDataConsumer::forFile(path));
    pdf.beginPage(Rect(0, 0, 100, 50));
    draw(pdf);
    pdf.endPage();
    // The document is complete only once it is closed, so this comes before the path is handed out
    // for reading.
    EXPECT_TRUE(pdf.close());
    return path;
}

TEST(ImageExtensions, PDFPagesAsBitmapsAndGrabpointsInPDF)
{
    const QString halves = writePDF(QStringLiteral("halves.pdf"), [](GraphicsContext &c) {
        c.setFillColor(Color::deviceRGB(1, 0, 0));
        c.fillRect(Rect(0, 0, 50, 50));
        c.setFillColor(Color::deviceRGB(0, 0, 1));
        c.fillRect(Rect(50, 0, 50, 50));
    });
    const auto halvesRep = PDFImageRep::fromFile(halves);
    ASSERT_TRUE(halvesRep);
    // A factor of 2 turns 100 by 50 points into 200 by 100 pixels, so the colours meet at column
    // 100 and the samples lie in the middle of each half.
    const QImage twice = bitmapImageForPDFRepresentation(halvesRep.get(), 2.0).toQImage();
    ASSERT_EQ(twice.size(), QSize(200, 100));
    EXPECT_EQ(twice.pixel(50, 50) & 0xffffff, 0xff0000u);
    EXPECT_EQ(twice.pixel(150, 50) & 0xffffff, 0x0000ffu);
    // The width is cut to 40, and the page is stretched to fill the size without keeping its
    // proportions. The colours then meet at column 20, and the samples at 8 and 32 keep clear of
    // blended pixels.
    const QImage square =
        bitmapImageForPDFRepresentation(halvesRep.get(), Size(40.7, 40)).toQImage();
    ASSERT_EQ(square.size(), QSize(40, 40));
    EXPECT_GT(qRed(square.pixel(8, 20)), 200);
    EXPECT_GT(qBlue(square.pixel(32, 20)), 200);
    EXPECT_TRUE(bitmapImageForPDFRepresentation(halvesRep.get(), Size(0, 10)).isNull());
    EXPECT_TRUE(bitmapImageForPDFRepresentation(nullptr, 1.0).isNull());
    EXPECT_TRUE(bitmapImageForPDFRepresentation(nullptr, Size(10, 10)).isNull());

    // A grab point drawn into a PDF page under a flipped, zoomed matrix keeps
    // its size and stays upright there too.
    const QString grab = writePDF(QStringLiteral("grab.pdf"), [](GraphicsContext &c) {
        c.translateCTM(0, 50);
        c.scaleCTM(4, -4);
        drawAsGrabpointAtPoint(c, twoToneImage(), Point(5, 5), Size(0, 0), ZeroRect, 1.0);
    });
    const auto grabRep = PDFImageRep::fromFile(grab);
    ASSERT_TRUE(grabRep);
    const QImage page = bitmapImageForPDFRepresentation(grabRep.get(), 1.0).toQImage();
    ASSERT_EQ(page.size(), QSize(100, 50));
    const QRect red = areaOf(page, qRgb(255, 0, 0));
    const QRect blue = areaOf(page, qRgb(0, 0, 255));
    EXPECT_NEAR((red | blue).width(), 8, 1);
    EXPECT_NEAR((red | blue).height(), 8, 1);
    EXPECT_LT(red.top(), blue.top());
    // The point (5, 5) lies at (20, 30) of the page, y up: row 20.
    EXPECT_NEAR((red | blue).center().x() + 0.5, 20, 1);
    EXPECT_NEAR((red | blue).center().y() + 0.5, 20, 1);
}

// An image of a subclass, by reference to a file written after it was made:
// its representations come from the file when first asked for.
class ExtensionsTestImage : public RepresentedImage
{
    PLATFORM_OBJECT(ExtensionsTestImage, RepresentedImage)
};
PLATFORM_DEFINE_CLASS(ExtensionsTestImage, [](Class &) {})

TEST(ImageExtensions, ImagesByReferenceAndTheirRepresentations)
{
    const QString png = QDir(testsupport::temporaryFolder()).filePath("byreference.png");
    // A file left by an earlier run would hide an image that reads too early. The file must not
    // exist yet when the image is made.
    QFile::remove(png);
    auto image = imageByReferencingURL<ExtensionsTestImage>(QUrl::fromLocalFile(png));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isMemberOf(ExtensionsTestImage::staticClass()));
    EXPECT_EQ(image->referencedURL(), QUrl::fromLocalFile(png));
    QImage green(6, 3, QImage::Format_ARGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(png, "PNG"));

    const QString pdf = writePDF(QStringLiteral("byreference.pdf"), [](GraphicsContext &c) {
        c.setFillColor(Color::deviceRGB(1, 0, 0));
        c.fillRect(Rect(10, 10, 80, 30));
    });
    auto page = PDFImageRep::fromFile(pdf);
    ASSERT_TRUE(page);
    auto bitmap = BitmapImageRep::withImage(twoToneImage());
    // These are added before the representations are first asked for, so the file's bitmap must
    // still be placed ahead of them.
    image->addRepresentation(page);
    image->addRepresentation(bitmap);

    // The file's bitmap first, then those added, in order.
    const auto reps = image->representations();
    ASSERT_EQ(reps.size(), 3);
    EXPECT_EQ(reps[0]->pixelsWide(), 6);
    // A class also selects its subclasses: the base class ImageRep returns the whole list in the
    // same order, while an unrelated class returns none.
    EXPECT_EQ(representationsKindOfClass(*image, BitmapImageRep::staticClass()),
              (QList<ImageRepPtr>{reps[0], bitmap}));
    EXPECT_EQ(representationsKindOfClass(*image, PDFImageRep::staticClass()),
              QList<ImageRepPtr>{page});
    EXPECT_EQ(representationsKindOfClass(*image, ImageRep::staticClass()), reps);
    EXPECT_TRUE(representationsKindOfClass(*image, Cell::staticClass()).isEmpty());

    // This sets the size in points at which each representation is drawn; the pixels and the PDF
    // page's own bounds are not touched.
    setSizeToAllRepresentations(*image, Size(30, 15));
    for (const ImageRepPtr &rep : image->representations())
        EXPECT_EQ(rep->size(), Size(30, 15));
    EXPECT_EQ(page->bounds().size, Size(100, 50)); // the page itself stays

    // Only images can be made this way.
    EXPECT_THROW(imageByReferencingURL(Cell::staticClass(), QUrl::fromLocalFile(png)), Exception);
}

} // namespace
