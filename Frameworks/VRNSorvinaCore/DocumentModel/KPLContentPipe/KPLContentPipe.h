#pragma once

#include "DocumentModel/KPLData/KPLData.h"

class KPLContent;
class KPLDocumentViewRoot;
class KPLContentType;
class KPLContentRepresentation;
class KPLContentPipe;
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
// Restructuring chains (inserting and removing members, cutting, merging
// and splitting) belongs with the piping commands and is not here yet.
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
    std::shared_ptr<KPLContentRepresentation> firstContentRepresentationInPipe() const;
    std::shared_ptr<KPLContentRepresentation> lastContentRepresentationInPipe() const;
    // The number of predecessors; platform::Range::NotFound for a
    // representation of another pipe.
    qint64 indexOfPipedContentRepresentation(const KPLContentRepresentation *representation) const;
    // The view of the first member in the document view; null when none.
    platform::ObjectPtr
    firstContentRepresentationViewForDocumentView(const KPLDocumentViewRoot *documentView) const;
    void invalidateAllCaches();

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

    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 4 ? 3 : spec; }
};
