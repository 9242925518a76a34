/*
 * Keeps one view in step with the text container representation it shows. transferValuesToView
 * registers the controller for two keys of the representation; the notices arrive in
 * observeValueForKeyPath, which sends geometry changes to the layout manager and pipe changes to
 * the view. The text getters store nothing: they ask the representation or the view anew and give
 * null, zero or an empty string when a link on the way is absent. The only state is a weak
 * reference to the watched representation, which ties each registration to its later removal.
 */
#include "KPLTextContainerController.h"

#include "KPLTextContainerViewProtocol.h"

#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "DocumentModel/KPLContent/KPLContent.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(KPLTextContainerController, [](Class &c) { c.setVersion(1); })

namespace {

// Plain literals, never destroyed: a controller may still go while the
// program exits, after a list kept in a static here would be gone.
constexpr QStringView WatchedKeys[] = {u"textContainerGeometry", u"associatedContentPipe"};

// Only the address counts, not the value: it marks the registrations made here, so they are told
// apart from those of a superclass even for an equal key.
int textContainerObservationContextTag;
void *const TextContainerObservationContext = &textContainerObservationContextTag;

} // namespace

KPLTextContainerController::~KPLTextContainerController()
{
    stopWatching();
}

QString KPLTextContainerController::viewClassName() const
{
    static const QString name = QStringLiteral("KPLTextContainerView");
    // Looked up on each call, so a view class registered later is still picked up.
    return Class::named(name) ? name : Super::viewClassName();
}

std::shared_ptr<KPLTextContainerRepresentation>
KPLTextContainerController::textContainerRepresentation() const
{
    return std::dynamic_pointer_cast<KPLTextContainerRepresentation>(representation());
}

qint64 KPLTextContainerController::length() const
{
    const auto storage = textStorage();
    return storage ? storage->length() : 0;
}

std::shared_ptr<VRNTextStorage> KPLTextContainerController::textStorage() const
{
    const auto representation = textContainerRepresentation();
    return representation ? representation->textStorage() : nullptr;
}

KPLTextContainerViewProtocol *KPLTextContainerController::textContainerView() const
{
    // A missing view goes through the cast in ofView as null, so callers need to test only the
    // result.
    return KPLTextContainerViewProtocol::ofView(view().get());
}

VRNLayoutManager *KPLTextContainerController::layoutManager() const
{
    KPLTextContainerViewProtocol *shown = textContainerView();
    return shown ? shown->textLayoutManager() : nullptr;
}

VRNTextContainer *KPLTextContainerController::textContainer() const
{
    KPLTextContainerViewProtocol *shown = textContainerView();
    return shown ? shown->textContainer() : nullptr;
}

QString KPLTextContainerController::contentLocaleIdentifier() const
{
    const auto representation = textContainerRepresentation();
    KPLTextFrameTypeHandler *handler =
        representation ? representation->textFrameTypeHandler() : nullptr;
    const auto content =
        representation ? representation->contentFromFrameRepresentation() : nullptr;
    return handler && content ? handler->localeIdentifierOfContent(content.get()) : QString();
}

void KPLTextContainerController::transferValuesToView()
{
    Super::transferValuesToView();
    const auto representation = textContainerRepresentation();
    // Values can be transferred many times for one representation; returning here keeps a repeat
    // from registering the same observer again.
    if (!representation || m_watched.lock() == representation)
        return;
    // Has to come before m_watched is overwritten, since that is the only record of where the
    // observers were added.
    stopWatching();
    for (const QStringView key : WatchedKeys)
        representation->addObserver(this, key.toString(), KeyValueObservingOptionPrior,
                                    TextContainerObservationContext);
    m_watched = representation;
}

void KPLTextContainerController::stopWatching()
{
    // A representation that is already gone has nothing to remove from. The reset below makes a
    // further call, such as the one from the destructor, do nothing.
    if (const auto watched = m_watched.lock())
        for (const QStringView key : WatchedKeys)
            watched->removeObserver(this, key.toString(), TextContainerObservationContext);
    m_watched.reset();
}

void KPLTextContainerController::observeValueForKeyPath(const QString &keyPath, Object *object,
                                                        const KeyValueChange &change, void *context)
{
    // Notices with another context belong to registrations made elsewhere in the class chain and
    // have to go up unchanged.
    if (context != TextContainerObservationContext) {
        Super::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    if (!dynamic_cast<KPLTextContainerRepresentation *>(object))
        return;
    if (keyPath == QStringLiteral("textContainerGeometry")) {
        // The prior option makes each change arrive twice. Layout is told once, on the second
        // notice.
        if (change.isPrior)
            return;
        VRNTextContainer *container = textContainer();
        VRNLayoutManager *manager = layoutManager();
        // The layout manager hears only of a container that is attached to it; one attached
        // elsewhere or not at all is passed over.
        if (container && manager && container->layoutManager() == manager)
            manager->textContainerChangedGeometry(container);
    } else if (keyPath == QStringLiteral("associatedContentPipe")) {
        if (change.isPrior)
            associatedContentPipeWillChange();
        else
            associatedContentPipeDidChange();
    }
}

void KPLTextContainerController::associatedContentPipeDidChange()
{
    // Reads the pipe from the representation, not from the change record, so the view gets the
    // current one. A missing representation counts as having no pipe.
    const auto representation = textContainerRepresentation();
    if (KPLTextContainerViewProtocol *shown = textContainerView())
        shown->associatedContentPipeDidChange(
            representation ? representation->associatedContentPipe() : nullptr);
}

void KPLTextContainerController::kplTextContainerRepresentationDidChangeInRect(
    KPLTextContainerRepresentation *, const Rect &rect, bool avoidAdditionalLayout)
{
    // Without a view there is nothing to redraw and the request is dropped.
    if (KPLTextContainerViewProtocol *shown = textContainerView())
        shown->setNeedsDisplayInRect(rect, avoidAdditionalLayout);
}
