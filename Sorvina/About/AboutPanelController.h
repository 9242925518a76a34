#pragma once

#include "About/AboutPanel.h"
#include "Foundation/NotificationCenter.h"
#include "Runtime/Object.h"

#include <QPointer>

#include <memory>

class QTimer;

namespace platform {
class ScrollView;
class TextField;
class TextView;
class MutableAttributedString;
} // namespace platform

// The about box: a borderless white panel with the version, the build and
// the copyright line over the credits, which scroll slowly upwards in an
// endless loop while the box is shown. A key press or a click in it hides it,
// and so does the application or the panel ceasing to be active. One per
// process, made on first use; main thread only.
class AboutPanelController : public platform::Object, public AboutPanelEventDelegate
{
    PLATFORM_OBJECT(AboutPanelController, platform::Object)

    // The scrolling step: one point every 0.03 s.
    static constexpr int ScrollingIntervalMs = 30;
    static constexpr double ScrollingStep = 1.0;

    AboutPanelController();
    ~AboutPanelController() override;
    void init() override;

    static std::shared_ptr<AboutPanelController> sharedInstance();

    // Scrolls to the top, starts the scrolling and brings the panel forward
    // as the key window.
    void showPanel();
    // Stops the scrolling and orders the panel out.
    void hidePanel();

    // Puts the point (0, position) of the credits at the top of the visible
    // area.
    void setScrollAmount(double position);
    // One timer step: one point down, and back to the top at the end.
    void scrollOneUnit();
    void startScrollingAnimation();
    void stopScrollingAnimation();
    bool isScrolling() const;

    // The "Credits.rtf" resource of the application; null without one.
    static std::shared_ptr<platform::MutableAttributedString> textToScroll();

    bool handlesKeyDown(const platform::Event &event, platform::Window &window) override;
    bool handlesMouseDown(const platform::Event &event, platform::Window &window) override;

    std::shared_ptr<AboutPanel> panelToDisplay() const { return m_panel; }
    std::shared_ptr<platform::ScrollView> textScrollView() const { return m_textScrollView; }
    std::shared_ptr<platform::TextField> shortInfoField() const { return m_shortInfoField; }
    std::shared_ptr<platform::TextField> buildInfoField() const { return m_buildInfoField; }
    std::shared_ptr<platform::TextField> copyrightField() const { return m_copyrightField; }

private:
    void createPanelToDisplay();
    void displayVersionInfo();
    void loadTextToScroll();

    std::shared_ptr<AboutPanel> m_panel;
    std::shared_ptr<platform::ScrollView> m_textScrollView;
    std::shared_ptr<platform::TextView> m_textView;
    std::shared_ptr<platform::TextField> m_shortInfoField;
    std::shared_ptr<platform::TextField> m_buildInfoField;
    std::shared_ptr<platform::TextField> m_copyrightField;
    std::unique_ptr<QTimer> m_scrollingTimer;
    std::vector<platform::NotificationCenter::ObserverToken> m_observers;
};
