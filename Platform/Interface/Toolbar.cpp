#include "Interface/Toolbar.h"

#include "Interface/Application.h"
#include "Interface/View.h"

#include <QAction>
#include <QCoreApplication>
#include <QToolBar>
#include <QWidget>
#include <QWidgetAction>

#include <cmath>

namespace platform {

const QString ToolbarSeparatorItemIdentifier = QStringLiteral("ToolbarSeparatorItem");
const QString ToolbarSpaceItemIdentifier = QStringLiteral("ToolbarSpaceItem");
const QString ToolbarFlexibleSpaceItemIdentifier = QStringLiteral("ToolbarFlexibleSpaceItem");
const QString ToolbarCustomizeToolbarItemIdentifier = QStringLiteral("ToolbarCustomizeToolbarItem");

PLATFORM_DEFINE_CLASS(ToolbarItem, [](Class &) {})
PLATFORM_DEFINE_CLASS(Toolbar, [](Class &) {})

ToolbarItem::ToolbarItem(const QString &identifier) : m_identifier(identifier) {}

ToolbarItem::~ToolbarItem()
{
    if (QCoreApplication::instance() && !QCoreApplication::closingDown())
        delete m_action.data();
}

QAction *ToolbarItem::qAction() const
{
    if (!m_action && m_view && m_view->widget()) {
        // The view stands in the toolbar itself; it sends its own actions.
        auto *action = new QWidgetAction(nullptr);
        action->setText(m_label);
        action->setIcon(m_icon);
        QWidget *widget = m_view->widget();
        const QSize frame(int(std::ceil(m_view->frame().size.width)),
                          int(std::ceil(m_view->frame().size.height)));
        if (m_minSize == Size() && m_maxSize == Size()) {
            // The toolbar lays the view out at the size of its frame.
            widget->setFixedSize(frame);
        } else {
            const auto bound = [](double extent, int unbounded) {
                return extent > 0 ? int(std::ceil(extent)) : unbounded;
            };
            const QSize minimum(bound(m_minSize.width, 0), bound(m_minSize.height, 0));
            const QSize maximum(bound(m_maxSize.width, QWIDGETSIZE_MAX),
                                bound(m_maxSize.height, QWIDGETSIZE_MAX));
            widget->setMinimumSize(minimum);
            widget->setMaximumSize(maximum.expandedTo(minimum));
            widget->resize(frame.expandedTo(minimum).boundedTo(maximum.expandedTo(minimum)));
        }
        widget->show();
        action->setDefaultWidget(m_view->widget());
        action->setEnabled(m_enabled);
        m_action = action;
    }
    if (!m_action) {
        m_action = new QAction(m_icon, m_label);
        m_action->setToolTip(m_toolTip);
        m_action->setEnabled(m_enabled);
        std::weak_ptr<const Object> weak = weak_from_this();
        QObject::connect(m_action, &QAction::triggered, m_action, [weak] {
            auto self = std::const_pointer_cast<ToolbarItem>(
                std::static_pointer_cast<const ToolbarItem>(weak.lock()));
            auto *app = Application::instance();
            if (!self || !app || self->m_actionName.isEmpty())
                return;
            auto target = self->target();
            if (app->validateItem(*self, target.get()))
                app->sendAction(self->m_actionName, target.get(), self.get());
        });
    }
    return m_action;
}

void ToolbarItem::setLabel(const QString &label)
{
    m_label = label;
    if (m_action)
        m_action->setText(label);
}

void ToolbarItem::setImage(const QIcon &icon)
{
    m_icon = icon;
    if (m_action)
        m_action->setIcon(icon);
}

void ToolbarItem::setToolTip(const QString &tip)
{
    m_toolTip = tip;
    if (m_action)
        m_action->setToolTip(tip);
}

void ToolbarItem::validate()
{
    if (action().isEmpty())
        return;
    auto *app = Application::instance();
    auto to = target();
    setEnabled(app && app->validateItem(*this, to.get()));
}

bool ToolbarItem::isEnabled() const
{
    return m_action ? m_action->isEnabled() : m_enabled;
}

void ToolbarItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_action)
        m_action->setEnabled(enabled);
}

Toolbar::Toolbar(const QString &identifier) : m_identifier(identifier) {}

Toolbar::~Toolbar()
{
    if (QCoreApplication::instance() && !QCoreApplication::closingDown())
        delete m_bar.data();
}

QToolBar *Toolbar::qToolBar() const
{
    if (!m_bar) {
        m_bar = new QToolBar(m_identifier);
        m_bar->setMovable(false);
        m_bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        for (const auto &item : m_items)
            m_bar->addAction(item->qAction());
    }
    return m_bar;
}

void Toolbar::insertItem(const std::shared_ptr<ToolbarItem> &item, int index)
{
    if (!item)
        return;
    index = std::clamp(index, 0, int(m_items.size()));
    QAction *before = index < int(m_items.size()) ? m_items[size_t(index)]->qAction() : nullptr;
    m_items.insert(m_items.begin() + index, item);
    if (m_bar)
        m_bar->insertAction(before, item->qAction());
}

void Toolbar::removeItemAtIndex(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        return;
    if (m_bar)
        m_bar->removeAction(m_items[size_t(index)]->qAction());
    m_items.erase(m_items.begin() + index);
}

void Toolbar::setVisible(bool visible)
{
    m_visible = visible;
    if (m_bar)
        m_bar->setVisible(visible);
}

void Toolbar::validateVisibleItems()
{
    for (const auto &item : m_items)
        item->validate();
}

} // namespace platform
