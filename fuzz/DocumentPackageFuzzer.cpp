// Document packages whose archive is the input, read as the program opens a
// document: the package also holds a picture with an orientation tag, a
// placed PNG and a PICT picture, which the archive's media and legacy images
// may name; the media's references to their source files may name a
// picture, a FIFO or a folder (DocumentPackageFuzzing.h). Whatever the
// archive holds, the read gives a document or an
// error, and a document that was read builds its package again.
#include "DocumentPackageFuzzing.h"

#include "DocumentArchiveFuzzing.h"

#include "DocumentSystem/MyDocument/MyDocument.h"
#include "DocumentSystem/MyDocumentLoader/MyDocumentLoader.h"

#include "Foundation/FileWrapper.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"
#include "Runtime/Error.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

// The application itself is made by the shared LLVMFuzzerInitialize (of
// the document-archive fuzzing support, linked in with the text classes).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    documentfuzzing::registerTextClasses();
    packagefuzzing::startDocuments();
    const QByteArray archive = packagefuzzing::withReferencesResolved(
        QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size)));
    const platform::FileWrapperPtr package = packagefuzzing::packageWithArchive(archive);
    const auto document = platform::create<MyDocument>();
    platform::Error error;
    if (document->readFromFileWrapper(package, packagefuzzing::documentType(), &error)) {
        platform::Error writeError;
        MyDocumentLoader writer(document);
        if (!writer.fileWrapperOfType(packagefuzzing::documentType(), &writeError) &&
            writeError.isNull()) {
            std::fprintf(stderr, "A read document failed to write without an error\n");
            std::abort();
        }
    } else if (error.isNull()) {
        std::fprintf(stderr, "A failed read gave no error\n");
        std::abort();
    }
    document->close();
    // Comparisons of media with their sources end with the input.
    VRNMediaProxy::waitForSourceComparisons();
    QCoreApplication::processEvents();
    return 0;
}
