/*
 * Brings the application to its launched state inside a gtest run, loads plug-in bundles into it
 * and opens documents in real windows for layout tests. A gtest environment runs the launch
 * sequence and appends a listener that snapshots the edit modes before each test and restores them
 * afterwards. The loaders keep their results in function-local statics, so every later caller
 * shares the first outcome. openDocument builds an untitled document under temporary defaults and
 * passes it to showDocument, which returns a LayoutWindow owning the open window. Tests then wait
 * on imposed before they look at sheets.
 */
#include "LayoutViewWindow.h"

#include "AppKitTestDocuments.h"
#include "VRNSorvinaCore.h"

#include "Application/VRNSorvinaAppDelegate/VRNSorvinaAppDelegate.h"
#include "EditModes/VRNSorvinaEditModeManager/VRNSorvinaEditModeManager.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "Views/VRNStyleProviders/VRNDefaultShadowStyleProvider.h"
#include "Views/VRNStyleProviders/VRNStockStrokeStyles.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GUIRegistry/VRNGUIEditMode/VRNGUIEditMode.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include "ApplicationEnvironment.h"
#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Runtime/Exception.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>

using namespace platform;

namespace {

// Puts the shared edit-mode manager back as it was when each test started:
// the modes the test registered go (with their tool box entries, unless a
// mode of the launch has the same identifier), the default tool comes back
// and is the only mode on the stack. A tool or key equivalent one test
// registered would otherwise answer in the next test's tool box.
class LayoutViewEditModesRestorer : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        // The snapshot holds the mode objects themselves, so restore can tell a launch mode from a
        // later one that merely carries the same identifier.
        const auto manager = VRNEditModeManager::sharedEditModeManager();
        m_modes = manager->editModes();
        m_defaultTool = manager->defaultTool();
    }

    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        // Nothing may leave a listener: a mode that refuses to go is told
        // and the next test runs with it.
        try {
            restore();
        } catch (const platform::Exception &exception) {
            std::fprintf(stderr, "After %s.%s the edit modes could not be put back: %s\n",
                         test.test_suite_name(), test.name(), qPrintable(exception.reason()));
        }
        // Let go of the snapshot even when restore threw, so that the listener keeps no mode alive
        // between tests.
        m_modes.clear();
        m_defaultTool.reset();
    }

private:
    // The order matters: the default tool is put back first, then it becomes the base mode, and
    // only then are the test's modes removed. By that point none of them should still be the
    // default or in use on the stack.
    void restore()
    {
        const auto manager = VRNEditModeManager::sharedEditModeManager();
        // With no default tool in the snapshot, the present one stays. An unchanged default is not
        // registered a second time.
        if (m_defaultTool && manager->defaultTool() != m_defaultTool)
            manager->registerDefaultTool(m_defaultTool);
        if (const auto tool = manager->defaultTool())
            manager->setBaseEditMode(tool);
        const auto toolBox = VRNEditModeManager::toolBox();
        for (const auto &mode : manager->editModes()) {
            if (m_modes.contains(mode))
                continue;
            manager->removeEditMode(mode);
            // The tool box removes entries by identifier, not by object. If the launch has a tool
            // "a" and a test adds another object also called "a", the test's object leaves the
            // manager but the entries stay, since removing them would take the launch tool's
            // button too.
            const bool launchedNamesake =
                std::any_of(m_modes.cbegin(), m_modes.cend(), [&](const VRNEditModePtr &kept) {
                    return kept->identifier() == mode->identifier() &&
                           kept->subIdentifier() == mode->subIdentifier();
                });
            if (mode->isTool() && toolBox && !launchedNamesake)
                toolBox->removeElementsWithEditModeIdentifier(mode->identifier(),
                                                              mode->subIdentifier());
        }
    }

    QList<VRNEditModePtr> m_modes;
    VRNEditModePtr m_defaultTool;
};

// The pointer is never read; initializing it at namespace scope is what registers the environment
// before the tests run. The loader's result is not needed here, because openDocument and
// showDocument ask for it again and get the stored value.
[[maybe_unused]] ::testing::Environment *const layoutViewLaunchEnvironment =
    testsupport::addApplicationEnvironment([] {
        layoutviewtests::loadLayoutViewPlugIn();
        // Once, also when the tests are repeated.
        static bool listening = false;
        // exchange yields the old value: false on the first run, which appends the listener, and
        // true on later ones, which skip it. gtest takes ownership of the appended listener.
        if (!std::exchange(listening, true))
            ::testing::UnitTest::GetInstance()->listeners().Append(new LayoutViewEditModesRestorer);
    });

} // namespace

namespace layoutviewtests {

bool loadLayoutViewPlugIn()
{
    // Runs once per process. A failure is stored as well, so later calls return false without
    // another attempt.
    static const bool loaded = [] {
        Application::sharedApplication();
        // As at launch: the tool box takes the tools' buttons and keys, and
        // the application's manager, with the framework's edit modes, is
        // there before any plug-in registers its own.
        if (!VRNEditModeManager::toolBox())
            VRNAppKit::registerStandardGUIEntryTypes();
        const auto manager = VRNSorvinaEditModeManager::sharedSorvinaEditModeManager();
        if (!manager) {
            ADD_FAILURE() << "the shared edit-mode manager is not the application's";
            return false;
        }
        // A mode whose identifier pair is already known to the manager is skipped, which keeps a
        // second copy from being added.
        for (const auto &mode : VRNSorvinaAppDelegate::editModesOfClasses(
                 VRNSorvinaAppDelegate::frameworkEditModeClassNames()))
            if (!manager->editModeWithIdentifier(mode->identifier(), mode->subIdentifier()))
                manager->addEditMode(mode);
        manager->processChanges();
        // As at launch: the plain stroke and shadow before the plug-ins.
        VRNStockStrokeStyles::sharedProvider();
        VRNDefaultShadowStyleProvider::sharedProvider();
        const auto bundle = Bundle::bundleWithPath(
            QStringLiteral(SORVINA_BINARY_DIR "/Sorvina/PlugIns/StandardLayoutView.plugin"));
        Error error;
        if (!bundle || !bundle->load(&error)) {
            ADD_FAILURE() << error.localizedDescription().toStdString();
            return false;
        }
        // showDocument later asks the registry for the default editor class, so this has to happen
        // before any window is opened.
        VRNSvDocumentEditorViewController::registerAsDefaultEditor();
        const Class *cls = bundle->principalClass();
        auto *side = cls ? cls->classSide<VRNPlugInClassProtocol>() : nullptr;
        // The flags are compared for equality, so a further flag beside VRNPlugInAlwaysLoaded also
        // fails the load.
        if (!side || !side->initializePlugIn(bundle) || side->flags() != VRNPlugInAlwaysLoaded)
            return false;
        auto *plugIn = dynamic_cast<VRNPlugInProtocol *>(side->sharedPlugInInstance().get());
        // Two requests must yield the same object; a class side that made a new instance for each
        // call would be refused here.
        if (!plugIn || side->sharedPlugInInstance() != side->sharedPlugInInstance())
            return false;
        plugIn->applicationDidFinishLoadingPlugIns();
        return true;
    }();
    return loaded;
}

bool loadStockStrokeStylesPlugIn()
{
    // The layout view plug-in goes first, because its loader sets up the application, the edit
    // modes and the stock stroke provider. If it failed, this bundle is not tried.
    static const bool loaded = [] {
        if (!loadLayoutViewPlugIn())
            return false;
        const auto bundle = Bundle::bundleWithPath(
            QStringLiteral(SORVINA_BINARY_DIR "/Sorvina/PlugIns/StockStrokeStyles.plugin"));
        Error error;
        if (!bundle || !bundle->load(&error)) {
            ADD_FAILURE() << error.localizedDescription().toStdString();
            return false;
        }
        const Class *cls = bundle->principalClass();
        auto *side = cls ? cls->classSide<VRNPlugInClassProtocol>() : nullptr;
        if (!side || !side->initializePlugIn(bundle))
            return false;
        auto *plugIn = dynamic_cast<VRNPlugInProtocol *>(side->sharedPlugInInstance().get());
        if (!plugIn)
            return false;
        plugIn->applicationDidFinishLoadingPlugIns();
        return true;
    }();
    return loaded;
}

bool loadHyphenatorPlugIn()
{
    // Unlike the other two loaders, this one neither launches the application nor initializes the
    // plug-in. Success means that the bundle loaded and its class can be found by name in the
    // runtime.
    static const bool loaded = [] {
        const auto bundle = Bundle::bundleWithPath(
            QStringLiteral(SORVINA_BINARY_DIR "/Sorvina/PlugIns/VRNHyphenator.plugin"));
        Error error;
        if (!bundle || !bundle->load(&error)) {
            ADD_FAILURE() << error.localizedDescription().toStdString();
            return false;
        }
        return Class::named(QStringLiteral("VRNHyphenatorPlugIn")) != nullptr;
    }();
    return loaded;
}

LayoutWindow::~LayoutWindow()
{
    // The window is still null when showDocument gives up early and drops its half-built
    // LayoutWindow.
    if (window)
        window->close();
}

std::shared_ptr<VRNSvDocumentEditorViewController> LayoutWindow::pane() const
{
    // Null when there is no current editor or it is of another class; view passes that null on.
    return std::dynamic_pointer_cast<VRNSvDocumentEditorViewController>(
        controller->currentEditorViewController());
}

std::shared_ptr<VRNSorvinaDocumentView> LayoutWindow::view() const
{
    const auto current = pane();
    return current ? current->sorvinaDocumentView() : nullptr;
}

bool LayoutWindow::imposed(quint64 sheets) const
{
    // The view and its root are fetched anew in each round, since they may not exist at first.
    // Waiting for 3 sheets, a count of 2 keeps it spinning, and so does a count of 3 while an
    // imposing operation is still scheduled; only 3 with nothing scheduled ends the wait
    // successfully.
    return testsupport::spinUntil([&] {
        const auto shown = view();
        const auto root = shown ? shown->documentView() : nullptr;
        return root && quint64(root->countOfSheetViews()) == sheets &&
               !shown->scheduledImposingBlockOp();
    });
}

std::unique_ptr<LayoutWindow> openDocument(quint64 pages, quint64 coverPages, bool facing)
{
    if (!loadLayoutViewPlugIn())
        return nullptr;
    appkittests::documentController(); // registers the defaults
    const auto defaults = UserDefaults::standardUserDefaults();
    // Keep the whole dictionary, so the changed copy retains the unrelated settings and the old
    // state can be written back in one step.
    const QVariantMap before = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    QVariantMap withCover = before;
    withCover.insert(KPLDefaultDocHasCover, coverPages > 0);
    withCover.insert(KPLDefaultDocDoublePages, facing);
    // With coverPages 2 the document defaults say it has a cover and the number is 2. With 0 they
    // say no cover, and the number stays as it was.
    if (coverPages > 0)
        withCover.insert(KPLDefaultCoverPageNumber, coverPages);
    defaults->setObject(withCover, VRNSVDocumentDefaults);
    const auto document = appkittests::untitledDocumentWithPages(pages);
    // The changed defaults are needed only while the document is created, so they are put back
    // before its window opens.
    defaults->setObject(before, VRNSVDocumentDefaults);
    return showDocument(document);
}

// Returns null if the plug-in did not load, the document is null or no default editor is
// registered. Otherwise the caller owns the result, and destroying it closes the window.
std::unique_ptr<LayoutWindow> showDocument(const std::shared_ptr<VRNDocument> &document)
{
    if (!loadLayoutViewPlugIn())
        return nullptr;
    auto shown = std::make_unique<LayoutWindow>();
    shown->document = document;
    const Class *editor = VRNEditorViewControllerRegistry::defaultViewControllerClass();
    if (!shown->document || !editor)
        return nullptr;
    shown->controller = create<VRNSvDocumentEditorWindowController>(
        VRNEditorViewController::classSide(*editor).identifier());
    // The controller joins the document before its window is first asked for.
    shown->document->addWindowController(shown->controller);
    shown->window = shown->controller->window();
    shown->window->setFrame(Rect(30, 30, 900, 700));
    shown->controller->showWindow(nullptr);
    shown->window->makeKeyAndOrderFront(nullptr);
    testsupport::spinUntil([&] { return shown->window->isMainWindow(); });
    // The edit-mode manager follows the inspected (main) window.
    VRNInspectorRegistry::sharedRegistry()->inspectWindow(shown->window, false, false, true);
    return shown;
}

} // namespace layoutviewtests
