#pragma once

#include "DocumentModel/KPLData/KPLData.h"

#include "Runtime/Error.h"
#include "Runtime/IndexSet.h"

class KPLContent;
class KPLDocumentViewRoot;
class KPLContentType;
class KPLContentRepresentation;
class KPLContentPipe;
class KPLPipeableContentTypeProtocol;
class KPLTextContainerRepresentation;
using KPLContentPipePtr = std::shared_ptr<KPLContentPipe>;

// The content of a chain of frames: the content representations of a
// pipeable content (text, PDF pages) hold a pipe as their data object, and
// all those holding one pipe are its members, linked into one chain through
// their prevInPipe / nextInPipe links. The pipe's data object is the one
// content it carries; its attributes hold the values of the whole chain
// that the content type handler writes.
//
// No member list is stored: the members are the owners that are content
// representations, in chain order when sorted by succession. The content's
// change messages pass through the pipe unchanged to its owners.
//
// The pipe restructures chains (inserting and removing members, cutting,
// merging and splitting) and leaves the content work to the content type
// handler's pipeable protocol. It does no undo: the piping commands do.
//
// Archived with the object keys only (class version 2).
class KPLContentPipe : public KPLData
{
    PLATFORM_OBJECT(KPLContentPipe, KPLData)

    KPLContentPipe() = default;

    static KPLContentPipePtr contentPipeForContent(const std::shared_ptr<KPLContent> &content);
    // A pipe around a new empty content of the type.
    static KPLContentPipePtr emptyPipeOfType(const std::shared_ptr<KPLContentType> &type);

    std::shared_ptr<KPLContent> content() const;
    // Null throws KPLOBJInvalArgException.
    void setContent(const std::shared_ptr<KPLContent> &content);

    // The members in chain order.
    QList<std::shared_ptr<KPLContentRepresentation>> pipedContentRepresentations() const;
    qint64 countOfPipedContentRepresentations() const;
    // The member at the index of the chain order; null beyond the count.
    std::shared_ptr<KPLContentRepresentation>
    objectInPipedContentRepresentationsAtIndex(qint64 index) const;
    // The members at the indexes of the chain order (those within the count).
    QList<std::shared_ptr<KPLContentRepresentation>>
    pipedContentRepresentationsAtIndexes(const platform::IndexSet &indexes) const;
    std::shared_ptr<KPLContentRepresentation> firstContentRepresentationInPipe() const;
    std::shared_ptr<KPLContentRepresentation> lastContentRepresentationInPipe() const;
    // The number of predecessors; platform::Range::NotFound for a
    // representation of another pipe.
    qint64 indexOfPipedContentRepresentation(const KPLContentRepresentation *representation) const;
    // The view of the first member in the document view; null when none.
    platform::ObjectPtr
    firstContentRepresentationViewForDocumentView(const KPLDocumentViewRoot *documentView) const;
    void invalidateAllCaches();

    // ---- Text containers of a text chain (through the text frame handler):
    // those of all members, in chain order; none for another content.
    QList<std::shared_ptr<KPLTextContainerRepresentation>> textContainerRepresentations() const;
    qint64 numberOfTextContainerRepresentations() const;
    std::shared_ptr<KPLTextContainerRepresentation> lastTextContainerRepresentation() const;
    // Null at or beyond the count.
    std::shared_ptr<KPLTextContainerRepresentation>
    textContainerRepresentationAtIndex(qint64 index) const;
    // By identity; platform::Range::NotFound when absent.
    qint64
    indexOfTextContainerRepresentation(const KPLTextContainerRepresentation *container) const;
    platform::IndexSet indexesOfTextContainerRepresentations(
        const QList<std::shared_ptr<KPLTextContainerRepresentation>> &containers) const;

    // ---- Restructuring (content cut index platform::Range::NotFound: the
    // chain is cut and the content stays whole)
    // Links the representation in front of the member at the index, or
    // appends it at or beyond the count. Nothing for a member or a pipe
    // without content.
    void
    insertContentRepresentation(const std::shared_ptr<KPLContentRepresentation> &representation,
                                qint64 index);
    // Links the representations in their order as one change: the first
    // takes the place of the member at the index (or all are appended at or
    // beyond the count), the handler hears of them once with the indexes
    // from the one asked for on, and the owners are informed once. Building
    // a chain of n frames this way is linear where n single insertions
    // inform every owner n times. Null entries, members and repeats are
    // left out; nothing for a pipe without content.
    void insertContentRepresentations(
        const QList<std::shared_ptr<KPLContentRepresentation>> &representations, qint64 index);
    // Closes the chain over the member, which gets a new empty pipe of the
    // same content type.
    void
    removeContentRepresentation(const std::shared_ptr<KPLContentRepresentation> &representation);
    // The member's successors move to a new pipe (with the content from the
    // cut index on, or an empty one). False without content or when the
    // handler cannot split; then no member has moved.
    bool cutPipeAfterContentRepresentation(const std::shared_ptr<KPLContentRepresentation> &member,
                                           qint64 contentCutIndex,
                                           KPLContentPipePtr *predecessorPipe,
                                           KPLContentPipePtr *successorPipe,
                                           platform::Error *error);
    // The member and its successors move to a new pipe; with back piping
    // its predecessors do, and the content stays with the member.
    bool cutPipeBeforeContentRepresentation(const std::shared_ptr<KPLContentRepresentation> &member,
                                            qint64 contentCutIndex,
                                            KPLContentPipePtr *predecessorPipe,
                                            KPLContentPipePtr *successorPipe, bool isBackPiping,
                                            platform::Error *error);
    bool splitContentPipeAtContentIndex(qint64 contentIndex, KPLContentPipePtr *leftPipe,
                                        KPLContentPipePtr *rightPipe, unsigned preferredContentPart,
                                        platform::Error *error);
    // Appends the other pipe's chain and content to this one; the cut index
    // receives where the other content begins.
    bool mergeWithPipe(const KPLContentPipePtr &other, qint64 *contentCutIndex,
                       platform::Error *error);

    // Relays of the content's messages.
    void kplContentDidChange(KPLObject *content) override;
    void kplContentDidInsertSubRepresentation(KPLObject *content, KPLObject *representation,
                                              qint64 index) override;
    void kplContentWillRemoveSubRepresentation(KPLObject *content,
                                               KPLObject *representation) override;
    void kplContentDidRemoveSubRepresentation(KPLObject *content,
                                              KPLObject *representation) override;
    void kplContentDidChangeBounds(KPLObject *content, const platform::Rect &oldBounds,
                                   const platform::Rect &newBounds) override;

    // ---- Coding and copying: the handler finishes both
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 4 ? 3 : spec; }

private:
    KPLPipeableContentTypeProtocol *pipeableHandler() const;
};
