#pragma once

#include "Categories/QORDeepObjectCopyingProtocol.h"
#include "Runtime/Range.h"

#include <QList>
#include <QVariantMap>
#include <QtGlobal>

#include <memory>

class KPLContentPipe;
class KPLContentRepresentation;
class KPXAbstractView;
namespace platform {
class KeyedUnarchiver;
class Error;
} // namespace platform

// Flow states a pipeable content reports for one view of its chain. The
// numbers are fixed (observers and logs see them).
enum class KPLContentFlowState : unsigned {
    // Not laid out yet (a text container view before its first layout).
    NotLaidOut = 0,
    // The view shows content and nothing is left over at it.
    ShowsContent = 1,
    // The view shows no content: the content ended before it.
    Empty = 2,
    // The last view of the chain, and content is left over (overflow).
    Overflow = 3,
};
inline constexpr KPLContentFlowState KPLContentFlowStateShowsContent =
    KPLContentFlowState::ShowsContent;
inline constexpr KPLContentFlowState KPLContentFlowStateEmpty = KPLContentFlowState::Empty;
inline constexpr KPLContentFlowState KPLContentFlowStateOverflow = KPLContentFlowState::Overflow;
// Bits of flagsOfPipeableContentRepresentation.
inline constexpr unsigned KPLPipeableHasPredecessor = 1;
inline constexpr unsigned KPLPipeableHasSuccessor = 2;
// Cut modes: after the view (0) or before it (1).
inline constexpr unsigned KPLContentCutAfter = 0;
inline constexpr unsigned KPLContentCutBefore = 1;

// Adopted by content type handlers whose contents flow through a chain of
// frames (text, PDF pages, tables): a content is pipeable exactly when its
// handler adopts this protocol. The pipe delegates to it everything that
// depends on the kind of content: where a content is divided and joined,
// the values of a new chain and what one member shows.
class KPLPipeableContentTypeProtocol
{
public:
    virtual ~KPLPipeableContentTypeProtocol() = default;

    virtual KPLContentFlowState
    flowStateOfPipeableContentRepresentationView(KPXAbstractView *view) = 0;
    virtual unsigned
    flagsOfPipeableContentRepresentation(KPLContentRepresentation *representation) = 0;
    // Sets the chain values of a pipe that has just received a content.
    virtual void setTypeDependentValuesToContentPipe(KPLContentPipe *pipe) = 0;
    // Joins the second pipe's content after the first's and returns the pipe
    // that the members of both chains use afterwards; the cut index receives
    // the content position at which the second content begins. Null with the
    // error on failure.
    virtual std::shared_ptr<KPLContentPipe>
    mergeContentPipe(const std::shared_ptr<KPLContentPipe> &first,
                     const std::shared_ptr<KPLContentPipe> &second, qint64 *contentCutIndex,
                     platform::Error *error) = 0;
    // Content index platform::Range::NotFound: the content stays whole with
    // the given pipe (left for preferred part 0, right for 1) and the other
    // side gets a new empty pipe of the same type. Any other index: the
    // given pipe keeps what lies before it (left), a new pipe around a
    // sub-content takes the rest (right).
    virtual bool splitContentPipe(const std::shared_ptr<KPLContentPipe> &pipe, qint64 contentIndex,
                                  std::shared_ptr<KPLContentPipe> *leftPipe,
                                  std::shared_ptr<KPLContentPipe> *rightPipe,
                                  unsigned preferredContentPart, platform::Error *error) = 0;
    // The content position at which to cut the chain at this view (cut mode
    // 0 after it, 1 before it), or platform::Range::NotFound when none.
    virtual qint64 contentCutIndexForContentRepresentationView(KPXAbstractView *view,
                                                               unsigned cutMode) = 0;
    // Converts values of an older archive of the pipe.
    virtual void contentPipeHasBeenInitedWithCoder(KPLContentPipe *pipe,
                                                   platform::KeyedUnarchiver &coder) = 0;

    // ---- Optional: the defaults do nothing
    virtual void contentPipeHasBeenCopied(KPLContentPipe *original, int copySpec,
                                          KPLContentPipe *copy)
    {
        Q_UNUSED(original);
        Q_UNUSED(copySpec);
        Q_UNUSED(copy);
    }
    // Before members leave the pipe (chain positions before the change).
    virtual void willRemovePipedContentRepresentations(KPLContentPipe *pipe,
                                                       const QList<qint64> &indexes)
    {
        Q_UNUSED(pipe);
        Q_UNUSED(indexes);
    }
    // After the representations joined the pipe at the chain positions.
    virtual void didInsertPipedContentRepresentations(
        const QList<std::shared_ptr<KPLContentRepresentation>> &representations,
        KPLContentPipe *pipe, const QList<qint64> &indexes)
    {
        Q_UNUSED(representations);
        Q_UNUSED(pipe);
        Q_UNUSED(indexes);
    }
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
