#pragma once

#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"

#include <vector>

class KPLPageLayoutManager;

// The page structure of a sequence at one moment, for the undo of page
// commands: the spreads in order, what every spread, spread layer and
// text-wrap registry lists, the bounds of the spreads and their layers, and
// the placement (transform prefix) of every spread layer and every item
// standing on one, master elements included, and the page each master
// element shows. It holds the very objects, so
// that bringing it back brings back the same spreads with everything they
// held, which later undo steps refer to.
class KPLPageStructureState
{
public:
    bool isEmpty() const { return m_lists.empty(); }

private:
    friend class KPLPageLayoutManager;
    struct List
    {
        KPLObjectPtr owner;
        KPLObjectList objects;
    };
    struct Bounds
    {
        std::shared_ptr<KPLContent> content;
        platform::Rect bounds;
    };
    // Nearly every placement is a plain translation (no scale, shear, flip
    // or rotation): it is kept as that translation alone, without a copy of
    // the prefix. Any other placement keeps a copy.
    struct Placement
    {
        KPLRepresentationPtr representation;
        VRNTransformPrefixPtr prefix; // null for a plain translation
        platform::Point translation;
    };
    // A text-wrap registry: frames join and leave it through its own calls,
    // which watch them while they are registered.
    struct Registry
    {
        std::shared_ptr<KPLObject> registry;
        KPLObjectList flowAround;
        KPLObjectList flowable;
    };
    // A master element and the page it shows: re-pairing hands the elements
    // of a spread over to the pages that come to their places.
    struct ShownPage
    {
        KPLRepresentationPtr element;
        KPLObjectPtr page;
    };
    // Hundreds to thousands of entries each, appended one by one: kept in
    // vectors, which append an entry of shared pointers in place where a
    // list takes the general path for types it may not move.
    std::vector<List> m_lists; // the sequence's own list first
    std::vector<Registry> m_registries;
    std::vector<Bounds> m_bounds;
    std::vector<Placement> m_placements;
    std::vector<ShownPage> m_shownPages;
};
