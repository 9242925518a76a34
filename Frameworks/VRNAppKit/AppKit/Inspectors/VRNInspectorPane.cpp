#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Control.h"

#include <QApplication>
#include <QPalette>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNInspectorPaneController, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNInspectorPaneView, [](Class &c) {
    c.addAction(QStringLiteral("toggleCollapsed:"), &VRNInspectorPaneView::toggleCollapsed);
    c.addProperty(QStringLiteral("collapsed"), &VRNInspectorPaneView::isCollapsed,
                  &VRNInspectorPaneView::setCollapsed);
})
PLATFORM_DEFINE_CLASS(VRNInspectorPaneListView, [](Class &) {})

VRNInspectorPaneView::VRNInspectorPaneView(const VRNInspectorPaneControllerPtr &pane) : m_pane(pane)
{
}

void VRNInspectorPaneView::init()
{
    View::init();
    auto pane = m_pane.lock();
    const QString title =
        pane ? (pane->title().isEmpty() ? pane->paneIdentifier() : pane->title()) : QString();
    auto disclosure = create<Button>(Rect(2, 2, 200, 18), title, ButtonType::Switch);
    disclosure->setState(1);
    disclosure->setTarget(self());
    disclosure->setAction(QStringLiteral("toggleCollapsed:"));
    addSubview(disclosure);
    m_disclosure = disclosure;
    if (pane) {
        auto body = pane->view();
        m_normalHeight = body->frame().height();
        addSubview(body);
    }
    layOut();
}

void VRNInspectorPaneView::layOut()
{
    const double width = std::max(frame().width(), 200.0);
    setFrameSize(Size(width, HeaderHeight + (m_collapsed ? 0 : m_normalHeight)));
    m_disclosure->setFrame(Rect(2, 2, width - 4, 18));
    if (auto pane = m_pane.lock()) {
        auto body = pane->view();
        body->setHidden(m_collapsed);
        body->setFrame(Rect(0, HeaderHeight, width, m_normalHeight));
    }
    setNeedsDisplay(true);
}

void VRNInspectorPaneView::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    willChangeValueForKey(QStringLiteral("collapsed"));
    m_collapsed = collapsed;
    if (auto *button = dynamic_cast<Button *>(m_disclosure.get()))
        button->setState(collapsed ? 0 : 1);
    layOut();
    didChangeValueForKey(QStringLiteral("collapsed"));
    if (heightDidChange)
        heightDidChange();
}

void VRNInspectorPaneView::toggleCollapsed(Object *sender)
{
    // The disclosure button has already changed its state: follow it.
    if (auto *button = dynamic_cast<Button *>(sender))
        setCollapsed(button->state() == 0);
    else
        setCollapsed(!m_collapsed);
}

void VRNInspectorPaneView::drawRect(const Rect &, GraphicsContext &context)
{
    const QColor mid = QApplication::palette().color(QPalette::Active, QPalette::Midlight);
    context.setFillColor(Color::deviceRGB(mid.redF(), mid.greenF(), mid.blueF()));
    context.fillRect(Rect(0, 0, bounds().width(), HeaderHeight));
    context.setFillColor(Color::deviceGray(0.7));
    context.fillRect(Rect(0, HeaderHeight - 1, bounds().width(), 1));
}

void VRNInspectorPaneListView::addPaneView(const std::shared_ptr<VRNInspectorPaneView> &paneView)
{
    if (!paneView)
        return;
    std::weak_ptr<View> weak = std::static_pointer_cast<View>(self());
    paneView->heightDidChange = [weak] {
        if (auto list = std::dynamic_pointer_cast<VRNInspectorPaneListView>(weak.lock()))
            list->tilePanes();
    };
    addSubview(paneView);
    tilePanes();
}

void VRNInspectorPaneListView::removePaneView(const std::shared_ptr<VRNInspectorPaneView> &paneView)
{
    if (!paneView)
        return;
    paneView->heightDidChange = nullptr;
    paneView->removeFromSuperview();
    tilePanes();
}

double VRNInspectorPaneListView::calculatedHeight() const
{
    double height = 0;
    for (const auto &subview : subviews())
        height += subview->frame().height();
    return height;
}

void VRNInspectorPaneListView::tilePanes()
{
    double y = 0;
    for (const auto &subview : subviews()) {
        subview->setFrame(Rect(0, y, frame().width(), subview->frame().height()));
        y += subview->frame().height();
    }
    setFrameSize(Size(frame().width(), y));
}
