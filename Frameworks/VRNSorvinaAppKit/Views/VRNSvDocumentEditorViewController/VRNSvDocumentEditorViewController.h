#pragma once

#include "DocumentModel/KPLDocView/VRNImposingController.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/VRNObjectSelector/VRNObjectSelector.h"

#include "Interface/Menu.h"

class QORTBorderedView;
class VRNDocumentEditorScrollView;
class VRNPrintImposingController;
class VRNSorvinaDocumentView;
class VRNZoomComboBox;

namespace platform {
class PopUpButton;
}

// The pane's answers as an editor kind: identifier
// "org.vrn.sorvina.editor.pages", title "Pages", rank 0; it shows documents
// that have a model root.
class VRNSvDocumentEditorViewControllerClassSide : public VRNEditorViewControllerClassSide
{
public:
    VRNSvDocumentEditorViewControllerClassSide();
    bool validateForRepresentedObject(const QVariant &object) const override;
};

// The editor pane of a document window: the document scroll view with the
// canvas (VRNSorvinaDocumentView) and, below it, a status bar with the editor
// chooser, the zoom box and the page navigator. It keeps the zoom box and the
// magnification in step, moves between the canvas's editor objects (pages),
// lists the editors that can show the document, and is the canvas's imposing
// controller: one sheet per layout page, with the document's print marks.
//
// Page editors of the layout plug-in subclass it: they run this loadView
// first, then install their own document view and imposing answers.
//
// The status bar controls and the canvas are owned by the pane's view tree;
// the outlets are weak. Main thread.
class VRNSvDocumentEditorViewController : public VRNDocumentEditorViewController,
                                          public VRNImposingController,
                                          public VRNObjectSelectorDelegate
{
    PLATFORM_OBJECT(VRNSvDocumentEditorViewController, VRNDocumentEditorViewController)

    VRNSvDocumentEditorViewController();
    ~VRNSvDocumentEditorViewController() override;

    // The canvas (null until the view is loaded, or when a subclass installs
    // another kind of document view).
    std::shared_ptr<VRNSorvinaDocumentView> sorvinaDocumentView() const;
    void setDocumentView(const VRNDocumentEditorDocumentViewPtr &view);

    void setDocument(const std::shared_ptr<platform::Document> &document) override;
    void becomeCurrentEditorViewController() override;
    void resignCurrentEditorViewController() override;
    // Rebuilds the canvas's presentation layer on the main queue.
    void scheduleReloadDataWithCompletionHandler(std::function<void()> handler) override;

    // ---- Zoom box: the factor shown is the magnification times the backing
    // scale over the screen's resolution factor.
    void setZoomBoxValue(double magnification);
    double zoomFactorForMagnification(double magnification) const;
    double magnificationForZoomFactor(double zoomFactor) const;
    void zoomComboBoxAction(platform::Object *sender);

    // ---- Navigator
    long indexOfEditorObject() const;
    void updateObjectSelector();
    void objectSelectorAction(platform::Object *sender);
    bool objectSelectorShouldChangeToIndex(VRNObjectSelector &selector, long index) override;
    std::optional<QVariant> objectSelectorDisplayObjectForIndex(VRNObjectSelector &selector,
                                                                long index) override;
    std::optional<long> objectSelectorIndexForDisplayObject(VRNObjectSelector &selector,
                                                            const QVariant &object) override;

    // ---- Editor chooser: the registered document editors that accept the
    // document, this pane's own kind checked and selected.
    void updateEditorChooser();
    void chooseEditor(platform::Object *sender);

    // ---- Imposing (only for this pane's own document view, except where
    // noted)
    VRNImposeConstraint *imposeConstraintForDocView(VRNKPLDocViewProtocol &host) override;
    quint64 numberOfViewsToImposeForDocView(VRNKPLDocViewProtocol &host) override;
    std::shared_ptr<KPXAbstractView>
    viewToBeImposedForIndex(quint64 index, const std::shared_ptr<KPLDocView> &rootView,
                            VRNKPLDocViewProtocol &host) override;
    std::optional<platform::Rect>
    boundsOfViewToBeImposedForIndex(quint64 index, VRNKPLDocViewProtocol &host) override;
    // For any document view: the domain's marks, else the print info's,
    // else the view model's.
    std::optional<VRNPrintMarksInfo>
    printMarksInfoForImposedObject(VRNKPLDocViewProtocol &host,
                                   const std::shared_ptr<KPLSheetView> &sheet,
                                   quint64 index) override;
    QVariantMap imposingAttributesForDocView(VRNKPLDocViewProtocol &host) override;
    std::optional<platform::PrintInfo>
    imposingPrintInfoForDocView(VRNKPLDocViewProtocol &host) override;

    // Outlets.
    std::shared_ptr<platform::PopUpButton> editorViewControllerSelector() const
    {
        return m_editorSelector.lock();
    }
    std::shared_ptr<QORTBorderedView> statusBorderedView() const { return m_statusBar.lock(); }
    std::shared_ptr<VRNZoomComboBox> zoomComboBox() const { return m_zoomBox.lock(); }
    std::shared_ptr<VRNObjectSelector> objectSelector() const { return m_objectSelector.lock(); }

    // Registers this pane with the editor registry and makes it the kind new
    // document windows show when no other kind was chosen.
    static void registerAsDefaultEditor();

protected:
    void loadView() override;
    // The scroll view that holds the canvas (a subclass may give one with
    // rulers).
    virtual std::shared_ptr<VRNDocumentEditorScrollView>
    makeDocumentScrollView(const platform::Rect &frame);

private:
    bool isOwnDocumentView(VRNKPLDocViewProtocol &host) const;
    void buildStatusBar(platform::View &root, double height);

    std::weak_ptr<platform::PopUpButton> m_editorSelector;
    std::weak_ptr<QORTBorderedView> m_statusBar;
    std::weak_ptr<VRNZoomComboBox> m_zoomBox;
    std::weak_ptr<VRNObjectSelector> m_objectSelector;
    // Pages of the document being imposed, read once per imposing pass.
    std::shared_ptr<VRNPrintImposingController> m_pages;
};
