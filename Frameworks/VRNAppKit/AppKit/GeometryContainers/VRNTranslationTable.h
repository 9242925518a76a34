#pragma once

#include "Foundation/Coding.h"
#include "Runtime/Object.h"
#include "Runtime/Range.h"

#include <QByteArray>

// A packed table of fixed-size entries (8 bytes in every table the system
// makes), used to translate indexes. Callers pass indexes inside the table.
class VRNTranslationTable : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNTranslationTable, platform::Object)

    VRNTranslationTable() = default;
    // One 8-byte entry per index of the range holding the index itself
    // (location, location + 1, ...) as an unsigned 64-bit integer.
    static std::shared_ptr<VRNTranslationTable> tableWithIndexRange(const platform::Range &range);
    void initWithIndexRange(const platform::Range &range);

    quint64 count() const { return m_count; }
    // Resizes to count entries; new entries are zero.
    void setCount(quint64 count);
    quint64 entrySize() const { return m_entrySize; }

    // Entry-size bytes copied out of or into the buffer.
    void getValueAtIndex(void *buffer, quint64 index) const;
    void setValueAtIndex(const void *buffer, quint64 index);
    void replaceValueAtIndex(const void *buffer, quint64 index) { setValueAtIndex(buffer, index); }
    // Before the index; an index equal to the count appends.
    void insertValueAtIndex(const void *buffer, quint64 index);
    void removeValueAtIndex(quint64 index);
    void exchangeValueAtIndexWithValueAtIndex(quint64 a, quint64 b);

    // Convenience for 8-byte tables.
    quint64 valueAtIndex(quint64 index) const;

    // The entry bytes under "Data"; a decoded table has 8-byte entries, as
    // many as the data holds.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

    void setEmbeddedData(const QByteArray &data, quint64 entrySize, quint64 count);
    const QByteArray &embeddedData() const { return m_embeddedData; }
    std::shared_ptr<VRNTranslationTable> copy() const;

private:
    bool inside(quint64 index) const { return index < m_count; }

    QByteArray m_embeddedData;
    quint64 m_entrySize = 8;
    quint64 m_count = 0;
};
