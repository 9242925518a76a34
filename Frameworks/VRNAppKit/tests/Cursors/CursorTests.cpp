/*
 * Checks how cursor images are made from glyphs, folders and built-in artwork, and how event
 * deltas are scaled to a view. The tests go from the inside out: first the margin, outline and
 * shadow around a drawn glyph, then whole folders with a glyph and an info.plist, then the named
 * cursors and the arrow with adornments. Sizes are in points with y running downwards, and pixel
 * positions are those points times the scale. Apart from a contact sheet written to the temporary
 * directory, the tests keep their data in memory.
 */
#include "AppKit/Cursors/VRNCursors.h"

#include "Foundation/FileWrapper.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Interface/View.h"

#include <QBuffer>
#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using namespace platform;

namespace {

// Draws a black square with a clear border of 3 points on each side. For 16 points at scale 2 the
// image is 32 pixels wide and the square runs from pixel 6 to 26. The image keeps a pixel ratio of
// 1, so the scale has to be passed along separately.
QImage squareGlyph(int points, double scale)
{
    QImage glyph(int(points * scale), int(points * scale), QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.fillRect(QRectF(3 * scale, 3 * scale, (points - 6) * scale, (points - 6) * scale),
                     Qt::black);
    return glyph;
}

TEST(CursorImages, MarginAndSizeFollowTheBlur)
{
    const QVariantMap blur2{{"blur", 2}};
    // A blur of 2 gives a margin of 4 points. A blur of 0.4 gives 2, the same as no blur entry at
    // all, so a small blur does not shrink the margin below 2.
    EXPECT_EQ(VRNAppKit::cursorImageMargin(blur2), 4);
    EXPECT_EQ(VRNAppKit::cursorImageMargin({{"blur", 0.4}}), 2);
    EXPECT_EQ(VRNAppKit::cursorImageMargin({}), 2);
    for (double scale : {1.0, 2.0}) {
        const QImage image =
            VRNAppKit::cursorImageRepresentation(squareGlyph(16, scale), {16, 16}, scale, blur2);
        // The glyph's 16 points plus a margin of 4 on both sides make 24, so scale 2 gives 48
        // pixels. The next check holds only if the image also carries the scale as its pixel
        // ratio: 48 / 2 = 24.
        EXPECT_EQ(image.size(), QSize(int(24 * scale), int(24 * scale)));
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(24, 24));
        const int c = int(12 * scale);
        EXPECT_EQ(image.pixelColor(c, c), QColor(Qt::black));
    }
    // Without a shadow colour the outline shows: white just outside the
    // glyph, nothing further out.
    const QVariantMap clearShadow{{"blur", 2}, {"shadowcolor", QVariantList{0, 0, 0, 0}}};
    const QImage image =
        VRNAppKit::cursorImageRepresentation(squareGlyph(16, 2), {16, 16}, 2, clearShadow);
    // The glyph's black square starts at 3 + 3 * 18 / 16 = 6.375 points.
    const QColor edge = image.pixelColor(int(5.6 * 2), 24);
    // Pixel 11 covers 5.5 to 6 points, just left of the black square, and row 24 is the middle of
    // the 48 rows. A light colour there must be the outline, as the shadow is clear; pixel 1, less
    // than a point from the edge, must stay empty.
    EXPECT_GT(edge.alpha(), 60);
    EXPECT_GT(edge.lightness(), 240);
    EXPECT_EQ(image.pixelColor(1, 24).alpha(), 0);
    {
    }
}

// A shadow colour needs four entries, the last being alpha. With three, the whole entry is ignored
// and the default colour is used, not the three values with a full alpha. The red image proves
// that a complete entry does have an effect, so the equality before it means something.
TEST(CursorImages, AShadowColourOfThreeEntriesKeepsTheDefault)
{
    const QImage glyph = squareGlyph(16, 1);
    const QImage plain = VRNAppKit::cursorImageRepresentation(glyph, {16, 16}, 1,
                                                              {{"blur", 2}, {"shadowoffsety", -2}});
    const QImage threeEntries = VRNAppKit::cursorImageRepresentation(
        glyph, {16, 16}, 1,
        {{"blur", 2}, {"shadowoffsety", -2}, {"shadowcolor", QVariantList{1, 0, 0}}});
    const QImage red = VRNAppKit::cursorImageRepresentation(
        glyph, {16, 16}, 1,
        {{"blur", 2}, {"shadowoffsety", -2}, {"shadowcolor", QVariantList{1, 0, 0, 1}}});
    // Rows 22 and 1 lie equally far from the middle of the 24 rows, so without an offset the
    // shadow would be equally strong in both. The difference checked at the end therefore comes
    // from the offset.
    EXPECT_EQ(plain, threeEntries);
    EXPECT_NE(plain, red);
    // The shadow falls below the glyph (offset -2 points downwards).
    EXPECT_GT(plain.pixelColor(12, 22).alpha(), plain.pixelColor(12, 1).alpha());
}

// Builds a cursor folder in memory, with either part left out on request to provoke a failure.
FileWrapperPtr cursorFolder(const QByteArray &info, bool withGlyph = true)
{
    QMap<QString, FileWrapperPtr> children;
    if (withGlyph)
        children.insert("cursor.svg", FileWrapper::regularFile(
                                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" "
                                          "height=\"16\"><rect x=\"2\" y=\"2\" width=\"12\" "
                                          "height=\"12\"/></svg>"));
    // Tests for null and not for empty: QByteArray() leaves info.plist out, while an empty but
    // non-null array would still add an empty file.
    if (!info.isNull())
        children.insert("info.plist", FileWrapper::regularFile(info));
    return FileWrapper::directory(children);
}

TEST(CursorFolders, HotSpotAndFailures)
{
    const QByteArray info =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>hotx</key><real>4.7</real>"
        "<key>hoty</key><integer>9</integer><key>blur</key><real>2</real></dict></plist>";
    auto cursor = VRNAppKit::cursorWithDirectoryFileWrapper(*cursorFolder(info));
    ASSERT_TRUE(cursor);
    // The fraction of 4.7 is dropped; rounding would give 5. Both real and integer entries are
    // accepted, and the margin of 4 is not added to the hot spot.
    EXPECT_EQ(cursor->hotSpot(), Point(4, 9));
    EXPECT_EQ(cursor->image().size(), QSize(24, 24));
    EXPECT_EQ(cursor->image2x().size(), QSize(48, 48));

    // Three ways to get no cursor: no info.plist, no glyph, and an info.plist that cannot be
    // parsed. In each case the result is null and not some default cursor.
    EXPECT_FALSE(VRNAppKit::cursorWithDirectoryFileWrapper(*cursorFolder(QByteArray())));
    EXPECT_FALSE(VRNAppKit::cursorWithDirectoryFileWrapper(*cursorFolder(info, false)));
    EXPECT_FALSE(VRNAppKit::cursorWithDirectoryFileWrapper(*cursorFolder("not a plist <")));
}

// The glyph of a cursor folder may be a one-page PDF as well as an SVG
// drawing: the same square drawn both ways gives the same cursor.
TEST(CursorFolders, PDFGlyphsAsWellAsSVG)
{
    QByteArray pdf;
    {
        // The inner block matters: the painter goes first, then the writer, then the buffer, and
        // the PDF is complete only when painting has ended. Read any earlier, pdf would lack its
        // end.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one unit of the painter is one point, so the square from 2 to 14 on
        // the 16 point page matches the rect of the SVG. The margins must be 0, or the origin
        // would shift.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(16, 16), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.fillRect(QRectF(2, 2, 12, 12), Qt::black);
    }
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const QByteArray info =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>hotx</key><integer>3</integer>"
        "<key>blur</key><real>2</real></dict></plist>";
    QMap<QString, FileWrapperPtr> children;
    children.insert("cursor.pdf", FileWrapper::regularFile(pdf));
    children.insert("info.plist", FileWrapper::regularFile(info));
    auto fromPDF = VRNAppKit::cursorWithDirectoryFileWrapper(*FileWrapper::directory(children));
    auto fromSVG = VRNAppKit::cursorWithDirectoryFileWrapper(*cursorFolder(info));
    ASSERT_TRUE(fromPDF);
    ASSERT_TRUE(fromSVG);
    // This info.plist has no hoty entry, so the vertical position falls back to 0.
    EXPECT_EQ(fromPDF->hotSpot(), Point(3, 0));
    for (const auto &[a, b] : {std::pair{fromPDF->image(), fromSVG->image()},
                               std::pair{fromPDF->image2x(), fromSVG->image2x()}}) {
        ASSERT_EQ(a.size(), b.size());
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                // Each pixel counts at most once, whether alpha, brightness or both are off. Alpha
                // alone would miss a black pixel in place of a white one of the outline, as both
                // are opaque.
                differing +=
                    std::abs(p.alpha() - q.alpha()) > 40 || std::abs(p.value() - q.value()) > 40;
            }
        // The two renderers may smooth edges differently, so a few pixels may differ: fewer than
        // 576 / 50 = 11 at 24 by 24, and fewer than 2304 / 50 = 46 at 48 by 48.
        EXPECT_LT(differing, a.width() * a.height() / 50);
    }
    // The square is black in the middle, the outline white around it.
    const QImage image = fromPDF->image().convertToFormat(QImage::Format_ARGB32);
    EXPECT_LT(qGray(image.pixel(12, 12)), 40);
    EXPECT_EQ(qAlpha(image.pixel(12, 12)), 255);

    // A damaged or empty PDF gives no cursor.
    children.insert("cursor.pdf", FileWrapper::regularFile("%PDF-1.4 not really"));
    EXPECT_FALSE(VRNAppKit::cursorWithDirectoryFileWrapper(*FileWrapper::directory(children)));
    children.insert("cursor.pdf", FileWrapper::regularFile(QByteArray()));
    EXPECT_FALSE(VRNAppKit::cursorWithDirectoryFileWrapper(*FileWrapper::directory(children)));
}

// Every named cursor comes from the framework's resources (not the arrow it
// falls back to), is made once, and looks like its name: the contact sheet is
// written for a person to look at.
TEST(NamedCursors, AllComeFromTheirArtworkOnce)
{
    using Factory = VRNAppKit::CursorPtr (*)();
    // A new named cursor that is made once belongs in this list; the sheet's width and the loop
    // follow from its length. Plain function pointers suffice, as the functions take no arguments.
    const Factory factories[] = {VRNAppKit::zoomInCursor,
                                 VRNAppKit::zoomOutCursor,
                                 VRNAppKit::grayOpenHandCursor,
                                 VRNAppKit::grayClosedHandCursor,
                                 VRNAppKit::rotateCursor1,
                                 VRNAppKit::rotateCursor2,
                                 VRNAppKit::rotateCursor3,
                                 VRNAppKit::rotateCursor4,
                                 VRNAppKit::rotateCursor5,
                                 VRNAppKit::rotateCursor6,
                                 VRNAppKit::rotateCursor7,
                                 VRNAppKit::rotateCursor8,
                                 VRNAppKit::createFrameCursor,
                                 VRNAppKit::createLineFrameCursor,
                                 VRNAppKit::createPolylineFrameCursor,
                                 VRNAppKit::createFreelineFrameCursor,
                                 VRNAppKit::createFrameFromPasteboardCursor,
                                 VRNAppKit::createTextFrameCursor,
                                 VRNAppKit::convertToTextFrameCursor,
                                 VRNAppKit::pathEditCursor,
                                 VRNAppKit::pathEditMinusCursor,
                                 VRNAppKit::pathEditPlusCursor,
                                 VRNAppKit::pathConvertCursor,
                                 VRNAppKit::insertLeftCursor,
                                 VRNAppKit::insertRightCursor,
                                 VRNAppKit::moveGrabpointCursor,
                                 VRNAppKit::moveGrabpoint45DegreesRotatedCursor,
                                 VRNAppKit::resizeGrabpointLeftRightCursor,
                                 VRNAppKit::resizeGrabpointTopBottomCursor,
                                 VRNAppKit::resizeGrabpointLeftTopRightBottomCursor,
                                 VRNAppKit::resizeGrabpointLeftBottomRightTopCursor,
                                 VRNAppKit::pipingCursor,
                                 VRNAppKit::openPipingCursor,
                                 VRNAppKit::createPasteFrameCursor,
                                 VRNAppKit::createPipedTextFrameCursor,
                                 VRNAppKit::createPipedTextFramesCursor};
    const int count = int(std::size(factories));
    QImage sheet(count * 56, 56, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(120, 150, 190));
    QPainter painter(&sheet);
    for (int i = 0; i < count; ++i) {
        auto cursor = factories[i]();
        ASSERT_TRUE(cursor) << i;
        EXPECT_NE(cursor, Cursor::arrowCursor()) << i;
        // The second call must return the same object, so callers can compare cursors by pointer.
        EXPECT_EQ(cursor, factories[i]()) << i;
        EXPECT_EQ(cursor->image().size(), QSize(28, 28)) << i;
        // Each cursor gets a cell 56 pixels wide and starts 4 pixels inside it, so the one at
        // index 2 is drawn from x = 116.
        painter.drawImage(QPointF(i * 56 + 4, 4), cursor->image2x());
    }
    painter.end();
    // These two names share one cursor object, whereas centerPointCursor makes a new one on each
    // call and so cannot be recognised by comparing pointers.
    EXPECT_EQ(VRNAppKit::pasteAndPlaceCursor(), VRNAppKit::createPasteFrameCursor());
    EXPECT_NE(VRNAppKit::centerPointCursor(), VRNAppKit::centerPointCursor());
    const QString path = QDir::temp().filePath("sorvina-cursors.png");
    // The file has a fixed name, so each run overwrites the sheet of the run before.
    EXPECT_TRUE(sheet.save(path));
    std::printf("contact sheet: %s\n", qPrintable(path));
}

TEST(ArrowCursors, AdornmentsAtTheLowerRightAndThreePointsMore)
{
    auto plain = VRNAppKit::arrowCursorWithAdornment(0);
    auto five = VRNAppKit::arrowCursorWithAdornment(5);
    auto square = VRNAppKit::arrowCursorWithAdornment(1);
    EXPECT_EQ(plain->image().size(), QSize(19, 25));
    // Adornment 5 draws nothing and gives the same image as 0, while 1 adds the black square.
    EXPECT_EQ(plain->image(), five->image());
    EXPECT_NE(plain->image(), square->image());
    // The black square fills (10, 16)-(16, 22) in the flipped image.
    const QColor inside = square->image().pixelColor(13, 19);
    // Pixel (13, 19) is the middle of the square, away from its smoothed edges. The plain arrow is
    // clear at the same place, so the black there can only come from the adornment.
    EXPECT_EQ(inside.alpha(), 255);
    EXPECT_LT(inside.lightness(), 64);
    EXPECT_EQ(plain->image().pixelColor(13, 19).alpha(), 0);
}

TEST(EventDeltas, ScaledToTheViewWithTheirSigns)
{
    auto root = create<View>(Rect(0, 0, 100, 100));
    auto view = create<View>(Rect(0, 0, 50, 50));
    root->addSubview(view);
    view->setBoundsSize({25, 25}); // a window size of 3 is 1.5 in the view
    Event event = Event::mouseEvent(EventType::LeftMouseDragged, {}, 0, 0, nullptr);
    event.setDelta(-3, 2);
    // The frame is 50 wide and the bounds are 25, so window distances are halved: -3 becomes -1.5
    // and 2 becomes 1. The opposite signs would reveal a scaling that takes absolute values, as
    // sizes usually have none.
    EXPECT_EQ(VRNAppKit::scaledDeltaForView(event, *view), Size(-1.5, 1));
}

} // namespace
