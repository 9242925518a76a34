#include "Interface/ModalLayer.h"

#include "Interface/Application.h"
#include "Interface/Window.h"

#include <QWidget>
#include <QWindow>

#include <memory>
#include <vector>

namespace platform {

namespace {

int g_depth = 0;
// The panels lowered while the scopes live.
std::vector<std::weak_ptr<Window>> &loweredPanels()
{
    static std::vector<std::weak_ptr<Window>> panels;
    return panels;
}

} // namespace

namespace {

// The native window's place on top: the widget keeps its flags, so nothing
// is hidden or made again.
void setOnTop(QWidget &widget, bool onTop)
{
    if (QWindow *handle = widget.windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

bool isOnTop(const QWidget &widget)
{
    const QWindow *handle = widget.windowHandle();
    return handle && (handle->flags() & Qt::WindowStaysOnTopHint);
}

} // namespace

ModalLayerScope::ModalLayerScope(QWidget *modal) : m_modal(modal)
{
    if (m_modal) {
        // The native window made now, shown or not, to carry the flag.
        (void)m_modal->window()->winId();
        m_modal = m_modal->window();
        m_modalWasOnTop = isOnTop(*m_modal);
        if (!m_modalWasOnTop)
            setOnTop(*m_modal, true);
    }
    Application *app = Application::instance();
    if (g_depth++ > 0 || !app)
        return;
    for (const auto &window : app->windows()) {
        QWindow *handle = window->widget()->windowHandle();
        if (!window->isFloatingPanel() || !window->isVisible() || !handle ||
            window->widget()->window() == m_modal || !(handle->flags() & Qt::WindowStaysOnTopHint))
            continue;
        // The native window alone: the widget keeps its flags, so nothing is
        // hidden or made again.
        handle->setFlag(Qt::WindowStaysOnTopHint, false);
        loweredPanels().push_back(window);
    }
}

ModalLayerScope::~ModalLayerScope()
{
    if (m_modal && !m_modalWasOnTop)
        setOnTop(*m_modal, false);
    if (--g_depth > 0)
        return;
    const auto lowered = std::move(loweredPanels());
    loweredPanels().clear();
    for (const auto &weak : lowered) {
        const auto window = weak.lock();
        QWindow *handle = window ? window->widget()->windowHandle() : nullptr;
        if (handle && window->isFloatingPanel())
            handle->setFlag(Qt::WindowStaysOnTopHint, true);
    }
}

} // namespace platform
