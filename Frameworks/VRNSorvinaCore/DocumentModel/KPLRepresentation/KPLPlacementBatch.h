#pragma once

#include "Geometry/Point.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

class KPLContent;
class KPLContentType;
class KPLContentTypeHandler;
class KPLRepresentation;
class VRNTransformPrefix;

// Moves and places many representations as one edit: re-pairing spreads and
// bringing back a page structure move thousands of pages, frames and guides.
//
// Each representation's edit bracket opens at its first move in the batch
// and all of them close together when the batch ends, in the order they were
// first moved: a representation moved twice is processed once, and nothing
// hears of a move before every move of the batch stands. While a batch runs,
// the type handler of a content (which its announcements of moved, inserted
// and removed sub-representations and its representations' edit brackets
// ask for, thousands of times in one step) is looked up once for the batch.
// The cache counts on nothing in a batch giving a content another type.
//
// Batches nest: an inner one hands its representations to the outermost,
// which processes them when it ends. A batch belongs to the thread that made
// it. Leaving by an exception still closes every bracket; a failure while
// closing them is passed on after all are closed.
class KPLPlacementBatch
{
public:
    KPLPlacementBatch();
    ~KPLPlacementBatch() noexcept(false);
    KPLPlacementBatch(const KPLPlacementBatch &) = delete;
    KPLPlacementBatch &operator=(const KPLPlacementBatch &) = delete;

    // Moves the representation by the delta, carrying what stands on it.
    void translate(KPLRepresentation &representation, const platform::Point &delta);
    // Gives the representation that very placement, carrying what stands on
    // it: a placement that differs in its translation alone is reached by a
    // move; a sum that rounds off by a bit is set right.
    void place(KPLRepresentation &representation, const VRNTransformPrefix &placement);
    // Gives the representation the plain placement at the translation (see
    // isPlainTranslation), as place does.
    void placeAt(KPLRepresentation &representation, const platform::Point &translation);

    // Whether the prefix is a plain translation to the last bit: a fresh
    // prefix moved to its translation equals it and archives the same.
    static bool isPlainTranslation(const VRNTransformPrefix &prefix);
    // The translation of a plain prefix (see isPlainTranslation), or none.
    static std::optional<platform::Point> plainTranslationOf(const VRNTransformPrefix &prefix);

    // The batch of this thread (the outermost), or null.
    static KPLPlacementBatch *current();
    // A move that joins the running batch, or an edit of its own without one.
    static void translateInCurrent(KPLRepresentation &representation, const platform::Point &delta);
    // The content's type handler: looked up once in a running batch.
    static KPLContentTypeHandler *contentTypeHandlerOf(const KPLContent &content);

private:
    struct KnownHandler
    {
        std::weak_ptr<const void> content;
        std::shared_ptr<KPLContentType> type;
        KPLContentTypeHandler *handler = nullptr;
    };

    void open(KPLRepresentation &representation);
    void finish();

    KPLPlacementBatch *m_outer = nullptr;
    int m_exceptions = 0;
    std::vector<std::shared_ptr<KPLRepresentation>> m_opened;
    QSet<const KPLRepresentation *> m_openedSet;
    QHash<const KPLContent *, KnownHandler> m_handlers;
    // The content asked for last, asked again in a row by the announcements
    // of one list: answered without a look in the table. The entry lives in
    // the table, which moves its entries only when one is added.
    const KPLContent *m_lastContent = nullptr;
    const KnownHandler *m_last = nullptr;
};
