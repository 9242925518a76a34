#pragma once

// A document of two pages whose pipe of text frames is shown by a document
// view in a real window, for the text editing tests.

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

// The platform view that shows the document view: it imposes the pages,
// draws the view tree at its zoom and hands key events to the text being
// edited.
class TextHost : public platform::View,
                 public VRNKPLDocViewProtocol,
                 public VRNKPLDocViewImposingProtocol
{
    PLATFORM_OBJECT(TextHost, platform::View)
public:
    TextHost() = default;
    explicit TextHost(const platform::Rect &frame) : platform::View(frame) {}

    std::weak_ptr<KPLDocController> model;
    KPLDocViewPtr docView;
    std::shared_ptr<VRNImposingController> imposing;
    std::shared_ptr<platform::ScrollView> scroller;
    double zoom = 1.0;
    int textSelectionChanges = 0;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const platform::Event &event) override;
    void mouseDown(const platform::Event &event) override;
    void invalidateTrackingAreas() override {}
    double magnification() const override { return zoom; }
    double effectiveMagnification() const override { return zoom; }
    void rulerOriginDidChange() override {}
    void textSelectionDidChange(platform::Object *) override { ++textSelectionChanges; }
    void selectionDidChange() override {}
    void currentTransformDidChange() override {}
    void currentGeometryDidChange() override {}
    void currentPageLayoutDidChange() override {}
    void currentSheetDidChange() override {}
    KPLDocViewPtr documentView() const override { return docView; }
    void setDocumentView(const KPLDocViewPtr &view) override { docView = view; }
    std::shared_ptr<KPLDocController> documentViewModel() const override { return model.lock(); }
    std::shared_ptr<VRNImposingController> imposingController() const override { return imposing; }
    void setImposingController(const std::shared_ptr<VRNImposingController> &c) override
    {
        imposing = c;
    }
    void setNeedsDisplay() override { platform::View::setNeedsDisplay(true); }
    void setNeedsDisplayInRect(const platform::Rect &rect) override
    {
        platform::View::setNeedsDisplayInRect(rect);
    }
    platform::Point convertPointToWindow(const platform::Point &point) const override
    {
        return convertPointToView(point, nullptr);
    }
    std::optional<platform::Rect> visibleRect() const override;
    bool isDocumentEditor() const override { return true; }
    void documentSizeChanged(const platform::Size &size) override
    {
        setFrameSize({size.width * zoom, size.height * zoom});
        setBoundsSize(size);
    }
    quint64 numberOfViewsToImpose() override;
    std::shared_ptr<KPXAbstractView> viewToBeImposedForIndex(quint64 index,
                                                             const KPLDocViewPtr &root) override;
    std::optional<VRNPrintMarksInfo> printMarksInfoForImposedObject(const KPLSheetViewPtr &sheet,
                                                                    quint64 index) override;
    std::optional<platform::Rect> boundsOfViewToBeImposedForIndex(quint64 index) override;
    void drawRect(const platform::Rect &dirty, platform::GraphicsContext &context) override;

    // The sharing whose text is being edited, or null.
    std::shared_ptr<KPLTextContainerViewSharing> editedSharing() const;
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

    VRNTextStoragePtr storage() const;
    void setText(const QString &text);
    // The text container view of the frame's first column.
    KPLTextContainerViewPtr viewOfFrame(int index) const;
    std::shared_ptr<KPLTextContainerViewSharing> sharing() const;
    QImage grab() const;
    void settle(int ms = 30) const;
};

// The image size dialog while it runs modally, else null.
std::shared_ptr<VRNImageAttachmentDialog> runningImageDialog();

} // namespace texteditingtests
