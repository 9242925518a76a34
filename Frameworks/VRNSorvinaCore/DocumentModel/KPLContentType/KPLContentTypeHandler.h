#pragma once

#include "DocumentModel/KPLObjectType/KPLObjectTypeHandler.h"

#include "Categories/QORDeepObjectCopyingProtocol.h"

#include "Geometry/Rect.h"
#include "Runtime/Error.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class KPLContent;
class KPLContentRepresentation;
class KPLShapeRepresentation;
class KPLRepresentation;
class KPXAbstractView;
class VRNCommand;

namespace platform {
class KeyedUnarchiver;
class Pasteboard;
} // namespace platform

// The base of every content type handler: the one shared object per content
// type that knows everything that depends on the kind of content (geometry,
// drawing, editing hooks, import, pasteboard types, lifecycle hooks and the
// answers the interface asks). Its types are KPLContentType; each concrete
// handler registers its class with its own type identifier:
//   c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(
//       KPLObjectTypeHandlerClassSide{identifier, &KPLContentType::staticClass()}));
//
// Contents call the lifecycle, coding, copying and import hooks, content
// representations the geometry, drawing and editing hooks, their
// controllers the editing questions. Every hook has the default behaviour
// of the base class; the raw pointers are good for the length of the call.
//
// Contents forward the operations they do not implement themselves to
// their handler ("content operations"): a handler registers such an
// operation under its extended selector, the message's selector followed by
// "forContent:" ("cellCount" becomes "cellCountforContent:",
// "kplShapeRepresentationEdited:" becomes
// "kplShapeRepresentationEdited:forContent:"), and receives the message's
// arguments with the content as the last one.
class KPLContentTypeHandler : public KPLObjectTypeHandler
{
    PLATFORM_OBJECT(KPLContentTypeHandler, KPLObjectTypeHandler)

    KPLContentTypeHandler() = default;

    // ---- Geometry
    // The content's bounds; the zero rectangle without content.
    virtual platform::Rect boundsOfContent(KPLContent *content,
                                           KPLContentRepresentation *representation);
    // Sets the content's bounds.
    virtual void setBoundsOfContent(const platform::Rect &bounds, KPLContent *content,
                                    KPLContentRepresentation *representation);
    // Asked whenever a shape representation's path bounds are set: the
    // bounds to use; the proposed rectangle unchanged.
    virtual platform::Rect setBoundsOfShapeRepresentation(KPLShapeRepresentation *shape,
                                                          const platform::Rect &proposed);
    virtual platform::Size originalSizeForContentRepresentation(KPLContentRepresentation *);
    virtual bool isOriginalContentSizeAvailable(KPLContent *) { return false; }

    // ---- Drawing (phase 0 before the subviews, 1 after them)
    virtual void displayWillBegin(quint64 /*flags*/, int /*phase*/, KPXAbstractView *,
                                  KPLContentRepresentation *)
    {
    }
    virtual void drawContentsRect(const platform::Rect &, quint64 /*flags*/, int /*phase*/,
                                  KPXAbstractView *, KPLContentRepresentation *)
    {
    }
    virtual void drawHelplinesRect(const platform::Rect &, quint64 /*flags*/, int /*phase*/,
                                   KPXAbstractView *, KPLContentRepresentation *)
    {
    }

    // ---- Edits of content representations
    virtual void beginEditingForContentRepresentation(KPLContentRepresentation *) {}
    virtual void endEditingForContentRepresentation(KPLContentRepresentation *) {}
    virtual void processEditingForContentRepresentation(KPLContentRepresentation *) {}
    virtual void processEditingOfSuperRepresentation(KPLRepresentation * /*superRepresentation*/,
                                                     KPLContentRepresentation *)
    {
    }
    // Concrete handlers set the content here; the shape may be null.
    virtual void initContentRepresentation(KPLContentRepresentation *, KPLContent * /*content*/,
                                           KPLShapeRepresentation * /*shape*/)
    {
    }
    virtual void contentRepresentationWillSetContent(KPLContentRepresentation *,
                                                     KPLContent * /*newContent*/)
    {
    }
    virtual void contentRepresentationEnclosingShapeRepresentationEdited(KPLContentRepresentation *,
                                                                         KPLShapeRepresentation *)
    {
    }

    // ---- Validity and copying
    virtual bool isContentValid(KPLContent *) { return false; }
    virtual bool isContentEmpty(KPLContent *content) { return !isContentValid(content); }
    virtual QORCopySpec contentCopySpec(QORCopySpec copySpec, KPLContent *) { return copySpec; }
    // Merges what the content needs into another document's model (styles,
    // media) as undoable steps; processed holds what was already merged.
    virtual bool undoableMergeOfContent(KPLContent *, KPLObject * /*targetDocumentModel*/,
                                        QSet<const platform::Object *> & /*processed*/,
                                        platform::Error * /*error*/)
    {
        return true;
    }

    // ---- Answers to the interface
    virtual bool supressAutoresizingOfSubRepresentations() const { return false; }
    virtual bool allowsAreaOperations() const { return false; }
    virtual bool supportsContentAdjustment() const { return false; }
    virtual bool allowsEditingOfContentRepresentation(KPLContentRepresentation *) { return true; }
    virtual bool allowOpenContentRepresentationViewForContentEditing(KPXAbstractView *)
    {
        return false;
    }
    virtual bool shouldOpenContentRepresentationViewForContentEditing(KPXAbstractView *)
    {
        return false;
    }
    virtual bool allowShapeEditingOfShapeRepresentationView(KPXAbstractView *) { return true; }
    virtual bool shouldOpenShapeRepresentationViewForContentEditing(KPXAbstractView *)
    {
        return true;
    }
    virtual QString pasteActionName() const { return QString(""); }
    virtual QString importActionName() const { return QString(""); }
    virtual QString presentableShapeRepresentationPropertyNameForKey(const QString &) const
    {
        return {};
    }
    virtual QString presentableContentRepresentationPropertyNameForKey(const QString &) const
    {
        return {};
    }
    virtual QString presentableContentPropertyNameForKey(const QString &) const { return {}; }

    // ---- Import
    // Exact type identifiers (no conformance); none in the base class.
    virtual QStringList supportedUTIsForImport() const { return {}; }
    virtual QStringList supportedObjectClassNamesForImport() const { return {}; }
    // The primitives of handlers that hold imported data; the base throws
    // platform::InvalidArgumentException (an unrecognised selector).
    using ReadCompletion = std::function<void(bool success, const platform::Error &error)>;
    virtual void contentReadDataAtURL(KPLContent *content, const QUrl &url,
                                      const QVariantMap &importOptions,
                                      const ReadCompletion &completion);
    virtual bool setContentData(const QVariant &data, const QString &type, const QUrl &sourceURL,
                                KPLContent *content, platform::Error *error);
    virtual bool setContentDataAsSubContent(const QVariant &data, KPLContent *parent,
                                            KPLContent *content, platform::Error *error);
    virtual void didSetContentUsingCommand(VRNCommand *) {}

    // ---- Pasteboard (live links and copying)
    // The types a content of this kind can be read from, in order of
    // preference (an edit sent back by a live-link partner): by default the
    // types the handler imports.
    virtual QStringList readableTypesForPasteboard(const platform::Pasteboard &) const
    {
        return supportedUTIsForImport();
    }
    virtual QStringList writableTypesForPasteboard(const platform::Pasteboard &, KPLContent *) const
    {
        return {};
    }
    virtual QVariant pasteboardPropertyListForType(const QString &, KPLContent *) const
    {
        return {};
    }

    // ---- Lifecycle of contents
    virtual void kplContentWillBeRemovedFromDocumentModel(KPLContent *, KPLObject *) {}
    virtual void kplContentHasBeenAddedToDocumentModel(KPLContent *, KPLObject *) {}
    virtual void contentWillMoveToDocumentModel(KPLContent *, KPLObject *) {}
    virtual void contentDidMoveToDocumentModel(KPLContent *, KPLObject *) {}
    virtual void kplContentWillBeRemovedFromOwner(KPLContent *, KPLObject * /*owner*/) {}
    // Mode 0 a live insertion, 1 the rebuilding after loading.
    virtual void kplContentHasBecomeSubObjectOf(KPLContent *, KPLObject * /*owner*/, int /*mode*/)
    {
    }
    virtual void contentHasBeenInitedWithCoder(KPLContent *, platform::KeyedUnarchiver &) {}
    virtual void contentHasBeenCopied(KPLContent * /*original*/, QORCopySpec /*copySpec*/,
                                      KPLContent * /*copy*/)
    {
    }

    // ---- What contents tell their handler first (before their owners)
    virtual void kplContentDidChange(KPLContent *) {}
    virtual void kplContentDidInsertSubRepresentation(KPLContent *, KPLRepresentation *,
                                                      qint64 /*index*/)
    {
    }
    virtual void kplContentWillRemoveSubRepresentation(KPLContent *, KPLRepresentation *) {}
    virtual void kplContentDidRemoveSubRepresentation(KPLContent *, KPLRepresentation *) {}
    virtual void kplContentSubRepresentationEdited(KPLContent *, KPLRepresentation *) {}

    // ---- Content operations (see above)
    using ContentOperation = std::function<QVariant(
        KPLContentTypeHandler &handler, const QVariantList &arguments, KPLContent *content)>;
    // The extended selector of a message sent to a content.
    static QString extendedSelector(const QString &selector);
    bool respondsToContentOperation(const QString &extendedSelector) const;
    // The operation's answer; an unknown selector throws
    // platform::InvalidArgumentException.
    QVariant performContentOperation(const QString &extendedSelector, const QVariantList &arguments,
                                     KPLContent *content);

protected:
    // Registered by a handler in its init().
    void addContentOperation(const QString &extendedSelector, ContentOperation operation);
    [[noreturn]] void raiseUnrecognizedSelector(const QString &selector) const;

private:
    QHash<QString, ContentOperation> m_contentOperations;
};
