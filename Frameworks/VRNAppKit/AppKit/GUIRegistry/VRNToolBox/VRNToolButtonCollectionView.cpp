/*
 * Arranges tool buttons in sections inside a scroll view and turns clicks on them into a selection
 * that the delegate can refuse. Counts and buttons come from the data source. The layout asks the
 * view for the counts and computes frames for items and sections; the view hands the item frames
 * to the buttons, and the document view paints the section frames behind them. reloadData ties
 * this together and has to run after the data changes, since cached buttons and their paths are
 * kept until then. A layout needs setCollectionView first, then prepareLayout, before its frames
 * can be read.
 */
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionView.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionDocumentView.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionViewVerticalLayout.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Alert.h"
#include "Runtime/Exception.h"

#include <QApplication>
#include <QPalette>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNToolButtonCollectionViewLayoutAttributes, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNToolButtonCollectionViewLayout, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNToolButtonCollectionViewVerticalLayout, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNToolButtonCollectionDocumentView, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNToolButtonCollectionView, [](Class &c) {
    // These names must match the strings that dequeueReusableButtonWithReuseIdentifier sets on its
    // buttons; that is how a click gets back here.
    c.addAction(QStringLiteral("_toolButtonAction:"),
                &VRNToolButtonCollectionView::toolButtonAction);
    c.addAction(QStringLiteral("_toolButtonDoubleAction:"),
                &VRNToolButtonCollectionView::toolButtonDoubleAction);
})

namespace {

constexpr double itemSize = 22;
constexpr double itemStep = 23;
constexpr double sectionGap = 6;

Color paletteColor(QPalette::ColorRole role)
{
    const QColor c = QApplication::palette().color(QPalette::Active, role);
    return Color::deviceRGB(c.redF(), c.greenF(), c.blueF());
}

// Makes the base layout's methods abstract at run time: a subclass that leaves one out throws on
// its first use. As this does not return, the callers need no return statement.
[[noreturn]] void mustOverride(const char *what)
{
    throw Exception(
        QStringLiteral("NSInvalidArgumentException"),
        QStringLiteral("unrecognized selector sent to instance: %1").arg(QLatin1String(what)));
}

} // namespace

// --- attributes

VRNLayoutAttributesPtr
VRNToolButtonCollectionViewLayoutAttributes::layoutAttributesForButtonWithIndexPath(
    const VRNIndexPath &path)
{
    auto attributes = create<VRNToolButtonCollectionViewLayoutAttributes>();
    attributes->m_indexPath = path;
    return attributes;
}

VRNLayoutAttributesPtr
VRNToolButtonCollectionViewLayoutAttributes::layoutAttributesForSection(qint64 section)
{
    auto attributes = create<VRNToolButtonCollectionViewLayoutAttributes>();
    // A section's path has one element, an item's has two: {section, item}.
    attributes->m_indexPath = {section};
    return attributes;
}

// Bounds, centre and size are derived from the frame and set with it, so the four cannot disagree.
void VRNToolButtonCollectionViewLayoutAttributes::setFrame(const Rect &frame)
{
    m_frame = frame;
    m_bounds = Rect(Point(0, 0), frame.size);
    m_center = frame.center();
    m_size = frame.size;
}

// --- layouts

Size VRNToolButtonCollectionViewLayout::collectionViewContentSize() const
{
    mustOverride("collectionViewContentSize");
}

VRNLayoutAttributesPtr
VRNToolButtonCollectionViewLayout::layoutAttributesForItemAtIndexPath(const VRNIndexPath &) const
{
    mustOverride("layoutAttributesForItemAtIndexPath:");
}

VRNLayoutAttributesPtr VRNToolButtonCollectionViewLayout::layoutAttributesForSection(qint64) const
{
    mustOverride("layoutAttributesForSection:");
}

// Places items row by row and sections from top to bottom. With 2 columns, three items in the
// first section sit at (1, 1), (24, 1) and (1, 24); the section becomes 47 by 47 and the next one
// starts at y = 53. Without a view there are no sections and the content size is zero.
void VRNToolButtonCollectionViewVerticalLayout::prepareLayout()
{
    m_items.clear();
    m_sections.clear();
    Rect content;
    double y = 0;
    VRNToolButtonCollectionView *view = collectionView();
    const qint64 sections = view ? view->numberOfSections() : 0;
    for (qint64 s = 0; s < sections; ++s) {
        const qint64 n = view->numberOfItemsInSection(s);
        Rect section(0, y, 0, 0);
        if (n > 0) {
            y += 1;
            double x = 1;
            for (qint64 j = 0; j < n; ++j) {
                const Rect frame(x, y, itemSize, itemSize);
                auto attributes = VRNToolButtonCollectionViewLayoutAttributes::
                    layoutAttributesForButtonWithIndexPath({s, j});
                attributes->setFrame(frame);
                m_items.insert({s, j}, attributes);
                // The first item sets the size directly: a border of 1 plus 22 gives 23, measured
                // from the section's own corner.
                if (j == 0)
                    section.size = Size(itemStep, itemStep);
                else
                    section = section.united(frame);
                // Starts at (0, 0) and not at the first frame: just the size is kept, and it has
                // to include the left and top border.
                if (content.size.width == 0 && content.size.height == 0)
                    content = Rect(0, 0, x + itemSize, y + itemSize);
                else
                    content = content.united(frame);
                if (j + 1 < n) {
                    // With 2 columns the row breaks after j = 1, 3, 5. m_columns must be at least
                    // 1, as it is the divisor.
                    if ((quint64(j) + 1) % m_columns == 0) {
                        y += itemStep;
                        x = 1;
                    } else {
                        x += itemStep;
                    }
                }
            }
        }
        // Adds the right and bottom border: a section with one item ends up 24 by 24.
        section.size.width += 1;
        section.size.height += 1;
        auto attributes =
            VRNToolButtonCollectionViewLayoutAttributes::layoutAttributesForSection(s);
        attributes->setFrame(section);
        // Empty sections are appended too, so the index in m_sections is the section number, as
        // layoutAttributesForSection expects.
        m_sections.append(attributes);
        content.size.width += 1;
        content.size.height += 1;
        y = content.size.height + sectionGap;
    }
    m_contentSize = content.size;
}

VRNLayoutAttributesPtr
VRNToolButtonCollectionViewVerticalLayout::layoutAttributesForItemAtIndexPath(
    const VRNIndexPath &path) const
{
    // A path that was not laid out gives null, so callers have to check.
    return m_items.value(path);
}

VRNLayoutAttributesPtr
VRNToolButtonCollectionViewVerticalLayout::layoutAttributesForSection(qint64 section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections.at(section) : nullptr;
}

// --- document view

VRNToolButtonCollectionView *VRNToolButtonCollectionDocumentView::enclosingCollectionView() const
{
    return dynamic_cast<VRNToolButtonCollectionView *>(enclosingScrollView());
}

void VRNToolButtonCollectionDocumentView::drawRect(const Rect &, GraphicsContext &context)
{
    context.setFillColor(paletteColor(QPalette::Window));
    context.fillRect(bounds());
    VRNToolButtonCollectionView *view = enclosingCollectionView();
    if (!view)
        return;
    context.setFillColor(paletteColor(QPalette::Mid));
    const qint64 sections = view->numberOfSections();
    // The count comes fresh from the data source, while the frames date from the last
    // prepareLayout. A section without attributes is skipped.
    for (qint64 s = 0; s < sections; ++s)
        if (auto attributes = view->layoutAttributesForSection(s))
            context.fillRect(attributes->frame());
}

// --- collection view

VRNToolButtonCollectionView::VRNToolButtonCollectionView(
    const Rect &frame, const std::shared_ptr<VRNToolButtonCollectionViewLayout> &layout)
    : ScrollView(frame), m_layout(layout)
{
}

// Links the layout to the view but computes no frames yet; reloadData or setCollectionViewLayout
// does that.
void VRNToolButtonCollectionView::init()
{
    ScrollView::init();
    setDocumentView(create<VRNToolButtonCollectionDocumentView>(Rect()));
    if (m_layout)
        m_layout->setCollectionView(this);
}

// Moves the buttons to the new frames without a reload, so the selection and the cached buttons
// stay. A null layout is stored, but the buttons keep their places.
void VRNToolButtonCollectionView::setCollectionViewLayout(
    const std::shared_ptr<VRNToolButtonCollectionViewLayout> &layout, bool)
{
    m_layout = layout;
    if (!layout)
        return;
    // The order matters: prepareLayout counts items through the view, and the content size is
    // known only after it.
    layout->setCollectionView(this);
    layout->prepareLayout();
    if (auto document = documentView())
        document->setFrameSize(layout->collectionViewContentSize());
    enumerateIndexPaths([this](const VRNIndexPath &path, bool *) {
        auto button = buttonForItemAtIndexPath(path);
        auto attributes = m_layout->layoutAttributesForItemAtIndexPath(path);
        if (button && attributes)
            button->setFrame(attributes->frame());
    });
    setNeedsDisplay(true);
}

qint64 VRNToolButtonCollectionView::numberOfSections()
{
    return m_dataSource ? m_dataSource->numberOfSectionsInToolButtonCollectionView(*this) : 0;
}

qint64 VRNToolButtonCollectionView::numberOfItemsInSection(qint64 section)
{
    return m_dataSource
               ? m_dataSource->toolButtonCollectionViewNumberOfItemsInSection(*this, section)
               : 0;
}

void VRNToolButtonCollectionView::enumerateIndexPaths(
    const std::function<void(const VRNIndexPath &, bool *)> &block)
{
    // Both loops test the flag, so a block that sets it ends the whole walk and not just its
    // section.
    bool stop = false;
    const qint64 sections = numberOfSections();
    for (qint64 s = 0; s < sections && !stop; ++s) {
        const qint64 n = numberOfItemsInSection(s);
        for (qint64 j = 0; j < n && !stop; ++j)
            block({s, j}, &stop);
    }
}

QList<VRNIndexPath> VRNToolButtonCollectionView::indexPathsForVisibleItems()
{
    QList<VRNIndexPath> paths;
    const auto document = documentView();
    if (!document || !m_layout)
        return paths;
    // The document view is flipped: an item's top is its smallest y.
    const Rect visible = document->visibleRect();
    enumerateIndexPaths([&](const VRNIndexPath &path, bool *stop) {
        const auto attributes = m_layout->layoutAttributesForItemAtIndexPath(path);
        if (!attributes)
            return;
        const Rect frame = attributes->frame();
        // Stopping here is right only while tops never get smaller in path order, as in the
        // vertical layout. A layout that places later items higher would lose them.
        if (frame.minY() >= visible.maxY()) {
            *stop = true;
            return;
        }
        if (frame.intersects(visible))
            paths.append(path);
    });
    return paths;
}

QList<VRNToolButtonPtr> VRNToolButtonCollectionView::visibleButtons()
{
    QList<VRNToolButtonPtr> buttons;
    for (const VRNIndexPath &path : indexPathsForVisibleItems())
        if (auto button = buttonForItemAtIndexPath(path))
            buttons.append(button);
    return buttons;
}

VRNToolButtonPtr VRNToolButtonCollectionView::buttonForItemAtIndexPath(const VRNIndexPath &path)
{
    return m_dataSource
               ? m_dataSource->toolButtonCollectionViewButtonForItemAtIndexPath(*this, path)
               : nullptr;
}

VRNToolButtonPtr
VRNToolButtonCollectionView::dequeueReusableButtonWithReuseIdentifier(const QString &identifier,
                                                                      const VRNIndexPath &path)
{
    // The identifier alone decides: a known one returns its button and the path passed in is
    // ignored. Each item needs its own identifier, or two items would share one button and the
    // first one's path.
    if (auto button = m_reuse.value(identifier))
        return button;
    auto button = create<VRNToolButton>(Rect());
    button->setTarget(self());
    button->setAction(QStringLiteral("_toolButtonAction:"));
    button->setDoubleAction(QStringLiteral("_toolButtonDoubleAction:"));
    m_reuse.insert(identifier, button);
    // Keyed by address without owning the button, so this table has to be cleared together with
    // m_reuse.
    m_buttonPaths.insert(button.get(), path);
    return button;
}

VRNIndexPath VRNToolButtonCollectionView::indexPathForButton(const VRNToolButton *button) const
{
    // A button that is not in the table gives an empty path.
    return m_buttonPaths.value(button);
}

VRNLayoutAttributesPtr
VRNToolButtonCollectionView::layoutAttributesForItemAtIndexPath(const VRNIndexPath &path) const
{
    return m_layout ? m_layout->layoutAttributesForItemAtIndexPath(path) : nullptr;
}

VRNLayoutAttributesPtr VRNToolButtonCollectionView::layoutAttributesForSection(qint64 section) const
{
    return m_layout ? m_layout->layoutAttributesForSection(section) : nullptr;
}

// Marks the item without telling the delegate; toolButtonAction does that. A path selected twice
// is recorded twice, and deselectItemAtIndexPath removes every copy.
void VRNToolButtonCollectionView::selectItemAtIndexPath(const VRNIndexPath &path, bool)
{
    if (auto button = buttonForItemAtIndexPath(path)) {
        button->setState(platform::ControlStateValue::On);
        m_selection.append(path);
    }
}

void VRNToolButtonCollectionView::deselectItemAtIndexPath(const VRNIndexPath &path, bool)
{
    if (auto button = buttonForItemAtIndexPath(path))
        button->setState(platform::ControlStateValue::Off);
    m_selection.removeAll(path);
}

void VRNToolButtonCollectionView::reloadData()
{
    auto document = documentView();
    // Has to run before m_reuse is cleared: a data source that dequeues its buttons returns the
    // old ones here, but would create new ones afterwards.
    enumerateIndexPaths([this](const VRNIndexPath &path, bool *) {
        if (auto button = buttonForItemAtIndexPath(path)) {
            button->removeFromSuperview();
            if (m_delegate)
                m_delegate->didEndDisplayingButton(*this, *button, path);
        }
    });
    // The selection is not carried over, and newly created buttons start Off, so callers have to
    // select again after a reload.
    m_selection.clear();
    m_reuse.clear();
    m_buttonPaths.clear();
    if (m_layout)
        m_layout->prepareLayout();
    if (document) {
        // Removes what the pass above did not reach, such as buttons of items the data source no
        // longer lists.
        while (!document->subviews().empty())
            document->subviews().back()->removeFromSuperview();
        if (m_layout)
            document->setFrameSize(m_layout->collectionViewContentSize());
    }
    enumerateIndexPaths([this, &document](const VRNIndexPath &path, bool *) {
        auto button = buttonForItemAtIndexPath(path);
        if (!button)
            return;
        // The frame and the delegate call come before addSubview, so the button enters the
        // document in its final place.
        if (auto attributes = layoutAttributesForItemAtIndexPath(path))
            button->setFrame(attributes->frame());
        if (m_delegate)
            m_delegate->willDisplayButton(*this, *button, path);
        if (document)
            document->addSubview(button);
    });
    setNeedsDisplay(true);
    if (document)
        document->setNeedsDisplay(true);
}

void VRNToolButtonCollectionView::viewDidMoveToWindow()
{
    ScrollView::viewDidMoveToWindow();
    // window() is null when the view leaves its window, so only a move into one reloads.
    if (window())
        reloadData();
}

void VRNToolButtonCollectionView::toolButtonAction(Object *sender)
{
    auto *button = dynamic_cast<VRNToolButton *>(sender);
    if (!m_delegate || !button)
        return;
    const VRNIndexPath path = indexPathForButton(button);
    // The delegate is asked about everything before anything changes, so a refusal leaves the
    // selection whole. With {0, 1} selected and a click on {0, 2}, it is asked to release {0, 1}
    // and then to accept {0, 2}; after that {0, 1} goes off and {0, 2} comes on, each followed by
    // its did call.
    for (const VRNIndexPath &selected : QList<VRNIndexPath>(m_selection))
        if (!m_delegate->shouldDeselectItemAtIndexPath(*this, selected)) {
            beep();
            return;
        }
    if (!m_delegate->shouldSelectItemAtIndexPath(*this, path)) {
        beep();
        return;
    }
    // Loops over a copy because deselectItemAtIndexPath removes from m_selection. A click on the
    // selected item is switched off and on again, and reported afresh.
    for (const VRNIndexPath &selected : QList<VRNIndexPath>(m_selection)) {
        deselectItemAtIndexPath(selected);
        m_delegate->didDeselectItemAtIndexPath(*this, selected);
    }
    selectItemAtIndexPath(path);
    m_delegate->didSelectItemAtIndexPath(*this, path);
}

void VRNToolButtonCollectionView::toolButtonDoubleAction(Object *sender)
{
    auto *button = dynamic_cast<VRNToolButton *>(sender);
    // Without a delegate or a double action the second click has no effect. A refusal from
    // canPerformAction is silent, unlike the beep for a refused selection.
    if (!m_delegate || !button || m_doubleAction.isEmpty())
        return;
    const VRNIndexPath path = indexPathForButton(button);
    if (m_delegate->canPerformAction(*this, m_doubleAction, path, button))
        m_delegate->performAction(*this, m_doubleAction, path, button);
}
