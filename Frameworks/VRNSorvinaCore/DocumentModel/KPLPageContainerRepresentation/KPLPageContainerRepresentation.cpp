/*
 * Ties one spread to the page sequence that lists it. The spread is the entry's content and can
 * also be read and replaced through the key-value property set up here. Owner lookups lead from
 * the entry up to the sequence and on to the model, while guide changes reported by the spread go
 * out through one shared relay to the receivers that understand them. The class registers itself
 * with the unarchiver during static initialisation.
 */
#include "KPLPageContainerRepresentation.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLPageContainerRepresentation, [](platform::Class &c) {
    c.setVersion(1);
    // The spread the entry shows; a write through key-value coding (the
    // set-property command) is announced.
    platform::PropertyAccessor spread;
    spread.get = [](const platform::Object &object) {
        return platform::toVariant(
            static_cast<const KPLPageContainerRepresentation &>(object).pageContainer());
    };
    // The did-change call is made on both paths, so the will-change call keeps its partner even
    // when the setter throws; the exception then goes on to the caller.
    spread.set = [](platform::Object &object, const QVariant &value) {
        auto &entry = static_cast<KPLPageContainerRepresentation &>(object);
        const QString key = QStringLiteral("pageContainer");
        entry.willChangeValueForKey(key);
        try {
            entry.setPageContainer(platform::objectFromVariant<KPLPageContainer>(value));
        } catch (...) {
            entry.didChangeValueForKey(key);
            throw;
        }
        entry.didChangeValueForKey(key);
    };
    c.addProperty(QStringLiteral("pageContainer"), std::move(spread));
})

namespace {
// Only the side effect of the initialiser matters. The constant itself is never read, hence the
// attribute.
[[maybe_unused]] const bool spreadRepresentationsRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLPageContainerRepresentation::staticClass());
    return true;
}();
} // namespace

KPLPageContainerRepresentationPtr
KPLPageContainerRepresentation::pageContainerRepresentationForContainer(
    const KPLPageContainerPtr &container)
{
    auto representation = platform::create<KPLPageContainerRepresentation>();
    representation->initWithContent(container, nullptr, nullptr);
    return representation;
}

QString KPLPageContainerRepresentation::controllerClassName() const
{
    return QStringLiteral("KPLPageContainerController");
}

KPLPageContainerPtr KPLPageContainerRepresentation::pageContainer() const
{
    // A spread is never piped: its data is the spread itself.
    return kplObjectOfClass<KPLPageContainer>(data());
}

std::shared_ptr<KPLPageLayoutManager> KPLPageContainerRepresentation::pageLayoutManager() const
{
    // The static cast relies on the lookup filtering by this very class; a null result stays null.
    return std::static_pointer_cast<KPLPageLayoutManager>(
        singleOwnerOfClass(KPLPageLayoutManager::staticClass()));
}

bool KPLPageContainerRepresentation::isCoverPageContainer() const
{
    const auto manager = pageLayoutManager();
    // Without a sequence the model is null as well, so an entry that is in no sequence answers
    // false instead of matching a document whose cover sequence is null.
    const auto model =
        manager ? platform::cachedPointerCast<KPLDoc>(manager->modelRoot()) : nullptr;
    return model && model->coverPageManager() == manager;
}

void KPLPageContainerRepresentation::relay(
    const std::function<void(KPLPageContainerChangeReceiver &)> &send)
{
    // Receivers of another kind are skipped. The lambdas hold references to locals and arguments,
    // so they may only run while the relaying call is still active.
    propagate([&](KPLObjectChangePropagation &receiver) {
        if (auto *r = platform::cachedCast<KPLPageContainerChangeReceiver>(&receiver))
            send(*r);
    });
}

void KPLPageContainerRepresentation::kplPageContainerDidInsertHelplineShapeRepresentation(
    KPLObject *spread, KPLObject *guide, qint64 index)
{
    // The original spread and guide are passed on, so receivers see the spread as the source and
    // not this entry.
    relay([&](KPLPageContainerChangeReceiver &r) {
        r.kplPageContainerDidInsertHelplineShapeRepresentation(spread, guide, index);
    });
}

void KPLPageContainerRepresentation::kplPageContainerDidRemoveHelplineShapeRepresentation(
    KPLObject *spread, KPLObject *guide)
{
    relay([&](KPLPageContainerChangeReceiver &r) {
        r.kplPageContainerDidRemoveHelplineShapeRepresentation(spread, guide);
    });
}

void KPLPageContainerRepresentation::kplPageContainerHelplineShapeRepresentationEdited(
    KPLObject *spread, KPLObject *guide)
{
    relay([&](KPLPageContainerChangeReceiver &r) {
        r.kplPageContainerHelplineShapeRepresentationEdited(spread, guide);
    });
}
