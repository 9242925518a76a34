#include "Foundation/TemporaryFiles.h"
#include "Graphics/BitmapImageRep.h"
#include "Graphics/CairoContext.h"
#include "Graphics/PDFImageRep.h"
#include "Graphics/RepresentedImage.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cmath>

using namespace platform;

namespace {

QString repImagePath(const QString &name)
{
    return QDir(testsupport::temporaryFolder()).filePath(name);
}

// A PNG file of one colour at a resolution in pixels per inch.
void writeRepImagePNG(const QString &path, int width, int height, const QColor &color,
                      double dpi = 72)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    QFile::remove(path);
    ASSERT_TRUE(image.save(path, "PNG"));
}

// A one-page PDF, written by our PDF context.
QString writeRepImagePDF(const QString &name, const Rect &page,
                         const std::function<void(GraphicsContext &)> &draw)
{
    const QString path = repImagePath(name);
    PDFContext pdf(PDFDataConsumer::forFile(path));
    pdf.beginPage(page);
    draw(pdf);
    pdf.endPage();
    EXPECT_TRUE(pdf.close());
    return path;
}

// A hand-made one-page PDF of 100 x 50 points (before rotation) whose left
// half is red and right half blue, turned by /Rotate.
QByteArray rotatedRepImagePDF(int rotate)
{
    const QByteArray content = "1 0 0 rg 0 0 50 50 re f 0 0 1 rg 50 0 50 50 re f\n";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Rotate " +
            QByteArray::number(rotate) + " /Contents 4 0 R /Resources << >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "endstream",
    };
    return testsupport::pdfWithObjects(objects);
}

// The image drawn over a bitmap of the given size, 1 pixel per point; rows
// top to bottom.
QImage drawnRepImage(const RepresentedImage &image, int width, int height)
{
    auto context = CairoContext::forBitmap(width, height);
    image.drawInRect(*context, Rect(0, 0, width, height));
    return context->image();
}

bool isRepImageColor(QRgb pixel, QRgb color)
{
    return std::abs(qRed(pixel) - qRed(color)) <= 8 &&
           std::abs(qGreen(pixel) - qGreen(color)) <= 8 &&
           std::abs(qBlue(pixel) - qBlue(color)) <= 8 && qAlpha(pixel) > 240;
}

// The file is read when the image is first asked for its pictures, not when
// it is made: the file may come into being, or change, until then; what was
// read then stays.
TEST(RepresentedImage, ReferencedFilesAreReadWhenFirstDrawn)
{
    const QString path = repImagePath(QStringLiteral("later.png"));
    QFile::remove(path);
    auto image = create<RepresentedImage>();
    image->initByReferencingURL(QUrl::fromLocalFile(path));
    writeRepImagePNG(path, 8, 8, Qt::red);
    writeRepImagePNG(path, 8, 4, Qt::blue, 144); // replaced before the first draw

    const QImage drawn = drawnRepImage(*image, 40, 20);
    EXPECT_TRUE(isRepImageColor(drawn.pixel(20, 10), qRgb(0, 0, 255)));
    // 8 x 4 pixels at 144 per inch: 4 x 2 points.
    EXPECT_NEAR(image->size().width, 4, 0.01);
    EXPECT_NEAR(image->size().height, 2, 0.01);
    const auto reps = image->representations();
    ASSERT_EQ(reps.size(), 1);
    EXPECT_TRUE(reps[0]->isMemberOf(BitmapImageRep::staticClass()));
    EXPECT_EQ(reps[0]->pixelsWide(), 8);

    writeRepImagePNG(path, 8, 8, Qt::red); // read once: the image keeps what it read
    EXPECT_TRUE(isRepImageColor(drawnRepImage(*image, 40, 20).pixel(20, 10), qRgb(0, 0, 255)));

    // A PDF file gives a page, recognised by its content whatever its name.
    const QString pdf =
        writeRepImagePDF(QStringLiteral("page.pdf"), Rect(0, 0, 60, 30), [](GraphicsContext &c) {
            c.setFillColor(Color::deviceRGB(0, 0.5, 0));
            c.fillRect(Rect(0, 0, 60, 30));
        });
    const QString renamed = repImagePath(QStringLiteral("page.picture"));
    QFile::remove(renamed);
    ASSERT_TRUE(QFile::copy(pdf, renamed));
    auto page = create<RepresentedImage>();
    page->initByReferencingURL(QUrl::fromLocalFile(renamed));
    ASSERT_EQ(page->representations().size(), 1);
    EXPECT_TRUE(page->representations()[0]->isKindOf(PDFImageRep::staticClass()));
    EXPECT_EQ(page->size(), Size(60, 30));
    EXPECT_TRUE(isRepImageColor(drawnRepImage(*page, 60, 30).pixel(30, 15), qRgb(0, 128, 0)));
}

// Whatever cannot be read gives an image that draws nothing, and says why.
TEST(RepresentedImage, UnreadableReferencesGiveEmptyImagesAndAnError)
{
    const QString garbage = repImagePath(QStringLiteral("garbage.png"));
    testsupport::writeFile(garbage, QByteArray("this is no picture at all"));
    const QString damagedPDF = repImagePath(QStringLiteral("damaged.pdf"));
    testsupport::writeFile(damagedPDF, QByteArray("%PDF-1.4\n1 0 obj << /Type /Cat"));
    struct Case
    {
        const char *what;
        QUrl url;
        qint64 code;
    };
    const Case cases[] = {
        {"a missing file", QUrl::fromLocalFile(repImagePath(QStringLiteral("none.png"))),
         FileNoSuchFileError},
        {"no picture", QUrl::fromLocalFile(garbage), FileReadCorruptFileError},
        {"a damaged PDF", QUrl::fromLocalFile(damagedPDF), FileReadCorruptFileError},
        {"not a local file", QUrl(QStringLiteral("https://example.org/a.png")),
         FileReadUnsupportedSchemeError},
    };
    for (const Case &c : cases) {
        auto image = create<RepresentedImage>();
        image->initByReferencingURL(c.url);
        auto context = CairoContext::forBitmap(10, 10);
        EXPECT_FALSE(image->drawInRect(*context, Rect(0, 0, 10, 10))) << c.what;
        EXPECT_EQ(qAlpha(context->image().pixel(5, 5)), 0) << c.what;
        Error error;
        EXPECT_FALSE(image->isValid(&error)) << c.what;
        EXPECT_EQ(error.domain(), PlatformErrorDomain) << c.what;
        EXPECT_EQ(error.code(), c.code) << c.what;
        EXPECT_FALSE(error.localizedDescription().isEmpty()) << c.what;
        EXPECT_EQ(image->size(), Size()) << c.what;
    }
}

// A page is shown the way its rotation turns it: its size swaps at 90 and
// 270 degrees, and its left half ends up at the top, the right, the bottom.
TEST(RepresentedImage, PDFPagesShowTurnedByTheirRotation)
{
    struct Case
    {
        int rotate;
        Size size;
        Point redAt; // a point of the drawing, y up
        Point blueAt;
    };
    const Case cases[] = {
        {0, Size(100, 50), Point(25, 25), Point(75, 25)},
        {90, Size(50, 100), Point(25, 75), Point(25, 25)},
        {180, Size(100, 50), Point(75, 25), Point(25, 25)},
        {270, Size(50, 100), Point(25, 25), Point(25, 75)},
    };
    for (const Case &c : cases) {
        Error error;
        auto rep = PDFImageRep::fromData(rotatedRepImagePDF(c.rotate), 0, &error);
        ASSERT_TRUE(rep) << error.localizedDescription().toStdString();
        EXPECT_EQ(rep->bounds(), Rect(Point(), c.size)) << c.rotate;
        EXPECT_EQ(rep->pageCount(), 1);
        const int w = int(c.size.width), h = int(c.size.height);
        auto context = CairoContext::forBitmap(w, h);
        ASSERT_TRUE(rep->drawInRect(*context, Rect(0, 0, w, h)));
        const QImage drawn = context->image();
        auto at = [&](const Point &p) { return drawn.pixel(int(p.x), h - 1 - int(p.y)); };
        EXPECT_TRUE(isRepImageColor(at(c.redAt), qRgb(255, 0, 0))) << c.rotate;
        EXPECT_TRUE(isRepImageColor(at(c.blueAt), qRgb(0, 0, 255))) << c.rotate;
    }
    Error error;
    EXPECT_FALSE(PDFImageRep::fromData(rotatedRepImagePDF(0), 1, &error)); // no second page
    EXPECT_FALSE(error.isNull());
}

// Into a PDF the page goes as vectors; on a bitmap the bitmap that has the
// pixels for the destination wins, and the page when no bitmap has them.
TEST(RepresentedImage, DrawingPicksTheRepresentationForTheDestination)
{
    auto image = create<RepresentedImage>();
    QImage blue(20, 10, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    Image blueBitmap = Image::fromQImage(blue);
    blueBitmap.setResolution(72, 72);
    image->addRepresentation(BitmapImageRep::withImage(blueBitmap));
    auto page = PDFImageRep::fromFile(
        writeRepImagePDF(QStringLiteral("redpage.pdf"), Rect(0, 0, 20, 10), [](GraphicsContext &c) {
            c.setFillColor(Color::deviceRGB(1, 0, 0));
            c.fillRect(Rect(0, 0, 20, 10));
        }));
    ASSERT_TRUE(page);
    image->addRepresentation(page);
    EXPECT_EQ(image->size(), Size(20, 10)); // the first representation's

    EXPECT_TRUE(isRepImageColor(drawnRepImage(*image, 20, 10).pixel(10, 5), qRgb(0, 0, 255)));
    EXPECT_TRUE(isRepImageColor(drawnRepImage(*image, 80, 40).pixel(40, 20), qRgb(255, 0, 0)));

    const QString path = writeRepImagePDF(
        QStringLiteral("placed.pdf"), Rect(0, 0, 100, 50),
        [&](GraphicsContext &c) { EXPECT_TRUE(image->drawInRect(c, Rect(0, 0, 20, 10))); });
    QString images;
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path},
                                      &images),
              0);
    EXPECT_EQ(images.split('\n', Qt::SkipEmptyParts).size(), 2) << images.toStdString();
    // Read back through poppler: the red page is where it was drawn.
    auto written = PDFImageRep::fromFile(path);
    ASSERT_TRUE(written);
    auto context = CairoContext::forBitmap(100, 50);
    written->drawInRect(*context, Rect(0, 0, 100, 50));
    EXPECT_TRUE(isRepImageColor(context->image().pixel(10, 45), qRgb(255, 0, 0)));
    EXPECT_EQ(qAlpha(context->image().pixel(50, 25)), 0);

    // Drawn at half opacity, and nothing without representations.
    const QImage faint = [&] {
        auto c = CairoContext::forBitmap(20, 10);
        image->drawInRect(*c, Rect(0, 0, 20, 10), 0.5);
        return c->image();
    }();
    EXPECT_NEAR(qAlpha(faint.pixel(10, 5)), 128, 3);
    image->removeRepresentation(image->representations()[0]);
    image->removeRepresentation(page);
    EXPECT_FALSE(image->isValid());
    auto c = CairoContext::forBitmap(20, 10);
    EXPECT_FALSE(image->drawInRect(*c, Rect(0, 0, 20, 10)));
}

} // namespace

TEST(RepresentedImage, APDFRefusedFromDataIsNamedByItsOwnFileAndLeavesNoCopy)
{
    // A page without area: refused, and the message names the user's file,
    // not the temporary copy the data was kept in.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] /Resources << >> >>",
    };
    const QString folder = processTemporaryFolder();
    ASSERT_FALSE(folder.isEmpty());
    const auto copies = [&folder] {
        return QDir(folder).entryList({QStringLiteral("image-*")}, QDir::Files);
    };
    Error error;
    EXPECT_FALSE(PDFImageRep::fromData(testsupport::pdfWithObjects(objects), 0, &error,
                                       QStringLiteral("Poster.pdf")));
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("\u201cPoster.pdf\u201d")))
        << error.localizedDescription().toStdString();
    EXPECT_FALSE(error.localizedDescription().contains(QStringLiteral("image-")));
    EXPECT_TRUE(copies().isEmpty());
    // A sound one keeps its copy in the process's own folder while it lives.
    {
        const auto rep = PDFImageRep::fromData(rotatedRepImagePDF(0), 0, &error);
        ASSERT_TRUE(rep);
        EXPECT_EQ(QFileInfo(rep->filePath()).absolutePath(), folder);
        EXPECT_EQ(copies().size(), 1);
    }
    EXPECT_TRUE(copies().isEmpty());
}
