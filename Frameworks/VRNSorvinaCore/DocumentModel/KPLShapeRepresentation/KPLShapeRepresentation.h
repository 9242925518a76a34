#pragma once

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"
#include "DocumentModel/Rasterisation/KPLRasterizerSources.h"

class KPLColor;
class KPLContent;
class KPLContentPipe;
class KPLContentRepresentation;
class KPLContentType;
class KPLContentTypeHandler;
class KPLFillStyle;
class KPLLineStyle;
class KPLShapeRepresentation;
class KPLVectorShape;
using KPLShapeRepresentationPtr = std::shared_ptr<KPLShapeRepresentation>;

// Named links of a shape representation (part of the document format).
extern const QString KPLShapeRepresentationLinkLineStyle;             // "LineStyle"
extern const QString KPLShapeRepresentationLinkFillStyle;             // "FillStyle"
extern const QString KPLShapeRepresentationLinkLineOverprintColor;    // "LineOPColor"
extern const QString KPLShapeRepresentationLinkFillOverprintColor;    // "FillOPColor"
extern const QString KPLShapeRepresentationLinkContentOverprintColor; // "ContentOpColor"
extern const QString KPLShapeRepresentationDidChangeNotificationName;
// Hit-test options of the view.
extern const QString KPLShapeRepresentationHitTestStroke;        // "StrokeHitTest"
extern const QString KPLShapeRepresentationHitTestStrokePadding; // "StrokeHitTestPadding"

// Edit flags recorded under KPLShapeRepresentation.
enum : quint64 {
    KPLShapeRepresentationEditOutline = 1,        // outline replaced, or its points edited
    KPLShapeRepresentationEditContent = 2,        // the content representation replaced
    KPLShapeRepresentationEditOutlinePath = 8,    // the outline's path replaced or transformed
    KPLShapeRepresentationEditLineOverprint = 16, // overprint colours changed
    KPLShapeRepresentationEditFillOverprint = 32,
    KPLShapeRepresentationEditContentOverprint = 64,
};

// Drawing flag: overprint colours are shown.
inline constexpr quint64 KPXDrawingShowsOverprint = 0x80;

// How a frame and its content are fitted to each other.
enum KPLAdjustRule : unsigned {
    KPLAdjustFrameToContent = 1,          // frame to content size
    KPLAdjustContentStretchedToFrame = 2, // independent x and y factors
    KPLAdjustOriginalSizeThenFrame = 3,   // rule 4, then rule 1
    KPLAdjustContentToOriginalSize = 4,
    KPLAdjustContentProportionally = 5, // as rule 6
    KPLAdjustContentCoversFrame = 6,    // the larger factor
    KPLAdjustContentFitsInFrame = 7,    // the smaller factor
    KPLAdjustFitThenFrameToContent = 8, // rule 7, then rule 1
};

// A placed outline: a vector shape (the data object) with a transform,
// stroked with a line style and filled with a fill style (named links),
// optionally with a shadow, three overprint colours and at most one content
// representation (a sub-representation) that places a content inside the
// outline. The base of frames, pages and guides.
//
// Flags 4 (outline shown) and 8 (interior shown) are kept only while the
// matching style exists or can be made for the document model.
//
// Archived with the keys of the object tree and the representation only.
class KPLShapeRepresentation : public KPLRepresentation,
                               public KPLVectorPathObserver,
                               public KPLRasterizerShape
{
    PLATFORM_OBJECT(KPLShapeRepresentation, KPLRepresentation)

    KPLShapeRepresentation() = default;
    ~KPLShapeRepresentation() override;

    // A new instance of T with the outline (may be null) and prefix.
    template <typename T = KPLShapeRepresentation>
    static std::shared_ptr<T>
    shapeRepresentationOfShape(const std::shared_ptr<KPLVectorShape> &shape,
                               const VRNTransformPrefixPtr &prefix = nullptr,
                               const KPLObjectPtr &documentModel = nullptr)
    {
        auto representation = std::make_shared<T>();
        representation->initWithShape(shape, prefix, documentModel);
        return representation;
    }
    // The prefix, then the outline with flags 4 and 8 turned on (and off
    // again unless the styles can be made).
    void initWithShape(const std::shared_ptr<KPLVectorShape> &shape,
                       const VRNTransformPrefixPtr &prefix, const KPLObjectPtr &documentModel);
    // A rectangular outline of the bounds.
    void initWithBounds(const platform::Rect &bounds, const VRNTransformPrefixPtr &prefix,
                        const KPLObjectPtr &documentModel);
    void init() override;
    void initForDocument(const KPLObjectPtr &documentModel) override;

    QString defaultModelChangeNotificationName() const override;
    QString controllerClassName() const override;

    // ---- Outline
    std::shared_ptr<KPLVectorShape> shape() const;
    // Whether an outline without width or height is what the representation
    // is (a guide line) and stays so when decoded; other shapes get at least
    // 1 by 1 so that content can be placed in them.
    virtual bool keepsCollapsedOutline() const { return false; }
    // Null fails an assertion; an invalid or the current shape is ignored.
    void setShape(const std::shared_ptr<KPLVectorShape> &shape);
    // Only vector shapes (else KPLOBJInvalArgException).
    void setData(const platform::ObjectPtr &data) override;
    bool isRectangular() const;
    // Empty unless a content with a handler says it is not.
    bool isEmpty() const;
    platform::WindingRule windingRule() const;
    void setWindingRule(platform::WindingRule rule);

    // ---- Content
    // The one content representation; two or more are a structure error
    // (error tracker) and give null.
    std::shared_ptr<KPLContentRepresentation> contentRepresentation() const;
    // Null removes it.
    virtual void
    setContentRepresentation(const std::shared_ptr<KPLContentRepresentation> &representation);
    std::shared_ptr<KPLContentRepresentation>
    getContentInfo(std::shared_ptr<KPLContent> *content, KPLContentTypeHandler **handler,
                   bool *isPipeable, std::shared_ptr<KPLContentPipe> *pipe) const;
    bool hasPipeableContent() const;
    std::shared_ptr<KPLContentType> contentType() const;
    KPLContentTypeHandler *contentTypeHandler() const;
    bool hasContent() const;
    bool hasValidContent() const;

    // ---- Aliases, replacement and adjust rules (KPLShapeRepresentation.Adjusting.cpp)
    // The shape representations showing this one's content (all frames of
    // its pipes for a pipeable content), this one included; this one alone
    // without content.
    QList<std::shared_ptr<KPLShapeRepresentation>> allAliases();
    bool isAlias();
    bool canCreateAlias() const { return contentRepresentation() != nullptr; }
    // Always without content, with an empty content or with a pipeable one
    // shown by no more than one frame per pipe; otherwise only by a content
    // of the same type. Null is an assertion failure.
    bool canReplaceContentWithContent(const std::shared_ptr<KPLContent> &other) const;
    // Replaces the content in every frame that shows it (null removes those
    // content representations), adjusting each with the rule.
    void replaceContentWithContent(const std::shared_ptr<KPLContent> &content, unsigned adjustRule);
    void
    replaceContentRepresentationBy(const std::shared_ptr<KPLContentRepresentation> &representation,
                                   unsigned adjustRule);
    // Rules 1-8 (KPLAdjustRule); any other value does nothing.
    void adjustWithAdjustRule(unsigned adjustRule);

    // ---- Styles and overprint colours
    std::shared_ptr<KPLLineStyle> lineStyle() const;
    virtual void setLineStyle(const std::shared_ptr<KPLLineStyle> &style);
    std::shared_ptr<KPLFillStyle> fillStyle() const;
    void setFillStyle(const std::shared_ptr<KPLFillStyle> &style);
    std::shared_ptr<KPLColor> lineOverprintColor() const;
    void setLineOverprintColor(const std::shared_ptr<KPLColor> &color);
    std::shared_ptr<KPLColor> fillOverprintColor() const;
    void setFillOverprintColor(const std::shared_ptr<KPLColor> &color);
    std::shared_ptr<KPLColor> contentOverprintColor() const;
    void setContentOverprintColor(const std::shared_ptr<KPLColor> &color);
    void createStylesIfNeeded() override;
    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override { return false; }
    bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement) override;
    void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) override;

    // ---- Geometry
    platform::Rect bounds() const override;
    void setBounds(const platform::Rect &bounds, KPLTransformMode resizeMode) override;
    // The content type handler corrects the proposal first.
    void setPathBounds(const platform::Rect &bounds, KPLTransformMode resizeMode) override;
    // With a content representation no side becomes 0 (it becomes 1).
    void changePathBoundsSizeTo(const platform::Size &size, const platform::Point &center,
                                KPLTransformMode resizeMode, unsigned resizeFlags) override;
    platform::Rect boundsOversize() const override;

    // ---- Drawing: phase 0 fills, phase 1 strokes (each with its overprint)
    void addClip() override;
    void drawContentsRect(const platform::Rect &rect, quint64 flags, int phase,
                          KPXAbstractView *view) override;
    void drawShadowRect(const platform::Rect &rect, quint64 flags, int phase,
                        KPXAbstractView *view) override;

    // ---- What stroke and background rasterizers draw around
    bool rasterizerShapeIsValid() const override;
    platform::BezierPath rasterizerTransformedPath() const override;
    void assignRasterizerTransformedPath(platform::BezierPath &path) const override;
    platform::Rect rasterizerDrawnBounds() const override { return boundsOversize(); }
    void drawForRasterizer(platform::GraphicsContext &context,
                           const KPLRenderingContext &renderingContext,
                           quint64 drawingFlags) override;

    // ---- Edits
    void addEditFlag(quint64 flags, const platform::Class &cls) override;
    std::shared_ptr<KPLContentRepresentation> oldContentRepresentation() const;
    void performLiveUpdate() override;
    void processEditing() override;
    void abortEditing() override;

    // ---- Callbacks
    void kplVectorPathEdited(KPLVectorPath *path) override;
    void kplContentRepresentationContentChanged(KPLObject *representation,
                                                KPLObject *content) override;
    // A style or other linked data changed: the stroked bounds are measured again.
    void kplObjectChanged(KPLObject *object) override;
    void kplDataDidChange(KPLObject *data) override;

    // The combined outline of the representations by an area operation
    // (1-6): overlapping ones (by transformed bounds, through chains of
    // overlaps) are combined by the operation, separate clusters appended.
    // In the outline coordinates of the first representation with a valid
    // outline; null when there is none.
    static std::shared_ptr<KPLVectorShape>
    resultingShapeForShapeRepresentations(const QList<KPLShapeRepresentationPtr> &representations,
                                          int areaOperation);

    QString presentablePropertyNameForKey(const QString &key) const override;

    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    // Calls visit with each alias in the order of allAliases() until it
    // answers false; false when it did.
    bool
    forEachAlias(const std::function<bool(const std::shared_ptr<KPLShapeRepresentation> &)> &visit);

    // The outline stroked by the line style, united with the shadow: the
    // costly part of boundsOversize, kept for as long as everything it was
    // measured from stands.
    platform::Rect strokedBoundsOversize(const std::shared_ptr<KPLVectorShape> &outline) const;
    void invalidateStrokedBounds();

    // What the stroked bounds were measured from: the outline's transformed
    // path (by the outline's path stamp, which every change of the path or
    // its transform renews), the outline, line style and shadow objects
    // (compared by owner, so a new object at a freed one's address does not
    // match), and the flags that show the stroke and the shadow. Changes
    // inside a style reach the representation as data changes, which drop
    // the entry.
    struct StrokedBoundsCache
    {
        bool valid = false;
        bool hasPath = false;
        quint64 pathStamp = 0;
        platform::Rect stroked; // the path stroked with its own attributes
        std::weak_ptr<platform::Object> outline;
        std::weak_ptr<platform::Object> lineStyle;
        std::weak_ptr<platform::Object> shadow;
        quint64 flags = 0;
        platform::Rect bounds;
        // Counts the invalidations: a figure measured with the lock released
        // is kept only if none came meanwhile.
        quint64 invalidations = 0;
    };
    // Made on first measure: a shape that is never measured (one just read
    // from a file) carries none.
    mutable std::unique_ptr<StrokedBoundsCache> m_strokedBounds;
    std::shared_ptr<KPLContentRepresentation> m_oldContentRepresentation;
    bool m_hasOldContentRepresentation = false;
};
