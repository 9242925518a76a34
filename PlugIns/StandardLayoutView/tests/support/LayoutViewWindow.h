#pragma once

// The layout view plug-in for its tests: the module loaded from the runnable
// tree as the plug-in list loads it, and document windows made as File > New
// makes them (the default editor), shown on the X server.

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"
#include "Views/VRNSvDocumentEditorWindowController/VRNSvDocumentEditorWindowController.h"

#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Interface/Window.h"

#include <memory>

namespace layoutviewtests {

// Loads the module once and lets it finish loading, after what the program
// sets up before its plug-ins (the tool box, the application's edit-mode
// manager with the framework's modes, the framework's own pages pane); false
// when it cannot be loaded. Every program that links these helpers does it
// before its first test, and each test finds the edit-mode manager as it was
// then: the modes a test registers and the default tool it sets are taken
// back when it ends, and the default tool is the active mode again.
bool loadLayoutViewPlugIn();
// Loads the stock stroke styles plug-in too (once per process), as the
// program does: its strokes join the outline pane's menu made after it.
bool loadStockStrokeStylesPlugIn();
// The hyphenation plug-in's module, whose dictionaries the language menus
// list; false when it cannot be loaded.
bool loadHyphenatorPlugIn();

struct LayoutWindow
{
    ~LayoutWindow();
    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<VRNSvDocumentEditorWindowController> controller;
    std::shared_ptr<platform::Window> window;

    std::shared_ptr<VRNSvDocumentEditorViewController> pane() const;
    std::shared_ptr<VRNSorvinaDocumentView> view() const;
    // Waits until the pane's view has that many sheets.
    bool imposed(quint64 sheets) const;
};

// A new document of that many pages (and cover pages, when given; facing
// pages when asked) in a main window that the inspectors and the edit-mode
// manager follow; null when it cannot be shown.
std::unique_ptr<LayoutWindow> openDocument(quint64 pages, quint64 coverPages = 0,
                                           bool facing = false);
// The document (made elsewhere: opened, imported) in such a window; null
// when it cannot be shown.
std::unique_ptr<LayoutWindow> showDocument(const std::shared_ptr<VRNDocument> &document);

} // namespace layoutviewtests
