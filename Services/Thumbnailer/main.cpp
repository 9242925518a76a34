#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

// sorvina-thumbnailer [-s SIZE] PACKAGE OUTPUT
//
// Writes the thumbnail that every saved document or template package holds
// (Contents/QuickLook/Thumbnail.jpg) to OUTPUT as a PNG, scaled down to fit
// SIZE x SIZE pixels when it is larger. The file manager starts it through
// the thumbnailer entry; it exits with 1 and a message when the package has
// no readable thumbnail, and never writes a half-made OUTPUT.
int main(int argc, char **argv)
{
    // Images only: no window system is needed.
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    int size = 0;
    if (arguments.size() >= 2 && arguments.first() == QLatin1String("-s")) {
        size = arguments.at(1).toInt();
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 2 || size < 0) {
        std::fprintf(stderr, "usage: sorvina-thumbnailer [-s SIZE] PACKAGE OUTPUT\n");
        return 2;
    }
    const QString source =
        QDir(arguments.at(0)).filePath(QStringLiteral("Contents/QuickLook/Thumbnail.jpg"));
    QImageReader reader(source);
    QImage thumbnail = reader.read();
    if (thumbnail.isNull()) {
        std::fprintf(stderr, "sorvina-thumbnailer: %s: %s\n", qPrintable(source),
                     qPrintable(reader.errorString()));
        return 1;
    }
    if (size > 0 && (thumbnail.width() > size || thumbnail.height() > size))
        thumbnail = thumbnail.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QSaveFile output(arguments.at(1));
    if (!output.open(QIODevice::WriteOnly) || !thumbnail.save(&output, "PNG") || !output.commit()) {
        std::fprintf(stderr, "sorvina-thumbnailer: %s cannot be written: %s\n",
                     qPrintable(arguments.at(1)), qPrintable(output.errorString()));
        return 1;
    }
    return 0;
}
