#pragma once

#include "Foundation/Coding.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

class VRNMultiLevelNumber;
using VRNMultiLevelNumberPtr = std::shared_ptr<VRNMultiLevelNumber>;

// A hierarchical number such as 1.2.3: one unsigned value per level, level 0
// first, as automatic chapter numbering needs it. The minimum value is what
// new levels start with and the floor of stepping down; the maximum value and
// the maximum level count are kept for the users, which enforce them.
// Indexes beyond the levels are reported to the thread's error tracker.
class VRNMultiLevelNumber : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNMultiLevelNumber, platform::Object)

    static constexpr std::size_t NotFound = std::size_t(-1);

    VRNMultiLevelNumber();
    explicit VRNMultiLevelNumber(QList<std::uint64_t> values);

    // One level of value 1.
    static VRNMultiLevelNumberPtr multiLevelNumber();
    static VRNMultiLevelNumberPtr withNumberArray(const QList<std::uint64_t> &values);

    const QList<std::uint64_t> &numberArray() const { return m_numbers; }
    void setNumberArray(const QList<std::uint64_t> &values) { m_numbers = values; }

    std::uint64_t minValue() const { return m_minValue; }
    void setMinValue(std::uint64_t value) { m_minValue = value; }
    std::uint64_t maxValue() const { return m_maxValue; }
    void setMaxValue(std::uint64_t value) { m_maxValue = value; }
    std::uint64_t maxLevels() const { return m_maxLevels; }
    void setMaxLevels(std::uint64_t value) { m_maxLevels = value; }

    std::size_t countOfLevels() const { return std::size_t(m_numbers.size()); }
    // Index of the deepest level; NotFound without levels.
    std::size_t level() const;

    // The minimum value (and a report) for a level that does not exist.
    std::uint64_t valueOfLevel(std::size_t index) const;
    void setValueOfLevel(std::size_t index, std::uint64_t value);

    // Makes that level the deepest: cuts deeper levels off, or appends
    // levels of the given value.
    void setLevel(std::size_t level, std::uint64_t expandingValue);
    // Appends levels of the minimum value until that level is the deepest;
    // a shallower level changes nothing.
    void expandToLevel(std::size_t level);

    void increaseLevel(std::size_t index);
    // Not below 0.
    void decreaseLevel(std::size_t index);
    void increase();
    // Steps the deepest level down; a level reaching the minimum is dropped
    // (a one-level number keeps the minimum instead).
    void decrease();

    // For n levels, n + 1 numbers: 1.2.3 (minimum 1) gives 2, 1.3, 1.2.4,
    // 1.2.3.1. Empty without levels.
    QList<VRNMultiLevelNumberPtr> followingMultiLevelNumbers() const;
    // The following number at that level; null without levels.
    VRNMultiLevelNumberPtr followingMultiLevelNumberForLevel(std::size_t level) const;
    // A copy stepped down, or null when stepping down changes nothing.
    VRNMultiLevelNumberPtr predecessor() const;

    VRNMultiLevelNumberPtr copy() const;

    // "1.2.3"; empty without levels.
    QString description() const override;
    // Level values only.
    bool isEqual(const platform::Object *other) const;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    void reportInvalid(const char *function, const QString &text) const;

    QList<std::uint64_t> m_numbers;
    std::uint64_t m_minValue = 0;
    std::uint64_t m_maxValue = 3999;
    std::uint64_t m_maxLevels = 6;
};
