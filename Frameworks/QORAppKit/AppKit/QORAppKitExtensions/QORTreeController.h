#pragma once

#include "Runtime/Object.h"

#include <QString>

#include <optional>
#include <vector>

// The position of a node in a tree: one index per level, from the top.
using QORIndexPath = std::vector<int>;

// One key a tree controller sorts siblings by.
struct QORSortDescriptor
{
    QString key;
    bool ascending = true;
};

// Arranges a tree of objects for an outline or browser and keeps its
// selection as index paths. The content is the list of top-level objects;
// each object's children are its value under the children key path (for
// entity-tree nodes, their children). Siblings are shown in the order of
// the sort descriptors (their own order when there are none). Nodes find
// their parents through parentNode (entity-tree nodes), so an object can be
// selected by itself; objects are compared by identity.
//
// Observers of "selectionIndexPaths" hear every change of the selection.
// Main thread only.
class QORTreeController : public platform::Object
{
    PLATFORM_OBJECT(QORTreeController, platform::Object)

    QORTreeController() = default;

    const std::vector<platform::ObjectPtr> &content() const { return m_content; }
    // Clears the selection.
    void setContent(const std::vector<platform::ObjectPtr> &content);
    QString childrenKeyPath() const { return m_childrenKeyPath; }
    void setChildrenKeyPath(const QString &keyPath) { m_childrenKeyPath = keyPath; }
    const std::vector<QORSortDescriptor> &sortDescriptors() const { return m_sortDescriptors; }
    void setSortDescriptors(const std::vector<QORSortDescriptor> &descriptors);

    // The children of an object, unsorted.
    std::vector<platform::ObjectPtr> childrenOf(const platform::ObjectPtr &object) const;
    // A copy of the list sorted as the controller shows it.
    std::vector<platform::ObjectPtr>
    arrangedObjects(const std::vector<platform::ObjectPtr> &objects) const;
    // The object at an index path of the arranged tree, or null.
    platform::ObjectPtr objectAtIndexPath(const QORIndexPath &path) const;

    const std::vector<QORIndexPath> &selectionIndexPaths() const { return m_selection; }
    // Keeps the paths that lead to an object, in order and once each; false
    // when a path given leads nowhere (the others are still selected).
    bool setSelectionIndexPaths(const std::vector<QORIndexPath> &paths);
    std::vector<platform::ObjectPtr> selectedObjects() const;

    // The index path of the object in the arranged tree, or none.
    std::optional<QORIndexPath> indexPathToObject(const platform::ObjectPtr &object) const;
    // Selects the object; false when it is not in the tree.
    bool setSelectedObject(const platform::ObjectPtr &object);
    // Selects those of the objects that are in the tree and answers what
    // setting the selection answers.
    bool setSelectedObjects(const std::vector<platform::ObjectPtr> &objects);

    QVariant valueForKey(const QString &key) const override;

private:
    // One step of indexPathToObject: the object's path when its parent's
    // path is known; children holds the list to search and, afterwards,
    // the object's own children.
    std::optional<QORIndexPath> indexPathFromIndexPath(const std::optional<QORIndexPath> &path,
                                                       std::vector<platform::ObjectPtr> &children,
                                                       const platform::ObjectPtr &object) const;

    std::vector<platform::ObjectPtr> m_content;
    QString m_childrenKeyPath = QStringLiteral("children");
    std::vector<QORSortDescriptor> m_sortDescriptors;
    std::vector<QORIndexPath> m_selection;
};
