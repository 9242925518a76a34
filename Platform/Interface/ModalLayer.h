#pragma once

class QWidget;

namespace platform {

// Floating panels stay above document windows but below an
// application-modal window: while one of these scopes lives (a modal
// session, an alert), the visible floating panels give up their place on
// top, and they take it back when the last scope ends; the modal window
// itself (when given) stays on top meanwhile, above every window of the
// program however the window manager groups them. Main thread only.
class ModalLayerScope
{
public:
    explicit ModalLayerScope(QWidget *modal = nullptr);
    ~ModalLayerScope();
    ModalLayerScope(const ModalLayerScope &) = delete;
    ModalLayerScope &operator=(const ModalLayerScope &) = delete;

private:
    QWidget *m_modal = nullptr;
    bool m_modalWasOnTop = false;
};

} // namespace platform
