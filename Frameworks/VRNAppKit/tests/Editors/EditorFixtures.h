#pragma once

// Editor kinds for the editor tests: document panes A, B and C (each a
// coloured document view in a document scroll view), a pane of rank-less
// kind, and the helpers that register them.

#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorWindowController.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "Graphics/Color.h"
#include "Interface/Window.h"

#include <QString>

// A document view painted in one colour with a grid every 100 points.
class SwatchDocumentView : public VRNDocumentEditorDocumentView
{
    PLATFORM_OBJECT(SwatchDocumentView, VRNDocumentEditorDocumentView)
    SwatchDocumentView() = default;
    SwatchDocumentView(const platform::Rect &frame, const platform::Color &color)
        : VRNDocumentEditorDocumentView(frame), m_color(color)
    {
    }
    bool isFlipped() const override { return true; }
    void drawRect(const platform::Rect &dirty, platform::GraphicsContext &context) override;
    void magnificationDidChange() override { ++magnificationChanges; }
    void displayDefaultItems() override { ++defaultItemsShown; }
    int magnificationChanges = 0;
    int defaultItemsShown = 0;

private:
    platform::Color m_color = platform::Color::white();
};

class TestPane : public VRNDocumentEditorViewController
{
    PLATFORM_OBJECT(TestPane, VRNDocumentEditorViewController)
    virtual platform::Color paneColor() const { return platform::Color::white(); }
    void scheduleReloadDataWithCompletionHandler(std::function<void()> handler) override
    {
        ++reloads;
        if (handler)
            handler();
    }
    int reloads = 0;

protected:
    void loadView() override;
};

#define TEST_PANE(Name, r, g, b)                                                                   \
    class Name : public TestPane                                                                   \
    {                                                                                              \
        PLATFORM_OBJECT(Name, TestPane)                                                            \
        platform::Color paneColor() const override { return platform::Color::deviceRGB(r, g, b); } \
    };

TEST_PANE(TestPaneA, 0.95, 0.75, 0.75)
TEST_PANE(TestPaneB, 0.75, 0.95, 0.75)
TEST_PANE(TestPaneC, 0.75, 0.8, 0.98)
TEST_PANE(TestPaneUnranked, 0.9, 0.9, 0.9)

// A shown window whose content is a document scroll view (with an overlay
// container) around a swatch document view.
struct ShownDocument
{
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<VRNDocumentEditorScrollView> scroll;
    std::shared_ptr<SwatchDocumentView> document;
};
ShownDocument showDocumentInScrollView(const platform::Rect &windowFrame,
                                       const platform::Size &documentSize,
                                       const platform::Color &color);

// Registers A, B and C with the shared registry (once).
void registerTestPanes();
// A shown document window whose panes are built from the layout node.
std::shared_ptr<VRNDocumentEditorWindowController> makeEditorWindow(const QString &identifier);
// A 10 x 10 grab point at a point of its owner, with the given flags.
std::shared_ptr<VRNGrabpointRepresentation> grabpoint(const platform::Point &at, quint64 flags);
