/*
 * Turns the change notifications of the current document into two hooks, one for representations
 * that joined the model and one for those about to leave it. inspectDocument moves the observation
 * from document to document, and the observer hands a note to handleHierarchyChangeNote when an
 * affected key path concerns the hierarchy. That method picks the hook from the class and the
 * state of the command behind the note. The add hook is empty here, while the remove hook
 * schedules the fallback to the tool.
 */
#include "VRNSorvinaEditModeManager.h"

#include "DocumentModelCommands/DocumentLayers/VRNDeleteDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNNewDocumentLayerCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNReplaceSubRepresentationCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentRepresentationCmd.h"
#include "DocumentModelCommands/Spreads/VRNDeleteMasterSpreadCmd.h"
#include "DocumentModelCommands/Spreads/VRNNewMasterSpreadCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Commands/VRNModelChangeNotification/VRNModelChangeNotification.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNSorvinaEditModeManager, [](platform::Class &c) { c.setVersion(1); })

namespace {

// The key paths under which representations join or leave the model.
bool isHierarchyKeyPath(const QString &keyPath)
{
    // The key paths are compared whole, so a longer path that merely contains one of these names
    // does not count.
    return keyPath == QLatin1String("contentRepresentation") ||
           keyPath == QLatin1String("subRepresentations") ||
           keyPath == QLatin1String("documentLayers") ||
           keyPath == QLatin1String("pageContainerRepresentations") ||
           keyPath == QLatin1String("pageRepresentations");
}

} // namespace

// The observer was registered with a raw this as its last argument, so it is taken out before the
// object goes. The center is held weakly, and a center that is already gone needs no removal.
VRNSorvinaEditModeManager::~VRNSorvinaEditModeManager()
{
    if (auto center = m_observedCenter.lock(); center && m_observer)
        center->removeObserver(m_observer);
}

std::shared_ptr<VRNSorvinaEditModeManager> VRNSorvinaEditModeManager::sharedSorvinaEditModeManager()
{
    return sharedEditModeManagerOfClass<VRNSorvinaEditModeManager>();
}

// The old observation ends before the base class switches documents, because startObservingModel
// overwrites m_observer and m_observedCenter without removing what they held. With a null document
// the observation just ends.
void VRNSorvinaEditModeManager::inspectDocument(const std::shared_ptr<platform::Document> &document)
{
    if (currentDocument())
        stopObservingModel();
    VRNEditModeManager::inspectDocument(document);
    if (currentDocument())
        startObservingModel();
}

void VRNSorvinaEditModeManager::startObservingModel()
{
    // The cast yields null for a document that is no VRNDocument. There is then no center, nothing
    // is registered and isObservingModel stays false.
    auto document = std::dynamic_pointer_cast<VRNDocument>(currentDocument());
    PLATFORM_ASSERT(currentDocument(), "currentDocument");
    auto center = document ? document->notificationCenter() : nullptr;
    if (!center)
        return;
    // The callback holds the manager weakly, so the registration does not keep it alive, and a
    // late notification finds a null pointer and returns.
    std::weak_ptr<VRNSorvinaEditModeManager> weakSelf =
        std::static_pointer_cast<VRNSorvinaEditModeManager>(self());
    // Every name: the containers of this model announce their changes under
    // their own notification names; the key paths and the command decide.
    m_observer = center->addObserver(
        QString(), nullptr,
        [weakSelf](const platform::NotificationPtr &notification) {
            // With no name filter, notifications of other kinds arrive here too, and the dynamic
            // cast sorts them out.
            auto manager = weakSelf.lock();
            auto *note = dynamic_cast<VRNModelChangeNotification *>(notification.get());
            if (!manager || !note)
                return;
            const QStringList keyPaths = note->affectedKeyPaths();
            // A note may name a hierarchy key path more than once: it is
            // handled for each.
            for (const QString &keyPath : keyPaths)
                if (isHierarchyKeyPath(keyPath))
                    manager->handleHierarchyChangeNote(*note);
        },
        this);
    m_observedCenter = center;
}

void VRNSorvinaEditModeManager::stopObservingModel()
{
    if (auto center = m_observedCenter.lock(); center && m_observer)
        center->removeObserver(m_observer);
    // Both members are cleared even when the center has already gone, so the destructor has
    // nothing left to remove.
    m_observer.reset();
    m_observedCenter.reset();
}

// Removals are reported while the command is Doing, when the objects are still in place, and
// additions once it is Done. A command in another state reaches neither hook. The class test must
// come before each static_pointer_cast, since the cast itself checks nothing.
void VRNSorvinaEditModeManager::handleHierarchyChangeNote(const VRNModelChangeNotification &note)
{
    const platform::Class *cls = note.modifierClass();
    const VRNCommandPtr command = note.modifier();
    if (!cls || !command)
        return;
    const VRNCommandState state = command->commandState();
    const bool doing = state == VRNCommandState::Doing;
    const bool done = state == VRNCommandState::Done;
    auto removeEach = [this](const QList<platform::ObjectPtr> &items) {
        for (const auto &item : items)
            willRemoveRepresentationFromModel(item);
    };
    auto addEach = [this](const QList<platform::ObjectPtr> &items) {
        for (const auto &item : items)
            didAddRepresentationToModel(item);
    };
    if (cls->isSubclassOf(VRNSetContentRepresentationCmd::staticClass())) {
        if (doing)
            willRemoveRepresentationFromModel(note.subject());
    } else if (cls->isSubclassOf(VRNAddSubRepresentationCmd::staticClass())) {
        if (done)
            didAddRepresentationToModel(
                std::static_pointer_cast<VRNAddSubRepresentationCmd>(command)->representation());
    } else if (cls->isSubclassOf(VRNRemoveSubRepresentationCmd::staticClass())) {
        if (doing)
            willRemoveRepresentationFromModel(
                std::static_pointer_cast<VRNRemoveSubRepresentationCmd>(command)->representation());
    } else if (cls->isSubclassOf(VRNReplaceSubRepresentationCmd::staticClass())) {
        // A replacement reports twice over its run: the old representation in Doing, the new one
        // in Done.
        auto replace = std::static_pointer_cast<VRNReplaceSubRepresentationCmd>(command);
        if (doing)
            willRemoveRepresentationFromModel(replace->oldRepresentation());
        else if (done)
            didAddRepresentationToModel(replace->representation());
    } else if (cls->isSubclassOf(VRNNewDocumentLayerCmd::staticClass()) ||
               cls->isSubclassOf(VRNNewMasterSpreadCmd::staticClass()) ||
               cls->isSubclassOf(VRNNewPageCmd::staticClass())) {
        // The command's items are the new layers, spreads or pages themselves, and the hook is
        // called once for each.
        if (done)
            addEach(command->items());
    } else if (cls->isSubclassOf(VRNDeleteDocumentLayerCmd::staticClass()) ||
               cls->isSubclassOf(VRNDeleteMasterSpreadCmd::staticClass()) ||
               cls->isSubclassOf(VRNDeletePageCmd::staticClass())) {
        // The layers, spreads and pages take every representation on them
        // along.
        if (doing)
            removeEach(command->items());
    }
}

// Does nothing here, as an addition takes nothing away from a pushed mode; subclasses can override
// it.
void VRNSorvinaEditModeManager::didAddRepresentationToModel(const platform::ObjectPtr &) {}

// The argument is ignored, so the removal of a representation unrelated to the active mode
// schedules the fallback as well.
void VRNSorvinaEditModeManager::willRemoveRepresentationFromModel(const platform::ObjectPtr &)
{
    scheduleFallbackToTool();
}
