/*
 * Paints the pages and turns mouse drags over them into text selections, while the owning view
 * keeps the document, the page layout and the selection.
 */
#pragma once

#include "AppKit/QORPDFView/QORPDFView.h"

// The pages of a PDF view (its scroll view's document view).
class QORPDFDocumentView : public platform::View
{
    PLATFORM_OBJECT(QORPDFDocumentView, platform::View)

    QORPDFDocumentView() = default;
    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
    platform::ViewPtr hitTest(const platform::Point &pointInSuperview) override;
    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;

private:
    friend class QORPDFView;
    // Weak because the owner holds this view strongly; lock it before each use.
    std::weak_ptr<QORPDFView> m_owner;
    // Page the drag began on, or -1 outside a drag.
    int m_dragPage = -1;
    platform::Point m_dragStart;
};
