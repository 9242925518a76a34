#pragma once

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "TextSystem/VRNFlowAroundShapeSource/VRNFlowAroundShapeSource.h"

#include <optional>
#include <vector>

class KPLContentPipe;
class KPLFrameRepresentation;
class KPLTextContainerRepresentation;
class KPLTextFrameTypeHandler;
class VRNTextContainer;
class VRNTextStorage;
using KPLTextContainerRepresentationPtr = std::shared_ptr<KPLTextContainerRepresentation>;

// What a text container representation tells those who show it (its
// controllers, owners and delegates) when part of its text must be drawn
// again.
class KPLTextContainerRepresentationObserver
{
public:
    virtual ~KPLTextContainerRepresentationObserver() = default;
    virtual void
    kplTextContainerRepresentationDidChangeInRect(KPLTextContainerRepresentation *representation,
                                                  const platform::Rect &rect,
                                                  bool avoidAdditionalLayout) = 0;
};

// One text container of the text flow of a content pipe: the content of one
// text cell (column) of a text frame's table. It holds the container's size
// (bounds always start at {0, 0}), the flow-around descriptors of the frames
// whose text wrap reaches into it plus the text frame's own outline (text
// flows inside it), and the pipe whose text flows through it.
//
// As a VRNFlowAroundShapeSource it feeds the VRNTextContainers made for it:
// they read its size and areas at each layout, and are told (through their
// layout managers) when either changes. The containers are kept weakly.
//
// Key paths for observers: "textContainerGeometry" (changes mean the
// container geometry changed), "bounds", "associatedContentPipe",
// "globalIndex".
//
// Archived under "bounds" and "flowAroundShapeDescr" (the descriptors)
// after the content representation's keys (class version 2; version 1 kept
// the size under "textViewSize"). The pipe link is not archived: it is set
// again when the representation joins a document model.
class KPLTextContainerRepresentation : public KPLContentRepresentation,
                                       public VRNFlowAroundShapeSource,
                                       public VRNFinishDecoding
{
    PLATFORM_OBJECT(KPLTextContainerRepresentation, KPLContentRepresentation)

    KPLTextContainerRepresentation() = default;

    // A representation without content, of the size.
    static KPLTextContainerRepresentationPtr representationWithSize(const platform::Size &size);

    QString controllerClassName() const override;
    QSet<QString> observableKeyPaths() const override;

    // ---- Navigation
    // The owning frame, searched up to the page container layer.
    std::shared_ptr<KPLFrameRepresentation> frameRepresentation() const;
    // The owning cell; null (and the error tracker is told) when the
    // super-representation is not a content representation.
    KPLContentRepresentationPtr textCellRepresentation() const;
    std::shared_ptr<KPLContent> contentFromFrameRepresentation() const;
    KPLTextFrameTypeHandler *textFrameTypeHandler() const;
    std::shared_ptr<KPLContentPipe> contentPipeFromFrameRepresentation() const;
    std::shared_ptr<VRNTextStorage> textStorage() const;
    // The position among the text containers of the frame's pipe, in text
    // flow order; Range::NotFound outside a pipe.
    qint64 globalIndex() const;
    bool textContainerGeometry() const { return true; }

    // ---- Geometry: only the size is kept
    platform::Rect bounds() const override;
    void setBounds(const platform::Rect &bounds, KPLTransformMode resizeMode) override;
    void setBounds(const platform::Rect &bounds) { setBounds(bounds, KPLTransformMode::Keep); }
    // The base oversize widened by the default line fragment padding on
    // both sides.
    platform::Rect boundsOversize() const override;
    static double defaultLineFragmentPadding();

    // ---- Display
    void setNeedsDisplayInRect(const platform::Rect &rect, bool avoidAdditionalLayout = true);
    void drawContentsRect(const platform::Rect &rect, quint64 flags, int phase,
                          KPXAbstractView *view) override;
    void drawHelplinesRect(const platform::Rect &, quint64, int, KPXAbstractView *) override {}
    // One descriptor only, with the text inside a rectangle.
    bool isSimpleRectangularTextContainer() const;

    // ---- Flow around (frames are keyed by identity and not retained)
    QList<VRNFlowAroundShapeDescriptorPtr> flowAroundShapeDescriptors() const override;
    VRNFlowAroundShapeDescriptorPtr
    flowAroundDescriptorForFrameRepresentation(const KPLShapeRepresentation *frame) const;
    void updateFlowAroundDescriptorForFrameRepresentation(
        const std::shared_ptr<KPLFrameRepresentation> &frame,
        const std::shared_ptr<KPLFrameRepresentation> &textFrame);
    void removeFlowAroundDescriptorForFrameRepresentation(const KPLShapeRepresentation *frame);
    bool hasFlowAroundDescriptorForFrameRepresentation(const KPLShapeRepresentation *frame) const;
    // Removes the descriptors of frames that are neither the text frame nor
    // listed; true when any was removed.
    bool consolidateForFlowAroundFrameRepresentations(const QList<KPLShapeRepresentation *> &frames,
                                                      const KPLShapeRepresentation *textFrame);
    // Rebuilds the descriptors from the frames that text of the text frame
    // flows around now (changed: those whose shapes changed) and announces
    // "textContainerGeometry" when anything changed.
    void
    updateFlowAroundFrameRepresentations(const QList<KPLShapeRepresentation *> &frames,
                                         const std::shared_ptr<KPLFrameRepresentation> &textFrame,
                                         const QList<KPLShapeRepresentation *> &changedFrames);

    // ---- Piping
    std::shared_ptr<KPLContentPipe> associatedContentPipe() const { return m_pipe.lock(); }
    // Announced as "associatedContentPipe".
    void setAssociatedContentPipe(const std::shared_ptr<KPLContentPipe> &pipe);
    void hasBeenAddedToContentPipe(const std::shared_ptr<KPLContentPipe> &pipe);
    void willBeRemovedFromContentPipe(const std::shared_ptr<KPLContentPipe> &pipe);
    // Joining a document model, or the end of decoding the model, restores
    // the link to the pipe of the frame.
    void objectDidMoveToDocumentModel(const KPLObjectPtr &model) override;
    void finishDecodingWithCoder(VRNKeyedUnarchiver &coder) override;

    // ---- Text containers of the text system
    // A new container reading this representation, kept (weakly) so that it
    // follows the representation's size and areas.
    std::shared_ptr<VRNTextContainer> makeTextContainer();
    // The containers made for this representation that are still alive.
    QList<VRNTextContainer *> textContainers() const;

    // ---- Coding and copying
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    struct DescriptorEntry
    {
        const KPLShapeRepresentation *frame;
        VRNFlowAroundShapeDescriptorPtr descriptor;
    };
    void textContainerGeometryChanged();
    void restorePipeOfFrame();
    void forgetDeadTextContainers();

    platform::Rect m_bounds;
    std::vector<DescriptorEntry> m_descriptors;
    // The descriptors in source order, made when first asked for.
    mutable std::optional<QList<VRNFlowAroundShapeDescriptorPtr>> m_descriptorList;
    // Weak: a pipe reaches its text containers through its layout managers,
    // which hold this representation.
    std::weak_ptr<KPLContentPipe> m_pipe;
    std::vector<std::weak_ptr<VRNTextContainer>> m_textContainers;
};
