/*
 * Writes an SVG, two PNGs and a one-page PDF into a temporary folder, renders them with
 * renderInterfaceImage and checks the size in points, the bitmap size and a few sample pixels. The
 * calls share one points variable, so a check of it must directly follow the call that filled it.
 */
#include "Interface/InterfaceImage.h"

#include "TestSupport.h"

#include <QFile>
#include <QPainter>

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Each kind of file gives its size in points and a bitmap of that size times
// the scale, with its drawing where it belongs.
TEST(InterfaceImages, SVGPNGWithDoubleSizeAndPDF)
{
    const QString folder = testsupport::temporaryFolder();
    {
        // The block ends the QFile's life, which flushes and closes it before the renderer opens
        // the same path.
        QFile svg(folder + "/tool.svg");
        ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                  "<rect x=\"10\" y=\"0\" width=\"10\" height=\"10\" fill=\"#f00\"/></svg>");
    }
    QImage png(16, 16, QImage::Format_ARGB32);
    png.fill(Qt::blue);
    ASSERT_TRUE(png.save(folder + "/icon.png"));
    QImage png2x(32, 32, QImage::Format_ARGB32);
    png2x.fill(Qt::green);
    ASSERT_TRUE(png2x.save(folder + "/icon@2x.png"));
    {
        // A PDF page of 30 x 20 points, its left half black.
        cairo_surface_t *surface =
            cairo_pdf_surface_create(qPrintable(folder + "/glyph.pdf"), 30, 20);
        cairo_t *cr = cairo_create(surface);
        cairo_rectangle(cr, 0, 0, 15, 20);
        cairo_fill(cr);
        cairo_destroy(cr);
        // Cairo completes the PDF once the last reference to the surface is gone. The context
        // holds one too, so both are released before the file is read.
        cairo_surface_destroy(surface);
    }

    Size points;
    QImage svg2 = renderInterfaceImage(folder + "/tool.svg", 2, &points);
    EXPECT_EQ(points, Size(20, 10));
    EXPECT_EQ(svg2.size(), QSize(40, 20));
    EXPECT_EQ(svg2.devicePixelRatio(), 2);
    // At scale 2, pixel (30, 10) is point (15, 5), inside the red rectangle that starts at x = 10.
    // Pixel (10, 10) is point (5, 5), left of it, and stays transparent.
    EXPECT_EQ(svg2.pixelColor(30, 10), QColor(Qt::red));
    EXPECT_EQ(svg2.pixelColor(10, 10).alpha(), 0);

    EXPECT_EQ(renderInterfaceImage(folder + "/icon.png", 1, &points).pixelColor(3, 3),
              QColor(Qt::blue));
    EXPECT_EQ(points, Size(16, 16));
    const QImage doubled = renderInterfaceImage(folder + "/icon.png", 2, &points);
    EXPECT_EQ(doubled.size(), QSize(32, 32));
    EXPECT_EQ(doubled.pixelColor(3, 3), QColor(Qt::green)); // the @2x file
    EXPECT_EQ(points, Size(16, 16));

    const QImage pdf = renderInterfaceImage(folder + "/glyph.pdf", 2, &points);
    EXPECT_EQ(points, Size(30, 20));
    EXPECT_EQ(pdf.size(), QSize(60, 40));
    EXPECT_EQ(pdf.pixelColor(10, 20), QColor(Qt::black));
    // Pixel 50 is point 25, beyond the 15 black points.
    EXPECT_LT(pdf.pixelColor(50, 20).alpha(), 10);

    EXPECT_TRUE(renderInterfaceImage(folder + "/missing.svg", 1).isNull());
    EXPECT_FALSE(interfaceIcon(folder + "/tool.svg").isNull());
}

} // namespace
