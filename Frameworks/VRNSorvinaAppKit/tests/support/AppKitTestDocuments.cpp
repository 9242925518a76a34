#include "AppKitTestDocuments.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "VRNSorvinaCore.h"

#include "Foundation/UserDefaults.h"

#include <gtest/gtest.h>

namespace appkittests {

std::shared_ptr<VRNSorvinaDocumentController> documentController()
{
    static const auto controller = [] {
        platform::UserDefaults::standardUserDefaults()->registerDefaults(
            VRNSorvinaCore::defaultValues());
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

std::shared_ptr<VRNDocument> untitledDocumentWithPages(quint64 pages)
{
    const auto controller = documentController(); // registers the defaults
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    QVariantMap documentDefaults = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    documentDefaults.insert(KPLDefaultDocPageNumber, pages);
    defaults->setObject(documentDefaults, VRNSVDocumentDefaults);
    platform::Error error;
    const auto document = std::dynamic_pointer_cast<VRNDocument>(
        controller->makeUntitledDocumentOfType(SorvinaDocumentType, &error));
    EXPECT_NE(document, nullptr) << error.localizedDescription().toStdString();
    return document;
}

} // namespace appkittests
