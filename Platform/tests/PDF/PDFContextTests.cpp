#include "Graphics/GlyphRun.h"
#include "Graphics/Image.h"
#include "Graphics/PlacedPDFPage.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "PDFTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <hb.h>

#include <functional>

using namespace platform;

namespace {

// Draws one page of the given size through a deterministic PDF context and
// gives the written file's path; checks the file with qpdf.
QString drawPDF(const QString &name, const Rect &media, const std::function<void(PDFContext &)> &draw,
                const PDFPageBoxes *boxes = nullptr)
{
    QByteArray data;
    PDFContext::Options options;
    options.writer.deterministic = true;
    {
        PDFContext context(PDFDataConsumer::forData(&data), options);
        context.beginPage(boxes ? *boxes : PDFPageBoxes{media, {}, {}});
        draw(context);
        context.endPage();
        EXPECT_TRUE(context.close());
    }
    QString path = pdftest::saveTemporary(data, name);
    QString report;
    EXPECT_TRUE(pdftest::qpdfCheck(path, &report)) << report.toStdString();
    return path;
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// --- separations

// Ghostscript's tiffsep device writes one 8-bit plate per ink, named after it.
// In those plates 0 means full ink and 255 none.
std::map<QString, QImage> separate(const QString &pdf)
{
    QString folder = testsupport::temporaryFolder();
    QString out = QDir(folder).filePath(QStringLiteral("plates.tif"));
    int status = testsupport::runProgram(
        QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                               QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=tiffsep"),
                               QStringLiteral("-r72"), QStringLiteral("-sCompression=none"),
                               QStringLiteral("-sOutputFile=") + out, pdf});
    std::map<QString, QImage> plates;
    if (status != 0)
        return plates;
    for (const QFileInfo &file : QDir(folder).entryInfoList({QStringLiteral("plates(*).tif")})) {
        // The ink's name, percent-encoded where a file name could not hold it.
        QString ink = QUrl::fromPercentEncoding(file.fileName().mid(7).chopped(5).toUtf8());
        plates[ink] = QImage(file.filePath()).convertToFormat(QImage::Format_Grayscale8);
    }
    return plates;
}

// Ink coverage 0..1 of a plate at a point of the page (points, y up).
double ink(const QImage &plate, double x, double y)
{
    return 1.0 - qGray(plate.pixel(int(x), plate.height() - 1 - int(y))) / 255.0;
}

TEST(PDFContext, SpotColoursSeparateOntoTheirOwnPlates)
{
    auto deepBlue = ColorSpace::separation(QStringLiteral("Deep Blue"), ColorSpace::deviceCMYK(),
                                           {1, 0.5, 0, 0});
    // A name that holds delimiters: written raw, it would end the name early.
    auto varnish = ColorSpace::separation(QStringLiteral("Lack/(matt) 50%"),
                                          ColorSpace::deviceRGB(), {0.9, 0.8, 0.1});
    ASSERT_TRUE(deepBlue && varnish);
    QString path = drawPDF(QStringLiteral("spots.pdf"), Rect(0, 0, 200, 100), [&](PDFContext &c) {
        c.setFillColor(Color::separation(deepBlue, 1));
        c.fillRect(Rect(10, 10, 30, 80));
        c.setFillColor(Color::separation(varnish, 1));
        c.fillRect(Rect(50, 10, 30, 80));
        c.setFillColor(Color::deviceCMYK(0.2, 0.4, 0.6, 0.8));
        c.fillRect(Rect(90, 10, 30, 80));
        c.setFillColor(Color::separation(deepBlue, 0.5));
        c.fillRect(Rect(130, 10, 30, 80));
    });
    auto plates = separate(path);
    ASSERT_EQ(plates.size(), 6u) << "plates: " << [&] {
        QStringList names;
        for (auto &p : plates)
            names << p.first;
        return names.join(QStringLiteral(", ")).toStdString();
    }();
    for (const char *name : {"Cyan", "Magenta", "Yellow", "Black", "Deep Blue", "Lack/(matt) 50%"})
        ASSERT_TRUE(plates.count(QString::fromUtf8(name))) << name;
    auto plate = [&](const char *name) { return plates[QString::fromUtf8(name)]; };
    struct Expect
    {
        double x;
        const char *plate;
        double ink;
    } expectations[] = {
        {25, "Deep Blue", 1.0},  {25, "Cyan", 0},      {25, "Lack/(matt) 50%", 0},
        {65, "Lack/(matt) 50%", 1.0}, {65, "Deep Blue", 0}, {65, "Yellow", 0},
        {105, "Cyan", 0.2},      {105, "Magenta", 0.4}, {105, "Yellow", 0.6},
        {105, "Black", 0.8},     {105, "Deep Blue", 0}, {145, "Deep Blue", 0.5},
        {145, "Cyan", 0},        {185, "Deep Blue", 0}, {185, "Black", 0},
    };
    for (const Expect &e : expectations)
        EXPECT_NEAR(ink(plate(e.plate), e.x, 50), e.ink, 0.02) << e.plate << " at x " << e.x;
}

} // namespace
