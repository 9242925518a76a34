/*
 * Stores entries as raw bytes in one array, entry i starting at i times the entry size. Byte
 * length and m_count must change together, since inside() looks only at the count before the bytes
 * are accessed.
 */
#include "VRNTranslationTable.h"

#include <algorithm>
#include <cstring>

PLATFORM_DEFINE_CLASS(VRNTranslationTable, [](platform::Class &c) { c.setVersion(1); })

std::shared_ptr<VRNTranslationTable>
VRNTranslationTable::tableWithIndexRange(const platform::Range &range)
{
    auto table = platform::create<VRNTranslationTable>();
    table->initWithIndexRange(range);
    return table;
}

void VRNTranslationTable::initWithIndexRange(const platform::Range &range)
{
    m_entrySize = 8;
    m_count = range.length > 0 ? quint64(range.length) : 0;
    m_embeddedData = QByteArray(qsizetype(m_count * m_entrySize), '\0');
    for (quint64 i = 0; i < m_count; ++i) {
        // A range at 5 with length 3 gives the entries 5, 6 and 7.
        const quint64 value = quint64(range.location) + i;
        std::memcpy(m_embeddedData.data() + i * m_entrySize, &value, 8);
    }
}

void VRNTranslationTable::setCount(quint64 count)
{
    m_embeddedData.resize(qsizetype(count * m_entrySize), '\0');
    m_count = count;
}

void VRNTranslationTable::getValueAtIndex(void *buffer, quint64 index) const
{
    // An index outside leaves the buffer untouched; valueAtIndex relies on this to answer 0.
    if (inside(index))
        std::memcpy(buffer, m_embeddedData.constData() + index * m_entrySize, m_entrySize);
}

void VRNTranslationTable::setValueAtIndex(const void *buffer, quint64 index)
{
    if (inside(index))
        std::memcpy(m_embeddedData.data() + index * m_entrySize, buffer, m_entrySize);
}

void VRNTranslationTable::insertValueAtIndex(const void *buffer, quint64 index)
{
    // A larger index is refused because QByteArray would pad the gap, and the length would no
    // longer match the count.
    if (index > m_count)
        return;
    m_embeddedData.insert(qsizetype(index * m_entrySize),
                          QByteArray(static_cast<const char *>(buffer), qsizetype(m_entrySize)));
    ++m_count;
}

void VRNTranslationTable::removeValueAtIndex(quint64 index)
{
    if (!inside(index))
        return;
    m_embeddedData.remove(qsizetype(index * m_entrySize), qsizetype(m_entrySize));
    --m_count;
}

void VRNTranslationTable::exchangeValueAtIndexWithValueAtIndex(quint64 a, quint64 b)
{
    // The two local buffers hold 8 bytes each, so tables with larger entries are left unchanged.
    if (!inside(a) || !inside(b) || m_entrySize > 8)
        return;
    char first[8], second[8];
    getValueAtIndex(first, a);
    getValueAtIndex(second, b);
    setValueAtIndex(second, a);
    setValueAtIndex(first, b);
}

quint64 VRNTranslationTable::valueAtIndex(quint64 index) const
{
    quint64 value = 0;
    // Other entry sizes answer 0, which looks the same as a stored 0.
    if (m_entrySize == 8)
        getValueAtIndex(&value, index);
    return value;
}

void VRNTranslationTable::setEmbeddedData(const QByteArray &data, quint64 entrySize, quint64 count)
{
    // The count never promises more entries than the data holds.
    m_entrySize = entrySize > 0 ? entrySize : 8;
    m_embeddedData = data;
    // 20 bytes with entry size 8 and a count of 5 give 2 entries, and the bytes are then cut to
    // 16.
    m_count = std::min<quint64>(count, quint64(data.size()) / m_entrySize);
    m_embeddedData.truncate(qsizetype(m_count * m_entrySize));
}

std::shared_ptr<VRNTranslationTable> VRNTranslationTable::copy() const
{
    auto table = platform::create<VRNTranslationTable>();
    // Qt shares the bytes until one of the tables writes, so a change to one does not reach the
    // other.
    table->setEmbeddedData(m_embeddedData, m_entrySize, m_count);
    return table;
}
