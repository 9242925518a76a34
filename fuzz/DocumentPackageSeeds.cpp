// Writes the seeds of the package fuzzer: archives of documents the program
// makes (empty pages, an image frame showing the package's "placed.png") and
// of the older layout (the frame's medium archived as a legacy image naming
// "photo.jpeg" or "old.pict", or holding TIFF data), and the image frame's
// medium, embedded or linked, with a reference to a file of the fuzzer's
// folder (a picture, a FIFO, a folder). Run after a change of
// the archive format:
//
//   build-fuzz/fuzz/fuzz_package_seeds fuzz/seeds/fuzz_document_package
//       fuzz/seeds/fuzz_frame_archive   (on the same line)
//
// The second folder gets the seeds of the frame archive fuzzer: frames
// copied from a document as the layout view writes them to the clipboard,
// their picture's medium with a reference as above.
#include "DocumentArchiveFuzzing.h"
#include "DocumentPackageFuzzing.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentSystem/DocumentController/SorvinaDocumentController.h"
#include "DocumentSystem/MyDocument/MyDocument.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "VRNSorvinaAppKit.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/VRNPasteboardObject/VRNPasteboardObject.h"
#include "Categories/ObjectCopying.h"
#include "Interface/Pasteboard.h"

#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QScopeGuard>

#include <cstdio>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeSeed(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder + QLatin1Char('/') + name);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A new document of that many pages.
std::shared_ptr<MyDocument> newDocument(quint64 pages)
{
    const auto controller = packagefuzzing::startDocuments();
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    QVariantMap documentDefaults = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    documentDefaults.insert(KPLDefaultDocPageNumber, pages);
    defaults->setObject(documentDefaults, VRNSVDocumentDefaults);
    platform::Error error;
    return std::dynamic_pointer_cast<MyDocument>(
        controller->makeUntitledDocumentOfType(packagefuzzing::documentType(), &error));
}

// A frame on the first page at BOUNDS, showing the picture when one is
// given (written to the scratch folder and placed from there); null when the
// picture cannot be placed.
KPLShapeRepresentationPtr addFrame(MyDocument &document, const QDir &scratch,
                                   const platform::Rect &bounds, const QString &picture)
{
    const auto layout =
        std::static_pointer_cast<KPLPageLayoutManager>(document.model()->layoutPageManager());
    const auto layer = layout->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationsOfDocumentLayers()
                           .first();
    auto frame = platform::create<KPLShapeRepresentation>();
    frame->initWithBounds(bounds, nullptr, nullptr);
    layer->addSubRepresentation(frame);
    if (picture.isEmpty())
        return frame;
    const QString path = scratch.filePath(picture);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write(packagefuzzing::pictureNamed(picture));
    file.close();
    auto content =
        KPLContent::contentOfContentType(document.model()->contentTypeForKey(KPLImageContentType));
    bool placed = false;
    content->contentTypeHandler()->contentReadDataAtURL(
        content.get(), QUrl::fromLocalFile(path), {},
        [&](bool success, const platform::Error &) { placed = success; });
    if (!placed)
        return nullptr;
    frame->setContentRepresentation(
        KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
    return frame;
}

// The archive of a new document of that many pages, with an image frame
// showing the picture when one is given.
QByteArray documentArchive(const QDir &scratch, const QString &name, quint64 pages,
                           const QString &picture)
{
    const auto document = newDocument(pages);
    if (!document)
        return {};
    if (!picture.isEmpty() && !addFrame(*document, scratch, {20, 20, 200, 100}, picture))
        return {};
    platform::Error error;
    const QString package = scratch.filePath(name);
    const bool saved =
        document->saveToURL(QUrl::fromLocalFile(package), packagefuzzing::documentType(),
                            platform::SaveOperationType::SaveAs, &error);
    document->close();
    return saved ? readAll(package + QStringLiteral("/Contents/Resources/content.qdk"))
                 : QByteArray();
}

// Frames copied as the layout view writes them to the clipboard: a picture
// frame showing "placed.png" and an empty one, moved by the offset that
// carries them back to where they were copied.
QByteArray copiedFrames(const QDir &scratch)
{
    const auto document = newDocument(1);
    if (!document)
        return {};
    const auto picture =
        addFrame(*document, scratch, {20, 20, 200, 100}, QStringLiteral("placed.png"));
    const auto empty = addFrame(*document, scratch, {40, 160, 120, 60}, {});
    if (!picture || !empty)
        return {};
    auto board = platform::create<VRNPasteboardObject>();
    for (const KPLShapeRepresentationPtr &frame : {picture, empty})
        board->addObject(QORFoundation::copyWithCopySpec(frame, 3));
    auto transform = VRNAffineTransform::transform();
    transform->translateXBy(120, 110);
    board->setTransformationToSuperObject(transform);
    const QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(
        board, document, platform::Pasteboard::pasteboardWithUniqueName());
    document->close();
    return data;
}

// The archive with its one medium replaced by a legacy image of the fields.
QByteArray withLegacyImage(const QByteArray &archive, const QVariantMap &fields)
{
    QVariantMap top = platform::PropertyList::read(archive).toMap();
    QVariantList objects = top.value(QStringLiteral("$objects")).toList();
    qsizetype proxyClass = -1;
    for (qsizetype i = 0; i < objects.size(); ++i)
        if (objects[i].toMap().value(QStringLiteral("$classname")).toString() ==
            QLatin1String("VRNMediaProxy"))
            proxyClass = i;
    if (proxyClass < 0)
        return {};
    objects.append(
        QVariantMap{{QStringLiteral("$classname"), QStringLiteral("VRNImage")},
                    {QStringLiteral("$classes"), QVariantList{QStringLiteral("VRNImage")}}});
    const QVariant legacyClass =
        QVariant::fromValue(platform::PropertyListUID{quint64(objects.size() - 1)});
    for (QVariant &entry : objects)
        if (entry.toMap()
                .value(QStringLiteral("$class"))
                .value<platform::PropertyListUID>()
                .value == quint64(proxyClass)) {
            QVariantMap legacy = fields;
            legacy.insert(QStringLiteral("$class"), legacyClass);
            entry = legacy;
        }
    top.insert(QStringLiteral("$objects"), objects);
    return platform::PropertyList::write(top, platform::PropertyListFormat::Binary);
}

// The archive with its one medium's reference to its source file naming the
// file of the fuzzer's folder (DocumentPackageFuzzing.h), as a medium of
// the type given (1 embedded, 2 linked).
QByteArray withReference(const QByteArray &archive, const QString &file, qint64 type)
{
    QVariantMap top = platform::PropertyList::read(archive).toMap();
    QVariantList objects = top.value(QStringLiteral("$objects")).toList();
    qsizetype proxyClass = -1;
    for (qsizetype i = 0; i < objects.size(); ++i)
        if (objects[i].toMap().value(QStringLiteral("$classname")).toString() ==
            QLatin1String("VRNMediaProxy"))
            proxyClass = i;
    if (proxyClass < 0)
        return {};
    const QByteArray reference = QByteArrayLiteral("{\"URL\":\"file://") +
                                 packagefuzzing::ReferencePlaceholder + '/' + file.toUtf8() +
                                 QByteArrayLiteral("\",\"type\":\"public.png\"}");
    for (QVariant &entry : objects) {
        QVariantMap fields = entry.toMap();
        if (fields.value(QStringLiteral("$class")).value<platform::PropertyListUID>().value !=
            quint64(proxyClass))
            continue;
        fields.insert(QStringLiteral("bookmarkData"), reference);
        fields.insert(QStringLiteral("type"), type);
        entry = fields;
    }
    top.insert(QStringLiteral("$objects"), objects);
    return platform::PropertyList::write(top, platform::PropertyListFormat::Binary);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <seed folder> [<frame archive seed folder>]\n", argv[0]);
        return 2;
    }
    documentfuzzing::startApplication(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // The seeds carry the path of the pictures they were placed from: the
    // placeholder of the fuzzer's own folder, so that seeds written again
    // differ only where the documents do, and the fuzzer finds the placed
    // picture where the medium says it came from (it puts its folder's path
    // in place of the placeholder, which has the same length).
    QDir scratch(QString::fromLatin1(packagefuzzing::ReferencePlaceholder));
    scratch.removeRecursively();
    if (!QDir().mkpath(scratch.path())) {
        std::fprintf(stderr, "%s cannot be made\n", qPrintable(scratch.path()));
        return 1;
    }
    const auto removeScratch = qScopeGuard([&] { scratch.removeRecursively(); });
    const QByteArray pages = documentArchive(scratch, QStringLiteral("Pages.sorvina"), 3, {});
    const QByteArray picture = documentArchive(scratch, QStringLiteral("Picture.sorvina"), 1,
                                               QStringLiteral("placed.png"));
    QByteArray tiff;
    {
        QBuffer buffer(&tiff);
        buffer.open(QIODevice::WriteOnly);
        QImage image(6, 3, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        QImageWriter(&buffer, "tiff").write(image);
    }
    const bool written =
        writeSeed(folder, QStringLiteral("pages"), pages) &&
        writeSeed(folder, QStringLiteral("picture"), picture) &&
        writeSeed(
            folder, QStringLiteral("legacy-file"),
            withLegacyImage(
                picture, {{QStringLiteral("_resourceDataFileName"), QStringLiteral("photo.jpeg")},
                          {QStringLiteral("_imageSize"), QStringLiteral("{8, 4}")}})) &&
        writeSeed(folder, QStringLiteral("legacy-pict"),
                  withLegacyImage(picture, {{QStringLiteral("_resourceDataFileName"),
                                             QStringLiteral("old.pict")}})) &&
        writeSeed(folder, QStringLiteral("reference-embedded"),
                  withReference(picture, QStringLiteral("placed.png"), 1)) &&
        writeSeed(folder, QStringLiteral("reference-linked"),
                  withReference(picture, QStringLiteral("placed.png"), 2)) &&
        writeSeed(folder, QStringLiteral("reference-pipe"),
                  withReference(picture, QStringLiteral("pipe"), 1)) &&
        writeSeed(folder, QStringLiteral("reference-linked-folder"),
                  withReference(picture, QStringLiteral("folder"), 2)) &&
        writeSeed(folder, QStringLiteral("legacy-data"),
                  withLegacyImage(picture, {{QStringLiteral("_cgImage"), tiff},
                                            {QStringLiteral("_drawFlipped"), true}}));
    bool framesWritten = true;
    if (argc == 3) {
        const QString frames = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(frames);
        const QByteArray copied = copiedFrames(scratch);
        framesWritten = writeSeed(frames, QStringLiteral("copied-frames"), copied) &&
                        writeSeed(frames, QStringLiteral("reference-embedded"),
                                  withReference(copied, QStringLiteral("placed.png"), 1)) &&
                        writeSeed(frames, QStringLiteral("reference-pipe"),
                                  withReference(copied, QStringLiteral("pipe"), 1)) &&
                        writeSeed(frames, QStringLiteral("reference-linked-folder"),
                                  withReference(copied, QStringLiteral("folder"), 2));
    }
    if (!written || !framesWritten) {
        std::fprintf(stderr, "The seeds could not be made\n");
        return 1;
    }
    return 0;
}
