#pragma once

#include "AppKit/QORProcessingWindow/QORProgress.h"
#include "Documents/DocumentController.h"

class KPLGenericStyleManager;
class VRNSorvinaDocumentView;
class KPLShadowStyleServer;
class KPLStrokeStyleServer;
class KPLVectorShapeServer;
class VRNDocument;

// The application framework's document controller; the program makes its
// own subclass the shared document controller at launch. Making it makes the
// built-in domain the domain server's default domain. It makes untitled
// documents for a domain and its settings (the platform's untitled hook asks
// the selected domain), shows a processing window while a document opens,
// and gives the plug-ins the shape and style servers and the current
// document's style managers.
//
// Main thread. The servers are process-wide; the controller holds them for
// its life.
class VRNSorvinaDocumentController : public platform::DocumentController
{
    PLATFORM_OBJECT(VRNSorvinaDocumentController, platform::DocumentController)

    VRNSorvinaDocumentController();
    ~VRNSorvinaDocumentController() override;
    void init() override;

    // The new-document action ("newDocument:"): the new-blank-document
    // assistant, which makes the document the user sets up.
    void runNewDocumentAssistant(platform::Object *sender);

    // The shared controller when it is one of this framework's, else null.
    static std::shared_ptr<VRNSorvinaDocumentController> sharedSorvinaDocumentController();

    // A new untitled document of the type for a domain, set up from the
    // settings, not yet added; null when the type's class is no VRNDocument
    // (no error) or the model cannot be made (the error).
    std::shared_ptr<VRNDocument> makeUntitledDocumentOfType(const QString &type,
                                                            const QString &domainIdentifier,
                                                            const QVariantMap &settings,
                                                            platform::Error *error);
    // The same, added, and shown when display is true.
    std::shared_ptr<VRNDocument> openUntitledDocumentAndDisplay(bool display,
                                                                const QString &domainIdentifier,
                                                                const QVariantMap &settings,
                                                                platform::Error *error);
    // The platform's hook: the selected domain makes the document.
    platform::DocumentPtr makeUntitledDocumentOfType(const QString &type,
                                                     platform::Error *error) override;

    // Opens with the processing window ("LoadHeadlineText") showing an
    // indeterminate progress that cannot be cancelled; the window is hidden
    // before the completion runs, whatever the outcome.
    void openDocumentWithContentsOfURL(const QUrl &url, bool display, OpenCompletion completion);
    // The progress of the document being opened (main thread), or null:
    // readers set its description to say what they do.
    static QORProgressPtr currentProgress();

    // The document's domain's own default toolbar items, or none.
    virtual QStringList
    defaultToolbarItemIdentifiersForDocument(VRNDocument &document,
                                             const platform::ObjectPtr &toolbar);

    std::shared_ptr<KPLVectorShapeServer> vectorShapeServer() const { return m_vectorShapeServer; }
    std::shared_ptr<KPLStrokeStyleServer> strokeStyleServer() const { return m_strokeStyleServer; }
    std::shared_ptr<KPLShadowStyleServer> shadowStyleServer() const { return m_shadowStyleServer; }

    // The current document's style manager for a style class name (null
    // without a current document of this framework).
    std::shared_ptr<KPLGenericStyleManager>
    currentStyleManagerForUsedClass(const QString &className) const;
    std::shared_ptr<KPLGenericStyleManager> currentColorManager() const;
    std::shared_ptr<KPLGenericStyleManager> currentTextStyleManager() const;
    std::shared_ptr<KPLGenericStyleManager> currentTextParagraphStyleManager() const;
    std::shared_ptr<KPLGenericStyleManager> currentShadowStyleManager() const;
    std::shared_ptr<KPLGenericStyleManager> currentFillStyleManager() const;
    std::shared_ptr<KPLGenericStyleManager> currentLineStyleManager() const;
    std::shared_ptr<KPLGenericStyleManager> currentFrameStyleManager() const;
    std::shared_ptr<KPLGenericStyleManager> currentTextReplacementStyleManager() const;
    std::shared_ptr<KPLGenericStyleManager> currentNumberingStyleManager() const;
    // The canvas that has the keyboard in the main window; null when a text
    // view, another control or nothing has it.
    static std::shared_ptr<VRNSorvinaDocumentView> currentDocumentView();

private:
    std::shared_ptr<KPLVectorShapeServer> m_vectorShapeServer;
    std::shared_ptr<KPLStrokeStyleServer> m_strokeStyleServer;
    std::shared_ptr<KPLShadowStyleServer> m_shadowStyleServer;
};
