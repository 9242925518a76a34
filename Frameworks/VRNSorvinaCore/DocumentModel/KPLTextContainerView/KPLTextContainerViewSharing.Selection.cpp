/*
 * Describes the selected text to the rest of the interface: ranges become attribute run proxies,
 * and the attributes at the selection set the document's current styles and the font panel. The
 * proxies kept in m_proxies feed the ruler, so they have to be rebuilt from the new ranges before
 * the current styles are updated, or the ruler gets the old ones. The second half shows and closes
 * that ruler as an overlay of the scroll view around the current text container view. A wish to
 * show it is remembered in m_showsTextRulers and acted on only while text is being edited.
 */
#include "KPLTextContainerViewSharing.h"

#include "KPLTextContainerView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"
#include "TextSystem/VRNTextRulerOverlayViewController/VRNTextRulerOverlayViewController.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "AppKit/Views/VRNScrollView/VRNScrollView.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/FontPanel.h"
#include "Interface/View.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"

using platform::Range;
using platform::Rect;

// --- attribute run proxies

namespace {

// Text without a paragraph style of its own is laid out with the default
// one; its proxy shows and edits that (the ruler and the inspectors change
// such paragraphs too).
platform::AttributeDictionary withParagraphStyle(platform::AttributeDictionary attributes)
{
    // A missing attribute fails this test just as one of another type does. The dictionary is a
    // by-value parameter, so the default goes into the proxy's attributes and not into the
    // caller's.
    if (!attributes.value(platform::ParagraphStyleAttributeName)
             .canConvert<platform::ParagraphStyle>())
        attributes.insert(platform::ParagraphStyleAttributeName,
                          QVariant::fromValue(platform::ParagraphStyle()));
    return attributes;
}

} // namespace

std::shared_ptr<VRNTextAttributeRunProxy>
KPLTextContainerViewSharing::attributeRunProxyForTypingAttributes()
{
    KPLTextContainerView *view = currentTextContainerView();
    const platform::AttributeDictionary typing = view && view->textView()
                                                     ? view->textView()->typingAttributes()
                                                     : platform::AttributeDictionary();
    // The range at NotFound with length 0 tells that this proxy stands for no characters of the
    // storage. shared_from_this() requires that the sharing is already owned by a shared_ptr.
    return VRNTextAttributeRunProxy::proxyWithAttributes(
        withParagraphStyle(typing), Range(Range::NotFound, 0),
        std::static_pointer_cast<KPLTextContainerViewSharing>(shared_from_this()));
}

QList<std::shared_ptr<VRNTextAttributeRunProxy>>
KPLTextContainerViewSharing::attributeRunProxiesForCharacterRange(const Range &range)
{
    if (range.length == 0)
        return {attributeRunProxyForTypingAttributes()};
    return attributeRunProxiesForCharacterRanges({range});
}

QList<std::shared_ptr<VRNTextAttributeRunProxy>>
KPLTextContainerViewSharing::attributeRunProxiesForCharacterRanges(const QList<Range> &ranges)
{
    // Only a lone empty range counts as an insertion point. An empty range among several adds no
    // proxy, because the loop below has nothing to walk for it.
    if (ranges.size() == 1 && ranges.first().length == 0)
        return {attributeRunProxyForTypingAttributes()};
    QList<std::shared_ptr<VRNTextAttributeRunProxy>> proxies;
    VRNTextStorage *storage = textStorage();
    if (!storage)
        return proxies;
    const auto self = std::static_pointer_cast<KPLTextContainerViewSharing>(shared_from_this());
    for (const Range &range : ranges) {
        // Cuts the range to the text there is: with 12 characters, a range from 8 to 20 becomes 8
        // to 12. A range wholly outside the text gives no proxies.
        const Range limited = range.intersection(Range(0, storage->length()));
        // Walks the range one attribute run at a time, each step starting where the last run
        // ended. For a range from 3 to 10 over runs 0 to 5 and 5 to 12, the proxies cover 3 to 5
        // and 5 to 10.
        for (qint64 at = limited.location; at < limited.max();) {
            Range run;
            const platform::AttributeDictionary attributes =
                storage->attributesAtIndex(at, &run, limited);
            run = run.intersection(limited);
            // An empty run would leave the position where it is and the loop would never end. Only
            // this range is given up; the following ones are still walked.
            if (run.length <= 0)
                break;
            proxies.append(VRNTextAttributeRunProxy::proxyWithAttributes(
                withParagraphStyle(attributes), run, self));
            at = run.max();
        }
    }
    return proxies;
}

void KPLTextContainerViewSharing::invalidateAttributeRunProxies()
{
    if (m_proxies.isEmpty())
        return;
    // Cleared before posting, so an observer that asks during the notification no longer finds the
    // old proxies.
    m_proxies.clear();
    platform::NotificationCenter::defaultCenter()->post(
        KPLTextContainerViewDidChangeAttributeRunProxiesNotification, shared_from_this());
}

void KPLTextContainerViewSharing::updateAttributeRunProxiesForSelectedRanges(
    const QList<Range> &ranges)
{
    // Observers hear of the change twice when there were proxies before: once with the list empty,
    // once with the new list. The second notification is posted even if the new list is empty.
    invalidateAttributeRunProxies();
    m_proxies = attributeRunProxiesForCharacterRanges(ranges);
    platform::NotificationCenter::defaultCenter()->post(
        KPLTextContainerViewDidChangeAttributeRunProxiesNotification, shared_from_this());
}

void KPLTextContainerViewSharing::updateCurrentStylesForSelectedLocation()
{
    KPLTextContainerView *view = currentTextContainerView();
    const auto docView = documentView();
    const auto model = docView ? docView->documentModel() : nullptr;
    VRNTextStorage *storage = textStorage();
    if (!view || !view->textView() || !storage) {
        // No uniform selection to show.
        platform::FontPanel::sharedFontPanel()->setSelectedAttributes({}, true);
        // The document's current styles, the remembered attributes and the ruler's proxies all
        // stay as they were.
        return;
    }
    // Only the first range decides what is shown. The text view's own selection stands in while
    // the sharing has none.
    const Range selection =
        m_selectedRanges.isEmpty() ? view->textView()->selectedRange() : m_selectedRanges.first();
    platform::AttributeDictionary attributes;
    bool multiple = false;
    // An insertion point, or a selection that starts at or after the end of the text, has no
    // character to read from and takes the typing attributes instead.
    if (selection.length > 0 && selection.location < storage->length()) {
        const Range limited = selection.intersection(Range(0, storage->length()));
        Range effective;
        attributes = storage->attributesAtIndex(limited.location, &effective, limited);
        // True when the first run ends before the selection does. For a selection from 4 to 10 and
        // a run from 0 to 7, the shared part has length 3, less than 6, so the attributes are not
        // uniform.
        multiple = effective.intersection(limited).length < limited.length;
    } else {
        attributes = view->textView()->typingAttributes();
    }
    // The styles of the selection become the current ones of the document;
    // text without a document style makes a free style of its attributes
    // current. Typing leaves the attributes as they were: the styles made
    // for them stay current (unless another style was made current since).
    const auto textManager = model ? model->textStyleManager() : nullptr;
    const auto paragraphManager = model ? model->textParagraphStyleManager() : nullptr;
    const auto currentOf = [](const auto &manager) {
        return manager ? manager->currentStyle() : KPLGenericStylePtr();
    };
    // All four must hold: same attributes, both managers still at the styles left here last time,
    // and the same document model. The styles and the model are held weakly, so remembering them
    // does not keep them alive.
    const bool unchanged =
        model && attributes == m_currentStylesAttributes &&
        currentOf(textManager) == m_currentTextStyleMade.lock() &&
        currentOf(paragraphManager) == m_currentParagraphStyleMade.lock() &&
        m_currentStylesModel.lock() == std::static_pointer_cast<KPLObject>(model);
    if (model && !unchanged) {
        const auto documentModel = std::static_pointer_cast<KPLObject>(model);
        if (auto manager = model->textStyleManager()) {
            auto representation = platform::objectFromVariant<KPLGenericStyleRepresentation>(
                attributes.value(KPLTextStyleAttributeName));
            // A style found in the attributes is preferred; a free style is made only without one.
            // If none can be made either, the manager keeps its current style.
            if (representation && representation->style())
                manager->setCurrentStyleIdenticalTo(representation->style().get());
            else if (auto free = KPLTextStyle::textStyleWithAttributesFromDictionary(attributes,
                                                                                     documentModel))
                manager->setCurrentStyle(free);
        }
        if (auto manager = model->textParagraphStyleManager()) {
            auto representation = platform::objectFromVariant<KPLGenericStyleRepresentation>(
                attributes.value(KPLTextParagraphStyleAttributeName));
            if (representation && representation->style())
                manager->setCurrentStyleIdenticalTo(representation->style().get());
            else if (auto free =
                         KPLTextParagraphStyle::textParagraphStyleWithAttributesFromDictionary(
                             attributes, documentModel))
                manager->setCurrentStyle(free);
        }
        m_currentStylesAttributes = attributes;
        m_currentStylesModel = std::static_pointer_cast<KPLObject>(model);
        // Read back from the managers rather than taken from what was passed to them, since the
        // comparison on the next call is with what they hold.
        m_currentTextStyleMade = currentOf(textManager);
        m_currentParagraphStyleMade = currentOf(paragraphManager);
    }
    if (m_rulerController)
        m_rulerController->setAttributeRunProxies(m_proxies);
    platform::FontPanel::sharedFontPanel()->setSelectedAttributes(attributes, multiple);
}

// --- ruler overlay

namespace {

// The way from a text container view to the scroll view that can carry the ruler, as non-owning
// pointers. Each link is found through the one before it, so a non-null scrollView implies that
// docView and host are set too.
struct RulerChain
{
    KPLDocView *docView = nullptr;
    VRNKPLDocViewProtocol *host = nullptr;
    VRNScrollView *scrollView = nullptr;
};

RulerChain rulerChainOf(KPLTextContainerView *view)
{
    RulerChain chain;
    if (!view || !view->frameView())
        return chain;
    chain.docView = view->kplDocumentView();
    chain.host = chain.docView ? chain.docView->host() : nullptr;
    // The host is known only by its protocol, so this casts across to the view class. A null host,
    // or one that is not a view, ends the chain here without a scroll view.
    auto *hostView = dynamic_cast<platform::View *>(chain.host);
    chain.scrollView =
        hostView ? dynamic_cast<VRNScrollView *>(hostView->enclosingScrollView()) : nullptr;
    return chain;
}

} // namespace

void KPLTextContainerViewSharing::setShowsTextRulers(bool shows)
{
    m_showsTextRulers = shows;
    if (isEditing())
        updateTextRulerVisibilityState();
}

bool KPLTextContainerViewSharing::isRulerVisible() const
{
    // Looks only in the scroll view of the current text container view; a ruler shown elsewhere is
    // not found this way.
    const RulerChain chain = rulerChainOf(currentTextContainerView());
    if (!chain.scrollView || !m_rulerController)
        return false;
    for (const auto &controller : chain.scrollView->overlayViewControllers())
        if (controller == m_rulerController)
            return true;
    return false;
}

void KPLTextContainerViewSharing::updateTextRulerVisibilityState()
{
    const bool wanted = m_showsTextRulers && currentTextContainerView();
    // A ruler still shown after its view went counts as shown: it goes.
    const bool shown = isRulerVisible() || (m_rulerController && m_rulerController->isShown());
    // Acts only on a difference, so repeated calls neither show a ruler twice nor close one that
    // is not there.
    if (wanted != shown)
        setShowsTextRulerView(wanted);
}

Rect KPLTextContainerViewSharing::documentRectOfCurrentTextContainerView() const
{
    KPLTextContainerView *view = currentTextContainerView();
    const KPXAbstractViewPtr frame = view ? view->frameView() : nullptr;
    KPLDocView *docView = view ? view->kplDocumentView() : nullptr;
    if (!frame || !docView || !m_rulerController)
        return Rect();
    // These are the bounds of the whole frame, not of the single column, so the ruler is placed by
    // the frame. An empty rectangle, as returned above, means that there is no place for it.
    return docView->transformRect(frame->convertRectToView(frame->pathBounds(), nullptr));
}

void KPLTextContainerViewSharing::setShowsTextRulerView(bool show)
{
    if (!show) {
        // Closed through the scroll view it was shown in, which outlives the
        // text view: the view may be gone already (an undone new frame).
        if (m_rulerController && m_rulerController->isShown()) {
            m_rulerController->close();
            m_rulerController->setShown(false); // its scroll view may be gone
            // Drops the paragraph style manager that was handed over when the ruler was shown.
            m_rulerController->setRepresentedObject(QVariant());
        }
        return;
    }
    const RulerChain chain = rulerChainOf(currentTextContainerView());
    if (!chain.scrollView || !m_rulerController)
        return;
    auto scrollView = std::static_pointer_cast<VRNScrollView>(chain.scrollView->shared_from_this());
    if (show && !m_rulerController->isShown()) {
        // The host can be used without a check because the chain has a scroll view. The styles are
        // set before the overlay is shown.
        if (const auto viewModel = chain.host->documentViewModel())
            m_rulerController->setRepresentedObject(
                platform::toVariant(viewModel->textParagraphStyleManager()));
        const Rect rect = documentRectOfCurrentTextContainerView();
        // Without a place in the document the ruler is not shown at all.
        if (!(rect == Rect())) {
            scrollView->showOverlay(m_rulerController, rect, VRNOverlayPositionTopLeft);
            // A newly shown ruler needs the present proxies at once; otherwise it would wait for
            // the next update of the current styles.
            m_rulerController->setAttributeRunProxies(m_proxies);
        }
    }
}

void KPLTextContainerViewSharing::updateRulerScale()
{
    const RulerChain chain = rulerChainOf(currentTextContainerView());
    // Refreshes only a ruler that is already shown and never opens one.
    if (!chain.scrollView || !m_rulerController || !m_rulerController->isShown())
        return;
    std::static_pointer_cast<VRNScrollView>(chain.scrollView->shared_from_this())
        ->updateOverlay(m_rulerController);
}
