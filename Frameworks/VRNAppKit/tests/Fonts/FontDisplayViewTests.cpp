/*
 * Checks the font display view by the pixels it leaves. A descriptor creates the view,
 * renderFontView draws it into a bitmap, and inkOf reduces that to a bounding box, which is
 * compared with positions worked out from the font's metrics. Small tolerances absorb antialiased
 * edges. The last test puts the view in a window and compares its widget with the same bitmap.
 * DejaVu Sans must be installed.
 */
#include "AppKit/Fonts/VRNFontDescriptor.h"
#include "AppKit/Fonts/VRNFontDisplayView.h"
#include "Graphics/CairoContext.h"
#include "Interface/Application.h"
#include "Interface/Window.h"

#include <QCoreApplication>
#include <QWidget>

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Rows and columns holding ink (alpha above a threshold) inside a band of
// columns; empty (-1) when none.
struct Ink
{
    int left = -1, right = -1, top = -1, bottom = -1;
    bool empty() const { return left < 0; }
    // The bounds are inclusive, hence the added one: rows 7 to 15 are 9 high. An empty box would
    // give 1, so the tests check empty() first.
    int height() const { return bottom - top + 1; }
};

// The column toX is exclusive, and a negative value means the full width. Pixels with an alpha of
// 96 or less, such as faint antialiased edges, do not count as ink.
Ink inkOf(const QImage &image, int fromX = 0, int toX = -1)
{
    Ink ink;
    if (toX < 0)
        toX = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = fromX; x < toX; ++x)
            if (qAlpha(image.pixel(x, y)) > 96) {
                // Columns start over in every row, so left and right need a minimum and a maximum.
                // Rows only grow, so the first hit is the top and the latest one the bottom.
                ink.left = ink.left < 0 ? x : std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = ink.top < 0 ? y : ink.top;
                ink.bottom = y;
            }
    return ink;
}

QImage renderFontView(const VRNFontDisplayView &view)
{
    const auto size = view.bounds().size;
    // At scale 1.0 one view unit is one pixel, so ink positions can be compared directly with view
    // coordinates.
    auto context = platform::CairoContext::forBitmap(int(size.width), int(size.height), 1.0, true);
    view.drawRect(*context, view.bounds());
    return context->image();
}

VRNFontDescriptorPtr dejaVuSans()
{
    auto descriptor = platform::create<VRNFontDescriptor>();
    descriptor->setPostScriptFontName(QStringLiteral("DejaVuSans"));
    // This style name is the text drawn when no display string is set.
    descriptor->setFamilyNameComplement(QStringLiteral("Book"));
    return descriptor;
}

TEST(FontDisplayView, ShortTextIsCentredAtFullSizeTallTextScaledDown)
{
    auto descriptor = dejaVuSans();
    const auto font = descriptor->fontOfSize(16);
    ASSERT_TRUE(font.has_value());
    // The descender is negative, so subtracting it adds the part below the baseline: 15 and -4
    // give 19.
    const double lineHeight = font->metrics().ascender - font->metrics().descender;
    const double capHeight = font->metrics().capHeight;

    auto tall = descriptor->displayViewWithFrame(platform::Rect(0, 0, 120, 40));
    tall->setDisplayString(QStringLiteral("HHH"));
    const Ink full = inkOf(renderFontView(*tall));
    ASSERT_FALSE(full.empty());
    // The line box is centred, the baseline lies one ascender below its top, and capitals rise
    // from there. With a line height of 19, an ascender of 15 and capitals of 12 the top is 10.5 +
    // 15 - 12 = 13.5.
    const double top = (40 - lineHeight) / 2 + font->metrics().ascender - capHeight;
    EXPECT_NEAR(full.top, top, 1.0);
    EXPECT_NEAR(full.height(), capHeight, 1.5);
    // Outside a menu: no background, text from x = 10.
    EXPECT_GE(full.left, 10);
    EXPECT_LE(full.left, 13);
    EXPECT_EQ(qAlpha(renderFontView(*tall).pixel(2, 2)), 0);

    auto low = descriptor->displayViewWithFrame(platform::Rect(0, 0, 120, 10));
    low->setDisplayString(QStringLiteral("HHH"));
    const Ink scaled = inkOf(renderFontView(*low));
    ASSERT_FALSE(scaled.empty());
    // The text shrinks by frame height over line height. With the same numbers capitals become 12
    // * 10 / 19, about 6.3 high; the width shrinks too, as the next check shows.
    EXPECT_NEAR(scaled.height(), capHeight * 10 / lineHeight, 1.5);
    EXPECT_LT(scaled.right - scaled.left, (full.right - full.left) * 0.7);

    // Without a display string the style name is shown.
    auto named = descriptor->displayViewWithFrame(platform::Rect(0, 0, 120, 30));
    EXPECT_FALSE(inkOf(renderFontView(*named)).empty());
}

TEST(FontDisplayView, MenuItemDrawsHighlightAndCheckMark)
{
    auto view = dejaVuSans()->displayViewWithFrame(platform::Rect(0, 0, 160, 24));
    view->setDisplayString(QStringLiteral("HHH"));
    // The first flag is the highlight and the second the check mark.
    view->setMenuItem(VRNFontDisplayView::MenuItemState{false, true});
    QImage image = renderFontView(*view);
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
    // The first 24 columns hold the mark alone, because text in a menu item starts at column 26 or
    // later instead of 10.
    const Ink mark = inkOf(image, 0, 24);
    ASSERT_FALSE(mark.empty());
    // The check mark spans x 10.5 to 17.5 and y 7.5 to 15.5 of the 16-point
    // frame centred at y = 4.
    EXPECT_NEAR(mark.left, 10, 1);
    EXPECT_NEAR(mark.right, 17, 1);
    EXPECT_NEAR(mark.top, 7, 1);
    EXPECT_NEAR(mark.bottom, 15, 1);
    EXPECT_GE(inkOf(image, 24).left, 26);

    view->setMenuItem(VRNFontDisplayView::MenuItemState{true, false});
    image = renderFontView(*view);
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 255);
    // Two far corners of the same opaque colour show that the highlight fills the frame.
    EXPECT_EQ(image.pixel(2, 2), image.pixel(150, 20));
    // The text is drawn over the highlight.
    int textPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 26; x < image.width(); ++x)
            textPixels += image.pixel(x, y) != image.pixel(2, 2) ? 1 : 0;
    EXPECT_GT(textPixels, 40);
}

} // namespace

// In a window the view draws through its widget exactly what it draws into a
// bitmap, and follows its superview's width.
TEST(FontDisplayView, ShowsInAWindowAsItRendersOffscreen)
{
    platform::Application::sharedApplication();
    auto window = platform::create<platform::Window>(platform::Rect(0, 0, 200, 60),
                                                     platform::TitledWindowMask);
    auto view = dejaVuSans()->displayViewWithFrame(platform::Rect(0, 0, 200, 30));
    view->setDisplayString(QStringLiteral("Sorvina"));
    // The content is given the view's width before the view is added, so both pictures compared
    // below are 200 wide.
    window->setContentSize({200, 60});
    window->contentView()->addSubview(view);
    window->makeKeyAndOrderFront(nullptr);
    QCoreApplication::processEvents();

    const QImage shown = view->widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage offscreen = renderFontView(*view).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), offscreen.size());
    // Pixels count where the bitmap is fully opaque, and lightness may differ by up to 8 to allow
    // for rounding.
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor a = shown.pixelColor(x, y), b = offscreen.pixelColor(x, y);
            // The window's background shows where the bitmap is transparent.
            if (b.alpha() == 255 && std::abs(a.lightness() - b.lightness()) > 8)
                ++differing;
        }
    EXPECT_EQ(differing, 0);
    // Two blank pictures would also match, so the bitmap must hold ink for the comparison to mean
    // something.
    EXPECT_FALSE(inkOf(offscreen).empty()) << "the text drew something";

    window->setContentSize({300, 60});
    EXPECT_EQ(view->frame().width(), 300);
    window->close();
}
