// Document archives of media proxies, read by the model's unarchiver for a
// document with a package: whatever the bytes, decoding gives a medium or an
// error; a medium never names a file outside the package or reads one; and
// what decoding gives archives and decodes again.
#include "DocumentArchiveFuzzing.h"

#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// A saved package with one picture and one PDF, on disk for the whole run.
const QString &packagePath()
{
    static QTemporaryDir *folder = new QTemporaryDir;
    static const QString path = [] {
        const QString package = folder->path() + QStringLiteral("/Fuzz.sorvina");
        QDir().mkpath(package + QStringLiteral("/Contents/Resources/Images"));
        QDir().mkpath(package + QStringLiteral("/Contents/Resources/PDFs"));
        QFile picture(package + QStringLiteral("/Contents/Resources/Images/a.png"));
        picture.open(QIODevice::WriteOnly);
        picture.write("\x89PNG\r\n\x1a\n");
        QFile pdf(package + QStringLiteral("/Contents/Resources/PDFs/b.pdf"));
        pdf.open(QIODevice::WriteOnly);
        pdf.write("%PDF-1.4\n%%EOF\n");
        return package;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    auto document = platform::create<VRNDocument>();
    document->setDocumentFileWrapper(platform::FileWrapper::readFromPath(packagePath()));
    document->setFileURL(QUrl::fromLocalFile(packagePath()));
    platform::Error error;
    const platform::ObjectPtr root =
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error);
    if (!root) {
        if (error.isNull())
            std::abort(); // a failure always says why
        return 0;
    }
    const auto proxy = std::dynamic_pointer_cast<VRNMediaProxy>(root);
    if (!proxy)
        return 0;
    proxy->hasBeenAddedToDocument(document);
    const QString name = proxy->embeddedFileName();
    if (proxy->type() == VRNMediaProxyEmbeddedType) {
        // An embedded medium is found inside the package or not at all.
        const QUrl url = proxy->fileURL();
        if (url.isValid() &&
            !QDir::cleanPath(url.toLocalFile()).startsWith(packagePath() + QLatin1Char('/')))
            std::abort();
        if (!proxy->data().isEmpty() && VRNMediaProxy::safeFileName(name) != name)
            std::abort();
    }
    (void)proxy->fileName();
    (void)proxy->UUID();
    (void)proxy->preferredSizeWithProposedSize({10, 10});
    (void)proxy->numberOfClippingPaths();
    // What decoding gave archives (into a package of its own) and decodes.
    auto other = platform::create<VRNDocument>();
    other->setDocumentFileWrapper(platform::FileWrapper::directory());
    const QByteArray again = VRNKeyedArchiver::archivedDataWithRootObject(proxy, other);
    platform::Error againError;
    if (!VRNKeyedUnarchiver::unarchiveObjectWithData(again, other, &againError))
        std::abort();
    return 0;
}
