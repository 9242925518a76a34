#pragma once

#include "AppKit/VRNTextRulerEditor/VRNTextRulerEditor.h"
#include "AppKit/Views/VRNOverlayView/VRNOverlayViewController.h"

#include <QList>

#include <memory>

class KPLTextContainerViewSharing;
class QORArrayController;
class QORBindings;
class VRNTextAttributeRunProxy;

// The paragraph ruler that floats over the document scroll view just above
// the frame holding the insertion point while text is edited with text
// rulers on. Its view is a VRNTextRulerEditor; it shows the indents, tab
// stops and writing direction of the selected paragraphs (the attribute run
// proxies the sharing hands it; values that differ between them show as 0)
// in the text ruler unit at the scroll view's magnification, and a marker
// the user moves is set on every proxy, each applying it to its paragraphs
// as one undoable change.
//
// The sharing owns the controller; the controller's link back is weak.
class VRNTextRulerOverlayViewController : public VRNOverlayViewController,
                                          public VRNTextRulerEditorDelegate
{
    PLATFORM_OBJECT(VRNTextRulerOverlayViewController, VRNOverlayViewController)

    static constexpr double Margin = 10.0; // points beside the frame, each side

    VRNTextRulerOverlayViewController();
    ~VRNTextRulerOverlayViewController() override;
    void initForTextContainerViewSharing(const std::shared_ptr<KPLTextContainerViewSharing> &s);
    std::shared_ptr<KPLTextContainerViewSharing> textContainerViewSharing() const
    {
        return m_sharing.lock();
    }

    void loadView() override;
    VRNTextRulerEditor *rulerEditor() const;

    QList<std::shared_ptr<VRNTextAttributeRunProxy>> attributeRunProxies() const
    {
        return m_proxies;
    }
    // The ruler's label colour follows the paragraph style of the proxies
    // ("selection.documentTextParagraphStyleViewModel.labelColor"): the
    // style's label colour when they share one, none otherwise.
    void setAttributeRunProxies(const QList<std::shared_ptr<VRNTextAttributeRunProxy>> &proxies);

    double rulerOrigin() const;
    void setRulerOrigin(double origin);
    double rulerWidth() const;
    void setRulerWidth(double width);
    unsigned long long rulerUnitType() const;
    void setRulerUnitType(unsigned long long unitType);
    double horizontalScaleFactor() const;
    void setHorizontalScaleFactor(double factor);
    double minWidth() const { return minSize().width; }
    void setMinWidth(double width) { setMinSize(platform::Size(width, minSize().height)); }

    // 10 points out on both sides of the frame, one point above its top
    // edge, as high as the ruler.
    platform::Rect overlayRectForProposedRect(const platform::Rect &rect) override;
    // Places the overlay, then takes the magnification, the text ruler unit
    // and the current text container's place in its frame.
    void updateForScrollView(VRNScrollView *scrollView) override;

    // The ruler's origin and width for a text container whose transformed
    // rectangle is t inside a frame whose transformed rectangle is f, at
    // magnification m.
    static std::pair<double, double> rulerOriginAndWidth(const platform::Rect &t,
                                                         const platform::Rect &f, double m);

    void textRulerEditorDidAddMarker(VRNTextRulerEditor &, VRNTextRulerMarker &) override;
    void textRulerEditorDidRemoveMarker(VRNTextRulerEditor &, VRNTextRulerMarker &) override;
    void textRulerEditorDidMoveMarker(VRNTextRulerEditor &, VRNTextRulerMarker &) override;

private:
    void showProxyValues();
    void applyRulerValues();

    std::weak_ptr<KPLTextContainerViewSharing> m_sharing;
    QList<std::shared_ptr<VRNTextAttributeRunProxy>> m_proxies;
    bool m_applying = false;
    std::shared_ptr<QORArrayController> m_proxyController;
    std::unique_ptr<QORBindings> m_bindings;
};
