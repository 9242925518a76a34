#include "AppKitTestDocuments.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "VRNSorvinaCore.h"

#include "Foundation/UndoManager.h"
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

std::shared_ptr<VRNDocument> untitledDocument(quint64 pages, double width, double height)
{
    documentController(); // registers the defaults
    if (width > 0 && height > 0) {
        const auto defaults = platform::UserDefaults::standardUserDefaults();
        QVariantMap settings = defaults->dictionaryForKey(VRNSVDocumentDefaults);
        settings.insert(KPLDefaultDocDoublePages, false);
        settings.insert(KPLDefaultDocPageSizeWidth, width);
        settings.insert(KPLDefaultDocPageSizeHeight, height);
        defaults->setObject(settings, VRNSVDocumentDefaults);
    }
    const auto document = untitledDocumentWithPages(pages);
    if (document)
        document->undoManager()->disableUndoRegistration();
    return document;
}

} // namespace appkittests
