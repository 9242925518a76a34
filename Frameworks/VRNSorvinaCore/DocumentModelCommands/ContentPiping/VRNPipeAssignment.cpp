/*
 * Records which pipe each member of some chains holds, together with the text runs of those pipes,
 * and later moves the chains back to those same objects. ofChainsOf() and now() fill m_entries and
 * then call recordTexts(). restore() first moves whole chains through takeOverChain() and only
 * then calls restoreTexts(), because the recorded runs apply to a pipe once it holds its text
 * again. Shared pointers in the entries keep the recorded pipes alive even while no chain uses
 * them.
 */
#include "VRNPipeAssignment.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentPipe/KPLPipeableContentTypeProtocol.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"

#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Runtime/CachedCast.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Returns null both for a pipe without content and for a content type that cannot be piped, so
// callers need a single check.
KPLPipeableContentTypeProtocol *handlerOf(const KPLContentPipe &pipe)
{
    const auto content = pipe.content();
    return content
               ? platform::cachedCast<KPLPipeableContentTypeProtocol>(content->contentTypeHandler())
               : nullptr;
}

// The chain of from becomes that of to, which has no members, and to's
// content object takes from's content: emptied by a cut at its start, it
// is joined with from's. False when the kind of content cannot keep to's
// content object through the join (a new pipe comes out of it); the chain
// stays where it is then.
bool takeOverChain(const std::shared_ptr<KPLContentPipe> &to,
                   const std::shared_ptr<KPLContentPipe> &from)
{
    auto *handler = handlerOf(*to);
    // Both pipes must share one handler, and the target must have no members, or the join would
    // mix two chains.
    if (!handler || !from->content() || handlerOf(*from) != handler ||
        to->countOfPipedContentRepresentations() > 0)
        return false;
    // Splitting at 0 leaves nothing before the cut, so the left part is empty; it must still be
    // the target pipe itself, or its identity would be lost.
    std::shared_ptr<KPLContentPipe> left, right;
    if (!handler->splitContentPipe(to, 0, &left, &right, 0, nullptr) || left != to)
        return false;
    qint64 seam = 0;
    // The target comes first in the merge, so its empty content is followed by the whole text of
    // the other pipe. A result other than the target means its identity was not kept.
    if (handler->mergeContentPipe(to, from, &seam, nullptr) != to)
        return false;
    // The members are copied before they are reassigned, and the same positions serve for removal
    // and insertion: three members give 0, 1, 2 on both sides, since the target starts without
    // members.
    const auto members = from->pipedContentRepresentations();
    QList<qint64> indexes;
    for (qsizetype i = 0; i < members.size(); ++i)
        indexes.append(i);
    // The handler is told of the removal while the members still belong to the old pipe, and of
    // the insertion once they belong to the new one.
    handler->willRemovePipedContentRepresentations(from.get(), indexes);
    for (const auto &member : members)
        member->setContentPipe(to);
    handler->didInsertPipedContentRepresentations(members, to.get(), indexes);
    to->informOwnersAboutChange();
    if (!members.isEmpty() && members.first()->shouldProcessEditing())
        members.first()->processEditing();
    return true;
}

// Gives null for a pipe whose content is not text, which recordTexts() and restoreTexts() then
// skip.
std::shared_ptr<VRNTextStorage> textOf(const KPLContentPipe &pipe)
{
    const auto content = pipe.content();
    return content && dynamic_cast<KPLTextFrameTypeHandler *>(handlerOf(pipe))
               ? KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(content.get())
               : nullptr;
}

} // namespace

void VRNPipeAssignment::recordTexts()
{
    // Members of one chain share a pipe, so its text is recorded once, at the first member met.
    QSet<const KPLContentPipe *> seen;
    for (const auto &[member, pipe] : std::as_const(m_entries)) {
        if (!pipe || seen.contains(pipe.get()))
            continue;
        seen.insert(pipe.get());
        const auto storage = textOf(*pipe);
        if (!storage)
            continue;
        TextRuns text;
        text.pipe = pipe;
        text.string = storage->string();
        const qint64 length = storage->length();
        // Goes from run to run: with runs 0 to 4 and 4 to 10 the index goes 0, 4, 10 and the loop
        // ends.
        for (qint64 index = 0; index < length;) {
            platform::Range run;
            const platform::AttributeDictionary attributes =
                storage->realAttributesAtIndex(index, &run);
            // An empty or missing run would not advance the index, so the loop stops here rather
            // than repeat for ever.
            if (run.location == platform::Range::NotFound || run.length <= 0)
                break;
            text.runs.emplace_back(run, attributes);
            for (const QVariant &value : attributes) {
                auto representation =
                    platform::objectFromVariant<KPLGenericStyleRepresentation>(value);
                if (!representation)
                    continue;
                // One style representation can occur in several runs, and its hints need recording
                // only once. Representations are compared by pointer, as the object itself is what
                // gets restored.
                const bool known =
                    std::any_of(text.hints.begin(), text.hints.end(),
                                [&](const auto &entry) { return entry.first == representation; });
                if (!known)
                    text.hints.emplace_back(representation, representation->overrideHints());
            }
            index = run.max();
        }
        m_texts.push_back(std::move(text));
    }
}

void VRNPipeAssignment::restoreTexts() const
{
    for (const TextRuns &text : m_texts) {
        const auto storage = textOf(*text.pipe);
        // The recorded ranges fit only the recorded characters, so a text that differs now is left
        // as it is, hints included.
        if (!storage || storage->string() != text.string)
            continue;
        bool changed = false;
        for (const auto &[run, attributes] : text.runs) {
            platform::Range now;
            // A run is left alone if the same attributes now cover it in full. If a recorded run 4
            // to 10 is now split at 7, the lookup at 4 ends at 7 and the run is written again.
            if (storage->realAttributesAtIndex(run.location, &now) == attributes &&
                now.location <= run.location && now.max() >= run.max())
                continue;
            // Editing begins at the first difference, so a text that already matches causes no
            // editing pass.
            if (!changed)
                storage->beginEditing();
            changed = true;
            storage->setAttributes(attributes, run);
        }
        if (changed)
            storage->endEditing();
        for (const auto &[representation, list] : text.hints)
            VRNTextStorage::setOverrideHintsQuietly(*representation, list);
    }
}

VRNPipeAssignment VRNPipeAssignment::ofChainsOf(
    const QList<std::shared_ptr<KPLContentRepresentation>> &representations)
{
    VRNPipeAssignment assignment;
    QSet<const KPLContentPipe *> seen;
    for (const auto &representation : representations) {
        const auto pipe = representation ? representation->contentPipe() : nullptr;
        // Representations in the same chain lead to the same pipe, so its members are entered
        // once; null ones and those without a pipe are skipped.
        if (!pipe || seen.contains(pipe.get()))
            continue;
        seen.insert(pipe.get());
        for (const auto &member : pipe->pipedContentRepresentations())
            assignment.m_entries.append({member, pipe});
    }
    assignment.recordTexts();
    return assignment;
}

VRNPipeAssignment VRNPipeAssignment::now() const
{
    VRNPipeAssignment assignment;
    for (const auto &[member, pipe] : m_entries)
        assignment.m_entries.append({member, member->contentPipe()});
    assignment.recordTexts();
    return assignment;
}

void VRNPipeAssignment::restore() const
{
    QHash<const KPLContentRepresentation *, KPLContentPipe *> wanted;
    for (const auto &[member, pipe] : m_entries)
        wanted.insert(member.get(), pipe.get());
    // A chain can move only to a pipe that the chain holding it has left:
    // passes go on while one moves.
    for (bool moved = true; moved;) {
        // Say one chain holds pipe B and wants the empty A, and another holds C and wants B. If
        // the second is tried first, it must wait until the first has left B, so it moves in the
        // next pass.
        moved = false;
        for (const auto &[member, pipe] : m_entries) {
            const auto current = member->contentPipe();
            if (!current || current == pipe)
                continue;
            // Only a whole chain that was one pipe's moves back to it.
            bool whole = true;
            // A member that was not recorded yields null from the hash, which differs from the
            // recorded pipe and so blocks the move.
            for (const auto &other : current->pipedContentRepresentations())
                whole = whole && wanted.value(other.get()) == pipe.get();
            if (whole && takeOverChain(pipe, current))
                moved = true;
        }
    }
    restoreTexts();
}
