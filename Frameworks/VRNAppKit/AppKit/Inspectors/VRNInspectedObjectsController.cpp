#include "AppKit/Inspectors/VRNInspectedObjectsController.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNInspectedObjectsController, [](Class &) {})

namespace {

const QString ContentKey = QStringLiteral("content");
const QString ArrangedKey = QStringLiteral("arrangedObjects");
const QString SelectedKey = QStringLiteral("selectedObjects");
const QString SelectionKey = QStringLiteral("selectionIndexes");

// Its own type, so no value read from an object is ever taken for it.
struct MultipleValues
{
    bool operator==(const MultipleValues &) const { return true; }
};

} // namespace

Q_DECLARE_METATYPE(MultipleValues)

void VRNInspectedObjectsController::setContent(const QList<ObjectPtr> &content)
{
    changeContent(content, true);
}

void VRNInspectedObjectsController::clearContent()
{
    changeContent({}, false);
}

void VRNInspectedObjectsController::changeContent(const QList<ObjectPtr> &content, bool hasContent)
{
    willChangeValueForKey(ContentKey);
    willChangeValueForKey(ArrangedKey);
    willChangeValueForKey(SelectedKey);
    willChangeValueForKey(SelectionKey);
    m_content = content;
    m_hasContent = hasContent;
    // The selection keeps only indexes that still name an object.
    if (!m_selection.isEmpty() && m_selection.lastIndex() >= m_content.size())
        m_selection.remove(Range(m_content.size(), m_selection.lastIndex() + 1 - m_content.size()));
    didChangeValueForKey(SelectionKey);
    didChangeValueForKey(SelectedKey);
    didChangeValueForKey(ArrangedKey);
    didChangeValueForKey(ContentKey);
}

bool VRNInspectedObjectsController::setSelectionIndexes(const IndexSet &indexes)
{
    IndexSet kept = indexes;
    if (!kept.isEmpty() && kept.lastIndex() >= m_content.size())
        kept.remove(Range(m_content.size(), kept.lastIndex() + 1 - m_content.size()));
    if (kept == m_selection)
        return false;
    willChangeValueForKey(SelectionKey);
    willChangeValueForKey(SelectedKey);
    m_selection = kept;
    didChangeValueForKey(SelectedKey);
    didChangeValueForKey(SelectionKey);
    return true;
}

void VRNInspectedObjectsController::selectAll()
{
    IndexSet all;
    if (!m_content.isEmpty())
        all.add(Range(0, m_content.size()));
    setSelectionIndexes(all);
}

QList<ObjectPtr> VRNInspectedObjectsController::selectedObjects() const
{
    QList<ObjectPtr> selected;
    for (qint64 index : m_selection.indexes())
        selected.append(m_content.at(index));
    return selected;
}

const QVariant &VRNInspectedObjectsController::multipleValuesMarker()
{
    static const QVariant marker = QVariant::fromValue(MultipleValues());
    return marker;
}

bool VRNInspectedObjectsController::isMultipleValues(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<MultipleValues>();
}

QVariant VRNInspectedObjectsController::selectionValueForKey(const QString &key) const
{
    const QList<ObjectPtr> selected = selectedObjects();
    if (selected.isEmpty())
        return {};
    const QVariant first = selected.first()->valueForKey(key);
    for (qsizetype i = 1; i < selected.size(); ++i)
        if (selected.at(i)->valueForKey(key) != first)
            return multipleValuesMarker();
    return first;
}

void VRNInspectedObjectsController::setSelectionValueForKey(const QVariant &value,
                                                            const QString &key)
{
    for (const ObjectPtr &object : selectedObjects())
        object->setValueForKey(value, key);
}
