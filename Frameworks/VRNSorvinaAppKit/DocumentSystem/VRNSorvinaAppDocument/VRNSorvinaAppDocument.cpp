#include "VRNSorvinaAppDocument.h"

#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include "Interface/Responder.h"
#include "Runtime/Log.h"

PLATFORM_DEFINE_CLASS(VRNSorvinaAppDocument, [](platform::Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("printDocument:"),
                [](platform::Object &target, platform::Object *sender) {
                    static_cast<VRNSorvinaAppDocument &>(target).printDocument(sender);
                });
    c.addAction(QStringLiteral("saveDocumentAsPDFTo:"),
                [](platform::Object &target, platform::Object *sender) {
                    static_cast<VRNSorvinaAppDocument &>(target).saveDocumentAsPDFTo(sender);
                });
})

VRNSorvinaAppDocument::VRNSorvinaAppDocument() = default;
VRNSorvinaAppDocument::~VRNSorvinaAppDocument() = default;

std::shared_ptr<VRNDocumentDomainUIProtocol> VRNSorvinaAppDocument::documentDomainUI() const
{
    return std::dynamic_pointer_cast<VRNDocumentDomainUIProtocol>(documentDomain());
}

bool VRNSorvinaAppDocument::preparePageLayout()
{
    return documentDomainUI() != nullptr;
}

platform::ObjectPtr VRNSorvinaAppDocument::createDocumentViewForPrinting() const
{
    const auto domain = documentDomain();
    const auto model = this->model();
    if (!domain || !model || !documentDomainUI())
        return nullptr;
    return domain->createDocumentViewForPrintingDocument(*model, printInfo());
}

bool VRNSorvinaAppDocument::canPrint() const
{
    return printImposingController() && createDocumentViewForPrinting();
}

bool VRNSorvinaAppDocument::printDocument(platform::Object *)
{
    if (!documentDomainUI())
        return false;
    if (!printImposingController()) {
        platform::log(QStringLiteral("Cannot print. Print imposing controller is missing."));
        return false;
    }
    const platform::ObjectPtr view = createDocumentViewForPrinting();
    if (!view)
        return false;
    platform::Error error;
    return printDocumentWithView(view, printInfo(), true, &error);
}

bool VRNSorvinaAppDocument::saveDocumentAsPDFTo(platform::Object *sender)
{
    return printDocument(sender);
}

bool VRNSorvinaAppDocument::validateUserInterfaceItem(const platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == QLatin1String("printDocument:") ||
        action == QLatin1String("saveDocumentAsPDFTo:"))
        return canPrint();
    if (action == QLatin1String("runPageLayout:"))
        return documentDomainUI() != nullptr;
    return VRNDocument::validateUserInterfaceItem(item);
}
