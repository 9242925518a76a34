/*
 * Implements a number with one unsigned value per level, and the stepping that chapter numbering
 * needs. The in-place operations change m_numbers, while the following numbers and the predecessor
 * are built by applying those operations to copies, so the original stays untouched. The limits
 * travel with copies and archives, but only the minimum takes part in the arithmetic here; nothing
 * checks the maximum value or level count.
 */
#include "VRNMultiLevelNumber.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include <QStringList>

PLATFORM_DEFINE_CLASS(VRNMultiLevelNumber, [](platform::Class &cls) { cls.setVersion(1); })

namespace {
const QString numberArrayKey = QStringLiteral("numberArray");
const QString minValueKey = QStringLiteral("minValue");
const QString maxValueKey = QStringLiteral("maxValue");
const QString maxLevelsKey = QStringLiteral("maxLevels");
} // namespace

VRNMultiLevelNumber::VRNMultiLevelNumber() = default;

VRNMultiLevelNumber::VRNMultiLevelNumber(QList<std::uint64_t> values) : m_numbers(std::move(values))
{
}

VRNMultiLevelNumberPtr VRNMultiLevelNumber::multiLevelNumber()
{
    return platform::create<VRNMultiLevelNumber>(QList<std::uint64_t>{1});
}

VRNMultiLevelNumberPtr VRNMultiLevelNumber::withNumberArray(const QList<std::uint64_t> &values)
{
    return platform::create<VRNMultiLevelNumber>(values);
}

// Does nothing on a thread without a tracker. With one, the number must be owned by a shared_ptr,
// since the error takes a shared reference to it; the const cast lets const methods report too.
// The recorded line is the one in this helper, so the function name is what tells the callers
// apart.
void VRNMultiLevelNumber::reportInvalid(const char *function, const QString &text) const
{
    if (auto tracker = VRNErrorTracker::currentTracker())
        tracker->addError(VRNError::ErrorLevel, __FILE__, __LINE__,
                          std::const_pointer_cast<platform::Object>(shared_from_this()),
                          &objectClass(), QString::fromLatin1(function), text);
}

std::size_t VRNMultiLevelNumber::level() const
{
    return m_numbers.isEmpty() ? NotFound : std::size_t(m_numbers.size()) - 1;
}

std::uint64_t VRNMultiLevelNumber::valueOfLevel(std::size_t index) const
{
    if (index >= countOfLevels()) {
        reportInvalid("valueOfLevel", QStringLiteral("invalid level"));
        return m_minValue;
    }
    return m_numbers[qsizetype(index)];
}

void VRNMultiLevelNumber::setValueOfLevel(std::size_t index, std::uint64_t value)
{
    if (index >= countOfLevels()) {
        reportInvalid("setValueOfLevel", QStringLiteral("invalid level"));
        return;
    }
    m_numbers[qsizetype(index)] = value;
}

void VRNMultiLevelNumber::setLevel(std::size_t newLevel, std::uint64_t expandingValue)
{
    // NotFound is the largest size_t, so adding 1 would wrap to 0 and the resize would cut off
    // every level.
    if (newLevel == NotFound)
        return;
    const std::size_t wanted = newLevel + 1;
    // At most one of the two steps acts. From 1.2.3, level 0 leaves 1, and level 4 with expanding
    // value 1 gives 1.2.3.1.1.
    if (countOfLevels() > wanted)
        m_numbers.resize(qsizetype(wanted));
    while (countOfLevels() < wanted)
        m_numbers.append(expandingValue);
}

void VRNMultiLevelNumber::expandToLevel(std::size_t newLevel)
{
    if (newLevel == NotFound)
        return;
    while (countOfLevels() < newLevel + 1)
        m_numbers.append(m_minValue);
}

void VRNMultiLevelNumber::increaseLevel(std::size_t index)
{
    if (index >= countOfLevels()) {
        reportInvalid("increaseLevel", QStringLiteral("invalid increase level"));
        return;
    }
    ++m_numbers[qsizetype(index)];
}

void VRNMultiLevelNumber::decreaseLevel(std::size_t index)
{
    if (index >= countOfLevels()) {
        reportInvalid("decreaseLevel", QStringLiteral("invalid increase level"));
        return;
    }
    // The values are unsigned, so 0 must stay put or it would wrap to the largest value. The
    // minimum is not applied here; decrease() does that.
    if (m_numbers[qsizetype(index)] > 0)
        --m_numbers[qsizetype(index)];
}

void VRNMultiLevelNumber::increase()
{
    if (!m_numbers.isEmpty())
        increaseLevel(level());
}

void VRNMultiLevelNumber::decrease()
{
    if (m_numbers.isEmpty())
        return;
    const std::size_t deepest = level();
    decreaseLevel(deepest);
    // With minimum 1, 1.2.3 becomes 1.2.2, but 1.2.2 becomes 1.2, because its last level has
    // reached 1. The first level is never removed: a lone 1 drops to 0 and is put back to 1.
    if (m_numbers.last() <= m_minValue) {
        if (deepest == 0)
            m_numbers.last() = m_minValue;
        else
            m_numbers.removeLast();
    }
}

QList<VRNMultiLevelNumberPtr> VRNMultiLevelNumber::followingMultiLevelNumbers() const
{
    QList<VRNMultiLevelNumberPtr> result;
    const std::size_t n = countOfLevels();
    if (n == 0)
        return result;
    // Each round starts from a fresh copy and cuts it before counting up. For 1.2.3, i = 1 cuts to
    // 1.2 and then gives 1.3. The last round, i = n, appends a level of the minimum value and must
    // not increase it, so the new level starts at the minimum.
    for (std::size_t i = 0; i <= n; ++i) {
        auto next = copy();
        next->setLevel(i, m_minValue);
        if (i < n)
            next->increaseLevel(i);
        result.append(next);
    }
    return result;
}

VRNMultiLevelNumberPtr
VRNMultiLevelNumber::followingMultiLevelNumberForLevel(std::size_t newLevel) const
{
    const QList<VRNMultiLevelNumberPtr> following = followingMultiLevelNumbers();
    if (following.isEmpty() || newLevel == NotFound)
        return nullptr;
    if (newLevel < std::size_t(following.size()))
        return following[qsizetype(newLevel)];
    auto deepest = following.last();
    deepest->expandToLevel(newLevel);
    return deepest;
}

VRNMultiLevelNumberPtr VRNMultiLevelNumber::predecessor() const
{
    auto result = copy();
    result->decrease();
    // Equality is how an unchanged result shows: a one-level number already at the minimum, or a
    // number without levels, has no predecessor.
    return result->isEqual(this) ? nullptr : result;
}

VRNMultiLevelNumberPtr VRNMultiLevelNumber::copy() const
{
    // Creating through the runtime class gives a subclass object a copy of its own class. Only the
    // fields below are carried over, so a new field has to be added here as well as to the coding
    // methods.
    auto result = std::static_pointer_cast<VRNMultiLevelNumber>(objectClass().createInstance());
    result->m_numbers = m_numbers;
    result->m_minValue = m_minValue;
    result->m_maxValue = m_maxValue;
    result->m_maxLevels = m_maxLevels;
    return result;
}

QString VRNMultiLevelNumber::description() const
{
    QStringList parts;
    for (std::uint64_t value : m_numbers)
        parts.append(QString::number(value));
    return parts.join(QLatin1Char('.'));
}

bool VRNMultiLevelNumber::isEqual(const platform::Object *other) const
{
    const auto *number = dynamic_cast<const VRNMultiLevelNumber *>(other);
    // The minimum and the other limits are ignored, and the level count matters: 1.2 and 1.2.0
    // differ.
    return number && number->m_numbers == m_numbers;
}

void VRNMultiLevelNumber::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    QVariantList values;
    for (std::uint64_t value : m_numbers)
        values.append(QVariant::fromValue<qulonglong>(value));
    coder.encodeArray(values, numberArrayKey);
    // The limits are stored as signed 64-bit values; the reverse casts in initWithCoder() restore
    // the same bits, even for values above the signed range.
    coder.encodeInt64(qint64(m_minValue), minValueKey);
    coder.encodeInt64(qint64(m_maxValue), maxValueKey);
    coder.encodeInt64(qint64(m_maxLevels), maxLevelsKey);
}

bool VRNMultiLevelNumber::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_numbers.clear();
    for (const QVariant &value : coder.decodeArray(numberArrayKey)) {
        bool ok = false;
        const qulonglong number = value.toULongLong(&ok);
        // One element that is no number fails the whole decoding. The levels read so far remain
        // and the limits are not yet read, so the object is not usable after false.
        if (!ok)
            return false;
        m_numbers.append(number);
    }
    m_minValue = std::uint64_t(coder.decodeInt64(minValueKey));
    m_maxValue = std::uint64_t(coder.decodeInt64(maxValueKey));
    m_maxLevels = std::uint64_t(coder.decodeInt64(maxLevelsKey));
    return true;
}
