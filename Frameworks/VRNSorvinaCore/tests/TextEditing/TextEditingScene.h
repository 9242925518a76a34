#pragma once

// A document of two pages whose pipe of text frames is shown by a document
// view in a real window, for the text editing tests.

#include "DocViewTestHost.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Interface/ScrollView.h"
#include "Interface/View.h"
#include "Interface/Window.h"

#include <QImage>

class VRNImageAttachmentDialog;

namespace texteditingtests {

// The platform view that shows the document view: it imposes one sheet per
// spread, draws the view tree at its zoom and hands key events to the text
// being edited.
class TextHost : public coretests::DocViewTestHost<>
{
    PLATFORM_OBJECT(TextHost, coretests::DocViewTestHost<>)
public:
    using DocViewTestHost::DocViewTestHost;

    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const platform::Event &event) override;
    void mouseDown(const platform::Event &event) override;
    // A drag goes to the view the button went down in.
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;

    // The sharing whose text is being edited, or null.
    std::shared_ptr<KPLTextContainerViewSharing> editedSharing() const;

private:
    std::weak_ptr<KPLTextContainerView> m_pressed;
};

// Two pages; frames of 150 x 60 points: two on the first page, the rest on
// the second, all linked into one pipe.
struct TextScene
{
    explicit TextScene(int frameCount = 3, double zoom = 1.0);
    ~TextScene();

    coretests::TestDomainScope domains;
    VRNDocumentPtr document;
    KPLDocPtr model;
    KPLPageLayoutManagerPtr layout;
    QList<KPLFrameRepresentationPtr> frames;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<TextHost> host;

    // The document shown once more, in a window and document view of its
    // own (closed with the scene).
    void openSecondWindow();
    std::shared_ptr<platform::Window> secondWindow;
    std::shared_ptr<TextHost> secondHost;

    VRNTextStoragePtr storage() const;
    void setText(const QString &text);
    // The text container view of the frame's first column (in the second
    // window's document view when asked).
    KPLTextContainerViewPtr viewOfFrame(int index, bool inSecondWindow = false) const;
    // A second view tree of the frame in the same document view (the caller
    // keeps it) and the text container view in it.
    KPLTextContainerViewPtr viewInNewTreeOfFrame(int index, KPXAbstractViewPtr *tree) const;
    std::shared_ptr<KPLTextContainerViewSharing> sharing() const;
    QImage grab() const;
    QImage grabSecondWindow() const;
    void settle(int ms = 30) const;

private:
    void showInWindow(const platform::Rect &frame, double zoomFactor,
                      std::shared_ptr<platform::Window> *shownWindow,
                      std::shared_ptr<TextHost> *shownHost) const;
};

// The image size dialog while it runs modally, else null.
std::shared_ptr<VRNImageAttachmentDialog> runningImageDialog();

} // namespace texteditingtests
