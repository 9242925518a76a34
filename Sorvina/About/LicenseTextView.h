#pragma once

#include "Text/TextView.h"

#include <QUrl>

#include <functional>

// The credits text: over a link the pointer is a pointing hand, and a click
// opens the link's address in the desktop's browser; everywhere else it
// behaves as a read-only text view.
class LicenseTextView : public platform::TextView
{
    PLATFORM_OBJECT(LicenseTextView, platform::TextView)

    using TextView::TextView;

    // The link of the character under a point of the view; empty when there
    // is none.
    QUrl linkAtPoint(const platform::Point &pointInView);
    void mouseDown(const platform::Event &event) override;
    // Over a link the pointer is the pointing hand.
    void resetCursorRects() override;

    // How addresses open (the desktop's browser); tests replace it.
    std::function<bool(const QUrl &)> urlOpener;
};
