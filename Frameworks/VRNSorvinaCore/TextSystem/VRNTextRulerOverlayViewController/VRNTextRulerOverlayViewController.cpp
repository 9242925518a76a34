/*
 * Connects the paragraph ruler with the attribute run proxies of the selected text, in both
 * directions. New proxies are stored, given to the array controller that feeds the label colour
 * binding, and shown on the ruler; marker changes come back through the delegate methods and are
 * written to the first proxy. The m_applying flag keeps the two directions apart. Scroll view
 * updates set the ruler's scale, unit, origin and width. Until the view is loaded, the ruler
 * getters return defaults and the setters do nothing.
 */
#include "VRNTextRulerOverlayViewController.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"

#include "AppKit/QORAppKitExtensions/QORBindings.h"
#include "AppKit/QORBinding/QORArrayController.h"
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"

#include <cmath>

using platform::Rect;

PLATFORM_DEFINE_CLASS(VRNTextRulerOverlayViewController, [](platform::Class &) {})

VRNTextRulerOverlayViewController::VRNTextRulerOverlayViewController()
    : m_proxyController(platform::create<QORArrayController>()),
      m_bindings(std::make_unique<QORBindings>())
{
    // With everything selected, the "selection" key path bound in loadView covers all the proxies
    // and not just one of them.
    m_proxyController->setSelectsAll(true);
}

VRNTextRulerOverlayViewController::~VRNTextRulerOverlayViewController()
{
    // The bindings' callbacks are taken down before the members they work with are destroyed.
    m_bindings->unbindAll();
}

void VRNTextRulerOverlayViewController::initForTextContainerViewSharing(
    const std::shared_ptr<KPLTextContainerViewSharing> &sharing)
{
    m_sharing = sharing;
    setPositionHint(VRNOverlayPositionTopLeft);
    setPositioningRect(Rect());
    setMinSize(platform::Size());
    setAnimate(true);
}

void VRNTextRulerOverlayViewController::loadView()
{
    // The height of 24 matters beyond the first layout: overlayRectForProposedRect takes the
    // overlay's height from this view's frame.
    auto ruler = platform::create<VRNTextRulerEditor>(Rect(0, 0, 300, 24));
    ruler->setDelegate(this);
    setView(ruler);
    // The callback is kept by m_bindings; a strong pointer in it would hold the ruler for as long
    // as the binding exists.
    std::weak_ptr<VRNTextRulerEditor> weakRuler = ruler;
    m_bindings->bind(QStringLiteral("labelColor"), m_proxyController,
                     QStringLiteral("selection.documentTextParagraphStyleViewModel.labelColor"),
                     [weakRuler](const QVariant &value) {
                         const auto shown = weakRuler.lock();
                         if (!shown)
                             return;
                         // The type must be exactly a colour. A value that could merely be
                         // converted to one, or an invalid variant, clears the label colour
                         // instead.
                         if (value.canConvert<platform::Color>() &&
                             value.metaType() == QMetaType::fromType<platform::Color>())
                             shown->setLabelColor(value.value<platform::Color>());
                         else
                             shown->setLabelColor(std::nullopt);
                     });
}

VRNTextRulerEditor *VRNTextRulerOverlayViewController::rulerEditor() const
{
    auto *self = const_cast<VRNTextRulerOverlayViewController *>(this);
    // The loaded check comes first, so that view() is asked only for a view that is already there.
    // The cast gives null if that view is another kind.
    return isViewLoaded() ? dynamic_cast<VRNTextRulerEditor *>(self->view().get()) : nullptr;
}

void VRNTextRulerOverlayViewController::setAttributeRunProxies(
    const QList<std::shared_ptr<VRNTextAttributeRunProxy>> &proxies)
{
    m_proxies = proxies;
    QList<platform::ObjectPtr> content;
    for (const auto &proxy : proxies)
        content.append(proxy);
    m_proxyController->setContent(content);
    showProxyValues();
}

void VRNTextRulerOverlayViewController::showProxyValues()
{
    VRNTextRulerEditor *ruler = rulerEditor();
    // While applyRulerValues runs, a refresh would put old proxy values back on the ruler before
    // they had all been read. For example, after the first line indent is set, the head indent the
    // user has just dragged would be overwritten and lost.
    if (!ruler || m_applying)
        return;
    // A value shared by every proxy, else the placeholder 0.
    const auto common = [this](auto read) -> double {
        if (m_proxies.isEmpty())
            return 0;
        // The comparison is exact: head indents of 18 and 18 show 18, while 18 and 36 show 0.
        const double first = read(*m_proxies.first());
        for (const auto &proxy : m_proxies)
            if (read(*proxy) != first)
                return 0;
        return first;
    };
    // Only what changed is set (each setting redraws the ruler; typing
    // leaves the paragraph's values as they are).
    const long direction =
        long(common([](VRNTextAttributeRunProxy &p) { return double(p.baseWritingDirection()); }));
    // The direction travels through common as a double and back to long, which loses nothing for
    // small whole numbers.
    if (ruler->baseWritingDirection() != direction)
        ruler->setBaseWritingDirection(direction);
    const double firstLine =
        common([](VRNTextAttributeRunProxy &p) { return p.firstLineHeadIndent(); });
    if (ruler->firstLineHeadIndent() != firstLine)
        ruler->setFirstLineHeadIndent(firstLine);
    const double head = common([](VRNTextAttributeRunProxy &p) { return p.headIndent(); });
    if (ruler->headIndent() != head)
        ruler->setHeadIndent(head);
    const double tail = common([](VRNTextAttributeRunProxy &p) { return p.tailIndent(); });
    if (ruler->tailIndent() != tail)
        ruler->setTailIndent(tail);
    // Tab stops do not go through common: the list of the first proxy is shown, without comparing
    // it with the others.
    const QList<platform::TextTab> tabs =
        m_proxies.isEmpty() ? QList<platform::TextTab>() : m_proxies.first()->tabStops();
    if (ruler->tabStops() != tabs)
        ruler->setTabStops(tabs);
}

void VRNTextRulerOverlayViewController::applyRulerValues()
{
    VRNTextRulerEditor *ruler = rulerEditor();
    if (!ruler || m_proxies.isEmpty())
        return;
    // Both early returns come before the flag is set. A return added further down would have to
    // clear it, or showProxyValues would stop refreshing the ruler.
    m_applying = true;
    // The change is applied once, through the first proxy, to the whole
    // paragraphs of the selection (a paragraph change always covers them).
    const auto &proxy = m_proxies.first();
    // Each setter runs only where ruler and proxy differ, so a dragged head indent, with all else
    // equal, calls setHeadIndent alone.
    if (proxy->firstLineHeadIndent() != ruler->firstLineHeadIndent())
        proxy->setFirstLineHeadIndent(ruler->firstLineHeadIndent());
    if (proxy->headIndent() != ruler->headIndent())
        proxy->setHeadIndent(ruler->headIndent());
    if (proxy->tailIndent() != ruler->tailIndent())
        proxy->setTailIndent(ruler->tailIndent());
    if (proxy->tabStops() != ruler->tabStops())
        proxy->setTabStops(ruler->tabStops());
    m_applying = false;
}

// Adding, removing and moving share one path: the marker itself is ignored, because
// applyRulerValues compares the ruler's complete state with the proxy.
void VRNTextRulerOverlayViewController::textRulerEditorDidAddMarker(VRNTextRulerEditor &,
                                                                    VRNTextRulerMarker &)
{
    applyRulerValues();
}

void VRNTextRulerOverlayViewController::textRulerEditorDidRemoveMarker(VRNTextRulerEditor &,
                                                                       VRNTextRulerMarker &)
{
    applyRulerValues();
}

void VRNTextRulerOverlayViewController::textRulerEditorDidMoveMarker(VRNTextRulerEditor &,
                                                                     VRNTextRulerMarker &)
{
    applyRulerValues();
}

double VRNTextRulerOverlayViewController::rulerOrigin() const
{
    return rulerEditor() ? rulerEditor()->rulerOrigin() : 0;
}

void VRNTextRulerOverlayViewController::setRulerOrigin(double origin)
{
    if (VRNTextRulerEditor *ruler = rulerEditor())
        ruler->setRulerOrigin(origin);
}

double VRNTextRulerOverlayViewController::rulerWidth() const
{
    return rulerEditor() ? rulerEditor()->rulerWidth() : 0;
}

void VRNTextRulerOverlayViewController::setRulerWidth(double width)
{
    if (VRNTextRulerEditor *ruler = rulerEditor())
        ruler->setRulerWidth(width);
}

unsigned long long VRNTextRulerOverlayViewController::rulerUnitType() const
{
    return rulerEditor() ? rulerEditor()->rulerUnitType() : 0;
}

void VRNTextRulerOverlayViewController::setRulerUnitType(unsigned long long unitType)
{
    if (VRNTextRulerEditor *ruler = rulerEditor())
        ruler->setRulerUnitType(unitType);
}

double VRNTextRulerOverlayViewController::horizontalScaleFactor() const
{
    // Without a ruler the factor is 1, the neutral value for a scale, where the other getters give
    // 0.
    return rulerEditor() ? rulerEditor()->horizontalScaleFactor() : 1;
}

void VRNTextRulerOverlayViewController::setHorizontalScaleFactor(double factor)
{
    if (VRNTextRulerEditor *ruler = rulerEditor())
        ruler->setHorizontalScaleFactor(factor);
}

Rect VRNTextRulerOverlayViewController::overlayRectForProposedRect(const Rect &rect)
{
    const double height = isViewLoaded() ? view()->frame().size.height : 0;
    // With a ruler 24 high, a frame at (100, 200) of width 300 gives an overlay at (90, 175), 320
    // wide and 24 high. It ends at 199, one point short of the frame.
    return Rect(rect.origin.x - Margin, rect.origin.y - (height + 1), rect.size.width + 2 * Margin,
                height);
}

std::pair<double, double>
VRNTextRulerOverlayViewController::rulerOriginAndWidth(const Rect &t, const Rect &f, double m)
{
    // Margin is in unscaled overlay points, so it is divided by m before the whole distance is
    // multiplied by m. With t at x 120 and 200 wide, f at x 100 and m 2, the origin is (120 - 95)
    // * 2 = 50, that is 10 of margin plus 20 * 2, and the width is 400. m must not be 0.
    return {(t.origin.x - (f.origin.x - Margin / m)) * m, t.size.width * m};
}

void VRNTextRulerOverlayViewController::updateForScrollView(VRNScrollView *scrollView)
{
    VRNOverlayViewController::updateForScrollView(scrollView);
    // An update for a scroll view other than the controller's own goes no further than the base
    // class.
    if (!scrollView || scrollView != this->scrollView().get())
        return;
    const double m = scrollView->magnification();
    setHorizontalScaleFactor(m);
    // Read again on each update, so a changed ruler unit is picked up here.
    setRulerUnitType(VRNMeasurementUnitSource::unitForAppUnitType(VRNAppTextRulerUnit));
    const auto sharing = m_sharing.lock();
    KPLTextContainerView *view = sharing ? sharing->currentTextContainerView() : nullptr;
    const KPXAbstractViewPtr frame = view ? view->frameView() : nullptr;
    KPLDocView *docView = view ? view->kplDocumentView() : nullptr;
    // Without a current text container in a frame and a document view, the ruler keeps its last
    // origin and width; scale and unit are already updated.
    if (!frame || !docView)
        return;
    // Both rectangles take the same route through the document view's transform, so their x
    // positions can be subtracted from each other.
    const Rect f = docView->transformRect(frame->convertRectToView(frame->pathBounds(), nullptr));
    const Rect t = docView->transformRect(view->convertRectToView(view->pathBounds(), nullptr));
    // A magnification of 0 or less is replaced by 1, since the margin is divided by it.
    const auto [origin, width] = rulerOriginAndWidth(t, f, m > 0 ? m : 1);
    setRulerOrigin(origin);
    setRulerWidth(width);
}
