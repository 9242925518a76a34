/*
 * Sets up the document classes and builds the package around a fuzzed archive. The pictures, the
 * controller and the folder for source references are made on first use and kept in function
 * statics, so repeated inputs share them. withReferencesResolved rewrites the input first, and
 * packageWithArchive then wraps the result. pictureNamed supplies both the package's Images folder
 * and the picture file that references lead to, so the two "placed.png" have the same bytes.
 */
#include "DocumentPackageFuzzing.h"

#include "DocumentSystem/DocumentController/SorvinaDocumentController.h"
#include "DocumentSystem/MyDocument/MyDocument.h"
#include "SorvinaApplication/SorvinaApplication.h"
#include "VRNSorvinaAppKit.h"

#include "Interface/Application.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cstdlib>
#include <sys/stat.h>

namespace packagefuzzing {

namespace {

QByteArray encoded(const char *format)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

} // namespace

std::shared_ptr<SorvinaDocumentController> startDocuments()
{
    // The static runs the setup once, in this order, and keeps the controller until the process
    // ends.
    static const auto controller = [] {
        SorvinaApplication::initialize();
        platform::Application::sharedApplication();
        return SorvinaDocumentController::makeShared();
    }();
    return controller;
}

QString documentType()
{
    return SorvinaDocumentType;
}

QByteArray pictureNamed(const QString &name)
{
    static const QByteArray photo = [] {
        const QByteArray plain = encoded("jpeg");
        // The length is given because the bytes contain zeros. The segment's own length, 0x22 =
        // 34, leaves out the two marker bytes, hence 36.
        const QByteArray exif("\xff\xe1\x00\x22"
                              "Exif\0\0"
                              "II*\0\x08\0\0\0"
                              "\x01\0"
                              "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"
                              "\0\0\0\0",
                              36);
        // A JPEG starts with a two-byte marker, and the EXIF segment goes directly after it.
        return plain.left(2) + exif + plain.mid(2);
    }();
    static const QByteArray png = encoded("png");
    static const QByteArray pict = [] {
        QByteArray bytes(512 + 14, '\0');
        bytes.replace(512 + 10, 4, QByteArrayLiteral("\x00\x11\x02\xff"));
        return bytes;
    }();
    if (name == QLatin1String("photo.jpeg"))
        return photo;
    if (name == QLatin1String("placed.png"))
        return png;
    // An unknown name gives empty bytes, not an error.
    return name == QLatin1String("old.pict") ? pict : QByteArray();
}

platform::FileWrapperPtr packageWithArchive(const QByteArray &archive)
{
    using platform::FileWrapper;
    QMap<QString, platform::FileWrapperPtr> pictures;
    for (const QString name :
         {QStringLiteral("photo.jpeg"), QStringLiteral("placed.png"), QStringLiteral("old.pict")})
        pictures.insert(name, FileWrapper::regularFile(pictureNamed(name)));
    const auto images = FileWrapper::directory(pictures);
    const auto resources =
        FileWrapper::directory({{QStringLiteral("content.qdk"), FileWrapper::regularFile(archive)},
                                {QStringLiteral("Images"), images}});
    const auto contents = FileWrapper::directory({{QStringLiteral("Resources"), resources}});
    return FileWrapper::directory({{QStringLiteral("Contents"), contents}});
}

QByteArray withReferencesResolved(const QByteArray &input)
{
    // mkdtemp fills in the X characters in place, so the length is kept. When it fails, the folder
    // stays empty for the whole run.
    static const QByteArray folder = [] {
        QByteArray made(ReferencePlaceholder);
        if (!::mkdtemp(made.data()))
            return QByteArray();
        QFile picture(QFile::decodeName(made) + QStringLiteral("/placed.png"));
        if (picture.open(QIODevice::WriteOnly))
            picture.write(pictureNamed(QStringLiteral("placed.png")));
        ::mkfifo((made + "/pipe").constData(), 0600);
        ::mkdir((made + "/folder").constData(), 0700);
        return made;
    }();
    QByteArray resolved = input;
    // sizeof counts the closing zero, hence the minus one. Without a folder the input passes
    // unchanged.
    if (folder.size() == qsizetype(sizeof ReferencePlaceholder) - 1)
        resolved.replace(QByteArray(ReferencePlaceholder), folder);
    return resolved;
}

} // namespace packagefuzzing
