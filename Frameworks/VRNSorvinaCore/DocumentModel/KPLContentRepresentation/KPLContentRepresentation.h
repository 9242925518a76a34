#pragma once

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

#include "Runtime/Error.h"

class KPLContent;
class KPLContentPipe;
class KPLContentType;
class KPLContentTypeHandler;
class KPLContentRepresentation;
using KPLContentRepresentationPtr = std::shared_ptr<KPLContentRepresentation>;

// Places a content inside a shape representation (usually a frame) with a
// transform of its own, so a frame can move, scale or rotate its content
// independently of its outline.
//
// Its data object is the content itself, or for a pipeable content the
// content pipe through which that content flows from frame to frame. The
// content representations of one pipe form one chain: nextInPipe owns the
// successor, prevInPipe reaches the predecessor weakly (a chain never keeps
// itself alive).
//
// Geometry, drawing and editing go to the content type handler; the
// content's change messages are passed on to the representation's owners,
// controller owners and delegates.
//
// Archived under "nextInPipe", "prevInPipe", "autoPipeSupply" and
// "autoPipeDischarge" after the representation keys (class version 1).
class KPLContentRepresentation : public KPLRepresentation
{
    PLATFORM_OBJECT(KPLContentRepresentation, KPLRepresentation)

    KPLContentRepresentation() = default;

    // A new representation of the receiving class (T) for the content.
    template <typename T = KPLContentRepresentation>
    static std::shared_ptr<T>
    contentRepresentationOfContent(const std::shared_ptr<KPLContent> &content,
                                   KPLRepresentation *shape = nullptr)
    {
        auto representation = std::make_shared<T>();
        representation->initWithContent(content, nullptr, shape);
        return representation;
    }
    // The inherited initialisation with the prefix; then the content's
    // handler sets the content up, or without handler the content is set.
    void initWithContent(const std::shared_ptr<KPLContent> &content,
                         const VRNTransformPrefixPtr &prefix, KPLRepresentation *shape);

    QString defaultModelChangeNotificationName() const override;
    QString controllerClassName() const override;
    QSet<QString> observableKeyPaths() const override;

    // ---- Data
    // A content pipe goes to setContentPipe, a content that is not pipeable
    // to setContent; a pipeable content or anything else fails an assertion.
    void setData(const platform::ObjectPtr &data) override;
    std::shared_ptr<KPLContentPipe> contentPipe() const;
    // A pipe without content is refused through the error tracker. Changing
    // the content type through it throws "operation not alloed".
    void setContentPipe(const std::shared_ptr<KPLContentPipe> &pipe);
    std::shared_ptr<KPLContent> content() const;
    // The same content changes nothing. A content of another type throws
    // "operation not allowed". A pipeable content goes into the current pipe
    // (so every frame of the pipe shows it) or into a new one.
    void setContent(const std::shared_ptr<KPLContent> &content);
    std::shared_ptr<KPLContentType> contentType() const;
    KPLContentTypeHandler *contentTypeHandler() const;
    // The nearest shape representation above, not passing the model root.
    std::shared_ptr<KPLRepresentation> shapeRepresentation() const;

    // ---- Chain
    KPLContentRepresentationPtr nextInPipe() const;
    void setNextInPipe(const KPLContentRepresentationPtr &next);
    KPLContentRepresentationPtr prevInPipe() const;
    void setPrevInPipe(const KPLContentRepresentationPtr &previous);
    bool hasAutoPipeSupply() const { return m_autoPipeSupply; }
    void setHasAutoPipeSupply(bool state);
    bool hasAutoPipeDischarge() const { return m_autoPipeDischarge; }
    void setHasAutoPipeDischarge(bool state);

    bool isPipeable() const;
    bool isFirstInPipe() const { return !prevInPipe(); }
    bool isLastInPipe() const { return !nextInPipe(); }
    KPLContentRepresentation *firstOfPipe();
    KPLContentRepresentation *lastOfPipe();
    // From the first of the chain to the immediate predecessor.
    QList<KPLContentRepresentationPtr> predecessors() const;
    // From the immediate successor to the last.
    QList<KPLContentRepresentationPtr> successors() const;
    qint64 indexInPipe() const;
    bool isPipedSuccessorOf(const KPLContentRepresentation *other) const;
    bool isPipedPredecessorOf(const KPLContentRepresentation *other) const;
    // Different objects with different pipes.
    bool allowsBeingPipedTo(const KPLContentRepresentation *destination) const;
    // Links the destination and its successors after this representation:
    // this chain is cut after this representation (its successors go to
    // successorPipe), the destination's chain before the destination (its
    // predecessors keep their pipe and content, dstPredecessorPipe), and the
    // two pipes merge; contentCutIndex receives where the destination's
    // content begins. A refused piping (same pipe or representation) is
    // reported through the error tracker; a destination of another content
    // type fails with the error before anything changes.
    bool pipeTo(const KPLContentRepresentationPtr &destination,
                std::shared_ptr<KPLContentPipe> *successorPipe,
                std::shared_ptr<KPLContentPipe> *dstPredecessorPipe, qint64 *contentCutIndex,
                platform::Error *error);

    // ---- Geometry (the handler's)
    platform::Rect bounds() const override;
    void setBounds(const platform::Rect &bounds, KPLTransformMode resizeMode) override;
    platform::Rect boundsOversize() const override;
    // Whether the content is shown at its original proportions (compared in
    // single precision, truncated).
    bool isProportional() const;

    // ---- Drawing (the handler's)
    void displayWillBegin(quint64 flags, int phase, KPXAbstractView *view) override;
    void drawContentsRect(const platform::Rect &rect, quint64 flags, int phase,
                          KPXAbstractView *view) override;
    void drawHelplinesRect(const platform::Rect &rect, quint64 flags, int phase,
                           KPXAbstractView *view) override;

    // ---- Editing: the handler's hooks bracket the inherited ones
    void beginEditing() override;
    void endEditing() override;
    void processEditing() override;
    void processEditingOfSuperRepresentation(KPLRepresentation *superRepresentation) override;
    // Sent by the enclosing shape after its live update.
    void shapeRepresentationEdited(KPLRepresentation *shape);
    void invalidateToPageContainerTransform() override;

    // ---- Searches: with flag 1 the content's sub-representations too
    QList<KPLRepresentationPtr>
    subRepresentationsOfClass(const platform::Class *cls, const platform::Rect &rect = {},
                              quint64 searchFlags = 0,
                              unsigned intersectionMode = 0) const override;
    QList<KPLRepresentationPtr> subRepresentationsWithRepresentedDataType(
        const KPLObjectType *type, const platform::Rect &rect = {}, quint64 searchFlags = 0,
        unsigned intersectionMode = 0) const override;

    // The inherited tree, then the views of the content's sub-representations;
    // a pipeable representation's view shares the state of the view of the
    // pipe's first member in the same document view.
    std::shared_ptr<KPXAbstractView>
    createViewTreeForDocumentView(const platform::ObjectPtr &documentView,
                                  const platform::Rect &rect) override;

    // ---- Relays of the content's messages
    void kplContentDidChange(KPLObject *content) override;
    void kplContentDidInsertSubRepresentation(KPLObject *content, KPLObject *representation,
                                              qint64 index) override;
    void kplContentWillRemoveSubRepresentation(KPLObject *content,
                                               KPLObject *representation) override;
    void kplContentDidRemoveSubRepresentation(KPLObject *content,
                                              KPLObject *representation) override;
    void kplContentSubRepresentationEdited(KPLObject *content, KPLObject *representation) override;
    void kplContentDidChangeBounds(KPLObject *content, const platform::Rect &oldBounds,
                                   const platform::Rect &newBounds) override;

    QString presentablePropertyNameForKey(const QString &key) const override;

    // ---- Coding and copying
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 4 ? 3 : spec; }
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    platform::ObjectPtr copyData(const platform::ObjectPtr &data, QORReferenceTable &refTable,
                                 QORCopySpec copySpec, QORCopySpec subCopySpec) override;

private:
    void announceContentChanged(KPLObject *content);

    KPLContentRepresentationPtr m_nextInPipe;
    std::weak_ptr<KPLContentRepresentation> m_prevInPipe;
    bool m_autoPipeSupply = false;
    bool m_autoPipeDischarge = false;
    // The bounds as worked out within one drawing-only scope (by its epoch,
    // 0 for none) while the model is steady: the views of a page ask a
    // table for them several times each, and a table adds up its rows.
    mutable quint64 m_keptBoundsEpoch = 0;
    mutable platform::Rect m_keptBounds;
};
