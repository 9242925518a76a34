#pragma once

#include "Categories/QORDeepObjectCopyingProtocol.h"
#include "Runtime/Range.h"

#include <QtGlobal>

class KPLContentRepresentation;
class KPXAbstractView;

// Flow states a pipeable content reports for one view of its chain.
enum KPLContentFlowState : unsigned {
    // The view shows content and nothing is left over at it.
    KPLContentFlowStateShowsContent = 1,
    // The view shows no content: the content ended before it.
    KPLContentFlowStateEmpty = 2,
    // The last view of the chain, and content is left over (overflow).
    KPLContentFlowStateOverflow = 3,
};
// Bits of flagsOfPipeableContentRepresentation.
inline constexpr unsigned KPLPipeableHasPredecessor = 1;
inline constexpr unsigned KPLPipeableHasSuccessor = 2;
// Cut modes: after the view (0) or before it (1).
inline constexpr unsigned KPLContentCutAfter = 0;
inline constexpr unsigned KPLContentCutBefore = 1;

// Adopted by content type handlers whose contents flow through a chain of
// frames (text, PDF pages, tables): a content is pipeable exactly when its
// handler adopts this protocol. These are the operations that read one
// member of a chain; those that restructure chains (merge, split, the
// values of a new pipe) join the protocol with the content pipe itself.
class KPLPipeableContentTypeProtocol
{
public:
    virtual ~KPLPipeableContentTypeProtocol() = default;

    virtual unsigned flowStateOfPipeableContentRepresentationView(KPXAbstractView *view) = 0;
    virtual unsigned
    flagsOfPipeableContentRepresentation(KPLContentRepresentation *representation) = 0;
    // The content position at which to cut the chain at this view (cut mode
    // 0 after it, 1 before it), or platform::Range::NotFound when none.
    virtual qint64 contentCutIndexForContentRepresentationView(KPXAbstractView *view,
                                                               unsigned cutMode) = 0;
};

// Optional with the pipeable protocol: a handler that copies the data object
// (content or pipe) of its content representations itself.
class KPLPipeableDataCopying
{
public:
    virtual ~KPLPipeableDataCopying() = default;
    virtual platform::ObjectPtr copyDataForContentRepresentation(
        const platform::ObjectPtr &data, KPLContentRepresentation *representation,
        QORReferenceTable &refTable, QORCopySpec copySpec, QORCopySpec subCopySpec) = 0;
};
