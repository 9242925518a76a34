// A document window of the layout view for the benchmarks that run on an X
// server: the edit modes and the layout view plug-in loaded as at launch
// (from the build tree), a new document of a number of pages made as File >
// New makes it, and shown in the default page editor in a window.
#pragma once

#include "AppKitDocumentController.h"

#include "Application/VRNSorvinaAppDelegate/VRNSorvinaAppDelegate.h"
#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"
#include "EditModes/VRNSorvinaEditModeManager/VRNSorvinaEditModeManager.h"
#include "VRNSorvinaAppKit.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"
#include "Views/VRNSvDocumentEditorWindowController/VRNSvDocumentEditorWindowController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNSorvinaCore.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace layoutviewwindow {

// Runs the event loop until the condition holds or the time is up.
inline void spinUntil(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

inline void spinFor(int ms)
{
    spinUntil([] { return false; }, ms);
}

// The edit modes as at launch: the application's, then the plug-in's. Once
// per process; the reason when it fails, else empty.
inline QString loadLayoutView()
{
    static const QString failure = [] {
        platform::Application::sharedApplication();
        const auto manager = VRNSorvinaEditModeManager::sharedSorvinaEditModeManager();
        for (const QString &name : VRNSorvinaAppDelegate::frameworkEditModeClassNames()) {
            const platform::Class *cls = platform::Class::named(name);
            if (auto mode =
                    std::dynamic_pointer_cast<VRNEditMode>(cls ? cls->createInstance() : nullptr))
                manager->addEditMode(mode);
        }
        const auto bundle = platform::Bundle::bundleWithPath(
            QStringLiteral(SORVINA_TREE_DIR "/PlugIns/StandardLayoutView.plugin"));
        platform::Error error;
        if (!bundle || !bundle->load(&error))
            return QStringLiteral("the layout view plug-in does not load: ") +
                   error.localizedDescription();
        VRNSvDocumentEditorViewController::registerAsDefaultEditor();
        const platform::Class *cls = bundle->principalClass();
        auto *side = cls ? cls->classSide<VRNPlugInClassProtocol>() : nullptr;
        if (!side || !side->initializePlugIn(bundle))
            return QStringLiteral("the layout view plug-in does not initialise");
        auto *plugIn = dynamic_cast<VRNPlugInProtocol *>(side->sharedPlugInInstance().get());
        if (!plugIn)
            return QStringLiteral("the layout view plug-in has no instance");
        plugIn->applicationDidFinishLoadingPlugIns();
        return QString();
    }();
    return failure;
}

// A new document of the number of pages, as File > New makes it.
inline std::shared_ptr<VRNDocument> untitledDocument(quint64 pages, platform::Error *error)
{
    return appkittests::makeUntitledDocument(pages, error);
}

// A document shown in the default page editor of a window of its own.
struct DocumentWindow
{
    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<VRNSvDocumentEditorWindowController> controller;
    std::shared_ptr<platform::Window> window;

    std::shared_ptr<VRNSvDocumentEditorViewController> pane() const
    {
        return controller ? std::dynamic_pointer_cast<VRNSvDocumentEditorViewController>(
                                controller->currentEditorViewController())
                          : nullptr;
    }
};

// Shows the document in a window of the frame, made key; false without a
// default page editor.
inline bool showDocument(DocumentWindow &shown, const std::shared_ptr<VRNDocument> &document,
                         const platform::Rect &frame)
{
    const platform::Class *editor = VRNEditorViewControllerRegistry::defaultViewControllerClass();
    if (!document || !editor)
        return false;
    shown.document = document;
    shown.controller = platform::create<VRNSvDocumentEditorWindowController>(
        VRNEditorViewController::classSide(*editor).identifier());
    document->addWindowController(shown.controller);
    shown.window = shown.controller->window();
    shown.window->setFrame(frame);
    shown.controller->showWindow(nullptr);
    shown.window->makeKeyAndOrderFront(nullptr);
    return true;
}

} // namespace layoutviewwindow
