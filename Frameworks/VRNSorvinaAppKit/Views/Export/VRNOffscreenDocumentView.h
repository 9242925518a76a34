#pragma once

#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"

#include "Runtime/Object.h"

#include <memory>
#include <vector>

class VRNDocument;

// A host of a document view (KPLDocView) that is never shown: it imposes the
// document through an imposing controller (the document's print imposing
// controller unless another is set) and answers the view questions of a
// window-less host. Output paths use it: export and thumbnails of documents
// without a window, printing, benchmarks.
//
// Owns its document view; holds the view model strongly for as long as it
// lives (it is made for one piece of work). Main thread.
class VRNOffscreenDocumentView : public platform::Object,
                                 public VRNKPLDocViewProtocol,
                                 public VRNKPLDocViewImposingProtocol
{
    PLATFORM_OBJECT(VRNOffscreenDocumentView, platform::Object)

    VRNOffscreenDocumentView() = default;

    // A host for the document's view model with a new document view, not
    // imposed yet; null without a model.
    template <typename T = VRNOffscreenDocumentView>
    static std::shared_ptr<T> createForDocument(VRNDocument &document)
    {
        auto host = platform::create<T>();
        return host->setUpForDocument(document) ? host : nullptr;
    }
    // Imposes the document onto sheets; false when nothing was imposed.
    bool impose();

    // ---- VRNKPLDocViewProtocol
    void invalidateTrackingAreas() override {}
    double magnification() const override { return 1; }
    double effectiveMagnification() const override { return 1; }
    void rulerOriginDidChange() override {}
    void textSelectionDidChange(platform::Object *) override {}
    void selectionDidChange() override {}
    void currentTransformDidChange() override {}
    void currentGeometryDidChange() override {}
    void currentPageLayoutDidChange() override {}
    void currentSheetDidChange() override {}
    std::shared_ptr<KPLDocView> documentView() const override { return m_documentView; }
    void setDocumentView(const std::shared_ptr<KPLDocView> &view) override
    {
        m_documentView = view;
    }
    std::shared_ptr<KPLDocController> documentViewModel() const override { return m_viewModel; }
    std::shared_ptr<VRNImposingController> imposingController() const override
    {
        return m_imposingController;
    }
    void setImposingController(const std::shared_ptr<VRNImposingController> &c) override
    {
        m_imposingController = c;
    }
    void setNeedsDisplay() override {}
    void setNeedsDisplayInRect(const platform::Rect &) override {}
    platform::Point convertPointToWindow(const platform::Point &point) const override
    {
        return point;
    }
    std::optional<platform::Rect> visibleRect() const override { return std::nullopt; }

    // ---- VRNKPLDocViewImposingProtocol: the imposing controller's answers.
    quint64 numberOfViewsToImpose() override;
    std::shared_ptr<KPXAbstractView>
    viewToBeImposedForIndex(quint64 index, const std::shared_ptr<KPLDocView> &rootView) override;
    std::optional<VRNPrintMarksInfo>
    printMarksInfoForImposedObject(const std::shared_ptr<KPLSheetView> &sheet,
                                   quint64 index) override;
    std::optional<platform::Rect> boundsOfViewToBeImposedForIndex(quint64 index) override;

protected:
    bool setUpForDocument(VRNDocument &document);

private:
    std::shared_ptr<KPLDocController> m_viewModel;
    std::shared_ptr<KPLDocView> m_documentView;
    std::shared_ptr<VRNImposingController> m_imposingController;
    // The long texts' shaping started while the views are made.
    std::vector<std::shared_ptr<void>> m_shapingAhead;
};
