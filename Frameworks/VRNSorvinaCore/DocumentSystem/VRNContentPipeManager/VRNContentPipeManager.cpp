/*
 * Turns model change notifications into pipe commands on the document. modelDidChange first
 * answers a switched automatic flag, then hands a structural change to handleHierarchyChange,
 * which picks by command class the objects that come or go. Those pass to
 * didAddRepresentationToModel or willRemoveRepresentationFromModel, which collect the pipeable
 * representations of the subtree and issue an insert or remove command for each. Automatic supply
 * and discharge meet in updateAutoPiping, which cuts or makes a link. Errors travel back up to
 * modelDidChange, which presents or logs them.
 */
#include "VRNContentPipeManager.h"

#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationCutPipeCmd.h"
#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationInsertIntoPipeCmd.h"
#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationRemoveFromPipeCmd.h"
#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationsPipingCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNDeleteDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNNewDocumentLayerCmd.h"
#include "DocumentModelCommands/Generic/VRNProcessCommand.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNReplaceSubRepresentationCmd.h"
#include "DocumentModelCommands/Spreads/VRNDeleteMasterSpreadCmd.h"
#include "DocumentModelCommands/Spreads/VRNNewMasterSpreadCmd.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayer.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Commands/ApplicationCommands.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotification.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Log.h"
#include "Runtime/Range.h"

PLATFORM_DEFINE_CLASS(VRNContentPipeManager, [](platform::Class &) {})

namespace {

// When no master element class is available, no object counts as a master element.
bool isMasterElementItem(const platform::Object &object)
{
    const platform::Class *masterElement = KPLPageContainerLayer::masterElementClass();
    return masterElement && object.isKindOf(*masterElement);
}

// The pipe must exist as well as the pipeable flag, because processMembership hands contentPipe()
// to the command it prepares.
bool isPipeableContentRepresentation(const platform::ObjectPtr &object)
{
    const auto *representation = platform::cachedCast<const KPLContentRepresentation>(object.get());
    return representation && representation->isPipeable() && representation->contentPipe();
}

} // namespace

void VRNContentPipeManager::modelDidChange(const platform::NotificationPtr &notification)
{
    const auto change = platform::cachedPointerCast<VRNModelChangeNotification>(notification);
    if (!change)
        return;
    // The steps below need the command for its class, state and items, so a change without one is
    // ignored.
    const VRNCommandPtr command = change->modifier();
    if (!command)
        return;
    const QStringList keyPaths = change->affectedKeyPaths();
    platform::Error error;
    bool done = true;
    // Null when the subject is not a content representation; the two flag steps are then skipped,
    // while the structural step can still run.
    const auto flagged = platform::cachedPointerCast<KPLContentRepresentation>(change->subject());
    if (flagged && keyPaths.contains(QStringLiteral("hasAutoPipeSupply")))
        done = updateAutoPipeSupplyOfContentRepresentation(flagged, &error);
    // Each later step needs the earlier ones to have succeeded, so the error shown at the end is
    // that of the step that stopped the run.
    if (done && flagged && keyPaths.contains(QStringLiteral("hasAutoPipeDischarge")))
        done = updateAutoPipeDischargeOfContentRepresentation(flagged, &error);
    static const QStringList structuralKeyPaths{
        QStringLiteral("subRepresentations"), QStringLiteral("documentLayers"),
        QStringLiteral("pageContainerRepresentations"), QStringLiteral("pageRepresentations")};
    // A change can name several of these key paths. The break makes one notification lead to one
    // pass, so no representation is inserted or removed twice for it.
    for (const QString &structural : structuralKeyPaths)
        if (done && keyPaths.contains(structural)) {
            done = handleHierarchyChange(*command, &error);
            break;
        }
    if (done)
        return;
    // A notification has no caller to return the error to, so it ends here: in the application's
    // hook when one is set, otherwise in the log.
    if (VRNAppKit::commandEntryHooks().presentError)
        VRNAppKit::commandEntryHooks().presentError(error);
    else
        platform::log(QStringLiteral("Warning: the content pipes could not follow a change: %1")
                          .arg(error.localizedDescription()));
}

// Additions are handled in the Done state, when the new objects are in the model and their page
// and layer can be looked up. Removals are handled in the Doing state, while the objects can still
// be found where they stand. Any other state returns true without issuing a command.
bool VRNContentPipeManager::handleHierarchyChange(VRNCommand &command, platform::Error *error)
{
    const VRNCommandState state = command.commandState();
    const bool done = state == VRNCommandStateDone;
    const bool doing = state == VRNCommandStateDoing;
    // A missing object counts as success, so a command without a representation, or an item that
    // is not a KPLObject, does not stop the run.
    const auto added = [&](const std::shared_ptr<KPLObject> &object) {
        return !object || didAddRepresentationToModel(object, error);
    };
    const auto removing = [&](const std::shared_ptr<KPLObject> &object) {
        return !object || willRemoveRepresentationFromModel(object, error);
    };
    const auto eachItem = [&](const std::function<bool(const std::shared_ptr<KPLObject> &)> &step) {
        for (const platform::ObjectPtr &item : command.items())
            if (!step(platform::cachedPointerCast<KPLObject>(item)))
                return false;
        return true;
    };
    // A layer has container representations of its own, and each is passed to the step as the root
    // of a subtree. Items that are not layers are skipped.
    const auto layerContainers =
        [&](const platform::ObjectPtr &item,
            const std::function<bool(const std::shared_ptr<KPLObject> &)> &step) {
            const auto layer = platform::cachedPointerCast<KPLDocumentLayer>(item);
            if (!layer)
                return true;
            for (const auto &container : layer->allPageContainerLayerRepresentations())
                if (!step(container))
                    return false;
            return true;
        };
    // The frames that come or go with the pages, as the cut takes them.
    const auto onPages = [&](const std::function<bool(const std::shared_ptr<KPLObject> &)> &step) {
        // Without a page command or its layout manager there is nothing to look up, and the result
        // is success.
        const auto *pageCommand = platform::cachedCast<VRNPageCmd>(&command);
        const KPLPageLayoutManagerPtr manager =
            pageCommand ? pageCommand->pageLayoutManager() : nullptr;
        if (!manager)
            return true;
        QList<KPLPageRepresentationPtr> pages;
        for (const platform::ObjectPtr &item : command.items())
            if (auto page = platform::cachedPointerCast<KPLPageRepresentation>(item))
                pages.append(page);
        // The manager is asked once with all the pages together, not page by page, so it can judge
        // what goes with the whole group.
        for (const KPLRepresentationPtr &representation :
             manager->representationsGoingWithPageRepresentations(pages))
            if (!step(representation))
                return false;
        return true;
    };

    if (auto *add = platform::cachedCast<VRNAddSubRepresentationCmd>(&command))
        return !done || added(add->representation());
    if (auto *remove = platform::cachedCast<VRNRemoveSubRepresentationCmd>(&command))
        return !doing || removing(remove->representation());
    // The one command here that works in both states: the old representation leaves its pipe in
    // Doing, and the new one enters its pipe in Done.
    if (auto *replace = platform::cachedCast<VRNReplaceSubRepresentationCmd>(&command)) {
        if (doing)
            return removing(replace->oldRepresentation());
        return !done || added(replace->representation());
    }
    if (platform::cachedCast<VRNNewDocumentLayerCmd>(&command)) {
        const QList<platform::ObjectPtr> items = command.items();
        // Takes the first item alone as the new layer, whereas deleting layers below goes through
        // all items.
        return !done || items.isEmpty() || layerContainers(items.first(), added);
    }
    if (platform::cachedCast<VRNDeleteDocumentLayerCmd>(&command)) {
        if (!doing)
            return true;
        for (const platform::ObjectPtr &item : command.items())
            if (!layerContainers(item, removing))
                return false;
        return true;
    }
    if (platform::cachedCast<VRNNewMasterSpreadCmd>(&command))
        return !done || eachItem(added);
    if (platform::cachedCast<VRNDeleteMasterSpreadCmd>(&command))
        return !doing || eachItem(removing);
    if (platform::cachedCast<VRNNewPageCmd>(&command))
        return !done || onPages(added);
    if (platform::cachedCast<VRNDeletePageCmd>(&command))
        return !doing || onPages(removing);
    // Other commands that touch the structural key paths need no pipe work and count as success.
    return true;
}

// The result is a finished list, collected before any pipe command runs, so the commands issued
// while going through it cannot disturb the walk of the subtree. A null object or a master element
// as the root gives an empty list.
QList<std::shared_ptr<KPLContentRepresentation>>
VRNContentPipeManager::pipeableContentRepresentationsIn(const std::shared_ptr<KPLObject> &object)
{
    QList<std::shared_ptr<KPLContentRepresentation>> result;
    if (!object || isMasterElementItem(*object))
        return result;
    if (isPipeableContentRepresentation(object))
        result.append(std::static_pointer_cast<KPLContentRepresentation>(object));
    object->enumerateObjectsInSubtree([&](const platform::ObjectPtr &sub, bool &skip, bool &) {
        if (isMasterElementItem(*sub)) {
            // Skipping keeps the walk out of the element's contents; returning alone would leave
            // out just the element itself.
            skip = true;
            return;
        }
        if (isPipeableContentRepresentation(sub))
            result.append(std::static_pointer_cast<KPLContentRepresentation>(sub));
    });
    return result;
}

// Both directions are prepared with the same arguments: the representation, its current pipe and
// this manager. Only the command class differs, and the command runs through the document.
bool VRNContentPipeManager::processMembership(
    bool insert, const std::shared_ptr<KPLContentRepresentation> &representation,
    platform::Error *error)
{
    const auto self = std::static_pointer_cast<VRNContentPipeManager>(shared_from_this());
    const auto prepare = [&](VRNContentRepresentationPipeMembershipCmd &command,
                             platform::Error *prepareError) {
        return command.prepareWithContentRepresentation(
            representation, representation->contentPipe(), self, prepareError);
    };
    if (insert)
        return VRNProcessCommandForTarget<VRNContentRepresentationInsertIntoPipeCmd>(
            document(), prepare, error);
    return VRNProcessCommandForTarget<VRNContentRepresentationRemoveFromPipeCmd>(document(),
                                                                                 prepare, error);
}

// Automatic piping comes before the insert for each representation, so the insert command is
// prepared with the pipe the representation has after any new link. A failed insert ends the walk
// at once.
bool VRNContentPipeManager::didAddRepresentationToModel(const std::shared_ptr<KPLObject> &object,
                                                        platform::Error *error)
{
    const QList<std::shared_ptr<KPLContentRepresentation>> representations =
        pipeableContentRepresentationsIn(object);
    for (qsizetype i = 0; i < representations.size(); ++i) {
        const auto &representation = representations.at(i);
        // The added representation's own automatic piping must succeed; in
        // its subtree a failure there does not stop the walk.
        const bool piped = updateAutoPipingOfContentRepresentation(representation, error);
        // True only when the added object is itself a content representation. If a frame was
        // added, the first entry is the content inside it and differs from the object, so its
        // failed automatic piping is passed over and the insert still follows.
        if (!piped && i == 0 && representation == object)
            return false;
        if (!processMembership(true, representation, error))
            return false;
    }
    return true;
}

// Stops at the first representation that cannot leave its pipe; those before it in the list have
// already been taken out by their own commands.
bool VRNContentPipeManager::willRemoveRepresentationFromModel(
    const std::shared_ptr<KPLObject> &object, platform::Error *error)
{
    for (const auto &representation : pipeableContentRepresentationsIn(object))
        if (!processMembership(false, representation, error))
            return false;
    return true;
}

// Only a free end is linked automatically. In a pipe A, B, C, the middle B is neither first nor
// last, so both its flags are passed over and its links stay. A representation alone in its pipe
// is both, and can get a source and then a destination.
bool VRNContentPipeManager::updateAutoPipingOfContentRepresentation(
    const std::shared_ptr<KPLContentRepresentation> &representation, platform::Error *error)
{
    if (representation->hasAutoPipeSupply() && representation->isFirstInPipe() &&
        !updateAutoPipeSupplyOfContentRepresentation(representation, error))
        return false;
    if (representation->hasAutoPipeDischarge() && representation->isLastInPipe() &&
        !updateAutoPipeDischargeOfContentRepresentation(representation, error))
        return false;
    return true;
}

// Does not ask whether the representation is first in its pipe. A switched flag comes straight
// here from modelDidChange and must also work on a representation that already has a predecessor,
// if only to cut it off.
bool VRNContentPipeManager::updateAutoPipeSupplyOfContentRepresentation(
    const std::shared_ptr<KPLContentRepresentation> &representation, platform::Error *error)
{
    return updateAutoPiping(true, representation, error);
}

bool VRNContentPipeManager::updateAutoPipeDischargeOfContentRepresentation(
    const std::shared_ptr<KPLContentRepresentation> &representation, platform::Error *error)
{
    return updateAutoPiping(false, representation, error);
}

// Serves both ends of the pipe: supply looks at the link before the representation, discharge at
// the link after it. Returns true when there is nothing to do and false only when a command fails.
bool VRNContentPipeManager::updateAutoPiping(
    bool supply, const std::shared_ptr<KPLContentRepresentation> &representation,
    platform::Error *error)
{
    const platform::ObjectPtr target = document();
    const bool wanted =
        supply ? representation->hasAutoPipeSupply() : representation->hasAutoPipeDischarge();
    if (!wanted) {
        // Switched off: the link at that end is cut.
        if (supply ? representation->isFirstInPipe() : representation->isLastInPipe())
            return true;
        // For B in a pipe A, B, C, switching supply off cuts between A and B, and switching
        // discharge off cuts between B and C.
        return VRNProcessCommandForTarget<VRNContentRepresentationCutPipeCmd>(
            target,
            [&](VRNContentRepresentationCutPipeCmd &cut, platform::Error *e) {
                return supply ? cut.prepareToCutBefore(representation, platform::Range::NotFound,
                                                       nullptr, nullptr, false, e)
                              : cut.prepareToCutAfter(representation, platform::Range::NotFound,
                                                      nullptr, nullptr, e);
            },
            error);
    }
    // The frame the representation stands in decides its page and layer.
    const auto frame = representation->shapeRepresentation();
    const KPLPageLayoutManagerPtr pages =
        frame ? KPLPageLayoutManager::pageLayoutManagerOfObject(*frame) : nullptr;
    // Content without a frame, or a frame without a layout manager, cannot be placed on a page, so
    // it stays unlinked without an error.
    if (!pages)
        return true;
    KPLPageContainerRepresentationPtr spread;
    KPLPageContainerLayerRepresentationPtr layer;
    KPLPageRepresentationPtr page;
    pages->pageInfosForRepresentation(*frame, &spread, &layer, &page);
    // All three are needed for the search below; a frame that lacks a spread, layer or page is
    // left as it is.
    if (!spread || !layer || !page)
        return true;
    const auto other =
        supply ? pages->getAutoPipeSourceForContentRepresentation(
                     *representation, page, spread->pageContainer(), layer->pageContainerLayer())
               : pages->getAutoPipeDestinationForContentRepresentation(
                     *representation, page, spread->pageContainer(), layer->pageContainerLayer());
    // No command is issued when no partner is found or the link already exists. If A already leads
    // to B, supply for B finds A and sees that its next is B; discharge for A finds B and compares
    // A's next with it.
    if (!other || (supply ? other->nextInPipe() : representation->nextInPipe()) ==
                      (supply ? representation : other))
        return true;
    return VRNProcessCommandForTarget<VRNContentRepresentationsPipingCmd>(
        target,
        [&](VRNContentRepresentationsPipingCmd &piping, platform::Error *e) {
            // The source comes first in both cases: for supply the frame found leads into this
            // one, for discharge this one leads into the frame found.
            return supply ? piping.prepareWithSource(other, representation, e)
                          : piping.prepareWithSource(representation, other, e);
        },
        error);
}
