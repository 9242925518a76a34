#pragma once

#include "DocumentSystem/VRNDocumentService/VRNDocumentService.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUrl>

#include <memory>

class KPLContent;
class KPLShapeRepresentation;
class VRNCommand;
class VRNDocumentMediaEntity;
class VRNMediaProxy;
using VRNDocumentMediaEntityPtr = std::shared_ptr<VRNDocumentMediaEntity>;

// The per-document index of the media (images, PDF files) the model uses:
// the media proxies by UUID, and for each the frames that show it, as a tree
// of media entities (one per medium, with one child per frame when several
// frames show it).
//
// After indexing the model at creation, the manager follows the model's
// changes: a frame that enters or leaves the model (through the
// sub-representation commands, the document layer and page commands, or a
// set-content command) is registered or unregistered through the undoable
// media commands, so undo and redo keep the index in step with the model.
// A frame that gets another content (a change of its "contentRepresentation"
// announced when the command is done) is moved from the medium it is
// registered under to its new one in one command sequence.
//
// One medium is one proxy per document: mediaProxyForURL hands out the
// proxy the document already has for a file.
//
// Ownership: the document owns the manager; the manager holds the document
// weakly and the registered proxies and the tree strongly. Main thread only;
// the tree changes at once (not a run-loop turn later).
class VRNMediaManager : public VRNDocumentService
{
    PLATFORM_OBJECT(VRNMediaManager, VRNDocumentService)

    VRNMediaManager() = default;

    bool initWithDocument(const std::shared_ptr<VRNDocument> &document,
                          platform::Error *error) override;
    void invalidate() override;

    QHash<QString, std::shared_ptr<VRNMediaProxy>> registeredMediaProxiesByURL() const
    {
        return m_proxies;
    }
    std::shared_ptr<VRNMediaProxy> mediaProxyForUUID(const QString &uuid) const;
    // The document's proxy of the file when it has one, else a new proxy of
    // it (null with the error when the file cannot be read).
    std::shared_ptr<VRNMediaProxy> mediaProxyForURL(const QUrl &url, platform::Error *error);
    // The registered proxy with the proxy's UUID, else the proxy itself
    // (pasted media reuse the document's proxy).
    std::shared_ptr<VRNMediaProxy>
    registeredMediaProxyMatching(const std::shared_ptr<VRNMediaProxy> &proxy) const;

    // ---- The tree (level one: one entity per medium, in registration order)
    QList<VRNDocumentMediaEntityPtr> mediaEntities() const { return m_entities; }
    void setMediaEntities(const QList<VRNDocumentMediaEntityPtr> &entities);
    void insertObjectInMediaEntitiesAtIndex(const VRNDocumentMediaEntityPtr &entity, qint64 index);
    void removeObjectFromMediaEntitiesAtIndex(qint64 index);
    void replaceMediaEntitiesAtIndex(qint64 index, const VRNDocumentMediaEntityPtr &entity);

    // -1 when none.
    qint64 indexOfMediaEntityForMediaProxy(const std::shared_ptr<VRNMediaProxy> &proxy) const;
    // {i} when the level-one entity holds the frame, {i, j} for a child;
    // empty when none.
    QList<qint64>
    indexPathOfMediaEntityForShapeRepresentation(const KPLShapeRepresentation *frame,
                                                 const std::shared_ptr<VRNMediaProxy> &proxy) const;
    VRNDocumentMediaEntityPtr
    mediaEntityForShapeRepresentation(const KPLShapeRepresentation *frame,
                                      const std::shared_ptr<VRNMediaProxy> &proxy) const;

    // Called by the media commands. Registering a frame twice changes
    // nothing; unregistering a frame that is not registered for the medium
    // changes nothing.
    void registerShapeRepresentation(const std::shared_ptr<KPLShapeRepresentation> &frame,
                                     const std::shared_ptr<VRNMediaProxy> &proxy);
    void unregisterShapeRepresentation(const std::shared_ptr<KPLShapeRepresentation> &frame,
                                       const std::shared_ptr<VRNMediaProxy> &proxy);

    // The medium of a content whose handler is a media content type, or null.
    static std::shared_ptr<VRNMediaProxy> mediaProxyOfContent(const KPLContent *content);

protected:
    void modelDidChange(const platform::NotificationPtr &notification) override;

private:
    void bootstrap();
    void registerFrames(const QList<std::shared_ptr<KPLShapeRepresentation>> &frames,
                        const std::shared_ptr<VRNMediaProxy> &proxy);
    void unregisterFrames(const QList<std::shared_ptr<KPLShapeRepresentation>> &frames,
                          const std::shared_ptr<VRNMediaProxy> &proxy);
    void handleContentChange(const std::shared_ptr<VRNCommand> &command,
                             const std::shared_ptr<KPLShapeRepresentation> &frame);
    // The medium the frame is registered under, or null.
    std::shared_ptr<VRNMediaProxy>
    registeredMediaProxyOfFrame(const KPLShapeRepresentation *frame) const;
    void handleHierarchy(const std::shared_ptr<VRNCommand> &command, const QStringList &keyPaths);
    // Registers (or unregisters) every frame with a medium in the subtree of
    // the object.
    void walk(const platform::ObjectPtr &root, bool adding);
    void processMediaCommand(bool registering, const std::shared_ptr<KPLShapeRepresentation> &frame,
                             const std::shared_ptr<VRNMediaProxy> &proxy);

    QHash<QString, std::shared_ptr<VRNMediaProxy>> m_proxies;
    QList<VRNDocumentMediaEntityPtr> m_entities;
    // The last command step handled, so that one step heard through several
    // notifications is handled once.
    std::weak_ptr<VRNCommand> m_lastCommand;
    quint64 m_lastState = quint64(-1);
};
