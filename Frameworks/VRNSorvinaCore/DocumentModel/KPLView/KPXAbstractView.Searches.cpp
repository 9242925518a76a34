/*
 * Finds views in the tree by class, flags and position, changes their selection and edit state,
 * and does the hit testing. Searches funnel into searchSubviews(), which maps the point into each
 * subview's coordinates as it descends and collects matches. Hit tests run through hitViews(),
 * which carries the point in document coordinates and lists a view before its subviews, so the
 * last hit is the innermost one reached. Both take a view's sensitive area from searchArea(). The
 * identities met during a hit test are kept in a table that belongs to the thread and is reused
 * from one test to the next, marked by a stamp.
 */
#include "KPXAbstractView.h"

#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLView/KPXViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace kplview;

namespace {

// What stands for a view in the each-object-once rule: its controlled
// object, or the view itself without one.
const platform::Object *identityOf(const KPXAbstractView &view)
{
    if (KPLController *controller = view.controller())
        if (const KPLObjectPtr object = controller->controlledObject())
            return object.get();
    return &view;
}

// Adds the identity to those met; false when it was met before.
bool meetsFirstTime(QSet<const platform::Object *> &met, const platform::Object *identity)
{
    // The set grows only when the identity was new, so comparing sizes saves a separate lookup.
    const qsizetype before = met.size();
    met.insert(identity);
    return met.size() != before;
}

// A point of a view's coordinates in those of its subview: the inverse of
// the subview's transform (a transform that cannot be inverted is applied as
// it is).
platform::Point pointInSubview(const KPXAbstractView &sub, const platform::Point &point)
{
    return sub.transform().inverted().transformPoint(point);
}

} // namespace

// The identities a hit test has met: an open-addressed table of pointers.
// A click on a busy page meets hundreds of views, each once; a hash set's
// node handling cost more than the rest of the visit. The table is the
// thread's, kept between hit tests: a slot belongs to this test only when it
// carries this test's stamp, so nothing is cleared between tests. A hit test
// inside another (a view's own test asking again) gets a table of its own.
class KPXAbstractView::MetObjects
{
public:
    MetObjects()
    {
        Table &shared = threadTable();
        if (shared.busy) {
            // The shared table is in use by a test further up the stack; taking a new stamp on it
            // would make that test forget what it has met.
            m_own = std::make_unique<Table>();
            m_table = m_own.get();
        } else {
            m_table = &shared;
        }
        m_table->busy = true;
        if (m_table->slots.empty())
            m_table->slots.resize(2048);
        // A new stamp makes every older slot count as empty, without touching the slots.
        if (++m_table->stamp == 0) {
            // After four billion tests the stamps start again.
            std::fill(m_table->slots.begin(), m_table->slots.end(), Slot());
            // Zero is the stamp of slots that were never used, so a test must not carry it.
            m_table->stamp = 1;
        }
    }
    // Frees the table for the next test on this thread; copying is forbidden so that it is
    // released once.
    ~MetObjects() { m_table->busy = false; }
    MetObjects(const MetObjects &) = delete;
    MetObjects &operator=(const MetObjects &) = delete;

    // The view the hit test started at and the point in its coordinates:
    // the other views map the point from document coordinates.
    const KPXAbstractView *receiver = nullptr;
    platform::Point receiverPoint;

    // Adds the identity; false when it was met before.
    bool meetsFirstTime(const platform::Object *identity)
    {
        // Keeps the table at most half full, so probing finds a free slot soon and is sure to end.
        // With 2048 slots the first 1024 identities fit, and the next one gives 2 * 1025 = 2050
        // and makes it grow.
        if (2 * (m_count + 1) > m_table->slots.size())
            grow();
        if (!place(m_table->slots, m_table->stamp, identity))
            return false;
        ++m_count;
        return true;
    }

private:
    struct Slot
    {
        const platform::Object *identity = nullptr;
        quint32 stamp = 0;
    };
    struct Table
    {
        std::vector<Slot> slots;
        // The stamp of the test now running, or of the last one; slots with a different stamp are
        // free.
        quint32 stamp = 0;
        bool busy = false;
    };

    static Table &threadTable()
    {
        thread_local Table table;
        return table;
    }

    static bool place(std::vector<Slot> &slots, quint32 stamp, const platform::Object *identity)
    {
        // The mask works only when the size is a power of two; the table starts at 2048 and is
        // only ever doubled.
        const size_t mask = slots.size() - 1;
        // The low bits of an aligned address carry nothing; the product
        // spreads the rest over the whole word.
        quint64 h = quint64(reinterpret_cast<quintptr>(identity)) >> 3;
        h *= 0x9E3779B97F4A7C15ull;
        // Folds the upper half of the product into the lower, since the mask keeps just the low
        // bits. The index then runs on past the end and the mask wraps it round.
        for (size_t at = size_t(h ^ (h >> 32));; ++at) {
            Slot &slot = slots[at & mask];
            // A slot left from an earlier test is free and is overwritten. Nothing is removed
            // during a test, so reaching a free slot proves that the identity is not further
            // along.
            if (slot.stamp != stamp) {
                slot = {identity, stamp};
                return true;
            }
            if (slot.identity == identity)
                return false;
        }
    }

    void grow()
    {
        // Identities must be placed afresh, since their slot depends on the size; slots from
        // earlier tests are dropped on the way.
        std::vector<Slot> larger(m_table->slots.size() * 2);
        for (const Slot &slot : m_table->slots)
            if (slot.stamp == m_table->stamp)
                place(larger, m_table->stamp, slot.identity);
        // When this is the thread's table the larger size stays for later tests, so it need not
        // grow again.
        m_table->slots.swap(larger);
    }

    Table *m_table = nullptr;
    std::unique_ptr<Table> m_own;
    // Counts this test's identities only; it starts at zero together with the new stamp.
    size_t m_count = 0;
};

// ---- Selection

QList<KPXAbstractViewPtr>
KPXAbstractView::selectedSubviewsWithSearchFlags(quint64 searchFlags) const
{
    // Selected here also covers views that are being edited: searchSubviews() lets a selectable
    // view through when its edit state is not Closed, even if it is not selected.
    return subviewsWithSearchFlags(searchFlags | KPXSearchSelectedOnly | KPXSearchEachObjectOnce);
}

void KPXAbstractView::setSelectStateOfViews(const QList<KPXAbstractViewPtr> &views, bool state)
{
    for (const KPXAbstractViewPtr &view : views)
        view->setSelected(state);
}

void KPXAbstractView::setSelectStateOfAllSubviews(quint64 searchFlags, bool state)
{
    setSelectStateOfViews(subviewsWithSearchFlags(searchFlags | KPXSearchSelectableOnly), state);
}

void KPXAbstractView::selectOneSubview(const KPXAbstractViewPtr &view)
{
    // Flags of 0 mean no descent, so this covers the direct subviews in focus. The search returns
    // a list of its own, which stays intact while selections change.
    for (const KPXAbstractViewPtr &sub : selectedSubviewsWithSearchFlags(0))
        if (sub != view)
            sub->setSelected(false);
    // Skipped when the view is already selected, so no needless change is set off; a null view
    // just clears the selection.
    if (view && !view->isSelected())
        view->setSelected(true);
}

namespace {

// Sets the edit state of each view whose state differs and redisplays it.
void setEditStateOfViews(const QList<KPXAbstractViewPtr> &views, KPXEditState state)
{
    for (const KPXAbstractViewPtr &view : views) {
        // Views already in this state are left alone, which spares them a redisplay.
        if (view->editState() == state)
            continue;
        view->setEditState(state);
        view->setNeedsDisplay();
    }
}

} // namespace

void KPXAbstractView::setEditStateOfSelectedSubviewsTo(KPXEditState state)
{
    setEditStateOfViews(selectedSubviewsWithSearchFlags(0), state);
}

void KPXAbstractView::setEditStateOfAllSubviewsTo(KPXEditState state)
{
    setEditStateOfViews(subviewsWithSearchFlags(0), state);
}

void KPXAbstractView::selectionDidChange()
{
    // A view that is not in a document has no root to tell, and the call does nothing.
    if (KPLDocumentViewRoot *root = documentView())
        root->selectionDidChange();
}

void KPXAbstractView::contentDidChange()
{
    if (KPLDocumentViewRoot *root = documentView())
        root->contentDidChange();
}

void KPXAbstractView::currentTransformDidChange()
{
    if (KPLDocumentViewRoot *root = documentView())
        root->currentTransformDidChange();
}

void KPXAbstractView::currentGeometryDidChange()
{
    if (KPLDocumentViewRoot *root = documentView())
        root->currentGeometryDidChange();
}

// ---- Searches

platform::Rect KPXAbstractView::searchArea(quint64 searchFlags)
{
    // The work area flag comes first and overrides the selection and edit state.
    if (searchFlags & KPXSearchWorkArea)
        return boundsWithWorkArea();
    // A view that is selected or being edited shows handles that may lie outside its bounds, so
    // its area has to take them in.
    if (isSelected() || m_editState != KPXEditState::Closed || isOpen())
        return editOversize();
    if (m_handling) {
        // Otherwise a grab point of style 1 supplies the area: the foreground list is tried before
        // the background one, each from its last entry back, and the first match wins.
        for (const QList<VRNGrabpointRepresentationPtr> *list :
             {&m_handling->foregroundGrabpoints, &m_handling->backgroundGrabpoints})
            for (auto it = list->crbegin(); it != list->crend(); ++it)
                if ((*it)->style() == 1)
                    return (*it)->frameOversize();
    }
    return boundsOversizeWithWorkArea();
}

void KPXAbstractView::searchSubviews(const platform::Class *cls, quint64 flags,
                                     const SubviewTest &test, Position mode,
                                     const platform::Point &at, double padding,
                                     QList<KPXAbstractViewPtr> &result,
                                     QSet<const platform::Object *> &met)
{
    if (!allowSearchInSubviewsWithSearchFlags(flags))
        return;
    // Applies to the view whose subviews are about to be scanned: when its object was met before
    // in this search, the branch below it is not scanned again.
    if ((flags & KPXSearchEachObjectOnce) && !meetsFirstTime(met, identityOf(*this)))
        return;
    const QList<KPXAbstractViewPtr> scanned =
        (flags & KPXSearchAllSubviews) ? subviews() : subviewsInFocus();
    // Without descent the number of subviews is the most that can be added, so one reservation is
    // enough.
    if (!(flags & KPXSearchDescend))
        result.reserve(result.size() + scanned.size());
    for (const KPXAbstractViewPtr &sub : scanned) {
        bool accepted = true;
        if (test) {
            bool stop = false;
            // The test runs before the flags and the position are looked at, so it may see
            // subviews that are dropped later. Asking to stop ends the scan of this level, and the
            // subview that asked is not added.
            accepted = test(sub, stop);
            if (stop)
                break;
        }
        // Only keeps the subview out of the result; its own subviews are still searched, unlike
        // after the continue statements below.
        if (cls && !sub->isKindOf(*cls))
            accepted = false;
        // Asked only of searches whose flags depend on it.
        const bool selectable = (flags & (KPXSearchSelectedOnly | KPXSearchSelectableOnly |
                                          KPXSearchClosedSelectable)) &&
                                sub->isSelectable();
        // Skips the whole branch of a selectable view that is neither selected nor edited. One
        // that cannot be selected passes here, so that selected views inside it are found, but is
        // kept out of the result further down.
        if ((flags & KPXSearchSelectedOnly) && selectable && !sub->isSelected() &&
            sub->editState() == KPXEditState::Closed)
            continue;
        if ((flags & KPXSearchSkipProtected) && sub->checkViewFlag(KPXViewProtected))
            continue;
        if ((flags & KPXSearchSkipHidden) && sub->isHidden())
            continue;
        if ((flags & KPXSearchSelectableOnly) && !selectable)
            continue;
        platform::Point inside = at;
        if (mode != Position::None) {
            // Each level maps the point once more, so the recursion below receives it in the
            // subview's own coordinates.
            inside = pointInSubview(*sub, at);
            platform::Rect area = sub->searchArea(flags);
            bool passes = false;
            switch (mode) {
            case Position::X:
                // Half open, with the padding added at both ends: an area from 10 to 20 with
                // padding 2 takes x from 8 up to but not including 22.
                passes = area.minX() - padding <= inside.x && inside.x < area.maxX() + padding;
                break;
            case Position::Y:
                passes = area.minY() - padding <= inside.y && inside.y < area.maxY() + padding;
                break;
            case Position::Point:
                // A negative inset widens the area on all sides; unlike for the X and Y modes, a
                // negative padding is ignored.
                if (padding > 0)
                    area = area.insetBy(-padding, -padding);
                passes = insideRect(area, inside);
                break;
            case Position::None:
                break;
            }
            if (!passes)
                continue;
        }
        // The parent is added before its subviews, so the result runs from the outside in.
        if (accepted && (!(flags & KPXSearchSelectedOnly) || selectable) &&
            (!(flags & KPXSearchSkipOpen) || !sub->isOpen()))
            result.append(sub);
        // With the closed-selectable flag a view that is selectable and not open is treated as one
        // piece, and nothing inside it is searched.
        if ((flags & KPXSearchDescend) &&
            !((flags & KPXSearchClosedSelectable) && selectable && !sub->isOpen()))
            sub->searchSubviews(cls, flags, test, mode, inside, padding, result, met);
    }
}

QList<KPXAbstractViewPtr> KPXAbstractView::search(const platform::Class *cls, quint64 flags,
                                                  const SubviewTest &test, Position mode,
                                                  const platform::Point &at, double padding) const
{
    QList<KPXAbstractViewPtr> result;
    QSet<const platform::Object *> met;
    // The cast is needed because searchSubviews() is not const: working out areas and transforms
    // goes through non-const methods.
    const_cast<KPXAbstractView *>(this)->searchSubviews(cls, flags, test, mode, at, padding, result,
                                                        met);
    return result;
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsOfKind(const platform::Class *cls,
                                                          quint64 searchFlags) const
{
    return search(cls, searchFlags, {}, Position::None, {}, 0);
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsOfKindAtPoint(const platform::Class *cls,
                                                                 const platform::Point &point,
                                                                 quint64 searchFlags) const
{
    return search(cls, searchFlags, {}, Position::Point, point, 0);
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsOfKindAtXPos(const platform::Class *cls,
                                                                double x, double padding,
                                                                quint64 searchFlags) const
{
    return search(cls, searchFlags, {}, Position::X, {x, 0}, padding);
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsOfKindAtYPos(const platform::Class *cls,
                                                                double y, double padding,
                                                                quint64 searchFlags) const
{
    return search(cls, searchFlags, {}, Position::Y, {0, y}, padding);
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsAtXPos(double x, double padding,
                                                          quint64 searchFlags,
                                                          const SubviewTest &test) const
{
    return search(nullptr, searchFlags, test, Position::X, {x, 0}, padding);
}

QList<KPXAbstractViewPtr> KPXAbstractView::subviewsAtYPos(double y, double padding,
                                                          quint64 searchFlags,
                                                          const SubviewTest &test) const
{
    return search(nullptr, searchFlags, test, Position::Y, {0, y}, padding);
}

QList<KPXAbstractViewPtr> KPXAbstractView::superviewsOfKind(const platform::Class *cls,
                                                            quint64 searchFlags) const
{
    QList<KPXAbstractViewPtr> result;
    // Runs from the nearest superview outwards, so the result has the innermost first. A protected
    // or hidden superview ends the walk when its flag is given, and what lies above it is not
    // looked at.
    for (KPXAbstractViewPtr at = superview(); at; at = at->superview()) {
        if ((searchFlags & KPXSearchSkipProtected) && at->checkViewFlag(KPXViewProtected))
            break;
        if ((searchFlags & KPXSearchSkipHidden) && at->isHidden())
            break;
        const bool open = at->isOpen();
        // For the selected-only flag an open superview counts as well as a selected one.
        const bool matches = (!cls || at->isKindOf(*cls)) &&
                             (!(searchFlags & KPXSearchSkipOpen) || !open) &&
                             (!(searchFlags & KPXSearchSelectedOnly) || at->isSelected() || open);
        // Without the descend flag only the direct superview is examined. With the
        // closed-selectable flag the walk goes on just through open views, but the one it stops at
        // can still match.
        const bool goOn = (searchFlags & KPXSearchDescend) &&
                          (!(searchFlags & KPXSearchClosedSelectable) || open);
        if (matches) {
            result.append(at);
            // The first-only flag takes effect on a match; superviews that do not match are passed
            // by as long as the walk may go on.
            if (!goOn || (searchFlags & KPXSearchFirstOnly))
                break;
        } else if (!goOn) {
            break;
        }
    }
    return result;
}

// ---- Hit testing

KPXAbstractViewPtr KPXAbstractView::hitTest(const platform::Point &point, platform::Point *relative)
{
    QList<platform::Point> positions;
    // Hits are listed from the outside in, so the last is the innermost. Closed selectable views
    // are not entered, so a click on something inside one yields that view itself.
    const QList<KPXAbstractViewPtr> hits =
        hitViewsOfClass(nullptr, point, &positions, KPXSearchDescend | KPXSearchClosedSelectable);
    // Positions run parallel to hits, so the last one is the point in the coordinates of the view
    // returned; without a hit it is a default point.
    if (relative)
        *relative = hits.isEmpty() ? platform::Point() : positions.last();
    return hits.isEmpty() ? nullptr : hits.last();
}

QList<KPXAbstractViewPtr> KPXAbstractView::hitViewsOfClass(const platform::Class *cls,
                                                           const platform::Point &point,
                                                           QList<platform::Point> *positions,
                                                           quint64 searchFlags)
{
    QList<KPXAbstractViewPtr> hits;
    MetObjects met;
    met.receiver = this;
    met.receiverPoint = point;
    // The table already holds the receiver and its point, which hitViews() uses in place of
    // mapping the document point back.
    hitViews(cls, toDocTransform().transformPoint(point), hits, positions, searchFlags, met);
    return hits;
}

// The point travels in document coordinates: each view tests it against its
// area mapped there (a rectangle around it) before mapping the point into its
// own coordinates through its kept to-document transform, so the hundreds of
// views of a busy page away from the point cost no inversion.
void KPXAbstractView::hitViews(const platform::Class *cls, const platform::Point &docPoint,
                               QList<KPXAbstractViewPtr> &hits, QList<platform::Point> *positions,
                               quint64 searchFlags, MetObjects &met)
{
    // The identity counts as met before the hidden and area tests, so another view of the same
    // object is not visited later, even if this one is turned away.
    if (!met.meetsFirstTime(identityOf(*this)))
        return;
    if (isHidden())
        return;
    const platform::Rect area = searchArea(searchFlags);
    platform::Point point = met.receiverPoint;
    // The receiver keeps the caller's point as given, free of the rounding that a trip through
    // document coordinates would bring.
    if (this != met.receiver) {
        const platform::AffineTransform toDoc = toDocTransform();
        // Widened by a trace, so that rounding in the mapping never turns
        // away a point on the area's edge.
        const platform::Rect around = mapRect(toDoc, area);
        // Grows with the coordinates, as rounding errors do: for a right edge at 1000 and a bottom
        // at 500 it is about 0.0000015.
        const double slack = 1e-9 * (1 + std::abs(around.maxX()) + std::abs(around.maxY()));
        if (docPoint.x < around.minX() - slack || docPoint.x > around.maxX() + slack ||
            docPoint.y < around.minY() - slack || docPoint.y > around.maxY() + slack)
            return;
        point = toDoc.inverted().transformPoint(docPoint);
    }
    // The exact test is still needed: under a rotation the rectangle around the mapped area also
    // covers corners that lie outside the area itself.
    if (!insideRect(area, point))
        return;
    // A view left out for its class or for being open still passes the point on to its subviews.
    if ((!cls || isKindOf(*cls)) && !((searchFlags & KPXSearchSkipOpen) && isOpen())) {
        hits.append(std::static_pointer_cast<KPXAbstractView>(shared_from_this()));
        if (positions)
            positions->append(point);
    }
    if (!(searchFlags & KPXSearchDescend) || !allowSearchInSubviewsWithSearchFlags(searchFlags))
        return;
    // Stops at a closed view that can be selected, so the hit stays with it and not with its
    // parts. This looks at the edit state, where searchSubviews() asks isOpen().
    if ((searchFlags & KPXSearchClosedSelectable) && isSelectable() &&
        m_editState == KPXEditState::Closed)
        return;
    // Reached only when the point lies in this view's area, so a subview that sticks out of it is
    // not hit there. The document point goes on unchanged, and each subview maps it for itself.
    for (const KPXAbstractViewPtr &sub : hitableSubviews())
        sub->hitViews(cls, docPoint, hits, positions, searchFlags, met);
}
