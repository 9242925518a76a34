/*
 * Connects the plug-in to the application once all plug-ins are loaded. It registers the page
 * editors, retires the framework's fallback editor, sets the default editor, checks the inspector
 * table and then offers itself as inspector provider. The destructor takes the page editors out
 * again, using the same class list as the registration.
 */
#include "VRNStandardLayoutViewPlugIn.h"

#include "DocumentEditors/Abstract/DDVDocView.h"
#include "DocumentEditors/CoverLayoutPageEditor/DDVCoverLayoutPageEditorViewController.h"
#include "DocumentEditors/CoverPageEditor/DDVCoverPageEditorViewController.h"
#include "DocumentEditors/LayoutPageEditor/DDVLayoutPageEditorViewController.h"
#include "DocumentEditors/MasterPageEditor/DDVMasterPageEditorViewController.h"

#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/Inspectors/VRNInspectorClassCheck.h"

#include "Runtime/Error.h"

#include <QDebug>

PLATFORM_DEFINE_CLASS(VRNStandardLayoutViewPlugIn, [](platform::Class &c) {
    c.setVersion(1);
    c.setClassSide<VRNPlugInClassProtocol>(
        std::make_shared<VRNPlugInSingletonClassSide<VRNStandardLayoutViewPlugIn>>(
            VRNPlugInAlwaysLoaded));
})

void VRNStandardLayoutViewPlugIn::init()
{
    VRNAbstractPlugIn::init();
    // The same flag as the class side is given above; the two should change together.
    m_flags = VRNPlugInAlwaysLoaded;
}

VRNStandardLayoutViewPlugIn::~VRNStandardLayoutViewPlugIn()
{
    // Walks the list used for registering, so an editor added there is also unregistered here.
    const auto &registry = VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry();
    for (const platform::Class *cls : pageEditorClasses())
        registry->unregisterViewControllerClass(*cls);
}

QList<const platform::Class *> VRNStandardLayoutViewPlugIn::pageEditorClasses()
{
    // Pointers to the classes' static class objects, which the caller does not own.
    return {&DDVMasterPageEditorViewController::staticClass(),
            &DDVLayoutPageEditorViewController::staticClass(),
            &DDVCoverPageEditorViewController::staticClass(),
            &DDVCoverLayoutPageEditorViewController::staticClass()};
}

void VRNStandardLayoutViewPlugIn::applicationDidFinishLoadingPlugIns()
{
    const auto &registry = VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry();
    for (const platform::Class *cls : pageEditorClasses())
        registry->registerViewControllerClass(*cls);
    // The framework's plain pages pane only stands in until the page editors
    // are there: they show the same pages, so it steps aside.
    const platform::Class &fallback = VRNSvDocumentEditorViewController::staticClass();
    // Compares addresses: the fallback goes only if its identifier still leads to that very class,
    // so another class registered under the same identifier is left alone.
    if (registry->classWithIdentifier(VRNEditorViewController::classSide(fallback).identifier()) ==
        &fallback)
        registry->unregisterViewControllerClass(fallback);
    VRNEditorViewControllerRegistry::setDefaultViewControllerClass(
        &DDVLayoutPageEditorViewController::staticClass());
    DDVDocView::initializeEditModes();
    // A class of the inspector table missing from the build is an error
    // of the plug-in's loading, named in the log.
    platform::Error tableError;
    // A failed check is only logged; the provider is still registered, and the inspectors that do
    // exist remain available.
    if (!VRNCheckInspectorClasses(inspectorClassNames(), &tableError))
        qCritical().noquote() << tableError.localizedDescription();
    // Every new inspector panel gets the plug-in's inspectors (once).
    const std::shared_ptr<VRNInspectorProviderProtocol> provider(self(), this);
    // Unregistering first keeps a repeated call from listing the provider twice.
    VRNInspectorRegistry::sharedRegistry()->unregisterInspectorProvider(provider);
    VRNInspectorRegistry::sharedRegistry()->registerInspectorProvider(provider);
}
