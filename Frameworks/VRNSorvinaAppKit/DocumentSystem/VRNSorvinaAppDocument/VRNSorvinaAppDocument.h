#pragma once

#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include <optional>

class VRNDocumentDomainUIProtocol;

// The application framework's document class, between the core document
// (VRNDocument) and the program's document. It adds what a document needs
// of its domain's interface side: printing goes through the view its domain
// makes for printing, and a domain without an interface side offers no
// printing and no page-layout panel.
//
// Main thread; owned like every document by its document controller.
class VRNSorvinaAppDocument : public VRNDocument
{
    PLATFORM_OBJECT(VRNSorvinaAppDocument, VRNDocument)

    VRNSorvinaAppDocument();
    ~VRNSorvinaAppDocument() override;

    // The interface side of the document's domain, or null.
    std::shared_ptr<VRNDocumentDomainUIProtocol> documentDomainUI() const;

    // Whether the page-layout panel may be shown: only for a domain with an
    // interface side.
    bool preparePageLayout();
    // The page-layout panel (paper, orientation, scale and the domain's
    // print accessories) as a sheet on the document's window, modal without
    // one; a beep when it may not be shown or a sheet is up already.
    void runPageLayout(platform::Object *sender);
    // Whether the document can print now: a domain with an interface side
    // that makes a view to print with, and a print imposing controller.
    bool canPrint() const;
    // The document's domain's view for printing; null when there is none.
    platform::ObjectPtr createDocumentViewForPrinting() const;

    // The print actions; each presents nothing and answers false while the
    // document cannot print (see canPrint).
    bool printDocument(platform::Object *sender);
    bool saveDocumentAsPDFTo(platform::Object *sender);

    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;

    // Closing ends the edit modes working on the document first.
    void close() override;
    // Revert to Saved: the edit modes working on the document end before
    // its model is read anew; once a new model replaced the old one, every
    // editor of the document's windows rebuilds its views from it.
    bool revertToContentsOfURL(const QUrl &url, const QString &typeName,
                               platform::Error *error) override;
    void documentModelWasReplaced() override;

    // Prints the view (a canvas made for printing) through the print panel
    // with the domain's accessory, or, without the panel, into a PDF file
    // chosen in a save panel. After a printed job the document keeps the
    // panel's settings with its own paper size; a cancelled job keeps the
    // print info as it was. (VRNSorvinaAppDocument.Printing.cpp)
    bool printDocumentWithView(const platform::ObjectPtr &documentView,
                               const platform::PrintInfo &printInfo, bool showsPrintPanel,
                               platform::Error *error) override;
    // Where "Save as PDF" writes without asking (tests and scripted saves);
    // empty: a save panel asks.
    void setPDFDestinationForNextJob(const QString &path) { m_pdfDestination = path; }

    // Keyboard shortcuts of styles. A key code with modifier flags is taken
    // when a style of any of the document's style managers has it. A
    // shortcut (VRNShortcutKeyCodeKey, VRNShortcutModifierFlagsKey) that is
    // taken cannot be recorded: false with an error naming the style.
    bool isKeyCodeTaken(quint16 keyCode, quint64 modifierFlags) const;
    bool canRecordShortcut(const QVariantMap &shortcut, platform::Error *error) const;

private:
    QString m_pdfDestination;
    std::optional<QString> styleNameWithShortcut(quint16 keyCode, quint64 modifierFlags) const;
};
