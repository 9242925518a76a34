#pragma once

#include "Text/LayoutManager.h"

class VRNLayoutManager;
using VRNLayoutManagerPtr = std::shared_ptr<VRNLayoutManager>;

// The layout manager of one text pipe in one document view: the platform's
// layout manager with the system's typesetter (VRNATSTypesetter), holding
// only VRNTextContainers, in pipe order. Hyphenation starts at a factor of
// 0.9; background layout runs only for layout managers made on the main
// thread. The platform's marks for control and invisible characters are
// switched off (the text views draw their own while editing). Layout
// managers are never archived.
class VRNLayoutManager : public platform::LayoutManager
{
    PLATFORM_OBJECT(VRNLayoutManager, platform::LayoutManager)

    VRNLayoutManager() = default;
    void init() override;

    // Only VRNTextContainers are inserted and removed; any other container
    // is left alone and the thread's error tracker is told.
    void insertTextContainer(const platform::TextContainerPtr &container, qint64 index) override;
    void removeTextContainerAtIndex(qint64 index) override;

    // The base options without the two lowest bits (control and invisible
    // glyphs).
    unsigned layoutOptions() const override;
};
