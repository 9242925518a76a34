#pragma once

#include "VRNInspectorPane.h"
#include "VRNInspectorPaneBodyView.h"
#include "VRNInspectorPaneHeaderView.h"

// A pane as shown: a header and the body, which collapses to the header with
// a short animation (0.15 s, 1.2 s with Shift held). Its intrinsic size is
// the expanded size at the content's normal height (the header alone when
// collapsed); its frame keeps within the intrinsic and the maximum size.
class VRNInspectorPaneView : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorPaneView, platform::View)

    static constexpr double HeaderHeight = 17;
    static constexpr double AnimationDuration = 0.15;
    static constexpr double SlowAnimationDuration = 1.2;

    VRNInspectorPaneView() = default;
    explicit VRNInspectorPaneView(const VRNInspectorPaneControllerPtr &pane);
    ~VRNInspectorPaneView() override;
    void init() override;
    bool isFlipped() const override { return true; }

    VRNInspectorPaneControllerPtr paneController() const { return m_pane.lock(); }
    std::shared_ptr<VRNInspectorPaneHeaderView> headerView() const { return m_header; }
    std::shared_ptr<VRNInspectorPaneBodyView> bodyView() const { return m_body; }
    // The content (the pane controller's view), null without one.
    std::shared_ptr<platform::View> content() const;
    QString title() const { return m_header->title(); }

    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed) { setCollapsed(collapsed, false); }
    void setCollapsed(bool collapsed, bool animate);
    // Flips the state with animation.
    void toggleCollapsed(platform::Object *sender);
    bool isAnimating() const { return m_animation != nullptr; }
    // The duration of the animation under way (0 without one).
    double animationDuration() const { return m_animationDuration; }
    // The content's normal height changed: the top edge stays in place.
    void reflectChangedBodyViewSize(const platform::Size &size);

    platform::Size minSize() const { return m_minSize; }
    platform::Size intrinsicContentSize() const;
    // Zero components mean no limit.
    platform::Size maxSize() const;
    bool isHeightSizable() const;
    void setFrame(const platform::Rect &frame) override;

    // The list hears every height change.
    std::function<void()> heightDidChange;

private:
    void changeToHeight(double height, bool animate);
    void setFrameUnbounded(const platform::Rect &frame);
    void layOutParts();
    platform::Size sizeWithProposedSize(const platform::Size &size) const;

    std::weak_ptr<VRNInspectorPaneController> m_pane;
    std::shared_ptr<VRNInspectorPaneHeaderView> m_header;
    std::shared_ptr<VRNInspectorPaneBodyView> m_body;
    platform::Size m_minSize;
    bool m_collapsed = false;
    QVariantAnimation *m_animation = nullptr;
    double m_animationDuration = 0;
};
