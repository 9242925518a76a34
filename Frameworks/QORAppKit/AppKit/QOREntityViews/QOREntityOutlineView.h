#pragma once

#include "Entities/QOREntityTree/QOREntityTree.h"

#include "Interface/OutlineView.h"

#include <functional>

namespace platform {
class TextField;
}

// An outline of an entity tree (source lists, template browsers): one row
// per node with its title, group nodes as headings. A selected node can be
// renamed in place (Return or a double click): file entities rename their
// file, other nodes change their title; a name with "/" or one the entity
// refuses is not taken and the old name stays.
class QOREntityOutlineView : public platform::OutlineView, public platform::OutlineViewDataSource
{
    PLATFORM_OBJECT(QOREntityOutlineView, platform::OutlineView)

    QOREntityOutlineView() = default;
    explicit QOREntityOutlineView(const platform::Rect &frame) : platform::OutlineView(frame) {}
    ~QOREntityOutlineView() override;
    void init() override;

    // The root is not shown; its children are the top-level rows.
    QOREntityTreePtr rootEntity() const { return m_root; }
    void setRootEntity(const QOREntityTreePtr &root);
    QOREntityTreePtr selectedEntity() const;
    bool selectEntity(const QOREntityTreePtr &entity);

    // In-place renaming of the selected node.
    void beginRenamingSelectedEntity();
    bool isRenaming() const { return bool(m_editor); }
    // Ends renaming with the text typed (commit) or without (cancel); false
    // when the name was refused.
    bool endRenaming(bool commit);
    std::shared_ptr<platform::TextField> renameField() const { return m_editor; }
    // Told when a name was refused (the field shows the old name again).
    std::function<void(const QString &refusedName)> nameRefused;

    // OutlineViewDataSource
    int numberOfChildrenOfItem(platform::OutlineView &, const platform::ObjectPtr &item) override;
    platform::ObjectPtr childOfItem(platform::OutlineView &, int index,
                                    const platform::ObjectPtr &item) override;
    bool isItemExpandable(platform::OutlineView &, const platform::ObjectPtr &item) override;
    QVariant objectValueForTableColumn(platform::OutlineView &, platform::TableColumn *column,
                                       const platform::ObjectPtr &item) override;

    // Whether a node may take the name (never with "/"; a file entity also
    // asks its file system).
    static bool canRename(const QOREntityTree &entity, const QString &name);

private:
    QOREntityTreePtr nodeFor(const platform::ObjectPtr &item) const;
    QOREntityTreePtr m_root;
    std::shared_ptr<platform::TextField> m_editor;
    QOREntityTreePtr m_renaming;
};
