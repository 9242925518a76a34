#pragma once

#include <QVariant>

// Rewriting the elements of a list or map (archiving and unarchiving turn
// objects into references and back): the container is copied only once an
// element differs from what it holds, so containers whose elements all stay
// as they are keep sharing their data (not a public interface).
namespace platform::propertylist {

template <typename Container> class ChangedContainerCopy
{
public:
    explicit ChangedContainerCopy(const Container &source) : m_source(source) {}
    bool isChanged() const { return m_changed; }
    Container &out() { return m_out; }
    // Called before the element at position is stored in out().
    void elementChanged(typename Container::const_iterator position)
    {
        if (m_changed)
            return;
        m_changed = true;
        copyUpTo(position);
    }

private:
    void copyUpTo(typename Container::const_iterator position);
    const Container &m_source;
    Container m_out;
    bool m_changed = false;
};

template <>
inline void ChangedContainerCopy<QVariantList>::copyUpTo(QVariantList::const_iterator position)
{
    m_out.reserve(m_source.size());
    for (auto it = m_source.cbegin(); it != position; ++it)
        m_out.append(*it);
}

template <>
inline void ChangedContainerCopy<QVariantMap>::copyUpTo(QVariantMap::const_iterator position)
{
    for (auto it = m_source.cbegin(); it != position; ++it)
        m_out.insert(m_out.cend(), it.key(), it.value());
}

} // namespace platform::propertylist
