#pragma once

#include "KPLContentFlowMode.h"

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

class KPLContentFlowRegistry;
class KPLFrameRepresentation;
class KPLFrameStyle;
using KPLFrameRepresentationPtr = std::shared_ptr<KPLFrameRepresentation>;

// Named links of a frame (part of the document format).
extern const QString KPLFrameRepresentationFrameStyleLinkName;        // "frameStyle"
extern const QString KPLFrameRepresentationLinkContentFlowPath;       // "contentFlowPath"
extern const QString KPLFrameRepresentationLinkContentInflowFlowPath; // "contentInflowPath"

// Frame flags. A new frame has 6.
enum KPLFrameRepresentationFlag : quint64 {
    KPLFrameFlagInvertedContentFlow = 1,
    KPLFrameFlagMaintainContentFlowPath = 2,
    KPLFrameFlagMaintainContentInflowPath = 4,
};

// Edit flags recorded under KPLFrameRepresentation.
enum : quint64 {
    KPLFrameRepresentationEditContentFlowMode = 1,
    KPLFrameRepresentationEditFlags = 2,
    KPLFrameRepresentationEditContentFlowDistances = 4,
    KPLFrameRepresentationEditContentInflowDistances = 8,
    KPLFrameRepresentationEditContentFlowPath = 16,
    KPLFrameRepresentationEditContentInflowPath = 32,
};

// A frame: the shape representation the user places on a page to hold
// text, an image, a PDF page or a group. It adds the link to the frame
// style it was made from, the text-wrap settings with the two paths derived
// from them, and its membership in its spread's text-wrap registry.
//
// Distances are rectangles of four values: left = origin x, top = origin y,
// right = width, bottom = height. Both derived paths are in the frame's own
// (outline) coordinates: the text-wrap path is the area text of other frames
// keeps out of (or, inverted, keeps inside), the inflow path the area the
// frame's own flowing content fills. Text layout reads them through
// contentFlowPath() / contentInflowPath() and maps them with
// toRepresentationTransform().
//
// Registration: a frame with a wrap mode other than 0 is a flow-around frame
// of the spread it stands on; a frame whose content flows (text) is a
// flowable frame. The frame registers and unregisters itself when its mode
// changes and when it enters or leaves a spread, and reports its geometry
// edits to the registry, which re-lays the text near it once per turn of the
// run loop.
//
// While it has a line style, the frame observes the style's line width
// (added and removed on the main thread) and rebuilds its paths when it
// changes.
//
// Archived under "contentFlowMode", "contentFlowDistances",
// "contentInflowDistances" and "FrameFlags" after the shape
// representation's keys (class version 1). Main thread only.
class KPLFrameRepresentation : public KPLShapeRepresentation, public VRNFinishDecoding
{
    PLATFORM_OBJECT(KPLFrameRepresentation, KPLShapeRepresentation)

    KPLFrameRepresentation() = default;
    ~KPLFrameRepresentation() override;

    // ---- Creation
    // Whether frames of the class take frame styles (master frames do not).
    virtual bool supportsFrameStyling() const { return true; }
    // The shape representation's initialiser, then flags 6; then the frame
    // style's settings (with a style) or no wrap and zero distances.
    void initWithShape(const std::shared_ptr<KPLVectorShape> &shape,
                       const std::shared_ptr<KPLFrameStyle> &frameStyle,
                       const VRNTransformPrefixPtr &prefix, const KPLObjectPtr &documentModel);
    using KPLShapeRepresentation::initWithShape;
    void initForDocument(const KPLObjectPtr &documentModel) override;

    // Each asserts the shape (and the style); T is the frame class made.
    template <typename T = KPLFrameRepresentation>
    static std::shared_ptr<T>
    unstyledFrameRepresentationOfShape(const std::shared_ptr<KPLVectorShape> &shape,
                                       const VRNTransformPrefixPtr &prefix,
                                       const KPLObjectPtr &documentModel)
    {
        assertShape(shape.get());
        auto frame = platform::create<T>();
        frame->initWithShape(shape, nullptr, prefix, documentModel);
        return frame;
    }
    static KPLFrameRepresentationPtr
    styledFrameRepresentationOfShape(const std::shared_ptr<KPLVectorShape> &shape,
                                     const std::shared_ptr<KPLFrameStyle> &frameStyle,
                                     const VRNTransformPrefixPtr &prefix,
                                     const KPLObjectPtr &documentModel);
    // With the document's default graphics or text frame style; a document
    // without one is a programming error.
    static KPLFrameRepresentationPtr
    graphicsFrameRepresentationOfShape(const std::shared_ptr<KPLVectorShape> &shape,
                                       const VRNTransformPrefixPtr &prefix,
                                       const KPLObjectPtr &documentModel);
    static KPLFrameRepresentationPtr
    textFrameRepresentationOfShape(const std::shared_ptr<KPLVectorShape> &shape,
                                   const VRNTransformPrefixPtr &prefix,
                                   const KPLObjectPtr &documentModel);
    // A copy of the template (its own frame, spec 4) holding a new empty
    // content of the template content's type, resized to the bounds, placed
    // by the prefix when one is given.
    static KPLFrameRepresentationPtr frameRepresentationWithTemplate(
        const KPLFrameRepresentationPtr &templateRep, const platform::Rect &bounds,
        const VRNTransformPrefixPtr &prefix, const KPLObjectPtr &documentModel);

    QString controllerClassName() const override;

    // ---- Text-wrap settings
    KPLContentFlowMode contentFlowMode() const { return m_contentFlowMode; }
    // Registers with the spread's registry (mode not 0) or unregisters.
    void setContentFlowMode(KPLContentFlowMode mode);
    bool isFlowAroundActive() const { return m_contentFlowMode != KPLContentFlowNone; }
    bool isRectangularFlowMode() const
    {
        return m_contentFlowMode != KPLContentFlowNone &&
               m_contentFlowMode != KPLContentFlowContour;
    }
    bool invertedContentFlow() const
    {
        return checkFrameRepresentationFlag(KPLFrameFlagInvertedContentFlow);
    }
    // Rebuilds the paths.
    void setInvertedContentFlow(bool inverted);

    platform::Rect contentFlowDistances() const { return m_contentFlowDistances; }
    void setContentFlowDistances(const platform::Rect &distances);
    double leftContentFlowDistance() const { return m_contentFlowDistances.origin.x; }
    double topContentFlowDistance() const { return m_contentFlowDistances.origin.y; }
    double rightContentFlowDistance() const { return m_contentFlowDistances.size.width; }
    double bottomContentFlowDistance() const { return m_contentFlowDistances.size.height; }
    void setLeftContentFlowDistance(double distance);
    void setTopContentFlowDistance(double distance);
    void setRightContentFlowDistance(double distance);
    void setBottomContentFlowDistance(double distance);
    platform::Rect contentInflowDistances() const { return m_contentInflowDistances; }
    void setContentInflowDistances(const platform::Rect &distances);

    // ---- Derived paths (frame coordinates; null when there is none)
    std::shared_ptr<KPLVectorPath> contentFlowPath() const;
    // Null or empty unlinks the path. Observable ("contentFlowPath").
    void setContentFlowPath(const std::shared_ptr<KPLVectorPath> &path);
    std::shared_ptr<KPLVectorPath> contentInflowPath() const;
    void setContentInflowPath(const std::shared_ptr<KPLVectorPath> &path);
    void invalidateContentFlowPath() { setContentFlowPath(nullptr); }
    void invalidateContentInflowPath() { setContentInflowPath(nullptr); }
    // Rebuild the path from the outline, the distances and the line width.
    void updateContentFlowPath();
    void updateContentInflowPath();

    // ---- Frame flags
    quint64 frameRepresentationFlags() const { return m_frameRepFlags; }
    void setFrameRepresentationFlags(quint64 flags);
    // A zero mask is ignored.
    void changeFrameRepresentationFlag(quint64 mask, bool state);
    // Whether any of the bits is set.
    bool checkFrameRepresentationFlag(quint64 mask) const { return (m_frameRepFlags & mask) != 0; }

    // ---- Frame style
    std::shared_ptr<KPLFrameStyle> frameStyle() const;
    // Links or unlinks the style only.
    void setFrameStyle(const std::shared_ptr<KPLFrameStyle> &style);
    // Links the style and takes over its styles (own copies) and settings.
    void applyFrameStyle(const std::shared_ptr<KPLFrameStyle> &style);
    // Moves the line-width observation to the new style.
    void setLineStyle(const std::shared_ptr<KPLLineStyle> &style) override;
    void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) override;
    void createStylesIfNeeded() override;

    // ---- Content and structure
    // The spread hears of the change before and after it.
    void setContentRepresentation(
        const std::shared_ptr<KPLContentRepresentation> &representation) override;
    // Whether the content lists a frame among its direct sub-representations
    // (a group).
    bool hasSubFrameRepresentations() const;
    // The frames inside the content, at any depth.
    QList<KPLFrameRepresentationPtr> subFrameRepresentations() const;
    // The handler of the content adopts the flowable-content protocol.
    bool hasFlowableContentHandler() const;
    // The registry of the spread the frame stands on, or null.
    std::shared_ptr<KPLContentFlowRegistry> contentFlowRegistry() const;
    // Its bounds with oversize in spread coordinates.
    platform::Rect contentFlowRegistryRect();

    void hasBecomeSubObjectOf(KPLObject *owner, int mode) override;
    void hasBeenRemovedFromOwner(KPLObject *owner) override;

    // ---- Geometry and drawing
    // With the outline shown, the text-wrap path's bounds count too.
    platform::Rect boundsOversize() const override;
    // Phases 0 and 1 only.
    void drawRect(const platform::Rect &rect, quint64 flags, int phase,
                  KPXAbstractView *view) override;
    QString presentablePropertyNameForKey(const QString &key) const override;

    // ---- Edits
    // Rebuilds the paths the edit made stale (never for a pure move; a
    // change of the outline's visibility rebuilds both, as the line counts
    // only while the outline is shown), then tells the spread's registry
    // which areas changed: every processed edit, and every live update of a
    // drag, reaches it with the rectangles before and after.
    void performLiveUpdate() override;

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

    // ---- Coding and copying
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    // Links the default text or graphics frame style to a frame decoded
    // without one.
    void finishDecodingWithCoder(VRNKeyedUnarchiver &coder) override;
    // A template copy (4) copies the frame itself (3).
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 4 ? 3 : spec; }
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

protected:
    static void assertShape(const KPLVectorShape *shape);

private:
    // The text-wrap path first, or the inflow path first (after a line
    // width change), each rebuilt without announcing.
    // Stores a different value with its edit flag, announced under the key,
    // and processes the edit when no bracket is open.
    template <typename T>
    void changeSetting(T &field, const T &value, const QString &key, quint64 editFlag);
    void rebuildPaths(bool inflowFirst);
    void informContentFlowRegistry();
    void rebuildContentFlowPathSilently();
    void rebuildContentInflowPathSilently();
    double visibleLineWidth() const;
    // Observes the current line style's width, and only that one.
    void syncLineStyleObservation();
    void stopObservingLineStyle();
    static KPLFrameRepresentationPtr
    frameRepresentationWithDefaultStyle(const std::shared_ptr<KPLVectorShape> &shape,
                                        const VRNTransformPrefixPtr &prefix,
                                        const KPLObjectPtr &documentModel, bool text);

    KPLContentFlowMode m_contentFlowMode = KPLContentFlowNone;
    platform::Rect m_contentFlowDistances;
    platform::Rect m_contentInflowDistances;
    quint64 m_frameRepFlags =
        KPLFrameFlagMaintainContentFlowPath | KPLFrameFlagMaintainContentInflowPath;
    std::weak_ptr<KPLLineStyle> m_observedLineStyle;
    KPLLineStyle *m_observedLineStyleRaw = nullptr;
    double m_observedLineWidth = 0; // of the observed style, when last seen
};
