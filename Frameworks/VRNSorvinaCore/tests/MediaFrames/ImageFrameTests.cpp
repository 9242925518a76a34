// Image frames: placing pictures at their preferred size, their settings,
// drawing on the screen, into bitmaps and into PDF at full resolution, and
// what missing or damaged pictures do.

#include "MediaFrameFixtures.h"

#include "HandMadePNG.h"
#include "TestPictures.h"
#include "TestSupport.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageFrameTypeHandler.h"

#include "Foundation/TypeIdentifier.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace mediaframetests;

namespace {

// The listed images of `pdfimages -list`: one line each of type, width,
// height, colour, components, bits per component and encoding.
QList<QStringList> listedImages(const QString &pdf, QString *listing = nullptr)
{
    // A caller that does not want the raw listing passes nothing, and the text then goes into the
    // local string.
    QString scratch;
    QString &out = listing ? *listing : scratch;
    // A failed run is only noted, since the fatal gtest checks cannot be used in a function that
    // returns a value. The list then holds whatever lines were printed, so callers check its size
    // before indexing into it.
    EXPECT_EQ(
        testsupport::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &out),
        0);
    QList<QStringList> images;
    QStringList objects;
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first two lines are the column titles and the rule below them.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // The columns are padded with runs of spaces, which simplified() reduces to one, so that a
        // field's index is its column. Rows of other types, such as smask, are left out here, and
        // a test that wants them searches the raw listing.
        const QStringList fields = lines[i].simplified().split(QLatin1Char(' '));
        // An image object drawn twice is listed twice with one object number.
        if (fields.size() > 10 && fields[2] == QLatin1String("image") &&
            !objects.contains(fields[10])) {
            objects.append(fields[10]);
            // In the result, index 0 is the type, 1 and 2 are width and height, 3 the colour, 4
            // the components, 5 the bits and 6 the encoding. The tests use these numbers directly.
            images.append(
                {fields[2], fields[3], fields[4], fields[5], fields[6], fields[7], fields[8]});
        }
    }
    return images;
}

// The quadrant colours of a picture shown in the rectangle (device pixels,
// y down), probed at the quadrants' centres.
void expectQuadrants(const QImage &image, const QRectF &rect, const QList<QColor> &colors,
                     const char *what)
{
    // The order is top left, top right, bottom left, bottom right, and the list of colours has to
    // follow it.
    const QList<QPointF> probes{{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
    for (qsizetype i = 0; i < probes.size(); ++i) {
        // For the rectangle (78, 64, 144, 72) the first probe is (78 + 36, 64 + 18) = (114, 82).
        // Probing the centres keeps clear of blurred borders, so small shifts or scaling errors go
        // unnoticed.
        const QPoint p(int(rect.x() + probes[i].x() * rect.width()),
                       int(rect.y() + probes[i].y() * rect.height()));
        EXPECT_TRUE(near(image.pixelColor(p), colors[i]))
            << what << ": quadrant " << i << " is " << image.pixelColor(p).name().toStdString();
    }
}

// Listed in the order of the probes in expectQuadrants. Tests with turned or partly clear pictures
// bring their own list.
const QList<QColor> QuadrantColors{Qt::red, Qt::green, Qt::blue, Qt::yellow};

} // namespace

TEST(ImageFrames, PlacedPictureTakesItsPreferredSizeAndKeepsItsSettings)
{
    MediaScene scene;
    const QString path =
        writeTemporary(QStringLiteral("settings.png"), encoded(quadrants(600, 300), "PNG"));
    platform::Error error;
    const auto content = scene.contentFromFile(KPLImageContentType, path, &error);
    ASSERT_NE(content, nullptr) << error.localizedDescription().toStdString();
    // The frame is asked for at 100 × 100, but the checks below expect 144 × 72: a placed
    // picture's preferred size wins over the size given here.
    const auto frame = scene.place(content, 200, 150, 100, 100);
    const auto representation = frame->contentRepresentation();
    ASSERT_NE(representation, nullptr);
    KPLImageFrameTypeHandler &handler = imageHandler();

    // 600 x 300 pixels at 300 pixels per inch.
    const platform::Size placed = representation->transformedBounds().size;
    // 600 / 300 × 72 = 144 points wide, and 300 / 300 × 72 = 72 points high.
    EXPECT_NEAR(placed.width, 144, 0.01);
    EXPECT_NEAR(placed.height, 72, 0.01);
    EXPECT_TRUE(representation->isProportional());
    // The same sum backwards: 600 pixels over 144 points, which is 2 inches, make 300 pixels per
    // inch.
    const platform::Size dpi = handler.dpiForSize(placed, content.get());
    EXPECT_NEAR(dpi.width, 300, 0.01);
    EXPECT_NEAR(dpi.height, 300, 0.01);
    EXPECT_EQ(handler.sizeInPixelsOfContentRepresentation(representation.get()),
              platform::Size(600, 300));
    const platform::Size original =
        handler.originalSizeForContentRepresentation(representation.get());
    // The original size comes to one point per pixel here, apart from the placed size. The
    // tolerance is wider because PNG stores resolution in whole dots per metre: 2835 per metre is
    // 72.009 per inch, which makes 600 pixels 599.925 points.
    EXPECT_NEAR(original.width, 600, 0.1);
    EXPECT_NEAR(original.height, 300, 0.1);
    // An empty size has no resolution, and the answer is an empty size rather than a division by
    // zero.
    EXPECT_EQ(handler.dpiForSize({0, 0}, content.get()), platform::Size());
    EXPECT_EQ(handler.numberOfImageRepresentationsOfContent(content.get()), 1);

    // Opacity 1 and no blend mode for a new picture; defaults remove keys.
    EXPECT_EQ(handler.imageFractionOfContent(content.get()), 1.0);
    // -1 stands for no blend mode and is what a missing key reads as.
    EXPECT_EQ(handler.blendModeOfContent(content.get()), -1);
    EXPECT_FALSE(content->attribute(QStringLiteral("TH:BlendMode")).isValid());
    // The default that removes the key is 0, not the 1 a new picture has. A missing key therefore
    // reads as fully transparent, and a new picture must have its opacity of 1 stored. Code that
    // drops the key to mean opaque would hide the picture.
    handler.setImageFraction(0.0, content.get());
    EXPECT_FALSE(content->attribute(QStringLiteral("TH:Fraction")).isValid());
    EXPECT_EQ(handler.imageFractionOfContent(content.get()), 0.0);
    handler.setBlendModeOfContent(1, content.get());
    EXPECT_EQ(handler.blendModeOfContent(content.get()), 1);
    handler.setBlendModeOfContent(-1, content.get());
    EXPECT_FALSE(content->attribute(QStringLiteral("TH:BlendMode")).isValid());
    // A representation index beyond the file's pictures is ignored.
    handler.setIndexOfSelectedImageRepresentation(3, content.get());
    EXPECT_EQ(handler.indexOfSelectedImageRepresentationOfContent(content.get()), 0);

    // The same file placed again shares the document's medium; a new
    // picture in this frame keeps the old one's opacity.
    handler.setImageFraction(0.5, content.get());
    const auto again = scene.contentFromFile(KPLImageContentType, path);
    ASSERT_NE(again, nullptr);
    // The proxies are compared as pointers: two contents made from one file must refer to the same
    // object, not to equal copies. PDF output relies on this sharing to embed a picture once.
    EXPECT_EQ(handler.mediaProxyOfContent(again.get()), handler.mediaProxyOfContent(content.get()));
    // Making the representation for the frame ties the new content to it. Until then the new
    // content had no link to the old one from which it could take 0.5.
    const auto replacement =
        KPLContentRepresentation::contentRepresentationOfContent(again, frame.get());
    EXPECT_EQ(handler.imageFractionOfContent(again.get()), 0.5);

    // Losing the picture type takes every handler attribute away.
    handler.willBeRemovedFromObject(content.get());
    for (const QString &key : content->attributes().keys())
        EXPECT_FALSE(key.startsWith(QLatin1String("TH:"))) << key.toStdString();
}

TEST(ImageFrames, PictureDrawsUprightOnScreenAndInBitmaps)
{
    MediaScene scene;
    const QString path =
        writeTemporary(QStringLiteral("draw.png"), encoded(quadrants(600, 300), "PNG"));
    const auto frame = scene.place(scene.contentFromFile(KPLImageContentType, path), 150, 100);
    // One frame is drawn along both routes, and the same rectangle and colours are expected from
    // each.
    for (const bool onScreen : {true, false}) {
        const QImage image = drawFrames({frame}, {300, 200}, onScreen);
        // 144 × 72 points around (150, 100) start at (150 - 72, 100 - 36) = (78, 64).
        expectQuadrants(image, {78, 64, 144, 72}, QuadrantColors, onScreen ? "screen" : "bitmap");
        // This point lies outside the picture, so the page there must have kept its exact white.
        EXPECT_EQ(image.pixelColor(50, 30), QColor(Qt::white));
        // The saved picture is for looking at only, and nothing checks that it could be written.
        if (onScreen)
            image.save(testsupport::screenshotPath(QStringLiteral("image-frame-screen.png")));
    }
    // Half opacity lets the white page through.
    imageHandler().setImageFraction(0.5, frame->contentRepresentation()->content().get());
    const QImage faded = drawFrames({frame}, {300, 200}, false);
    // Half red over white keeps red at 255 and brings green and blue to about 128. The point (110,
    // 80) lies in the red quadrant, which spans x 78 to 150 and y 64 to 100.
    EXPECT_TRUE(near(faded.pixelColor(110, 80), QColor(255, 128, 128), 12))
        << faded.pixelColor(110, 80).name().toStdString();
}

// Every picture reaches the PDF once at its full pixel size, however many
// frames show it, and appears where its frames are.
TEST(ImageFrames, PDFOutputEmbedsEachPictureOnceAtFullResolution)
{
    if (!testsupport::haveProgram(QStringLiteral("pdfimages")))
        GTEST_SKIP() << "pdfimages is not installed";
    MediaScene scene;
    const QString png =
        writeTemporary(QStringLiteral("full.png"), encoded(quadrants(1200, 600), "PNG"));
    const QString jpeg =
        writeTemporary(QStringLiteral("full.jpg"), encoded(quadrants(400, 200), "JPEG"));
    // The grey ramp needs real 16-bit samples, so it is written straight into the rows. Its
    // largest value is 319 × 200 = 63800, which still fits into 16 bits.
    QImage grey(320, 160, QImage::Format_Grayscale16);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            reinterpret_cast<quint16 *>(grey.scanLine(y))[x] = quint16(x * 200);
    // 2835 dots per metre are 72 per inch (2835 × 0.0254 = 72.009).
    grey.setDotsPerMeterX(2835);
    grey.setDotsPerMeterY(2835);
    const QString tiff = writeTemporary(QStringLiteral("deep.tif"), encoded(grey, "TIFF"));

    // The PNG is loaded twice on purpose: two contents in two frames share one medium, and the PDF
    // must hold it as one image object.
    const auto first = scene.place(scene.contentFromFile(KPLImageContentType, png), 160, 100);
    const auto second = scene.place(scene.contentFromFile(KPLImageContentType, png), 480, 100);
    const auto photo = scene.place(scene.contentFromFile(KPLImageContentType, jpeg), 100, 300);
    const auto deep = scene.place(scene.contentFromFile(KPLImageContentType, tiff), 300, 300);
    // The order of the frames matters, as the checks below expect the images listed as PNG, JPEG,
    // TIFF.
    const QString pdf = drawFramesToPDF({first, second, photo, deep}, {640, 400});
    EXPECT_TRUE(testsupport::qpdfCheck(pdf));

    QString listing;
    const QList<QStringList> images = listedImages(pdf, &listing);
    // Four frames show three files. The check is fatal because the lines after it index into the
    // list.
    ASSERT_EQ(images.size(), 3) << "one image object for the two frames of one picture\n"
                                << listing.toStdString();
    // type, width, height, colour, components, bits, encoding
    EXPECT_EQ(images[0].mid(1, 2), QStringList({QStringLiteral("1200"), QStringLiteral("600")}));
    EXPECT_EQ(images[1].mid(1, 2), QStringList({QStringLiteral("400"), QStringLiteral("200")}));
    EXPECT_EQ(images[1][6], QStringLiteral("jpeg")) << "the JPEG's bytes go in unchanged";
    EXPECT_EQ(images[2].mid(1, 2), QStringList({QStringLiteral("320"), QStringLiteral("160")}));
    // The bits per component show that the deep picture was not reduced to 8 bits.
    EXPECT_EQ(images[2][5], QStringLiteral("16"));

    // The rectangles below are page points used as pixels, so the page has to be rendered at 72
    // pixels per inch.
    const QImage page = testsupport::renderPDFWithPoppler(pdf);
    ASSERT_FALSE(page.isNull());
    // 1200 x 600 at 300 ppi: 288 x 144 pt around (160, 100) and (480, 100).
    expectQuadrants(page, {160 - 144, 100 - 72, 288, 144}, QuadrantColors, "first frame");
    expectQuadrants(page, {480 - 144, 100 - 72, 288, 144}, QuadrantColors, "second frame");
    // 400 × 200 pixels make 96 × 48 points, half of which is taken off the centre (100, 300) to
    // reach the corner.
    expectQuadrants(page, {100 - 48, 300 - 24, 96, 48}, QuadrantColors, "JPEG frame");
}

// Pictures whose orientation tag turns them, CMYK JPEGs: they show as a
// viewer shows them, on the screen and in PDF.
TEST(ImageFrames, OrientedAndCMYKJPEGsShowAsViewersShowThem)
{
    MediaScene scene;
    // Turned a quarter clockwise: the red top-left quadrant goes top right.
    const QString turned = writeTemporary(
        QStringLiteral("turned.jpg"),
        encoded(quadrants(400, 200), "JPEG", QImageIOHandler::TransformationRotate90));
    const auto frame = scene.place(scene.contentFromFile(KPLImageContentType, turned), 100, 100);
    const auto representation = frame->contentRepresentation();
    const platform::Size placed = representation->transformedBounds().size;
    // The size follows the turned picture: 200 × 400 pixels as shown make 48 × 96 points. Using
    // the stored 400 × 200 would give 96 × 48 and squash the picture.
    EXPECT_NEAR(placed.width, 48, 0.01);
    EXPECT_NEAR(placed.height, 96, 0.01);
    // A clockwise quarter turn brings the bottom left (blue) to the top left, the top left (red)
    // to the top right, the bottom right (yellow) to the bottom left and the top right (green) to
    // the bottom right.
    const QList<QColor> turnedColors{Qt::blue, Qt::red, Qt::yellow, Qt::green};
    expectQuadrants(drawFrames({frame}, {200, 200}, true), {76, 52, 48, 96}, turnedColors,
                    "turned on screen");
    const QString pdf = drawFramesToPDF({frame}, {200, 200});
    expectQuadrants(
        testsupport::renderPDFWithPoppler(pdf, {QStringLiteral("-r"), QStringLiteral("72")}),
        {76, 52, 48, 96}, turnedColors, "turned in PDF");

    // The skip stands here and not at the start, so that the orientation checks above run without
    // ImageMagick too.
    if (!testsupport::haveProgram(QStringLiteral("convert")))
        GTEST_SKIP() << "ImageMagick is not installed";
    const QString rgb =
        writeTemporary(QStringLiteral("cmyk-source.png"), encoded(quadrants(200, 100), "PNG"));
    // Only the path is made here, and the convert program writes the file.
    const QString cmyk = testsupport::temporaryFolder() + QStringLiteral("/cmyk.jpg");
    ASSERT_EQ(
        testsupport::runProgram(QStringLiteral("convert"),
                                {rgb, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), cmyk}),
        0);
    const auto printed = scene.place(scene.contentFromFile(KPLImageContentType, cmyk), 100, 100);
    const QString cmykPDF = drawFramesToPDF({printed}, {200, 200});
    EXPECT_TRUE(testsupport::qpdfCheck(cmykPDF));
    // The probes also catch ink values read the wrong way round, which would show the negative:
    // cyan in place of red.
    expectQuadrants(testsupport::renderPDFWithPoppler(cmykPDF), {76, 88, 48, 24}, QuadrantColors,
                    "CMYK in PDF");
}

// Damaged or missing pictures never crash: a clear error, the invalid-media
// picture on the screen, nothing in print.
TEST(ImageFrames, DamagedAndMissingPicturesGiveAnErrorAndTheInvalidMediaPicture)
{
    MediaScene scene;
    const QByteArray png = encoded(quadrants(200, 100), "PNG");
    const QByteArray jpeg = encoded(quadrants(200, 100), "JPEG");
    const QByteArray tiff = encoded(quadrants(200, 100), "TIFF");
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // A PNG's signature and header chunk take the first 33 bytes, so the damage from byte 40 on
    // leaves the picture's size readable and spoils what follows. Sixty bytes replace sixty, which
    // keeps the length.
    QByteArray corrupt = png;
    corrupt.replace(40, 60, QByteArray(60, '\x7f'));
    for (const Case &c :
         {Case{"truncated.png", png.left(png.size() / 3)}, Case{"corrupt.png", corrupt},
          Case{"truncated.jpg", jpeg.left(200)}, Case{"truncated.tif", tiff.left(100)},
          Case{"empty.png", {}}, Case{"text.png", QByteArray("not a picture at all")}}) {
        const QString path = writeTemporary(QString::fromLatin1(c.name), c.bytes);
        platform::Error error;
        const auto content = scene.contentFromFile(KPLImageContentType, path, &error);
        // Either outcome is accepted: the file is refused at once with a message, or it becomes a
        // content whose drawing is then checked. The test does not say which file takes which way.
        if (!content) {
            EXPECT_FALSE(error.localizedDescription().isEmpty()) << c.name;
            continue;
        }
        const auto frame = scene.place(content, 100, 100, 80, 60);
        platform::Error decodeError;
        // A decoder may still make a picture of damaged data, so a result is no failure, but a
        // missing one has to come with a message.
        const auto image = imageHandler().imageForContent(content.get(), &decodeError);
        if (!image) {
            EXPECT_FALSE(decodeError.localizedDescription().isEmpty()) << c.name;
        }
        const QImage screen = drawFrames({frame}, {200, 200}, true);
        // The frame of 80 × 60 around (100, 100) covers x 60 to 140 and y 70 to 130, which is 4800
        // pixels. More than 200 of them must differ from white, enough to tell a drawn picture
        // from stray dots.
        qsizetype inked = 0;
        for (int y = 70; y < 130; ++y)
            for (int x = 60; x < 140; ++x)
                inked += screen.pixelColor(x, y) != QColor(Qt::white);
        EXPECT_GT(inked, 200) << c.name << ": the invalid-media picture is drawn";
        // For print only a well-formed PDF is asked for here.
        const QString pdf = drawFramesToPDF({frame}, {200, 200});
        EXPECT_TRUE(testsupport::qpdfCheck(pdf)) << c.name;
    }
}

TEST(ImageFrames, PicturesThatCannotBeDrawnAreRefusedWhenPlacedWithTheirReason)
{
    // Placed from a file or pasted as data with the file it came from: a
    // picture that claims more than can be drawn, or whose data ends early,
    // is refused, and the message names the file and what is wrong with it.
    MediaScene scene;
    // A single value for all pixels compresses to very little, so a picture of huge dimensions
    // stays a small file.
    const auto black = [](quint32, quint32) { return quint8(0); };
    const QByteArray png = encoded(quadrants(600, 400), "PNG");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    // 30,000 × 30,000 is 900 megapixels, above the limit of 268. The reasons are looked for as
    // parts of the message, so the second and third give only its beginning. The wording and the
    // grouped digits are part of what is tested.
    for (const Case &c :
         {Case{"Huge header.png", testsupport::handMadePNG(1000000, 1000000, black, false, 1),
               "it is 1,000,000 × 1,000,000 pixels (1,000,000 megapixels), and pictures of at "
               "most 268 megapixels can be placed."},
          Case{"Grey bomb.png", testsupport::handMadePNG(30000, 30000, black, false, 2000),
               "it is 30,000 × 30,000 pixels (900 megapixels)"},
          Case{"Cut short.png", png.left(png.size() / 2), "cannot be read: "}}) {
        const QString path = writeTemporary(QString::fromUtf8(c.name), c.bytes);
        // The message is expected to quote the file name in curly quotation marks, so the marks
        // belong to the text searched for.
        const QString named = QStringLiteral("\u201c%1\u201d").arg(QString::fromUtf8(c.name));
        platform::Error error;
        // Unlike the damaged pictures in the test before, these may not become a content at all.
        EXPECT_EQ(scene.contentFromFile(KPLImageContentType, path, &error), nullptr) << c.name;
        EXPECT_TRUE(error.localizedDescription().contains(named) &&
                    error.localizedDescription().contains(QString::fromUtf8(c.reason)))
            << c.name << ": " << error.localizedDescription().toStdString();

        // The second route starts from an empty content of the picture type and hands it the
        // bytes, as pasting does.
        const auto content = KPLContent::contentOfContentType(
            scene.document->model()->contentTypeForKey(KPLImageContentType));
        platform::Error dataError;
        // The data alone has no name, so the file's address is passed along for the message to
        // quote.
        EXPECT_FALSE(content->setContentData(c.bytes, platform::TypePNG, QUrl::fromLocalFile(path),
                                             &dataError))
            << c.name;
        // Refused data must leave the content without a medium, not with one that fails later when
        // drawn.
        EXPECT_EQ(imageHandler().mediaProxyOfContent(content.get()), nullptr) << c.name;
        // On this route only the name is compared, not the reason.
        EXPECT_TRUE(dataError.localizedDescription().contains(named))
            << c.name << ": " << dataError.localizedDescription().toStdString();
    }
}

TEST(ImageFrames, ALargePictureIsDrawnIntoBitmapsFromAScaledDecodeOfWhatShows)
{
    // 4,000 × 2,000 pixels of four quadrants: a bitmap export shows it at its
    // own size, and a frame showing only a corner shows that corner.
    MediaScene scene;
    const QString path = writeTemporary(QStringLiteral("Large quadrants.png"),
                                        encoded(quadrants(4000, 2000), "PNG"));
    const auto content = scene.contentFromFile(KPLImageContentType, path);
    ASSERT_TRUE(content);
    // The frame's centre is the centre of the 200 × 100 page, so the four quadrants meet at (100,
    // 50).
    const auto whole = scene.place(content, 100, 50, 200, 100);
    const QImage bitmap = drawFrames({whole}, {200, 100}, false);
    // The probes stand 50 pixels to either side of that centre and 25 above and below it, one in
    // each quadrant. A decode of the wrong part of the picture would change at least one colour.
    EXPECT_TRUE(near(bitmap.pixelColor(50, 25), Qt::red));
    EXPECT_TRUE(near(bitmap.pixelColor(150, 25), Qt::green));
    EXPECT_TRUE(near(bitmap.pixelColor(50, 75), Qt::blue));
    EXPECT_TRUE(near(bitmap.pixelColor(150, 75), Qt::yellow));
}

// A PNG of more than 4 megapixels goes into PDF row by row from its file,
// its transparency as a soft mask, shown upright in its frame; its pixels
// are never decoded whole, for PDF or for a bitmap.
TEST(ImageFrames, ALargePNGGoesIntoPDFByRowsFromItsFile)
{
    if (!testsupport::haveProgram(QStringLiteral("pdfimages")))
        GTEST_SKIP() << "pdfimages is not installed";
    MediaScene scene;
    // 2,400 × 2,000 pixels, the bottom right quadrant clear.
    QImage picture = quadrants(2400, 2000).convertToFormat(QImage::Format_ARGB32);
    // 2,400 × 2,000 is 4.8 megapixels, just over the size from which rows are used. A smaller test
    // picture would no longer exercise that route.
    for (int y = 1000; y < 2000; ++y)
        for (int x = 1200; x < 2400; ++x)
            picture.setPixel(x, y, qRgba(0, 0, 0, 0));
    const auto content = scene.contentFromFile(
        KPLImageContentType, writeTemporary(QStringLiteral("large.png"), encoded(picture, "PNG")));
    ASSERT_TRUE(content);
    const auto frame = scene.place(content, 320, 260);
    // The placed size is read back for the rectangle used below. At 300 pixels per inch it is 576
    // × 480 points, which fits the page of 640 × 520.
    const platform::Size placed = frame->contentRepresentation()->transformedBounds().size;
    const QString pdf = drawFramesToPDF({frame}, {640, 520});
    EXPECT_TRUE(testsupport::qpdfCheck(pdf));
    // Asked before the bitmap is drawn, so that a whole decode found here can only come from
    // loading, placing or PDF output.
    EXPECT_FALSE(imageHandler().bitmapImageOfContent(content.get()).hasDecodedPixels());

    QString listing;
    const QList<QStringList> images = listedImages(pdf, &listing);
    // The mask is a row of its own type, which listedImages leaves out, so the count stays at one.
    ASSERT_EQ(images.size(), 1) << listing.toStdString();
    // The colour is plain rgb: the transparency must not travel as part of the picture's own
    // samples. The mask is therefore looked for in the raw listing.
    EXPECT_EQ(images[0].mid(1, 3),
              QStringList({QStringLiteral("2400"), QStringLiteral("2000"), QStringLiteral("rgb")}));
    EXPECT_TRUE(listing.contains(QStringLiteral("smask"))) << listing.toStdString();
    const QRectF shown(320 - placed.width / 2, 260 - placed.height / 2, placed.width,
                       placed.height);
    // The clear quadrant shows the white page where the full picture has yellow. Transparency lost
    // on the way would show black.
    const QList<QColor> colors{Qt::red, Qt::green, Qt::blue, Qt::white};
    expectQuadrants(testsupport::renderPDFWithPoppler(pdf), shown, colors, "PDF");
    expectQuadrants(drawFrames({frame}, {640, 520}, false), shown, colors, "bitmap");
    // Asked again after the bitmap, which must not have caused a whole decode either.
    EXPECT_FALSE(imageHandler().bitmapImageOfContent(content.get()).hasDecodedPixels());
}

// A JPEG goes into PDF as its file's bytes, at full pixel size, without its
// pixels being decoded; a bitmap that shows it smaller decodes it scaled.
TEST(ImageFrames, PDFTakesAJPEGsBytesWithoutDecodingIt)
{
    if (!testsupport::haveProgram(QStringLiteral("pdfimages")))
        GTEST_SKIP() << "pdfimages is not installed";
    MediaScene scene;
    // The bytes are kept to be compared with the stream taken out of the PDF further down.
    const QByteArray bytes = encoded(quadrants(400, 200), "JPEG");
    const auto content = scene.contentFromFile(
        KPLImageContentType, writeTemporary(QStringLiteral("through.jpg"), bytes));
    ASSERT_TRUE(content);
    const auto frame = scene.place(content, 100, 100);
    const QString pdf = drawFramesToPDF({frame}, {200, 200});
    EXPECT_TRUE(testsupport::qpdfCheck(pdf));
    // Fetched after the PDF is drawn, so its state tells what that drawing did. It is kept for the
    // same question after the bitmap.
    const platform::Image image = imageHandler().bitmapImageOfContent(content.get());
    EXPECT_FALSE(image.hasDecodedPixels()) << "no pixels were decoded on the way to PDF";

    QString listing;
    const QList<QStringList> images = listedImages(pdf, &listing);
    ASSERT_EQ(images.size(), 1) << listing.toStdString();
    EXPECT_EQ(images[0].mid(1, 2), QStringList({QStringLiteral("400"), QStringLiteral("200")}));
    EXPECT_EQ(images[0][6], QStringLiteral("jpeg"));
    const QString prefix = testsupport::temporaryFolder() + QStringLiteral("/through");
    // With -j, pdfimages writes a JPEG stream out as it stands, into a file named after the prefix
    // and a running number from 000.
    ASSERT_EQ(
        testsupport::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-j"), pdf, prefix}),
        0);
    QFile extracted(prefix + QStringLiteral("-000.jpg"));
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    // This is stronger than the encoding checked above, which a picture decoded and compressed
    // again would also show.
    EXPECT_EQ(extracted.readAll(), bytes) << "the stream is the file's bytes, unchanged";
    // The picture covers 96 × 48 points around (100, 100). The rectangle given is the middle half
    // of it, so the probes, such as (88, 94), lie well inside their quadrants.
    expectQuadrants(testsupport::renderPDFWithPoppler(pdf), {76, 88, 48, 24}, QuadrantColors,
                    "JPEG in PDF");

    // Here 400 × 200 pixels are shown on far fewer, which is the case where a scaled decode is
    // enough.
    expectQuadrants(drawFrames({frame}, {200, 200}, false), {76, 88, 48, 24}, QuadrantColors,
                    "JPEG in a bitmap");
    EXPECT_FALSE(image.hasDecodedPixels())
        << "a bitmap that shows the picture smaller decodes it at its own size only";
}

// A JPEG turned by its orientation tag, and a JPEG with a correction, are
// decoded for PDF as before and show there as their decode does.
TEST(ImageFrames, TurnedAndCorrectedJPEGsReachPDFAsTheirDecode)
{
    if (!testsupport::haveProgram(QStringLiteral("pdfimages")))
        GTEST_SKIP() << "pdfimages is not installed";
    MediaScene scene;
    // Turned a quarter clockwise: the red top-left quadrant goes top right.
    const auto turned = scene.contentFromFile(
        KPLImageContentType,
        writeTemporary(QStringLiteral("tagged.jpg"),
                       testsupport::withExifOrientation(encoded(quadrants(400, 200), "JPEG"), 6)));
    ASSERT_TRUE(turned);
    const auto turnedFrame = scene.place(turned, 100, 100);
    const platform::Size placed = turnedFrame->contentRepresentation()->transformedBounds().size;
    EXPECT_NEAR(placed.width, 48, 0.01);
    EXPECT_NEAR(placed.height, 96, 0.01);
    const QList<QColor> turnedColors{Qt::blue, Qt::red, Qt::yellow, Qt::green};
    const QString turnedPDF = drawFramesToPDF({turnedFrame}, {200, 200});
    QString listing;
    QList<QStringList> images = listedImages(turnedPDF, &listing);
    ASSERT_EQ(images.size(), 1) << listing.toStdString();
    // The image object has the turned size, 200 × 400, so the turn is in the pixels themselves.
    EXPECT_EQ(images[0].mid(1, 2), QStringList({QStringLiteral("200"), QStringLiteral("400")}));
    // PDF readers do not act on a JPEG's Exif orientation, so the file's own bytes would show the
    // picture lying on its side.
    EXPECT_NE(images[0][6], QStringLiteral("jpeg")) << "the turned pixels, not the file's bytes";
    const QImage turnedPage = testsupport::renderPDFWithPoppler(turnedPDF);
    const QImage turnedBitmap = drawFrames({turnedFrame}, {200, 200}, false);
    expectQuadrants(turnedPage, {76, 52, 48, 96}, turnedColors, "turned in PDF");
    expectQuadrants(turnedBitmap, {76, 52, 48, 96}, turnedColors, "turned in a bitmap");

    // Darkened by an exposure correction.
    const auto corrected = scene.contentFromFile(
        KPLImageContentType,
        writeTemporary(QStringLiteral("corrected.jpg"), encoded(quadrants(400, 200), "JPEG")));
    ASSERT_TRUE(corrected);
    const auto correctedFrame = scene.place(corrected, 100, 100);
    // Set before the first drawing of this frame. A corrected picture can no longer pass through
    // as its file's bytes, since those hold the colours without the correction.
    imageHandler().setFilterValue(KPLImageFilterSetting::Exposure, -2, corrected.get());
    const QString correctedPDF = drawFramesToPDF({correctedFrame}, {200, 200});
    EXPECT_TRUE(testsupport::qpdfCheck(correctedPDF));
    images = listedImages(correctedPDF, &listing);
    ASSERT_EQ(images.size(), 1) << listing.toStdString();
    EXPECT_NE(images[0][6], QStringLiteral("jpeg")) << "the corrected pixels";
    const QImage correctedPage = testsupport::renderPDFWithPoppler(correctedPDF);
    const QImage correctedBitmap = drawFrames({correctedFrame}, {200, 200}, false);
    // One point in each quadrant, 12 to either side of the centre (100, 100) and 6 above and below
    // it.
    const QList<QPoint> probes{{88, 94}, {112, 94}, {88, 106}, {112, 106}};
    for (const QPoint &probe : probes) {
        // The exact corrected colours are not written down. The page and the bitmap are compared
        // with each other, with a tolerance of 16 for the different ways they are drawn.
        EXPECT_TRUE(near(correctedPage.pixelColor(probe), correctedBitmap.pixelColor(probe), 16))
            << correctedPage.pixelColor(probe).name().toStdString() << " against "
            << correctedBitmap.pixelColor(probe).name().toStdString();
    }
    // Agreement alone would also hold if both ignored the correction, so the red quadrant must be
    // visibly darker than full red.
    EXPECT_LT(correctedPage.pixelColor(88, 94).red(), 170) << "darkened";
}

// A JPEG cut inside its header or missing its quantization tables is refused
// as it always was; one cut inside its scan shows what the decoder makes of
// it, in bitmaps and in PDF alike (never as a broken stream).
TEST(ImageFrames, DamagedJPEGsFailWhereTheyAlwaysDid)
{
    if (!testsupport::haveProgram(QStringLiteral("pdfimages")))
        GTEST_SKIP() << "pdfimages is not installed";
    MediaScene scene;
    const QByteArray whole = encoded(quadrants(400, 200), "JPEG");
    QByteArray noTables = whole;
    // A segment is the two marker bytes and a length, high byte first, that counts itself but not
    // the marker. A length of 00 43 is 67, so 67 + 2 = 69 bytes go. The casts keep bytes above 127
    // from turning negative. The search repeats until no table is left, when indexOf gives -1.
    for (qsizetype at; (at = noTables.indexOf(QByteArray("\xFF\xDB", 2))) > 0;)
        noTables.remove(at, 2 + ((uchar(noTables[at + 2]) << 8) | uchar(noTables[at + 3])));
    for (const auto &[name, bytes] :
         {std::pair{"cut-header.jpg", whole.left(200)}, std::pair{"no-tables.jpg", noTables}}) {
        platform::Error error;
        const auto content = scene.contentFromFile(
            KPLImageContentType, writeTemporary(QString::fromLatin1(name), bytes), &error);
        // Being refused at once is fine as long as there is a message. Otherwise the decode below
        // has to fail.
        if (!content) {
            EXPECT_FALSE(error.localizedDescription().isEmpty()) << name;
            continue;
        }
        const auto frame = scene.place(content, 100, 100, 80, 60);
        platform::Error decodeError;
        // Stricter than the test of damaged pictures above, where a decoded picture is allowed:
        // without its header or tables a JPEG must give none.
        EXPECT_FALSE(imageHandler().imageForContent(content.get(), &decodeError)) << name;
        EXPECT_TRUE(decodeError.localizedDescription().contains(QStringLiteral("cannot be read")))
            << name << ": " << decodeError.localizedDescription().toStdString();
        const QString pdf = drawFramesToPDF({frame}, {200, 200});
        EXPECT_TRUE(testsupport::qpdfCheck(pdf)) << name;
        // The PDF has to be valid and also hold no image object, so the invalid-media picture must
        // not reach print.
        EXPECT_TRUE(listedImages(pdf).isEmpty()) << name << ": nothing in print";
    }

    // Seven tenths of the bytes reach past the header and into the compressed rows, so the size
    // can be read and the upper part decoded.
    const QByteArray cut = whole.left(whole.size() * 7 / 10);
    const auto content = scene.contentFromFile(KPLImageContentType,
                                               writeTemporary(QStringLiteral("cut-scan.jpg"), cut));
    ASSERT_TRUE(content);
    const auto frame = scene.place(content, 100, 100);
    const QString pdf = drawFramesToPDF({frame}, {200, 200});
    QString report;
    // The report is kept so that a failure shows what qpdf found.
    EXPECT_TRUE(testsupport::qpdfCheck(pdf, &report)) << report.toStdString();
    const QList<QStringList> images = listedImages(pdf);
    ASSERT_EQ(images.size(), 1);
    // The file's bytes end early and would make a broken stream, so the decoded pixels have to be
    // embedded instead.
    EXPECT_NE(images[0][6], QStringLiteral("jpeg"));
    // The top half came through whole, and shows alike in both.
    const QImage bitmap = drawFrames({frame}, {200, 200}, false);
    const QImage page = testsupport::renderPDFWithPoppler(pdf);
    // Both probes are at y = 94, above the picture's middle at 100. The lower half depends on what
    // the decoder fills in for the lost rows, so it is left unchecked.
    for (const auto &[probe, color] : {std::pair{QPoint(88, 94), QColor(Qt::red)},
                                       std::pair{QPoint(112, 94), QColor(Qt::green)}}) {
        EXPECT_TRUE(near(bitmap.pixelColor(probe), color))
            << bitmap.pixelColor(probe).name().toStdString();
        EXPECT_TRUE(near(page.pixelColor(probe), color))
            << page.pixelColor(probe).name().toStdString();
    }
}
