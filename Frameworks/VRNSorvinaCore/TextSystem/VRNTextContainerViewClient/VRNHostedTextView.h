#pragma once

class VRNTextContainerViewClient;

// A text view shown on a page through a client (the system text view,
// VRNTextContainerView): what the text system asks of a container's text
// view without knowing the view's class, so that layout and typesetting
// reach the view on the page only through its client.
class VRNHostedTextView
{
public:
    virtual ~VRNHostedTextView() = default;

    // The view that hosts the text view on the page, or null; not owned.
    virtual VRNTextContainerViewClient *client() const = 0;
};
