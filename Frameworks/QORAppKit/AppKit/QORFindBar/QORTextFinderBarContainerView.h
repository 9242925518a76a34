#pragma once

#include "AppKit/QORFindBar/QORFindBarViewContainer.h"
#include "AppKit/QORStringMatchFinder/QORStringMatchFinder.h"
#include "Interface/View.h"

// A view that shows a find bar across its top, above its content view, and
// gives the content the rest of its height. The bar view is added to the
// view tree only while it is visible.
class QORTextFinderBarContainerView : public platform::View,
                                      public QORTextFinderBarContainer,
                                      public QORFindBarViewContainer
{
    PLATFORM_OBJECT(QORTextFinderBarContainerView, platform::View)

public:
    QORTextFinderBarContainerView() = default;
    explicit QORTextFinderBarContainerView(const platform::Rect &frame) : platform::View(frame) {}

    platform::ViewPtr findBarView() const override { return m_findBarView; }
    void setFindBarView(const platform::ViewPtr &view) override;
    bool isFindBarVisible() const override { return m_visible; }
    void setFindBarVisible(bool visible) override;
    void findBarViewDidChangeHeight() override;
    platform::ViewPtr containerContentView() const { return m_contentView; }
    void setContainerContentView(const platform::ViewPtr &view);
    platform::ViewPtr contentView() const { return m_contentView; }

    void resizeSubviewsWithOldSize(const platform::Size &oldSize) override;
    // Places the bar at the top and the content below it.
    void layout();

private:
    platform::ViewPtr m_findBarView;
    bool m_visible = false;
    platform::ViewPtr m_contentView;
};
