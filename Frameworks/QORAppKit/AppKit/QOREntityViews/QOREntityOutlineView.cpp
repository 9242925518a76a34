/*
 * Shows an entity tree as an outline by acting as its own data source: nodeFor turns each item the
 * outline asks about into a tree node, with a null item standing for the root. Renaming lays a
 * text field over the selected row, and m_editor being set is what marks a rename as under way.
 * endRenaming takes the field away again, applying or dropping the text, or leaves it in place
 * when the name is refused.
 */
#include "QOREntityOutlineView.h"

#include "Entities/QORFileURLEntity/QORFileURLEntity.h"

#include "Interface/Control.h"
#include "Interface/TextField.h"
#include "Runtime/IndexSet.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

PLATFORM_DEFINE_CLASS(QOREntityOutlineView, [](platform::Class &) {})

QOREntityOutlineView::~QOREntityOutlineView()
{
    // The base class part is destroyed after this one, so it must no longer hold this object as
    // its data source.
    setDataSource(nullptr);
}

void QOREntityOutlineView::init()
{
    auto column = platform::create<platform::TableColumn>(QStringLiteral("title"));
    column->setTitle(QStringLiteral("Name"));
    column->setWidth(240);
    addTableColumn(column);
    platform::OutlineView::init();
    setDataSource(this);
    // Return renames the selected node (the desktop's convention for lists).
    keyDownHandler = [this](platform::OutlineView &, char16_t key, unsigned) {
        // True is answered only when a node is selected and no rename is under way; otherwise the
        // key counts as not handled here.
        if (key == u'\r' && !isRenaming() && selectedEntity()) {
            beginRenamingSelectedEntity();
            return true;
        }
        return false;
    };
}

void QOREntityOutlineView::setRootEntity(const QOREntityTreePtr &root)
{
    // An open rename belongs to a node of the old tree, so it is cancelled before the root
    // changes.
    endRenaming(false);
    m_root = root;
    reloadData();
}

QOREntityTreePtr QOREntityOutlineView::nodeFor(const platform::ObjectPtr &item) const
{
    if (!item)
        return m_root;
    // An item of another type gives null, which the data source methods answer with no children or
    // an empty value.
    return std::dynamic_pointer_cast<QOREntityTree>(item);
}

int QOREntityOutlineView::numberOfChildrenOfItem(platform::OutlineView &,
                                                 const platform::ObjectPtr &item)
{
    const QOREntityTreePtr node = nodeFor(item);
    return node ? int(node->countOfChildren()) : 0;
}

platform::ObjectPtr QOREntityOutlineView::childOfItem(platform::OutlineView &, int index,
                                                      const platform::ObjectPtr &item)
{
    const QOREntityTreePtr node = nodeFor(item);
    if (!node || index < 0 || index >= node->countOfChildren())
        return nullptr;
    return node->objectInChildrenAtIndex(index);
}

bool QOREntityOutlineView::isItemExpandable(platform::OutlineView &,
                                            const platform::ObjectPtr &item)
{
    const QOREntityTreePtr node = nodeFor(item);
    return node && !node->isLeaf() && node->countOfChildren() > 0;
}

QVariant QOREntityOutlineView::objectValueForTableColumn(platform::OutlineView &,
                                                         platform::TableColumn *,
                                                         const platform::ObjectPtr &item)
{
    const QOREntityTreePtr node = nodeFor(item);
    if (!node)
        return {};
    // Only the displayed text is in capitals; the node's title stays as it is.
    if (node->isGroup())
        return node->title().toUpper();
    return node->title();
}

QOREntityTreePtr QOREntityOutlineView::selectedEntity() const
{
    const int row = selectedRow();
    return row < 0 ? nullptr : std::dynamic_pointer_cast<QOREntityTree>(itemAtRow(row));
}

bool QOREntityOutlineView::selectEntity(const QOREntityTreePtr &entity)
{
    const int row = rowForItem(entity);
    if (row < 0)
        return false;
    selectRow(row);
    return true;
}

bool QOREntityOutlineView::canRename(const QOREntityTree &entity, const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return false;
    if (auto *file = dynamic_cast<const QORFileURLEntity *>(&entity))
        return file->canRenameWithName(name);
    return true;
}

void QOREntityOutlineView::beginRenamingSelectedEntity()
{
    const QOREntityTreePtr entity = selectedEntity();
    if (!entity || entity->isGroup())
        return;
    endRenaming(false);
    m_renaming = entity;
    const platform::Rect row = rectOfRow(selectedRow());
    // The field is indented 16 points per level, plus one step: at level 1 in a row 200 wide
    // starting at 0, it begins at 32 and is 168 wide. It never gets smaller than 60 by 20.
    m_editor = platform::create<platform::TextField>(
        platform::Rect(row.minX() + 16 * (levelForRow(selectedRow()) + 1), row.minY(),
                       std::max(60.0, row.size.width - 16 * (levelForRow(selectedRow()) + 1)),
                       std::max(20.0, row.size.height)));
    QString name = entity->title();
    // A file is edited without its last extension, so "a.tar.gz" is offered as "a.tar".
    if (auto file = std::dynamic_pointer_cast<QORFileURLEntity>(entity))
        name = QFileInfo(file->filename()).completeBaseName();
    m_editor->setStringValue(name);
    addSubview(m_editor);
    // The view owns the field and so, through it, this connection; a strong pointer in the lambda
    // would keep the view alive in a cycle. shared_from_this needs the view to be owned by a
    // shared_ptr.
    std::weak_ptr<QOREntityOutlineView> weak =
        std::static_pointer_cast<QOREntityOutlineView>(shared_from_this());
    if (auto *line = qobject_cast<QLineEdit *>(m_editor->controlWidget())) {
        QObject::connect(line, &QLineEdit::returnPressed, line, [weak] {
            if (auto self = weak.lock())
                self->endRenaming(true);
        });
        line->selectAll();
        line->setFocus();
    }
}

bool QOREntityOutlineView::endRenaming(bool commit)
{
    // With no rename open this counts as success, so callers need not check first.
    if (!m_editor)
        return true;
    // The typed text, also before the field has taken it as its value.
    QString name = m_editor->stringValue();
    if (auto *line = qobject_cast<QLineEdit *>(m_editor->controlWidget()))
        name = line->text();
    QOREntityTreePtr entity = m_renaming;
    bool accepted = true;
    // A file's rename can still fail after canRename has agreed, and is then treated like a
    // refused name. Cancelling skips all this and is always accepted.
    if (commit && entity) {
        if (!canRename(*entity, name)) {
            accepted = false;
        } else if (auto file = std::dynamic_pointer_cast<QORFileURLEntity>(entity)) {
            accepted = file->renameWithName(name);
        } else {
            entity->setTitle(name);
        }
    }
    if (!accepted) {
        // The field stays, showing the old name, for another try.
        QString old = entity->title();
        if (auto file = std::dynamic_pointer_cast<QORFileURLEntity>(entity))
            old = QFileInfo(file->filename()).completeBaseName();
        m_editor->setStringValue(old);
        QApplication::beep();
        if (nameRefused)
            nameRefused(name);
        // m_editor and m_renaming stay set here, so the next Return tries again on the same node.
        return false;
    }
    // The members are cleared before the field leaves the view, so a call of endRenaming during
    // the removal would find nothing to do. The local pointer keeps the field alive until then.
    auto editor = m_editor;
    m_editor.reset();
    m_renaming.reset();
    editor->removeFromSuperview();
    reloadData();
    // The selection is found again by entity, since its row may have changed with the reload.
    if (entity)
        selectEntity(entity);
    return true;
}
