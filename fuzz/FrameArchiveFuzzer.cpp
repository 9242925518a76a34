// Frames copied to the clipboard or dragged in from another window or
// program, read as the layout view pastes them: the frame archive's checks
// (the document's allowed classes, a pasteboard object holding frames within
// reach), then what the frames use merged into a new document of the
// program. Media in the frames may name files of the fuzzer's folder (a
// picture, a FIFO, a folder; DocumentPackageFuzzing.h). Whatever the bytes,
// the read gives frames or an error that says why, and so does the merge.
#include "DocumentArchiveFuzzing.h"
#include "DocumentPackageFuzzing.h"

#include "DocumentEditors/Abstract/DDVFrameArchive.h"
#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLDoc/KPLDocUndoables.h"
#include "DocumentSystem/DocumentController/SorvinaDocumentController.h"
#include "DocumentSystem/MyDocument/MyDocument.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/VRNPasteboardObject/VRNPasteboardObject.h"

#include "Interface/Pasteboard.h"
#include "Runtime/Error.h"

#include <cstdio>
#include <cstdlib>

// The layout plug-in's string tables are not loaded here: every message
// keeps its built-in English text.
QString ddvLocalizedString(const QString &, const QString &, const QString &defaultValue)
{
    return defaultValue;
}

QString ddvInspectorString(const QString &)
{
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    documentfuzzing::registerTextClasses();
    const auto controller = packagefuzzing::startDocuments();
    static const bool registered = [] {
        // As the layout view's edit mode registers them when it starts.
        VRNKeyedUnarchiver::registerPasteboardClass(VRNPasteboardObject::staticClass());
        VRNKeyedUnarchiver::registerPasteboardClass(VRNAffineTransform::staticClass());
        return true;
    }();
    (void)registered;
    static const auto pasteboard = platform::Pasteboard::pasteboardWithUniqueName();
    const QByteArray data = packagefuzzing::withReferencesResolved(
        QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size)));

    platform::Error error;
    const auto document = std::dynamic_pointer_cast<MyDocument>(
        controller->makeUntitledDocumentOfType(packagefuzzing::documentType(), &error));
    if (!document || !document->model()) {
        std::fprintf(stderr, "No document to paste into: %s\n",
                     qPrintable(error.localizedDescription()));
        std::abort();
    }
    const auto object = DDVFrameArchive::decode(data, document, pasteboard, &error);
    if (!object) {
        if (error.isNull() || error.localizedDescription().isEmpty()) {
            std::fprintf(stderr, "Frames were refused without a reason\n");
            std::abort();
        }
    } else {
        for (const platform::ObjectPtr &copied : object->objects()) {
            platform::Error mergeError;
            if (!KPLDocUndoables::mergeObject(*document->model(), copied, &mergeError)) {
                if (mergeError.isNull()) {
                    std::fprintf(stderr, "A merge failed without an error\n");
                    std::abort();
                }
                break;
            }
        }
    }
    document->close();
    return 0;
}
