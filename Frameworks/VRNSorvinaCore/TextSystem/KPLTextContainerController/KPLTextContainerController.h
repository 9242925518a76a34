#pragma once

#include "TextSystem/KPLTextContainerRepresentation/KPLTextContainerRepresentation.h"

#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"

class KPLTextContainerViewProtocol;
class VRNLayoutManager;

// The controller of a text container representation in one document view.
// It watches its representation: a change of the container geometry (size or
// flow-around areas) goes to the layout manager of its view, a change of the
// representation's pipe makes the view join the pipe's view sharing (or drop
// it), and redisplay requests go to the view. Its view is a
// "KPLTextContainerView" (the content representation view until that class
// is registered), reached through KPLTextContainerViewProtocol.
class KPLTextContainerController : public KPLContentRepresentationController,
                                   public KPLTextContainerRepresentationObserver
{
    PLATFORM_OBJECT(KPLTextContainerController, KPLContentRepresentationController)

    KPLTextContainerController() = default;
    ~KPLTextContainerController() override;

    QString viewClassName() const override;
    std::shared_ptr<KPLTextContainerRepresentation> textContainerRepresentation() const;

    qint64 length() const;
    std::shared_ptr<VRNTextStorage> textStorage() const;
    VRNLayoutManager *layoutManager() const;
    KPLTextContainerViewProtocol *textContainerView() const;
    VRNTextContainer *textContainer() const;
    QString contentLocaleIdentifier() const;

    // Starts watching the representation.
    void transferValuesToView() override;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;
    void associatedContentPipeWillChange() {}
    void associatedContentPipeDidChange();

    void kplTextContainerRepresentationDidChangeInRect(KPLTextContainerRepresentation *,
                                                       const platform::Rect &rect,
                                                       bool avoidAdditionalLayout) override;

private:
    void stopWatching();

    std::weak_ptr<KPLTextContainerRepresentation> m_watched;
};
