#include "VRNSorvinaAppDocument.h"

#include "Dialogs/VRNKPLPrintAccessoryController/VRNKPLPrintAccessoryController.h"
#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"
#include "Views/Export/VRNSorvinaDocumentViewExport.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.Printing.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"

#include "Interface/SavePanel.h"
#include "Interface/View.h"
#include "Runtime/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>

namespace {

// The print panel: Qt's print dialog with the domain's accessories as tabs.
// Answers the print info the accessories edited when the user prints.
std::optional<platform::PrintInfo> runPrintPanel(VRNSorvinaAppDocument &document,
                                                 const platform::PrintInfo &printInfo,
                                                 QPrinter &printer, qint64 sheetCount)
{
    auto edited = std::make_shared<platform::PrintInfo>(printInfo);
    QList<platform::ViewControllerPtr> accessories;
    if (const auto domain = document.documentDomainUI())
        accessories = domain->printPanelAccessoryControllersForDocument(document).value_or(
            QList<platform::ViewControllerPtr>());
    printer.setPageLayout(printInfo.toPageLayout());
    // Printing to a file offers the document's name as a PDF where its
    // export would go (beside the saved document, else in the user's
    // documents), not Qt's print.pdf in the working folder. The name goes
    // to the print engine alone: through the printer it would also choose
    // the file over the printers.
    if (printer.outputFileName().isEmpty())
        printer.printEngine()->setProperty(
            QPrintEngine::PPK_OutputFileName,
            QDir(VRNSorvinaDocumentViewExport::exportFolderForDocument(&document).toLocalFile())
                .filePath(VRNSorvinaDocumentViewExport::pdfFileNameForDocument(document)));
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(document.displayName());
    QList<QWidget *> tabs;
    for (const platform::ViewControllerPtr &controller : accessories) {
        if (auto accessory =
                std::dynamic_pointer_cast<VRNKPLPrintAccessoryController>(controller)) {
            accessory->setPrintedPageCount(sheetCount);
            accessory->setPrintInfo(edited);
        }
        QWidget *tab = controller->view()->widget();
        tab->setWindowTitle(controller->title().isEmpty() ? document.displayName()
                                                          : controller->title());
        tabs.append(tab);
    }
    dialog.setOptionTabs(tabs);
    const bool printed = dialog.exec() == QDialog::Accepted;
    // The panel leaves the tabs to their controllers.
    for (QWidget *tab : tabs)
        tab->setParent(nullptr);
    if (!printed)
        return std::nullopt;
    return *edited;
}

} // namespace

bool VRNSorvinaAppDocument::printDocumentWithView(const platform::ObjectPtr &documentView,
                                                  const platform::PrintInfo &printInfo,
                                                  bool showsPrintPanel, platform::Error *error)
{
    auto view = std::dynamic_pointer_cast<VRNSorvinaDocumentView>(documentView);
    const auto controller =
        std::dynamic_pointer_cast<VRNPrintImposingController>(printImposingController());
    if (!view || !controller || !documentDomainUI())
        return false;
    platform::PrintInfo jobInfo = printInfo;
    if (!showsPrintPanel) {
        QString path = m_pdfDestination;
        m_pdfDestination.clear();
        if (path.isEmpty()) {
            platform::SavePanel panel;
            panel.setAllowedContentTypes({QStringLiteral("com.adobe.pdf")});
            panel.setDirectoryURL(VRNSorvinaDocumentViewExport::exportFolderForDocument(this));
            panel.setNameFieldStringValue(
                VRNSorvinaDocumentViewExport::pdfFileNameForDocument(*this));
            if (panel.runModal() != platform::ModalResponseOK)
                return false;
            path = panel.url().toLocalFile();
            VRNSorvinaDocumentViewExport::rememberExportFolder(
                QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        }
        controller->setPrintInfo(jobInfo);
        const bool written = VRNSorvinaDocumentViewPrinting::writePDF(*view, jobInfo, path, error);
        if (!written && error)
            presentError(*error);
        return written;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The info line's preview counts the sheets the view prints.
    const KPLDocViewPtr sheets = view->documentView();
    const std::optional<platform::PrintInfo> chosen =
        runPrintPanel(*this, printInfo, printer, sheets ? qint64(sheets->countOfSheetViews()) : 1);
    if (!chosen)
        return false; // cancelled: the document's print info stays as it was
    jobInfo = *chosen;
    controller->setPrintInfo(jobInfo);
    platform::Error failure;
    if (!VRNSorvinaDocumentViewPrinting::print(*view, jobInfo, printer, &failure)) {
        platform::setError(error, failure);
        presentError(failure);
        return false;
    }
    if (printer.outputFormat() == QPrinter::PdfFormat)
        VRNSorvinaDocumentViewExport::rememberExportFolder(
            QUrl::fromLocalFile(QFileInfo(printer.outputFileName()).absolutePath()));
    // The panel's settings stay with the document, on its own paper.
    platform::PrintInfo kept = jobInfo;
    kept.setPaper(printInfo.paperName(), printInfo.paperSize());
    setPrintInfo(kept);
    return true;
}
