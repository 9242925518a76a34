/*
 * Holds a list of objects with the set of selected indexes, and publishes them through properties
 * that are given getters alone. Changes of the selection go through changeSelection, which
 * brackets them with notifications and drops the cached proxy. selection() builds a new proxy from
 * the selected objects when next asked, and reads and writes of a key across the selection go
 * through that proxy.
 */
#include "QORArrayController.h"

#include "QORSelectionProxy.h"

#include "Runtime/Error.h"

namespace {

QVariantList qorVariantList(const QList<platform::ObjectPtr> &objects)
{
    QVariantList list;
    list.reserve(objects.size());
    for (const platform::ObjectPtr &object : objects)
        list.append(platform::toVariant(object));
    return list;
}
} // namespace

PLATFORM_DEFINE_CLASS(QORArrayController, [](platform::Class &c) {
    c.addProperty(QStringLiteral("content"), [] {
        platform::PropertyAccessor accessor;
        accessor.get = [](const platform::Object &object) {
            return QVariant(
                qorVariantList(static_cast<const QORArrayController &>(object).content()));
        };
        return accessor;
    }());
    c.addProperty(QStringLiteral("arrangedObjects"), [] {
        platform::PropertyAccessor accessor;
        accessor.get = [](const platform::Object &object) {
            return QVariant(
                qorVariantList(static_cast<const QORArrayController &>(object).arrangedObjects()));
        };
        return accessor;
    }());
    c.addProperty(QStringLiteral("selectedObjects"), [] {
        platform::PropertyAccessor accessor;
        accessor.get = [](const platform::Object &object) {
            return QVariant(
                qorVariantList(static_cast<const QORArrayController &>(object).selectedObjects()));
        };
        return accessor;
    }());
    c.addProperty(QStringLiteral("selection"), [] {
        platform::PropertyAccessor accessor;
        accessor.get = [](const platform::Object &object) {
            return platform::toVariant(static_cast<const QORArrayController &>(object).selection());
        };
        return accessor;
    }());
    // Nothing here announces these three keys directly; their observers are reached through the
    // notifications for content and selectionIndexes.
    c.addKeyPathsAffecting(QStringLiteral("arrangedObjects"), {QStringLiteral("content")});
    c.addKeyPathsAffecting(QStringLiteral("selectedObjects"), {QStringLiteral("selectionIndexes")});
    c.addKeyPathsAffecting(QStringLiteral("selection"), {QStringLiteral("selectionIndexes")});
})

QORArrayController::~QORArrayController()
{
    // The proxy is shared and may outlive the controller in a caller's hands, so it is detached
    // here.
    if (m_proxy)
        m_proxy->detach();
}

void QORArrayController::changeSelection(const std::function<void()> &change)
{
    willChangeValueForKey(QStringLiteral("selectionIndexes"));
    change();
    // The proxy was made from the old selection. It goes before the did-change notice, so an
    // observer that reads the selection then gets a new one.
    if (m_proxy) {
        m_proxy->detach();
        m_proxy.reset();
    }
    didChangeValueForKey(QStringLiteral("selectionIndexes"));
}

void QORArrayController::setContent(const QList<platform::ObjectPtr> &content)
{
    // The indexes refer to the old content, so the objects are taken before it is replaced. With B
    // selected in [A, B], new content [B, C] selects index 0; an object listed twice is selected
    // at both places.
    QList<platform::ObjectPtr> selected = selectedObjects();
    willChangeValueForKey(QStringLiteral("content"));
    m_content = content;
    changeSelection([&] {
        m_selection.removeAll();
        for (qsizetype i = 0; i < m_content.size(); ++i)
            if (m_selectsAll || selected.contains(m_content.at(i)))
                m_selection.add(i);
    });
    didChangeValueForKey(QStringLiteral("content"));
}

void QORArrayController::setSelectsAll(bool selectsAll)
{
    m_selectsAll = selectsAll;
    // Turning the flag off leaves the selection as it is. With empty content just the flag is
    // kept, and setContent applies it later.
    if (selectsAll && !m_content.isEmpty())
        setSelectionIndexes(platform::IndexSet(platform::Range(0, m_content.size())));
}

bool QORArrayController::setSelectionIndexes(const platform::IndexSet &indexes)
{
    platform::IndexSet kept = indexes;
    // With 3 objects and indexes {1, 4}, the range removed starts at 3 and has length 4 + 1 - 3 =
    // 2, leaving {1}. The comparison comes after this cut, so a request that differs only beyond
    // the content notifies nobody.
    if (!kept.isEmpty() && kept.lastIndex() >= m_content.size())
        kept.remove(platform::Range(m_content.size(), kept.lastIndex() + 1 - m_content.size()));
    if (kept == m_selection)
        return false;
    changeSelection([&] { m_selection = kept; });
    return true;
}

QList<platform::ObjectPtr> QORArrayController::selectedObjects() const
{
    QList<platform::ObjectPtr> selected;
    m_selection.enumerateIndexes(
        [&](qint64 index, bool &) { selected.append(m_content.at(index)); });
    return selected;
}

std::shared_ptr<QORSelectionProxy> QORArrayController::selection() const
{
    if (!m_proxy) {
        auto proxy = platform::create<QORSelectionProxy>();
        proxy->initWithObjects(selectedObjects());
        // Callers share this proxy until the selection changes; the cast is needed because the
        // method is const.
        const_cast<QORArrayController *>(this)->m_proxy = proxy;
    }
    return m_proxy;
}

QVariant QORArrayController::selectionValueForKey(const QString &key) const
{
    return selection()->valueForKey(key);
}

bool QORArrayController::setSelectionValueForKey(const QVariant &value, const QString &key,
                                                 platform::Error *error)
{
    return selection()->setValueForKeyReportingError(value, key, error);
}
