#pragma once

#include "DocumentModel/KPLData/KPLData.h"

#include "Geometry/Rect.h"
#include "LiveLink/LiveLink.h"
#include "Runtime/Error.h"

#include <QUrl>

#include <atomic>

class KPLContent;
class KPLContentType;
class KPLContentTypeHandler;
class KPXAbstractView;
class KPLRepresentation;
class KPLShapeRepresentation;
using KPLContentPtr = std::shared_ptr<KPLContent>;

// What a frame shows: the text of a text frame, the image of an image
// frame, the page of a PDF frame, the shapes of a group. A content knows its
// bounds and its content type; the data of the kind and the behaviour that
// depends on it live with the type's handler, the data in the inherited
// object tree (attributes, named links, data object, listed sub-objects).
// Its listed sub-objects may be representations (the shapes of a group).
//
// Its owners are the content representations that show it, or the content
// pipe of a pipeable content (not owning links).
//
// Every change of its own and of its sub-representations goes first to the
// handler, then to the owners, the controller owners and the delegates.
// Operations it does not implement are forwarded to the handler with the
// content as the last argument (respondsToSelector / perform).
//
// It is the client end of a live-link session with the partner application
// that made its content: edits sent back from there replace the content in
// its frame through an undoable command. The content owns the session.
//
// Archived under "bounds" after the object keys (class version 2).
// Threads: the main thread; the cache under the object's lock.
class KPLContent : public KPLData, public platform::LiveLinkDelegate
{
    PLATFORM_OBJECT(KPLContent, KPLData)

    KPLContent() = default;
    // Closes an open live-link session.
    ~KPLContent() override;

    // ---- Creation (each makes a plain KPLContent)
    static KPLContentPtr contentWithBounds(const platform::Rect &bounds);
    static KPLContentPtr contentOfContentType(const std::shared_ptr<KPLContentType> &type);
    static KPLContentPtr contentOfContentType(const std::shared_ptr<KPLContentType> &type,
                                              const QVariant &data, const QString &dataType,
                                              const QUrl &sourceURL);
    // Null with the handler's error when the data cannot be set.
    static KPLContentPtr subContentOfContent(KPLContent *parent, const QVariant &data,
                                             platform::Error *error);

    void init() override;
    void initWithBounds(const platform::Rect &bounds,
                        const std::shared_ptr<KPLContentType> &type = nullptr);
    // With data: a failure to set it leaves an empty content and a logged
    // warning.
    void initWithContentType(const std::shared_ptr<KPLContentType> &type, const QVariant &data = {},
                             const QString &dataType = {}, const QUrl &sourceURL = {});

    QString defaultModelChangeNotificationName() const override;

    // ---- Accessors
    platform::Rect bounds() const { return m_bounds; }
    // An equal rectangle changes nothing; otherwise the owners, controller
    // owners and delegates hear kplContentDidChangeBounds (the handler does
    // not). No model change is announced by it.
    virtual void setBounds(const platform::Rect &bounds);
    std::shared_ptr<KPLContentType> contentType() const;
    // Null without type, or when the type has no loaded handler.
    KPLContentTypeHandler *contentTypeHandler() const;
    bool setContentData(const QVariant &data, const QString &dataType, const QUrl &sourceURL,
                        platform::Error *error);
    bool setContentDataAsSubContent(const QVariant &data, KPLContent *parent,
                                    platform::Error *error);
    // Whether the handler adopts the flowable / pipeable content protocol.
    bool isFlowable() const;
    bool isPipeable() const;
    // The handler's answers; valid and not empty without handler.
    bool isValid();
    bool isEmpty();
    // Shown by more than one content representation.
    bool isShared() const;
    // The owners that are content representations.
    KPLObjectList contentRepresentations() const;
    // The owners that are content pipes; empty for a content that is not
    // pipeable.
    KPLObjectList contentPipes() const;
    // The live-link data (attribute "linkBack"); invalid removes it.
    QVariant linkBackData() const;
    void setLinkBackData(const QVariant &data);

    // ---- Live link (KPLContent.LiveLink.cpp)
    // Opens the live-link data in the partner application that made it,
    // under a new item key, after closing a session that is open; the source
    // name is the display name of the document. A session that cannot start
    // is reported to the user by the live-link client and leaves none open.
    void editLinkBackDataWithSourceName(const QString &sourceName);
    // The open session, or null.
    std::shared_ptr<platform::LiveLink> linkBackSession() const { return m_linkBackSession; }
    // The partner ended the session: it is forgotten.
    void liveLinkDidClose(platform::LiveLink &link) override;
    // The partner sent an edit: a new content of this type made from it
    // takes this content's place in its frame (one undoable command, errors
    // presented), and the session moves to the new content. An edit with
    // none of the types the handler reads is logged and dropped.
    void liveLinkDidReceiveEdit(platform::LiveLink &link) override;

    // ---- Cache of derived data (under the object's lock)
    QVariant cachedObjectForKey(const QString &key) const;
    void setCachedObject(const QVariant &object, const QString &key);
    void invalidateCachedObjectForKey(const QString &key);
    // Empties the cache, then tells the content pipes.
    void invalidateAllCaches();

    // ---- Forwarding to the handler
    // Whether the handler implements the operation (the selector followed by
    // "forContent:").
    bool respondsToSelector(const QString &selector) const;
    // The handler's answer, given the arguments and then the content; a
    // selector the handler does not know throws
    // platform::InvalidArgumentException.
    QVariant perform(const QString &selector, const QVariantList &arguments = {});

    // ---- Change propagation (handler first)
    void informOwnersAboutChange() override;
    void didInsertSubObject(KPLObject *object, qint64 index) override;
    void willRemoveSubObjectAtIndex(qint64 index) override;
    void didRemoveSubObject(KPLObject *object) override;
    void kplRepresentationEdited(KPLObject *representation) override;
    // Passed to the handler's "kplShapeRepresentationEdited:forContent:".
    void kplShapeRepresentationEdited(KPLObject *shape) override;

    // ---- Object-tree hooks, passed on to the handler
    void objectWillMoveToDocumentModel(const KPLObjectPtr &model) override;
    void objectDidMoveToDocumentModel(const KPLObjectPtr &model) override;
    void willBeRemovedFromOwner(KPLObject *owner) override;
    void hasBecomeSubObjectOf(KPLObject *owner, int mode) override;

    // ---- View tree
    // Adds to the superview the view trees of the sub-representations whose
    // drawn extent meets the rectangle (content space; empty: all), for the
    // document view (null below the root of a tree). A failure is logged and leaves the
    // remaining sub-representations without views.
    virtual void createAndAddSubviewsForSuperview(KPXAbstractView *superview,
                                                  const platform::Rect &rect,
                                                  const platform::ObjectPtr &documentView);

protected:
    // What a sub-representation that meets a non-empty rectangle is handed
    // of it: the rectangle grown to the sub-representation's whole drawn
    // extent (its views all built), or only the part of that extent within
    // the rectangle (only the views of what lies there built).
    enum class SubviewExtent { GrownToWhole, WithinRect };
    // The loop of createAndAddSubviewsForSuperview, with the extent each
    // sub-representation is handed.
    void addSubviewsOfSubRepresentations(KPXAbstractView *superview, const platform::Rect &rect,
                                         const platform::ObjectPtr &documentView,
                                         SubviewExtent extent);

public:
    // ---- Sub-representations (KPLContent.SubRepresentations.cpp)
    // The listed sub-objects that are representations; the list may hold
    // other objects too. Relative indexes count the sub-objects of a class
    // (null: KPLRepresentation), absolute ones every listed sub-object. List
    // order is stacking order: index 0 is the backmost.
    QList<std::shared_ptr<KPLRepresentation>> subRepresentations() const;
    qint64 subRepresentationCount() const { return subRepresentationCountWithClass(nullptr); }
    qint64 subRepresentationCountWithClass(const platform::Class *cls) const;
    // The index must be below the count of the class (else
    // KPLOBJRangeException).
    std::shared_ptr<KPLRepresentation>
    subRepresentationAtIndex(qint64 relativeIndex, const platform::Class *cls = nullptr) const;
    // Relative to the representation's own class when none is given;
    // platform::Range::NotFound when absent.
    qint64 indexOfSubRepresentation(const KPLRepresentation *representation,
                                    const platform::Class *cls = nullptr) const;
    void insertSubRepresentation(const std::shared_ptr<KPLRepresentation> &representation,
                                 qint64 relativeIndex, const platform::Class *kind = nullptr);
    // The index converted once, the array inserted at consecutive indexes.
    void insertSubRepresentationsFromArray(const QList<std::shared_ptr<KPLRepresentation>> &array,
                                           qint64 relativeIndex, const platform::Class *kind);
    void addSubRepresentation(const std::shared_ptr<KPLRepresentation> &representation);
    // Each moved by the offset (alone) first, unless it is the zero point.
    void addSubRepresentationsFromArray(const QList<std::shared_ptr<KPLRepresentation>> &array,
                                        const platform::Point &offset = {});
    void removeSubRepresentationIdenticalTo(const KPLRepresentation *representation);
    void removeSubRepresentationAtIndex(qint64 relativeIndex);
    void removeSubRepresentationsOfArray(const QList<std::shared_ptr<KPLRepresentation>> &array);
    void removeSubRepresentationsOfKind(const platform::Class *cls);
    void replaceSubRepresentationAtIndex(qint64 relativeIndex,
                                         const std::shared_ptr<KPLRepresentation> &representation);
    // Searches in content space; search flag 1 descends (the nested searches
    // get flag 1 and flag 2 only). A class outside KPLRepresentation is
    // recorded with the error tracker and throws KPLOBJInvalArgException.
    QList<std::shared_ptr<KPLRepresentation>>
    subRepresentationsOfClass(const platform::Class *cls, const platform::Rect &rect = {},
                              quint64 searchFlags = 0, unsigned intersectionMode = 0) const;
    // Not descending: those whose transformed-bounds centre lies in a
    // rectangle of the list.
    QList<std::shared_ptr<KPLRepresentation>>
    subRepresentationsOfClass(const platform::Class *cls, const QList<platform::Rect> &rects,
                              quint64 searchFlags) const;
    QList<std::shared_ptr<KPLRepresentation>> subRepresentationsWithRepresentedDataType(
        const KPLObjectType *type, const platform::Rect &rect = {}, quint64 searchFlags = 0,
        unsigned intersectionMode = 0) const;
    // Stacking order (absolute indexes, see the class comment).
    void moveSubRepresentationFromIndex(qint64 from, qint64 to);
    void orderSubRepresentationToFront(const KPLRepresentation *representation);
    void orderSubRepresentationToBack(const KPLRepresentation *representation);
    void orderSubRepresentationOneStepToFront(const KPLRepresentation *representation);
    void orderSubRepresentationOneStepToBack(const KPLRepresentation *representation);
    // Transformed bounds of the array: the first as it is, then widened by
    // each (empty rectangles count).
    static platform::Rect
    unionOfBoundsOf(const QList<std::shared_ptr<KPLRepresentation>> &representations);
    platform::Rect unionOfSubRepresentationsBounds() const;
    platform::Rect unionOfSubRepresentationsBoundsOversize() const;

    // ---- Grouping (KPLContent.Grouping.cpp)
    // Groups shape representations of this content into a new group shape of
    // the class (a KPLShapeRepresentation): the shapes move into a new
    // content of the group type, centred on the centre of their bounds, and
    // the group takes the place of the frontmost of them. Area operation 0
    // outlines the group by the shapes' bounding rectangle, others (1-6)
    // combine the outlines of the empty shapes. Null, with nothing changed,
    // for fewer than two shapes, a shape that is not listed here, or no
    // outline to combine.
    std::shared_ptr<KPLShapeRepresentation>
    groupShapeRepresentations(const QList<std::shared_ptr<KPLShapeRepresentation>> &shapes,
                              const std::shared_ptr<KPLContentType> &groupType,
                              const platform::Class &shapeClass, int areaOperation,
                              const KPLObjectPtr &documentModel);
    // Puts the group's shapes back in its place, keeping where they are on
    // the page; the group keeps its (now empty) content. The shapes taken
    // out, in order; empty for a group without content representation.
    QList<std::shared_ptr<KPLRepresentation>>
    ungroupShapeRepresentation(const std::shared_ptr<KPLShapeRepresentation> &group);
    // The reverse of ungrouping: the representations back into the group's
    // content, the group at the (relative) index.
    void
    regroupShapeRepresentation(const QList<std::shared_ptr<KPLRepresentation>> &representations,
                               const std::shared_ptr<KPLShapeRepresentation> &group,
                               qint64 groupInsertionIndex);

    QString presentablePropertyNameForKey(const QString &key) const override;

    // ---- Coding and copying
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    QORCopySpec copySpec(QORCopySpec spec) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

    QString description() const override;

protected:
    // Drops the known type when the type link changes.
    void namedLinkDidChange(const QString &key) override;

private:
    // The content type the type link holds (null without one, or when it
    // holds another kind of object), looked up once and kept until that link
    // changes: the handler is asked for at every edit of every content.
    // Set and dropped under the object's lock; read without it, as the
    // contents are changed on the main thread and read elsewhere only while
    // the model stands still (drawing).
    KPLContentType *knownContentType() const;

    // Throws KPLOBJInvalArgException for a representation that holds this
    // content (directly or further up).
    void refuseCycle(const KPLRepresentation *representation) const;
    // A sub-representation's message to the handler, then to the owners,
    // controller owners and delegates; another object is announced as a
    // change (when asked) or not at all.
    template <typename... Args>
    void announceSubRepresentation(
        KPLObject *object, bool otherwiseChange,
        void (KPLContentTypeHandler::*toHandler)(KPLContent *, KPLRepresentation *, Args...),
        void (KPLObjectChangePropagation::*toReceiver)(KPLObject *, KPLObject *, Args...),
        Args... args);
    // Sends to the handler (when there is one), then to owners, controller
    // owners and delegates.
    void propagateWithHandler(const std::function<void(KPLContentTypeHandler &)> &toHandler,
                              const std::function<void(KPLObjectChangePropagation &)> &send);

    platform::Rect m_bounds;
    QHash<QString, QVariant> m_caches;
    std::shared_ptr<platform::LiveLink> m_linkBackSession;
    // The model the content is leaving, between the will- and did-move hooks.
    std::weak_ptr<platform::Object> m_leavingModel;
    mutable std::atomic<KPLContentType *> m_knownType{nullptr};
    mutable std::atomic<bool> m_typeKnown{false};
};
