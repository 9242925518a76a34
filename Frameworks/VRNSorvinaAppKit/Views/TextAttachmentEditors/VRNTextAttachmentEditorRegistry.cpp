/*
 * Finds and creates the editor for a text field's handler. Registration stores a class under the
 * identifier of the handler, lookup derives the same key from the handler it is given, and
 * createTextAttachmentEditor makes an instance of the class found. The single registry starts with
 * the date editor; registerGeneratorEditors adds four more and must run before their fields can
 * get an editor.
 */
#include "Views/TextAttachmentEditors/VRNTextAttachmentEditorRegistry.h"

#include "Views/TextAttachmentEditors/VRNChapterNumberTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNDateTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNIndexMarkerTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNIndexTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNPageNumberTGEditorViewController.h"
#include "Views/TextAttachmentEditors/VRNTextAttachmentEditorViewController.h"

#include "TextSystem/VRNChapterNumberTextGenerator/VRNChapterNumberTextGenerator.h"
#include "TextSystem/VRNDateTextGenerator/VRNDateTextGenerator.h"
#include "TextSystem/VRNIndexMarkerTextGenerator/VRNIndexMarkerTextGenerator.h"
#include "TextSystem/VRNIndexTextGenerator/VRNIndexTextGenerator.h"
#include "TextSystem/VRNPageNumberTextGenerator/VRNPageNumberTextGenerator.h"

#include "Runtime/Exception.h"

using namespace platform;

namespace {

// The key comes from the generator's identifier, not its address, so two handlers with equal
// identifiers share one entry. A handler that is not a VRNTextGenerator yields a null string.
QString registryIdentifier(const VRNTextAttachmentHandlerProtocol *handler)
{
    const auto *generator = dynamic_cast<const VRNTextGenerator *>(handler);
    return generator ? generator->identifier() : QString();
}

} // namespace

VRNTextAttachmentEditorRegistry::VRNTextAttachmentEditorRegistry()
{
    // Room for ten entries up front avoids rehashing while the few editors are registered.
    m_registry.reserve(10);
    registerTextAttachmentEditorClass(VRNDateTGEditorViewController::staticClass(),
                                      VRNDateTextGenerator::sharedHandler().get());
}

VRNTextAttachmentEditorRegistry &VRNTextAttachmentEditorRegistry::sharedRegistry()
{
    // Created on first use and never deleted, so the registry stays usable by code that runs while
    // the program exits.
    static VRNTextAttachmentEditorRegistry *registry = new VRNTextAttachmentEditorRegistry;
    return *registry;
}

void VRNTextAttachmentEditorRegistry::registerTextAttachmentEditorClass(
    const Class &editorClass, const VRNTextAttachmentHandlerProtocol *handler)
{
    PLATFORM_ASSERT(handler != nullptr && editorClass.isSubclassOf(
                                              VRNTextAttachmentEditorViewController::staticClass()),
                    QStringLiteral("Invalid parameter not satisfying: attachmentHandler != nil && "
                                   "anEditorClass != nil && [anEditorClass isSubclassOfClass:"
                                   "[VRNTextAttachmentEditorViewController class]]"));
    // The map keeps the address of the class object, not a copy, so that object must live as long
    // as its entry. The handler serves only for its key and is not kept.
    m_registry.insert(registryIdentifier(handler), &editorClass);
}

void VRNTextAttachmentEditorRegistry::unregisterTextAttachmentEditorClass(
    const VRNTextAttachmentHandlerProtocol *handler)
{
    PLATFORM_ASSERT(handler != nullptr,
                    QStringLiteral("Invalid parameter not satisfying: attachmentHandler != nil"));
    // Removing an identifier that has no entry does nothing.
    m_registry.remove(registryIdentifier(handler));
}

QList<const Class *> VRNTextAttachmentEditorRegistry::registeredTextAttachmentEditorClasses() const
{
    // The order is that of the hash and therefore arbitrary; a class registered for two
    // identifiers appears twice.
    return m_registry.values();
}

const Class *VRNTextAttachmentEditorRegistry::textAttachmentEditorClass(
    const VRNTextAttachmentHandlerProtocol *handler) const
{
    // An unknown identifier gives null as well, because value() returns a default-constructed
    // pointer.
    return handler ? m_registry.value(registryIdentifier(handler)) : nullptr;
}

std::shared_ptr<VRNTextAttachmentEditorViewController>
VRNTextAttachmentEditorRegistry::createTextAttachmentEditor(
    const VRNTextAttachmentHandlerProtocol *handler) const
{
    const Class *cls = textAttachmentEditorClass(handler);
    // The class creates a general object, so the cast brings it to the editor type; the subclass
    // check at registration is what lets it succeed.
    return cls ? std::dynamic_pointer_cast<VRNTextAttachmentEditorViewController>(
                     cls->createInstance())
               : nullptr;
}

void VRNTextAttachmentEditorRegistry::registerGeneratorEditors()
{
    // The date editor is left out because the constructor has already registered it. Repeating
    // this call only replaces the entries with the same classes.
    registerTextAttachmentEditorClass(VRNPageNumberTGEditorViewController::staticClass(),
                                      VRNPageNumberTextGenerator::sharedHandler().get());
    registerTextAttachmentEditorClass(VRNChapterNumberTGEditorViewController::staticClass(),
                                      VRNChapterNumberTextGenerator::sharedHandler().get());
    registerTextAttachmentEditorClass(VRNIndexTGEditorViewController::staticClass(),
                                      VRNIndexTextGenerator::sharedHandler().get());
    registerTextAttachmentEditorClass(VRNIndexMarkerTGEditorViewController::staticClass(),
                                      VRNIndexMarkerTextGenerator::sharedHandler().get());
}
