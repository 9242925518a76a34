#pragma once

// The shared document controller as the program makes it, and untitled
// documents of its document type, without the test framework: the tests and
// the benchmarks make their documents through these. Header-only, since the
// benchmarks build without the tests' support library.

#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNSorvinaCore.h"

#include "Foundation/UserDefaults.h"
#include "Runtime/Error.h"

#include <memory>

namespace appkittests {

// The first controller made becomes the shared one; it registers the core's
// defaults and the document type. Its pages are of whole points (A4 rounded,
// 595 x 842), so that the places and sizes the tests check are exact; the
// defaults' own A4 is tested where it is set.
inline std::shared_ptr<VRNSorvinaDocumentController> documentController()
{
    static const auto controller = [] {
        QVariantMap defaults = VRNSorvinaCore::defaultValues();
        QVariantMap documentDefaults = defaults.value(VRNSVDocumentDefaults).toMap();
        for (const QString &key : {KPLDefaultDocPageSizeWidth, KPLDefaultCoverPageSizeWidth})
            documentDefaults.insert(key, 595.0);
        for (const QString &key : {KPLDefaultDocPageSizeHeight, KPLDefaultCoverPageSizeHeight})
            documentDefaults.insert(key, 842.0);
        defaults.insert(VRNSVDocumentDefaults, documentDefaults);
        platform::UserDefaults::standardUserDefaults()->registerDefaults(defaults);
        auto made = platform::create<VRNSorvinaDocumentController>();
        platform::DocumentType type;
        type.name = QStringLiteral("Sorvina Document");
        type.identifiers = {SorvinaDocumentType};
        type.extensions = {QStringLiteral("sorvina")};
        type.className = QStringLiteral("VRNSorvinaAppDocument");
        type.isPackage = true;
        made->setDocumentTypes({type});
        return made;
    }();
    return controller;
}

// A new document with that many pages, as File > New makes it (the page
// count of the new-document defaults is set first); null, with the error,
// when it cannot be made.
inline std::shared_ptr<VRNDocument> makeUntitledDocument(quint64 pages, platform::Error *error)
{
    const auto controller = documentController(); // registers the defaults
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    QVariantMap documentDefaults = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    documentDefaults.insert(KPLDefaultDocPageNumber, pages);
    defaults->setObject(documentDefaults, VRNSVDocumentDefaults);
    return std::dynamic_pointer_cast<VRNDocument>(
        controller->makeUntitledDocumentOfType(SorvinaDocumentType, error));
}

} // namespace appkittests
