// Libraries that only some features use are loaded with the feature's first
// use rather than linked, so a process that never prints, writes a TIFF, GIF
// or JPEG 2000 file, places an SVG drawing, reads a PDF file or posts a form
// maps none of them (nor what they bring) at start.
#include "Views/Export/VRNBitmapEncoder.h"

#include "MappedLibraries.h"
#include "TestSupport.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The path of the mapped library whose file name begins with name; empty
// when none is.
QString mappedLibraryPath(const QString &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression path(
        QStringLiteral("(/\\S*/%1\\S*)$").arg(QRegularExpression::escape(name)));
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (const QRegularExpressionMatch found = path.match(QString::fromLocal8Bit(line));
            found.hasMatch())
            return found.captured(1);
    return {};
}

} // namespace

// Each framework of the process names none of the libraries loaded on first
// use among those it needs: the dynamic loader would map and bind them, and
// the libraries they bring, in every process.
TEST(LibrariesOnFirstUse, NoFrameworkLinksThem)
{
    if (!testsupport::haveProgram(QStringLiteral("objdump")))
        GTEST_SKIP() << "objdump is not installed";
    const QStringList frameworks = {"libPlatform.so",       "libQORFoundation.so",
                                    "libQORAppKit.so",      "libVRNAppKit.so",
                                    "libVRNSorvinaCore.so", "libVRNSorvinaAppKit.so"};
    const QStringList loadedOnFirstUse = {
        "libcups",         "libtiff",       "libgio",  "librsvg", "libpoppler",
        "libQt6WebEngine", "libQt6Network", "libqpdf", "libgif.", "libopenjp2"};
    for (const QString &framework : frameworks) {
        const QString path = mappedLibraryPath(framework);
        ASSERT_FALSE(path.isEmpty()) << framework.toStdString() << " is not mapped";
        QString headers;
        ASSERT_EQ(testsupport::runProgram(QStringLiteral("objdump"), {"-p", path}, &headers), 0)
            << path.toStdString();
        QStringList needed;
        for (const QString &line : headers.split('\n'))
            if (line.trimmed().startsWith(QLatin1String("NEEDED")))
                needed << line.trimmed().section(' ', -1);
        // The frameworks below it at least.
        EXPECT_FALSE(needed.isEmpty()) << path.toStdString();
        for (const QString &library : needed)
            for (const QString &late : loadedOnFirstUse)
                EXPECT_FALSE(library.startsWith(late))
                    << framework.toStdString() << " needs " << library.toStdString();
    }
}

// libtiff is mapped once the first TIFF image is written, and what it
// writes is a whole TIFF image in each colour model.
TEST(LibrariesOnFirstUse, TIFFWriterLoadsWithTheFirstTIFFImage)
{
    if (testsupport::isLibraryMapped(QStringLiteral("libtiff")))
        GTEST_SKIP() << "an earlier test of this process wrote or read a TIFF image";
    QImage picture(12, 5, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    picture.setPixelColor(3, 2, Qt::red);
    const struct
    {
        VRNBitmapColorModel model;
        bool alpha;
        const char *identify; // ImageMagick: size, colour space, depth
    } cases[] = {{VRNBitmapColorModel::Grey, false, "12 5 Gray 16"},
                 {VRNBitmapColorModel::CMYK, false, "12 5 CMYK 8"},
                 {VRNBitmapColorModel::RGB, true, "12 5 sRGB 8"}};
    const QString folder = testsupport::temporaryFolder();
    for (const auto &c : cases) {
        VRNBitmapEncoder::Options options;
        options.identifier = QStringLiteral("TIFF");
        options.colorModel = c.model;
        options.alpha = c.alpha;
        options.tiffCompression = 5;
        platform::Error error;
        const QByteArray data = VRNBitmapEncoder::encode(picture, options, &error);
        ASSERT_FALSE(data.isEmpty()) << error.localizedDescription().toStdString();
        EXPECT_TRUE(testsupport::isLibraryMapped(QStringLiteral("libtiff")));
        // Read back by an independent reader.
        const QString path = QStringLiteral("%1/model%2.tiff").arg(folder).arg(int(c.model));
        testsupport::writeFile(path, data);
        QString out;
        testsupport::runProgram(QStringLiteral("identify"),
                                {"-format", "%w %h %[colorspace] %z", path}, &out);
        EXPECT_EQ(out.trimmed(), QLatin1String(c.identify));
    }
}

// giflib and OpenJPEG are mapped once the first file of their format is
// written, and what they write is read back whole by an independent reader.
TEST(LibrariesOnFirstUse, GIFAndJPEG2000WritersLoadWithTheirFirstFile)
{
    QImage picture(12, 5, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    picture.setPixelColor(3, 2, Qt::red);
    const struct
    {
        const char *identifier;
        const char *library;
        const char *extension;
        const char *identify; // ImageMagick: format, size
    } cases[] = {{"GIF", "libgif.", "gif", "GIF 12 5"},
                 {"JPEG-2000", "libopenjp2", "jp2", "JP2 12 5"}};
    const QString folder = testsupport::temporaryFolder();
    for (const auto &c : cases) {
        // Poppler brings OpenJPEG along: an earlier test of this process
        // that read a PDF mapped it.
        const bool mappedBefore = testsupport::isLibraryMapped(QString::fromLatin1(c.library));
        VRNBitmapEncoder::Options options;
        options.identifier = QString::fromLatin1(c.identifier);
        platform::Error error;
        const QByteArray data = VRNBitmapEncoder::encode(picture, options, &error);
        ASSERT_FALSE(data.isEmpty()) << c.identifier << error.localizedDescription().toStdString();
        if (!mappedBefore) {
            EXPECT_TRUE(testsupport::isLibraryMapped(QString::fromLatin1(c.library))) << c.library;
        }
        const QString path = QStringLiteral("%1/first.%2").arg(folder, c.extension);
        testsupport::writeFile(path, data);
        QString out;
        testsupport::runProgram(QStringLiteral("identify"), {"-format", "%m %w %h", path}, &out);
        EXPECT_EQ(out.trimmed(), QLatin1String(c.identify));
    }
}
