#include "KPLPlacementBatch.h"

#include "KPLRepresentation.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"

#include <exception>

namespace {

thread_local KPLPlacementBatch *runningBatch = nullptr;

// The parts of a prefix that take a lock to read, read once.
struct LockedParts
{
    platform::Size scale;
    platform::Point translation;

    explicit LockedParts(const VRNTransformPrefix &prefix)
        : scale(prefix.scaleFactors()), translation(prefix.translation())
    {
    }
};

// Whether two placements differ in their translation alone (or not at all).
bool differsInTranslationOnly(const VRNTransformPrefix &a, const LockedParts &aParts,
                              const VRNTransformPrefix &b, const LockedParts &bParts)
{
    return aParts.scale == bParts.scale && a.rotationAngle() == b.rotationAngle() &&
           a.xShearAngle() == b.xShearAngle() && a.yShearAngle() == b.yShearAngle() &&
           a.isFlippedHorizontally() == b.isFlippedHorizontally() &&
           a.isFlippedVertically() == b.isFlippedVertically();
}

} // namespace

KPLPlacementBatch::KPLPlacementBatch()
    : m_outer(runningBatch), m_exceptions(std::uncaught_exceptions())
{
    if (!m_outer)
        runningBatch = this;
}

KPLPlacementBatch::~KPLPlacementBatch() noexcept(false)
{
    if (m_outer)
        return;
    // The batch runs while its brackets close: the notices they send find
    // the handlers it knows, and moves made on hearing them join it.
    const auto stop = [] { runningBatch = nullptr; };
    if (std::uncaught_exceptions() == m_exceptions) {
        try {
            finish();
        } catch (...) {
            stop();
            throw;
        }
        stop();
        return;
    }
    // Leaving by an exception: the brackets still close, and a second
    // failure does not end the program.
    try {
        finish();
    } catch (...) {
    }
    stop();
}

KPLPlacementBatch *KPLPlacementBatch::current()
{
    return runningBatch;
}

void KPLPlacementBatch::open(KPLRepresentation &representation)
{
    if (m_outer) {
        m_outer->open(representation);
        return;
    }
    if (m_openedSet.contains(&representation))
        return;
    auto held = std::static_pointer_cast<KPLRepresentation>(representation.selfObject());
    representation.beginEditing();
    m_openedSet.insert(&representation);
    m_opened.push_back(std::move(held));
}

void KPLPlacementBatch::translate(KPLRepresentation &representation, const platform::Point &delta)
{
    if (delta.x == 0 && delta.y == 0)
        return;
    open(representation);
    representation.translateRelativeBy(delta, KPLTransformMode::Carry);
}

void KPLPlacementBatch::place(KPLRepresentation &representation,
                              const VRNTransformPrefix &placement)
{
    const VRNTransformPrefixPtr current = representation.transformPrefix();
    const LockedParts now(*current);
    const LockedParts wanted(placement);
    const bool moveOnly = differsInTranslationOnly(*current, now, placement, wanted);
    if (moveOnly && now.translation == wanted.translation)
        return;
    open(representation);
    if (!moveOnly) {
        representation.setTransformPrefix(placement.copy(), KPLTransformMode::Carry);
        return;
    }
    const platform::Point from = now.translation;
    const platform::Point to = wanted.translation;
    representation.translateRelativeBy({to.x - from.x, to.y - from.y}, KPLTransformMode::Carry);
    if (representation.transformPrefix()->translation() != to)
        representation.setTransformPrefix(placement.copy(), KPLTransformMode::Carry);
}

void KPLPlacementBatch::placeAt(KPLRepresentation &representation,
                                const platform::Point &translation)
{
    const VRNTransformPrefixPtr current = representation.transformPrefix();
    if (const std::optional<platform::Point> plain = plainTranslationOf(*current)) {
        const platform::Point from = *plain;
        if (from == translation)
            return;
        open(representation);
        representation.translateRelativeBy({translation.x - from.x, translation.y - from.y},
                                           KPLTransformMode::Carry);
        if (representation.transformPrefix()->translation() == translation)
            return;
    }
    open(representation);
    const VRNTransformPrefixPtr plain = VRNTransformPrefix::prefix();
    plain->translateTo(translation);
    representation.setTransformPrefix(plain, KPLTransformMode::Carry);
}

bool KPLPlacementBatch::isPlainTranslation(const VRNTransformPrefix &prefix)
{
    return plainTranslationOf(prefix).has_value();
}

std::optional<platform::Point>
KPLPlacementBatch::plainTranslationOf(const VRNTransformPrefix &prefix)
{
    // A prefix of a subclass may hold more than its parts.
    if (&prefix.objectClass() != &VRNTransformPrefix::staticClass())
        return std::nullopt;
    return prefix.plainTranslation();
}

void KPLPlacementBatch::translateInCurrent(KPLRepresentation &representation,
                                           const platform::Point &delta)
{
    if (runningBatch)
        runningBatch->translate(representation, delta);
    else
        representation.translateRelativeBy(delta, KPLTransformMode::Carry);
}

KPLContentTypeHandler *KPLPlacementBatch::contentTypeHandlerOf(const KPLContent &content)
{
    if (!runningBatch)
        return content.contentTypeHandler();
    KPLPlacementBatch &batch = *runningBatch;
    // A content that went away may leave its address to a new one: an entry
    // counts only while the content it was made for lives.
    if (batch.m_lastContent == &content && !batch.m_last->content.expired())
        return batch.m_last->handler;
    auto &known = batch.m_handlers;
    const auto found = known.constFind(&content);
    if (found != known.cend() && !found->content.expired()) {
        batch.m_lastContent = &content;
        batch.m_last = &*found;
        return found->handler;
    }
    const std::weak_ptr<const void> self = content.weak_from_this();
    const auto type = content.contentType();
    KPLContentTypeHandler *handler = type ? type->contentTypeHandler() : nullptr;
    // A content without a type yet (one being set up) is asked again; a
    // type without a handler (a page layer's) answers none all the batch.
    if (type && !self.expired()) {
        batch.m_lastContent = &content;
        batch.m_last = &*known.insert(&content, {self, type, handler});
    } else if (batch.m_lastContent == &content) {
        batch.m_lastContent = nullptr;
    }
    return handler;
}

void KPLPlacementBatch::finish()
{
    std::exception_ptr failure;
    // What listeners move while the brackets close opens a bracket again:
    // it is closed in the next round.
    while (!m_opened.empty()) {
        const auto opened = std::move(m_opened);
        m_opened.clear();
        m_openedSet.clear();
        for (const auto &representation : opened) {
            try {
                representation->endEditing();
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    m_handlers.clear();
    m_lastContent = nullptr;
    m_last = nullptr;
    if (failure)
        std::rethrow_exception(failure);
}
