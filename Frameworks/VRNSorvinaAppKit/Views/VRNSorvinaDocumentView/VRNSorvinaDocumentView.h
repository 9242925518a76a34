#pragma once

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNImposingController.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
// The pasteboard type of frames copied or dragged between document views.
#include "DocumentModel/KPLRepresentationController/KPLRepresentationGrabpointController.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"

#include "Documents/PrintInfo.h"
#include "Foundation/ValueTransformer.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class KPLDoc;
class VRNScalingScrollView;

namespace platform {
class Operation;
class OperationQueue;
} // namespace platform

// Posted by the canvas (object: the canvas, except for the text selection,
// whose object is the text editing state). The sheet, transform and geometry
// notifications come at most once per turn of the run loop; those and the
// page-layout one only while the canvas is the first responder of the main
// window.
extern const QString VRNSorvinaDocumentViewSheetsDidChangeNotification;
extern const QString VRNSorvinaDocumentViewTransformDidChangeNotification;
extern const QString VRNSorvinaDocumentViewGeometryDidChangeNotification;
extern const QString VRNSorvinaDocumentViewPageLayoutDidChangeNotification;
extern const QString VRNSorvinaDocumentViewTextSelectionDidChangeNotification;
extern const QString VRNSorvinaDocumentViewCurrentEditorObjectDidChangeNotification;

// Toolbar items the canvas registers (and one a domain may name).
extern const QString VRNGUIElementToggleInspectorVisibility;
extern const QString VRNGUIElementPrintDocument;
extern const QString VRNGUIElementOrderDocument;

// Display options of the canvas (drawFlags); 47 allows everything but
// overprint colours.
enum VRNSorvinaDocumentViewDrawFlag : quint64 {
    VRNDrawGrabpoints = 0x1,
    VRNDrawPageGuides = 0x2,
    VRNDrawDocumentGrid = 0x4,
    VRNDrawFrameGuides = 0x8,
    VRNDrawOverprint = 0x10,
    VRNDrawPageShadow = 0x20,
    VRNDrawPassThrough = quint64(1) << 30,
};

// The document window's canvas: the platform view in the editor's scroll
// view that shows one document. It does not draw the model itself: it owns
// the document view model and the core's light-weight view tree (the inner
// document view, whose subviews are the sheets) and hands drawing, hit
// testing and visible-rect changes to it.
//
// Imposing: an imposing controller (the editor pane, or the document's print
// imposing controller while printing; held weakly) says what is laid onto
// sheets; impose() replaces the sheets and stacks them 24 points apart.
//
// It is the host of the inner document view: selection, sheet, transform and
// geometry changes arrive in bursts and are coalesced to one handler per kind
// and turn of the run loop (end of turn, order 9999, common modes).
//
// Mouse and key events it does not handle go on along the responder chain,
// where the edit-mode manager stands right behind the canvas and hands them
// to the active edit mode.
//
// Ownership: the canvas owns the view model and the inner document view; the
// inner document view links back weakly. Main thread, except that
// scheduleUpdateOfPresentationLayer may rebuild on another queue; the view's
// lock guards the scheduled operation and the replacement of the inner
// document view.
class VRNSorvinaDocumentView : public VRNDocumentEditorDocumentView,
                               public VRNKPLDocViewProtocol,
                               public VRNKPLDocViewImposingProtocol,
                               public KPLDocControllerDelegate
{
    PLATFORM_OBJECT(VRNSorvinaDocumentView, VRNDocumentEditorDocumentView)

    VRNSorvinaDocumentView();
    explicit VRNSorvinaDocumentView(const platform::Rect &frame);
    ~VRNSorvinaDocumentView() override;
    void init() override;
    static std::shared_ptr<VRNSorvinaDocumentView>
    createForDocument(const std::shared_ptr<platform::Document> &document);

    // The frame-representations type, then TIFF, PDF, RTF, RTFD, string and
    // file names; also the dragged types the canvas registers for.
    static QStringList supportedPasteboardTypesOfClass();
    QStringList supportedPasteboardTypes() const override
    {
        return supportedPasteboardTypesOfClass();
    }

    // Setting nil while a document is shown first removes the inner document
    // view.
    void setDocument(const std::shared_ptr<platform::Document> &document) override;
    bool isFlipped() const override { return true; }
    // On screen every pass fills its dirty area with the desk first, so what
    // lies behind the canvas need not be painted.
    bool isOpaque() const override { return true; }

    // ---- Presentation layer
    // A view model for a VRNDocument whose model is a KPLDoc; null otherwise.
    virtual std::shared_ptr<KPLDocController> createDocumentViewModel();
    virtual KPLDocViewPtr createPresentationLayer(const QVariantMap &options,
                                                  const std::shared_ptr<KPLDocController> &model);
    // Drops the old layer and view model, makes new ones and answers the new
    // inner document view without installing it (null when there is no view
    // model).
    KPLDocViewPtr recreatePresentationLayer(const QVariantMap &options = {});
    void invalidatePresentationLayer();
    // Rebuilds on the queue, then installs, imposes and runs the handler on
    // the main thread. Dropped (the handler never runs) while another rebuild
    // or re-imposing is scheduled.
    void scheduleUpdateOfPresentationLayerOnQueue(platform::OperationQueue &queue,
                                                  std::function<void()> handler);
    std::shared_ptr<platform::Operation> scheduledImposingBlockOp() const;

    // VRNKPLDocViewProtocol
    KPLDocViewPtr documentView() const override;
    void setDocumentView(const KPLDocViewPtr &view) override;
    std::shared_ptr<KPLDocController> documentViewModel() const override;
    void setDocumentViewModel(const std::shared_ptr<KPLDocController> &model);
    std::shared_ptr<VRNImposingController> imposingController() const override
    {
        return m_imposingController.lock();
    }
    void setImposingController(const std::shared_ptr<VRNImposingController> &c) override
    {
        m_imposingController = c;
    }
    // The model root shown.
    std::shared_ptr<KPLDoc> documentModel() const;

    void invalidateTrackingAreas() override
    {
        VRNDocumentEditorDocumentView::invalidateTrackingAreas();
    }
    double magnification() const override;
    double effectiveMagnification() const override;
    void rulerOriginDidChange() override {}
    void textSelectionDidChange(platform::Object *sender) override;
    void selectionDidChange() override;
    void currentTransformDidChange() override;
    void currentGeometryDidChange() override;
    void currentPageLayoutDidChange() override;
    void currentSheetDidChange() override;
    void setNeedsDisplay() override { platform::View::setNeedsDisplay(true); }
    // Grown so that it is never empty and covers antialiased edges at any
    // magnification: zero extents by 2, out to whole units of the superview,
    // then by 0.5.
    void setNeedsDisplayInRect(const platform::Rect &rect) override;
    // That growth, for a rectangle in the superview's coordinates.
    static platform::Rect grownDirtyRect(const platform::Rect &rect);
    platform::Point convertPointToWindow(const platform::Point &point) const override
    {
        return convertPointToView(point, nullptr);
    }
    std::optional<platform::Rect> visibleRect() const override;
    bool presentError(const platform::Error &error) override;
    bool isDocumentEditor() const override { return true; }
    void documentSizeChanged(const platform::Size &size) override;
    bool cachesGrabpoints() const override { return true; }
    void setGrabpointCacheValid(bool valid) override
    {
        VRNDocumentEditorDocumentView::setGrabpointCacheValid(valid);
    }
    std::optional<quint64> snapPoint(platform::Point &point, platform::Rect *rect,
                                     quint64 snapType) override;

    // ---- Imposing: the imposing controller's answers for this view.
    VRNImposeConstraint *imposeConstraint();
    quint64 numberOfViewsToImpose() override;
    std::shared_ptr<KPXAbstractView>
    viewToBeImposedForIndex(quint64 index, const KPLDocViewPtr &rootView) override;
    std::optional<VRNPrintMarksInfo> printMarksInfoForImposedObject(const KPLSheetViewPtr &sheet,
                                                                    quint64 index) override;
    QVariantMap imposingAttributes() override;
    std::optional<platform::Rect> boundsOfViewToBeImposedForIndex(quint64 index) override;
    // Replaces the sheets of the inner document view by those the impose
    // constraint yields and stacks them; keeps the current sheet where it
    // can (clamped to the last sheet). Nothing changes without a constraint
    // or views to impose, or when no sheet results.
    void impose(const KPLDocViewPtr &view);
    // Sheets one below the other, the tops of their work areas 24 points
    // apart, centred on x = 0; the inner document view's bounds enclose them.
    void tileImposedObjects();
    // Grows the inner document view to the visible area when the sheets are
    // smaller (they stay centred), or back to the sheets' size.
    void fitToVisibleArea();
    // The size of the scroll view's visible area in this view's units.
    platform::Size clipSize() const;
    void scheduleImposing(const KPLDocViewPtr &view, platform::OperationQueue &queue,
                          std::function<void()> handler);
    static QVariantMap defaultImposingAttributes();

    // KPLDocControllerDelegate
    void documentViewModelNeedsDisplay(KPLDocController *controller) override;
    void documentViewModelNeedsReimposing(KPLDocController *controller) override;
    void documentViewModelPreparesForPageTransaction(KPLDocController *controller) override;

    // ---- Window and visible area
    void viewWillMoveToWindow(platform::Window *newWindow) override;
    void viewDidMoveToWindow() override;
    void documentVisibleRectChanged(const platform::Rect &rect) override;
    void magnificationDidChange() override;
    // Run after every change of magnification (the editor pane's zoom box).
    void setMagnificationHandler(std::function<void()> handler)
    {
        m_magnificationHandler = std::move(handler);
    }
    // Fits the current sheet into the visible area.
    void displayDefaultItems() override;
    void activeEditModeHasChanged() override;
    void documentHasBeenRevertedToSaved() override;
    platform::AffineTransform originTransform() const override;
    platform::AffineTransform inverseOriginTransform() const override;
    std::shared_ptr<KPLDocViewSelectionDescriptor> selectionDescriptor() const;

    // ---- Editor objects: this class has none; page views override.
    unsigned long long numberOfEditorObjects() const override { return 0; }
    unsigned long long indexOfCurrentEditorObject() const override { return NotFound; }
    virtual unsigned long long updateIndexOfCurrentEditorObject() { return NotFound; }
    virtual QVariant displayObjectForEditorObjectIndex(unsigned long long) { return 0; }
    virtual unsigned long long editorObjectIndexForDisplayObject(const QVariant &) { return 0; }
    virtual platform::ObjectPtr editorObjectForIndex(unsigned long long) { return nullptr; }
    virtual unsigned long long indexOfEditorObject(const platform::ObjectPtr &) { return NotFound; }
    // Posts the current-editor-object notification.
    virtual void setCurrentEditorObjectIndex(unsigned long long index, bool zoomToFit);
    void setCurrentEditorObject(const platform::ObjectPtr &object, bool zoomToFit);

    // ---- Actions (VRNSorvinaDocumentView.Actions.cpp)
    void toggleOverprintVisibility(platform::Object *sender);
    void toggleHelplineGridVisibility(platform::Object *sender);
    void toggleHelplineGridSnapping(platform::Object *sender);
    void showDocumentGridEditor(platform::Object *sender);
    void toggleFrameHelplineVisibility(platform::Object *sender);
    void toggleHelplineVisibility(platform::Object *sender);
    void toggleSmartGuides(platform::Object *sender);
    void toggleHelplineSnapping(platform::Object *sender);
    void toggleHelplineProtecting(platform::Object *sender);
    void showHelplineParameterDialog(platform::Object *sender);
    void toggleInspectorVisibility(platform::Object *sender);
    void zoomToSelection(platform::Object *sender);
    void zoomIn(platform::Object *sender);
    void zoomOut(platform::Object *sender);
    void zoomSizeToFit(platform::Object *sender);
    void zoomToFitSheet(platform::Object *sender);
    void zoomToFitPageContainers(platform::Object *sender);
    void zoomFullSize(platform::Object *sender);
    // A pinch scales the magnification by one plus its change, keeping the
    // centre; a rotation gesture is taken and does nothing.
    void magnifyWithEvent(const platform::Event &event) override;
    void rotateWithEvent(const platform::Event &event) override;
    void updateTextFields(platform::Object *sender);
    void editFrameMask(platform::Object *sender);
    // Page Up and Page Down: the previous or next sheet becomes current and
    // its top is scrolled into view.
    void scrollPageUp(platform::Object *sender);
    void scrollPageDown(platform::Object *sender);
    void keyDown(const platform::Event &event) override;
    void keyUp(const platform::Event &event) override;

    // The canvas itself recomputes no fields: a text being edited does
    // (its text view answers the action first), so here the item is off
    // unless a subclass recomputes them.
    virtual bool canUpdateTextFields() const { return false; }
    bool canEditFrameMask() const;
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;
    // Shows the items (grab points, sheets, frame or spread views, spread,
    // page or frame representations: the first kind present decides), fitting
    // them into the visible area or scrolling them to its centre.
    void displayItems(const QVariantList &items, bool zoomTo) override;
    bool shouldDisplayItems(const QVariantList &) override { return false; }
    QList<std::shared_ptr<VRNGrabpointRepresentation>>
    selectedGrabpointsForOperationMask(unsigned long long mask, bool ignoreFixed) override;
    // The zoom step of zoom in and out, in percent (a missing or unusable
    // setting reads as 200).
    static double zoomInOutGradation();
    // Adds the canvas's toolbar elements to the shared toolbar manager (once).
    static void registerGUIElements();

    // ---- Drawing (VRNSorvinaDocumentView.Draw.cpp)
    quint64 drawFlags() const { return m_drawFlags; }
    void setDrawFlags(quint64 flags);
    std::shared_ptr<platform::ValueTransformer> colorTransformer() const
    {
        return m_colorTransformer;
    }
    void setColorTransformer(const std::shared_ptr<platform::ValueTransformer> &transformer)
    {
        m_colorTransformer = transformer;
    }
    // The display flags of a pass into the context (the word the inner
    // document view draws with), and the colour transformer the pass uses.
    quint64 displayFlagsForContext(const platform::GraphicsContext &context,
                                   std::shared_ptr<platform::ValueTransformer> *transformer) const;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
    bool grabpointsEditable() const;
    void setGrabpointsEditable(bool editable);
    std::shared_ptr<platform::Menu> menuForEvent(const platform::Event &event) override;

    // The print info of the last pagination (kept by the printing code).
    const std::optional<platform::PrintInfo> &previousPrintInfo() const
    {
        return m_previousPrintInfo;
    }
    void setPreviousPrintInfo(const std::optional<platform::PrintInfo> &info)
    {
        m_previousPrintInfo = info;
    }

protected:
    // The enclosing scaling scroll view, or null.
    VRNScalingScrollView *scalingScrollView() const;
    // Shows a rectangle in document coordinates (fit or centre).
    void showDocumentRect(const platform::Rect &rect, bool zoomTo);

private:
    enum class Change { Selection, Sheet, Transform, Geometry };
    bool isFirstResponderOfMainWindow() const;
    void scheduleChangeHandler(Change change);
    void handleChange(Change change);
    void stepSheet(int delta);
    std::shared_ptr<KPLDocControllerDelegate> delegateHandle();
    bool toggleDocumentAttribute(const QString &key);
    bool documentAttribute(const QString &key) const;

    bool displayGrabpointReps(const QVariantList &items, bool zoomTo);
    bool displaySheetViews(const QVariantList &items, bool zoomTo);
    bool displayFrameViews(const QVariantList &items, bool zoomTo);
    bool displayPageContainerViews(const QVariantList &items, bool zoomTo);
    bool displayPageContainerRepresentations(const QVariantList &items, bool zoomTo);
    bool displayPageRepresentations(const QVariantList &items, bool zoomTo);
    bool displayFrameRepresentations(const QVariantList &items, bool zoomTo);

    quint64 m_drawFlags = 47;
    bool m_selectionChanged = false;
    bool m_sheetChanged = false;
    bool m_transformChanged = false;
    bool m_geometryChanged = false;
    std::shared_ptr<platform::ValueTransformer> m_colorTransformer;
    std::optional<platform::PrintInfo> m_previousPrintInfo;
    std::weak_ptr<VRNImposingController> m_imposingController;
    std::shared_ptr<KPLDocController> m_documentViewModel;
    KPLDocViewPtr m_docView;
    std::shared_ptr<platform::Operation> m_scheduledOp;
    // Guards the scheduled operation and the inner document view.
    mutable std::recursive_mutex m_viewLock;
    bool m_observingWindow = false;
    std::function<void()> m_magnificationHandler;
    // The size of the stacked sheets (points), before fitting.
    platform::Size m_sheetsSize;
    bool m_fitScheduled = false;
};

using VRNSorvinaDocumentViewPtr = std::shared_ptr<VRNSorvinaDocumentView>;
