#pragma once

namespace platform {

// Floating panels stay above document windows but below an
// application-modal window: while one of these scopes lives (a modal
// session, an alert), the visible floating panels give up their place on
// top, and they take it back when the last scope ends. Main thread only.
class ModalLayerScope
{
public:
    ModalLayerScope();
    ~ModalLayerScope();
    ModalLayerScope(const ModalLayerScope &) = delete;
    ModalLayerScope &operator=(const ModalLayerScope &) = delete;
};

} // namespace platform
