/*
 * Presents a tree of objects in sorted order and keeps a selection in it as index paths. A path
 * holds one position per level, counted in the arranged order, not the stored one: {1, 0} is the
 * first child of the second top-level object. objectAtIndexPath walks down from a path to its
 * object, and indexPathToObject climbs the parent nodes to get the path back. The selection
 * setters all end in setSelectionIndexPaths, which checks the paths and notifies observers.
 */
#include "QORTreeController.h"

#include "Entities/QOREntityTree/QOREntityTree.h"

#include <QVariantList>

#include <algorithm>

using platform::ObjectPtr;

PLATFORM_DEFINE_CLASS(QORTreeController, [](platform::Class &) {})

namespace {

// Only QOREntityTree nodes know their parent. Other objects give null, so a search for their path
// looks at the top level alone.
ObjectPtr parentNodeOf(const ObjectPtr &object)
{
    if (auto node = std::dynamic_pointer_cast<QOREntityTree>(object))
        return node->parentNode();
    return nullptr;
}

// Orders two values of a sort key: numbers as numbers, the rest as text
// (localised, case-insensitive); an absent value first.
int compareValues(const QVariant &a, const QVariant &b)
{
    // The difference gives the order: only a absent gives 0 - 1 = -1, both absent gives 0.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    bool aNumber = false, bNumber = false;
    const double x = a.toDouble(&aNumber), y = b.toDouble(&bNumber);
    // Strings that look like numbers still compare as text: the numbers 9 and 10 sort as 9, 10,
    // while the strings "9" and "10" are ordered by their characters.
    if (aNumber && bNumber && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
        return x < y ? -1 : (x > y ? 1 : 0);
    return QString::localeAwareCompare(a.toString().toCaseFolded(), b.toString().toCaseFolded());
}

} // namespace

void QORTreeController::setContent(const std::vector<ObjectPtr> &content)
{
    m_content = content;
    // Old paths would point at other objects in the new content, so the selection is emptied;
    // observers hear of it only if there was one.
    setSelectionIndexPaths({});
}

void QORTreeController::setSortDescriptors(const std::vector<QORSortDescriptor> &descriptors)
{
    // Positions change with the order: the selection follows its objects.
    const std::vector<ObjectPtr> selected = selectedObjects();
    m_sortDescriptors = descriptors;
    // Turns the objects back into paths under the new order. This has to follow the assignment,
    // since the paths depend on the descriptors.
    setSelectedObjects(selected);
}

std::vector<ObjectPtr> QORTreeController::childrenOf(const ObjectPtr &object) const
{
    if (!object)
        return {};
    // Tree nodes are asked directly, without a detour through a QVariant list; other objects and
    // other key paths go through key-value coding below.
    if (m_childrenKeyPath == QLatin1String("children"))
        if (auto node = std::dynamic_pointer_cast<QOREntityTree>(object)) {
            const auto children = node->children();
            return {children.begin(), children.end()};
        }
    std::vector<ObjectPtr> out;
    for (const QVariant &child : object->valueForKeyPath(m_childrenKeyPath).toList())
        if (auto o = child.value<ObjectPtr>())
            out.push_back(o);
    return out;
}

std::vector<ObjectPtr>
QORTreeController::arrangedObjects(const std::vector<ObjectPtr> &objects) const
{
    std::vector<ObjectPtr> sorted = objects;
    if (m_sortDescriptors.empty())
        return sorted;
    // Objects equal in all keys keep their given order, as the sort is stable. The objects must
    // not be null, since the comparison reads their keys directly.
    std::stable_sort(sorted.begin(), sorted.end(), [this](const ObjectPtr &a, const ObjectPtr &b) {
        for (const QORSortDescriptor &d : m_sortDescriptors) {
            const int order = compareValues(a->valueForKeyPath(d.key), b->valueForKeyPath(d.key));
            // The first key that differs decides and later ones only break ties. Descending turns
            // the order round, so absent values then come last.
            if (order != 0)
                return d.ascending ? order < 0 : order > 0;
        }
        return false;
    });
    return sorted;
}

ObjectPtr QORTreeController::objectAtIndexPath(const QORIndexPath &path) const
{
    if (path.empty())
        return nullptr;
    std::vector<ObjectPtr> level = arrangedObjects(m_content);
    ObjectPtr object;
    for (const int index : path) {
        if (index < 0 || std::size_t(index) >= level.size())
            return nullptr;
        object = level[std::size_t(index)];
        // The next index counts in the sorted children of this object, so each level is arranged
        // before it is indexed.
        level = arrangedObjects(childrenOf(object));
    }
    return object;
}

bool QORTreeController::setSelectionIndexPaths(const std::vector<QORIndexPath> &paths)
{
    std::vector<QORIndexPath> kept;
    bool allFound = true;
    for (const QORIndexPath &path : paths) {
        // A path that leads nowhere is dropped and makes the result false, while the valid ones
        // are still selected. A repeated path is kept once and does not count as missing.
        if (!objectAtIndexPath(path)) {
            allFound = false;
            continue;
        }
        if (std::find(kept.begin(), kept.end(), path) == kept.end())
            kept.push_back(path);
    }
    // An unchanged selection sends no notification. The two calls have to enclose the assignment,
    // so that observers can read the old value before and the new one after.
    if (kept != m_selection) {
        willChangeValueForKey(QStringLiteral("selectionIndexPaths"));
        m_selection = std::move(kept);
        didChangeValueForKey(QStringLiteral("selectionIndexPaths"));
    }
    return allFound;
}

std::vector<ObjectPtr> QORTreeController::selectedObjects() const
{
    std::vector<ObjectPtr> out;
    // Paths are resolved anew on each call, so one that no longer leads to an object is skipped.
    for (const QORIndexPath &path : m_selection)
        if (auto object = objectAtIndexPath(path))
            out.push_back(object);
    return out;
}

// children goes in as the top-level objects and comes back as the children of the object found,
// ready for the caller one level down.
std::optional<QORIndexPath>
QORTreeController::indexPathFromIndexPath(const std::optional<QORIndexPath> &path,
                                          std::vector<ObjectPtr> &children,
                                          const ObjectPtr &object) const
{
    std::optional<QORIndexPath> base = path;
    const ObjectPtr parent = parentNodeOf(object);
    // Below a top-level object (the parent has a parent of its own, or is
    // itself one of the top-level objects): find the parent first, which
    // leaves its children to search.
    const bool parentIsTopLevel =
        parent && std::find(m_content.begin(), m_content.end(), parent) != m_content.end();
    // With content A, B and C below B, looking for C first finds B at 1, which leaves B's children
    // to search; C is at 0 there, giving {1, 0}.
    if (parentNodeOf(parent) || parentIsTopLevel) {
        base = indexPathFromIndexPath(path, children, parent);
        if (!base)
            return std::nullopt;
    }
    // Otherwise the object is a top-level object (its parent, if any, is a
    // hidden root whose children are the content).
    const std::vector<ObjectPtr> sorted = arrangedObjects(children);
    const auto found = std::find(sorted.begin(), sorted.end(), object);
    if (found == sorted.end())
        return std::nullopt;
    children = childrenOf(object);
    QORIndexPath result = base.value_or(QORIndexPath{});
    result.push_back(int(found - sorted.begin()));
    return result;
}

std::optional<QORIndexPath> QORTreeController::indexPathToObject(const ObjectPtr &object) const
{
    if (!object)
        return std::nullopt;
    std::vector<ObjectPtr> children = m_content;
    return indexPathFromIndexPath(std::nullopt, children, object);
}

// An object not in the tree leaves the selection as it was, whereas setSelectedObjects drops such
// objects and selects the rest.
bool QORTreeController::setSelectedObject(const ObjectPtr &object)
{
    const auto path = indexPathToObject(object);
    if (!path)
        return false;
    setSelectionIndexPaths({*path});
    return true;
}

// The paths follow the order of the objects given. A list that is empty or holds no object of the
// tree clears the selection.
bool QORTreeController::setSelectedObjects(const std::vector<ObjectPtr> &objects)
{
    std::vector<QORIndexPath> paths;
    for (const ObjectPtr &object : objects)
        if (auto path = indexPathToObject(object))
            paths.push_back(*path);
    return setSelectionIndexPaths(paths);
}

QVariant QORTreeController::valueForKey(const QString &key) const
{
    if (key == QLatin1String("selectionIndexPaths")) {
        QVariantList list;
        for (const QORIndexPath &path : m_selection) {
            QVariantList indexes;
            for (const int i : path)
                indexes.append(i);
            // Wrapped in a QVariant so that each path stays a list of its own; appending the list
            // itself would join its indexes to the outer one.
            list.append(QVariant(indexes));
        }
        return list;
    }
    if (key == QLatin1String("selectedObjects")) {
        QVariantList list;
        for (const ObjectPtr &object : selectedObjects())
            list.append(QVariant::fromValue(object));
        return list;
    }
    return Super::valueForKey(key);
}
