/*
 * Scrolls and zooms a document by changing the bounds of a clip view laid over it. Scroller drags,
 * wheel events and autoscroll end in ClipView::setBounds(), which clamps the request to the
 * document's frame and reports a change to the scroll view, which then sets its scroll bars from
 * the clip view. Zoom has no field of its own: it is the ratio of the clip view's frame to its
 * bounds. Two flags, m_constraining and m_reflecting, stop these paths from calling each other in
 * a loop. A content view must exist before most scroll view methods are called, and init()
 * provides it.
 */
#include "Interface/ScrollView.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Event.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace platform {

PLATFORM_DEFINE_CLASS(ClipView, [](Class &) {})
PLATFORM_DEFINE_CLASS(Scroller, [](Class &) {})
PLATFORM_DEFINE_CLASS(ScrollView, [](Class &) {})

namespace {

Color colorFromPalette(QPalette::ColorRole role)
{
    const QColor c = QApplication::palette().color(role);
    // The palette's alpha is dropped; the result is opaque.
    return Color::deviceRGB(c.redF(), c.greenF(), c.blueF(), 1.0);
}

void fillRect(GraphicsContext &context, const Rect &r)
{
    context.beginPath();
    context.moveTo(r.minX(), r.minY());
    context.lineTo(r.maxX(), r.minY());
    context.lineTo(r.maxX(), r.maxY());
    context.lineTo(r.minX(), r.maxY());
    context.closePath();
    context.fillPath();
}

} // namespace

// --- clip view

void ClipView::setDocumentView(const std::shared_ptr<View> &view)
{
    // The old document is detached while documentView() still returns it, before the member is
    // overwritten.
    if (auto old = documentView())
        old->removeFromSuperview();
    m_documentView = view;
    if (view) {
        addSubview(view);
        // The bounds stay as they were but are clamped again, since the new document may be
        // smaller or lie elsewhere.
        setBounds(bounds());
    }
    // Told even when the bounds did not change: the scroll bar ranges depend on the document's
    // size too.
    if (auto *scrollView = dynamic_cast<ScrollView *>(superview().get()))
        scrollView->reflectScrolledClipView(this);
}

// The clip view takes the document's direction, so y grows the same way in both. The scroll view's
// vertical arithmetic branches on this.
bool ClipView::isFlipped() const
{
    auto document = documentView();
    return document ? document->isFlipped() : false;
}

// The document's frame, which is in the clip view's coordinates and so compares directly with
// bounds().
Rect ClipView::documentRect() const
{
    auto document = documentView();
    return document ? document->frame() : Rect();
}

// Moves the origin so that the visible area stays on the document; the size is left alone. With a
// document from 0 to 500 and an extent of 200, an origin of 400 becomes 300 and one of -20 becomes
// 0.
Rect ClipView::constrainBoundsRect(const Rect &proposed)
{
    Rect r = proposed;
    const Rect doc = documentRect();
    auto axis = [](double origin, double extent, double docMin, double docExtent) {
        // A document that fits is pinned to its minimum edge. This test also keeps the upper limit
        // of std::clamp from falling below the lower one, which would be undefined.
        if (extent >= docExtent)
            return docMin;
        return std::clamp(origin, docMin, docMin + docExtent - extent);
    };
    r.origin.x = axis(r.origin.x, r.size.width, doc.minX(), doc.width());
    r.origin.y = axis(r.origin.y, r.size.height, doc.minY(), doc.height());
    return r;
}

// The gate for position and zoom changes. A call that arrives while another is being constrained
// goes straight to the base class, so it neither recurses nor reports.
void ClipView::setBounds(const Rect &proposed)
{
    if (m_constraining) {
        View::setBounds(proposed);
        return;
    }
    m_constraining = true;
    const Rect constrained = constrainBoundsRect(proposed);
    // Compared before the base call, because afterwards bounds() already gives the new value.
    const bool changed = !(constrained == bounds());
    View::setBounds(constrained);
    // Cleared before the scroll view is told, so that a setBounds() made in response is
    // constrained like any other.
    m_constraining = false;
    if (changed)
        if (auto *scrollView = dynamic_cast<ScrollView *>(superview().get()))
            scrollView->reflectScrolledClipView(this);
}

void ClipView::setFrame(const Rect &frame)
{
    View::setFrame(frame);
    // A new frame size can leave the old position past the document's end, so it is clamped again.
    setBounds(bounds());
}

void ClipView::scrollToPoint(const Point &point)
{
    setBounds({point, bounds().size});
}

void ClipView::documentFrameChanged()
{
    // A document that shrank may pull the position back. One that grew usually leaves the bounds
    // alone, and then setBounds() reports nothing, so the scroll bars are updated explicitly
    // below.
    setBounds(bounds());
    if (auto *scrollView = dynamic_cast<ScrollView *>(superview().get()))
        scrollView->reflectScrolledClipView(this);
}

Rect ClipView::documentVisibleRect() const
{
    auto document = documentView();
    if (!document)
        return {};
    // The clip view can be larger than the document, so the converted area is cut to the
    // document's own bounds.
    return document->convertRectFromView(bounds(), this).intersected(document->bounds());
}

// Scrolls by the distance the pointer lies outside the visible area. With x visible from 0 to 100
// and the pointer at 112, the origin moves by 12, so a pointer further out scrolls faster.
bool ClipView::autoscroll(const Event &event)
{
    const Point p = event.locationInView(*this);
    const Rect visible = bounds();
    Point origin = visible.origin;
    if (p.x < visible.minX())
        origin.x += p.x - visible.minX();
    else if (p.x > visible.maxX())
        origin.x += p.x - visible.maxX();
    if (p.y < visible.minY())
        origin.y += p.y - visible.minY();
    else if (p.y > visible.maxY())
        origin.y += p.y - visible.maxY();
    if (origin == visible.origin)
        return false;
    const Point before = bounds().origin;
    scrollToPoint(origin);
    // The clamp may have refused the move; at the document's edge this returns false although the
    // pointer is outside.
    return !(before == bounds().origin);
}

void ClipView::drawRect(const Rect &dirtyRect, GraphicsContext &context)
{
    if (!m_drawsBackground)
        return;
    context.setFillColor(colorFromPalette(QPalette::Mid));
    fillRect(context, dirtyRect);
}

// --- scroller

void Scroller::init()
{
    View::init();
    // The bar is a child of the view's widget, which deletes it, so m_bar is not owned here. Its
    // orientation is fixed by the flag given at construction.
    m_bar = new QScrollBar(m_horizontal ? Qt::Horizontal : Qt::Vertical, widget());
    auto *layout = new QHBoxLayout(widget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
}

double Scroller::scrollerWidth()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void Scroller::setFrame(const Rect &frame)
{
    View::setFrame(frame);
}

// --- scroll view

void ScrollView::init()
{
    View::init();
    // Both scrollers are made at once, shown or not, because reflectScrolledClipView() sets both
    // bars without checking. They must exist before setContentView() below, which ends there
    // through tile().
    m_vertical = create<Scroller>(false);
    m_horizontal = create<Scroller>(true);
    // With widget() as the context object, the connection ends when that widget is destroyed.
    QObject::connect(m_vertical->scrollBar(), &QScrollBar::valueChanged, widget(),
                     [this](int value) { scrollerMoved(false, value); });
    QObject::connect(m_horizontal->scrollBar(), &QScrollBar::valueChanged, widget(),
                     [this](int value) { scrollerMoved(true, value); });
    setContentView(create<ClipView>());
}

void ScrollView::setContentView(const std::shared_ptr<ClipView> &view)
{
    // Null is ignored, so once init() has run there is a content view for the methods that use it
    // unchecked.
    if (!view)
        return;
    // The document is fetched before the old clip view is replaced, and is then handed to the new
    // one.
    std::shared_ptr<View> document = m_contentView ? m_contentView->documentView() : nullptr;
    if (m_contentView)
        m_contentView->removeFromSuperview();
    m_contentView = view;
    addSubview(view, WindowOrderingMode::Below, nullptr);
    if (document)
        view->setDocumentView(document);
    tile();
}

std::shared_ptr<View> ScrollView::documentView() const
{
    return m_contentView ? m_contentView->documentView() : nullptr;
}

void ScrollView::setDocumentView(const std::shared_ptr<View> &view)
{
    m_contentView->setDocumentView(view);
    tile();
    reflectScrolledClipView(m_contentView.get());
}

Size ScrollView::contentSize() const
{
    // The frame's size, in the scroll view's units; magnification does not change it, unlike the
    // visible part of the document.
    return m_contentView->frame().size;
}

Rect ScrollView::documentVisibleRect() const
{
    return m_contentView->documentVisibleRect();
}

void ScrollView::setHasVerticalScroller(bool on)
{
    if (m_hasVertical == on)
        return;
    m_hasVertical = on;
    if (on)
        addSubview(m_vertical);
    else
        m_vertical->removeFromSuperview();
    tile();
}

void ScrollView::setHasHorizontalScroller(bool on)
{
    if (m_hasHorizontal == on)
        return;
    m_hasHorizontal = on;
    if (on)
        addSubview(m_horizontal);
    else
        m_horizontal->removeFromSuperview();
    tile();
}

void ScrollView::setBorderType(BorderType type)
{
    m_borderType = type;
    tile();
    setNeedsDisplay(true);
}

void ScrollView::setHorizontalRulerView(const std::shared_ptr<View> &ruler)
{
    if (m_horizontalRuler)
        m_horizontalRuler->removeFromSuperview();
    m_horizontalRuler = ruler;
    // Passing the current flag changes no setting; it runs the placement again for the new ruler.
    setRulersVisible(m_rulersVisible);
}

void ScrollView::setVerticalRulerView(const std::shared_ptr<View> &ruler)
{
    if (m_verticalRuler)
        m_verticalRuler->removeFromSuperview();
    m_verticalRuler = ruler;
    setRulersVisible(m_rulersVisible);
}

void ScrollView::setHasHorizontalRuler(bool on)
{
    m_hasHorizontalRuler = on;
    setRulersVisible(m_rulersVisible);
}

void ScrollView::setHasVerticalRuler(bool on)
{
    m_hasVerticalRuler = on;
    setRulersVisible(m_rulersVisible);
}

void ScrollView::setRulersVisible(bool on)
{
    m_rulersVisible = on;
    // Adds or removes a ruler only when its superview disagrees with the wanted state, so repeated
    // calls do not add it twice.
    auto place = [this](const std::shared_ptr<View> &ruler, bool shown) {
        if (!ruler)
            return;
        if (shown && ruler->superview().get() != this)
            addSubview(ruler);
        else if (!shown && ruler->superview().get() == this)
            ruler->removeFromSuperview();
    };
    place(m_horizontalRuler, on && m_hasHorizontalRuler);
    place(m_verticalRuler, on && m_hasVerticalRuler);
    tile();
}

// Derived from the widths: a frame 400 wide over bounds 200 wide gives 2. An empty width gives 1,
// so callers can divide by the result.
double ScrollView::magnification() const
{
    const Rect frame = m_contentView->frame();
    const Rect bounds = m_contentView->bounds();
    return bounds.size.width > 0 && frame.size.width > 0 ? frame.size.width / bounds.size.width
                                                         : 1.0;
}

void ScrollView::setMagnification(double magnification, const Point &centeredAtPoint)
{
    // Written as a negation so that NaN is rejected along with zero and negative values.
    if (!(magnification > 0))
        return;
    const double old = this->magnification();
    const Rect bounds = m_contentView->bounds();
    auto document = documentView();
    const Point center = document
                             ? document->convertPointToView(centeredAtPoint, m_contentView.get())
                             : centeredAtPoint;
    const Size size = {m_contentView->frame().size.width / magnification,
                       m_contentView->frame().size.height / magnification};
    // Scales the distance from the origin to the fixed point by old / new. Going from 1 to 2 with
    // the origin at 0 and the point at 100 gives an origin of 50: the point was 100 * 1 from the
    // edge on screen and is now 50 * 2. Near the document's edges the clamp in setBounds() can
    // still shift it.
    const Point origin = {center.x - (center.x - bounds.origin.x) * old / magnification,
                          center.y - (center.y - bounds.origin.y) * old / magnification};
    m_contentView->setBounds({origin, size});
    reflectScrolledClipView(m_contentView.get());
}

void ScrollView::setMagnification(double magnification)
{
    const Rect visible = m_contentView->bounds();
    auto document = documentView();
    // The other overload expects document coordinates, so the middle of the visible area is
    // converted first.
    const Point center = document
                             ? document->convertPointFromView(visible.center(), m_contentView.get())
                             : visible.center();
    setMagnification(magnification, center);
}

void ScrollView::setFrame(const Rect &frame)
{
    View::setFrame(frame);
    tile();
}

void ScrollView::tile()
{
    // There is nothing to lay out until init() has set the content view.
    if (!m_contentView)
        return;
    // Rulers, then scrollers, are cut from this rectangle and the rest goes to the clip view. With
    // 300 by 200, no border, scrollers 15 thick, a top ruler 20 high and a left ruler 30 wide, the
    // clip view gets x 30, y 20, 255 by 165. The vertical scroller is at x 285, y 0, 185 high, and
    // the horizontal one at x 0, y 185, 285 wide.
    Rect content = bounds();
    if (m_borderType != BorderType::NoBorder)
        content = content.insetBy(1, 1);
    const double width = Scroller::scrollerWidth();
    const bool horizontalRuler = m_rulersVisible && m_hasHorizontalRuler && m_horizontalRuler;
    const bool verticalRuler = m_rulersVisible && m_hasVerticalRuler && m_verticalRuler;
    const double rulerHeight = horizontalRuler ? m_horizontalRuler->frame().height() : 0;
    const double rulerWidth = verticalRuler ? m_verticalRuler->frame().width() : 0;
    if (horizontalRuler)
        m_horizontalRuler->setFrame({content.minX() + rulerWidth, content.minY(),
                                     content.width() - rulerWidth - (m_hasVertical ? width : 0),
                                     rulerHeight});
    content.origin.y += rulerHeight;
    content.size.height -= rulerHeight;
    if (verticalRuler)
        m_verticalRuler->setFrame({content.minX(), content.minY(), rulerWidth,
                                   content.height() - (m_hasHorizontal ? width : 0)});
    content.origin.x += rulerWidth;
    content.size.width -= rulerWidth;
    if (m_hasVertical)
        content.size.width -= width;
    if (m_hasHorizontal)
        content.size.height -= width;
    // In a very small view the parts can take more than there is. The size is cut to 0 before the
    // scrollers are placed from its edges.
    content.size.width = std::max(0.0, content.size.width);
    content.size.height = std::max(0.0, content.size.height);
    // The scrollers run alongside the rulers too, so the ruler sizes are added back.
    if (m_hasVertical)
        m_vertical->setFrame(
            {content.maxX(), content.minY() - rulerHeight, width, content.height() + rulerHeight});
    if (m_hasHorizontal)
        m_horizontal->setFrame(
            {content.minX() - rulerWidth, content.maxY(), content.width() + rulerWidth, width});
    m_contentView->setFrame(content);
    reflectScrolledClipView(m_contentView.get());
}

void ScrollView::reflectScrolledClipView(ClipView *clipView)
{
    // Ignores clip views other than the current one, and calls that come back while the bars are
    // being set.
    if (clipView != m_contentView.get() || m_reflecting)
        return;
    m_reflecting = true;
    const double mag = magnification();
    const Rect doc = clipView->documentRect();
    const Rect visible = clipView->bounds();
    auto setBar = [&](QScrollBar *bar, double position, double extent, double docExtent) {
        // Without this, setValue() would emit valueChanged and scrollerMoved() would scroll to the
        // rounded position.
        const QSignalBlocker block(bar);
        // Bar units are document units times the magnification. For a document 1000 high with 200
        // visible at magnification 2, the range is 0 to 1600 and the page step 400.
        const int max = std::max(0, int(std::lround((docExtent - extent) * mag)));
        // The range goes first, because the bar limits its value to the range in force.
        bar->setRange(0, max);
        bar->setPageStep(std::max(1, int(std::lround(extent * mag))));
        bar->setSingleStep(std::max(1, int(std::lround(m_lineScroll * mag))));
        bar->setValue(int(std::lround(position * mag)));
        bar->setEnabled(max > 0);
    };
    setBar(m_horizontal->scrollBar(), visible.minX() - doc.minX(), visible.width(), doc.width());
    // The scroller's position counts from the top of the document.
    const double fromTop =
        clipView->isFlipped() ? visible.minY() - doc.minY() : doc.maxY() - visible.maxY();
    setBar(m_vertical->scrollBar(), fromTop, visible.height(), doc.height());
    m_reflecting = false;
}

// The inverse of reflectScrolledClipView(): the bar value is divided by the magnification and
// added to the document's edge.
void ScrollView::scrollerMoved(bool horizontal, int value)
{
    if (m_reflecting)
        return;
    const double mag = magnification();
    const Rect doc = m_contentView->documentRect();
    Point origin = m_contentView->bounds().origin;
    if (horizontal)
        origin.x = doc.minX() + value / mag;
    else if (m_contentView->isFlipped())
        origin.y = doc.minY() + value / mag;
    else
        origin.y = doc.maxY() - value / mag - m_contentView->bounds().height();
    m_contentView->scrollToPoint(origin);
}

void ScrollView::scrollWheel(const Event &event)
{
    const double mag = magnification();
    double dx = event.scrollingDeltaX();
    double dy = event.scrollingDeltaY();
    // Deltas that are not precise count steps, each worth three line scrolls: 1 becomes 30 with
    // the default of 10. Dividing by the magnification below makes that 15 document units at
    // magnification 2.
    if (!event.hasPreciseScrollingDeltas()) {
        dx *= m_lineScroll * 3;
        dy *= m_lineScroll * 3;
    }
    dx /= mag;
    dy /= mag;
    Point origin = m_contentView->bounds().origin;
    origin.x -= dx;
    // A positive delta shows what lies above.
    origin.y += m_contentView->isFlipped() ? -dy : dy;
    m_contentView->scrollToPoint(origin);
}

void ScrollView::drawRect(const Rect &dirtyRect, GraphicsContext &context)
{
    context.setFillColor(colorFromPalette(QPalette::Window));
    fillRect(context, dirtyRect);
    if (m_borderType != BorderType::NoBorder) {
        context.setStrokeColor(colorFromPalette(QPalette::Dark));
        context.setLineWidth(1);
        // Half a unit in, the line of width 1 covers just the outermost unit, which tile() leaves
        // free. Every border type except NoBorder gets this same line.
        const Rect b = bounds().insetBy(0.5, 0.5);
        context.beginPath();
        context.moveTo(b.minX(), b.minY());
        context.lineTo(b.maxX(), b.minY());
        context.lineTo(b.maxX(), b.maxY());
        context.lineTo(b.minX(), b.maxY());
        context.closePath();
        context.strokePath();
    }
}

} // namespace platform
