/*
 * Keeps a set of UTF-16 code units as a table of 65536 bits behind a shared pointer to const.
 * Whatever combines or changes sets first builds a new table, fills it while nobody else holds it,
 * and only then puts it into a set, so a table that two sets share is never written. The
 * ready-made sets run a predicate over the whole range on their first call and stay in
 * function-local statics, which C++ initialises once even when several threads arrive together.
 */
#include "Categories/CharacterSet.h"

namespace QORFoundation {

namespace {

const std::shared_ptr<const std::bitset<65536>> &emptyTable()
{
    // One all-zero table serves every default-constructed set, which saves each of them an
    // allocation of 8 KB.
    static const auto table = std::make_shared<const std::bitset<65536>>();
    return table;
}

bool isNewline(char16_t unit)
{
    return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

} // namespace

CharacterSet::CharacterSet() : m_units(emptyTable()) {}

CharacterSet CharacterSet::fromString(const QString &units)
{
    CharacterSet set;
    set.addCharacters(units);
    return set;
}

CharacterSet CharacterSet::fromPredicate(const std::function<bool(char16_t)> &contains)
{
    auto table = std::make_shared<Table>();
    // The counter is wider than 16 bits on purpose: a char16_t would wrap from 65535 to 0 and the
    // loop would not end.
    for (unsigned unit = 0; unit < 65536; ++unit)
        if (contains(char16_t(unit)))
            table->set(unit);
    return CharacterSet(std::move(table));
}

const CharacterSet &CharacterSet::whitespace()
{
    static const CharacterSet set = fromPredicate([](char16_t unit) {
        // The tab has category Cc, so the category test alone would miss it.
        return unit == 0x09 || QChar::category(char32_t(unit)) == QChar::Separator_Space;
    });
    return set;
}

const CharacterSet &CharacterSet::newlines()
{
    static const CharacterSet set = fromPredicate(isNewline);
    return set;
}

const CharacterSet &CharacterSet::whitespaceAndNewlines()
{
    static const CharacterSet set = fromPredicate([](char16_t unit) {
        switch (QChar::category(char32_t(unit))) {
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            // These line and tab controls are Cc as well and fall through the separator cases.
            return (unit >= 0x09 && unit <= 0x0D) || unit == 0x85;
        }
    });
    return set;
}

const CharacterSet &CharacterSet::alphanumerics()
{
    static const CharacterSet set = fromPredicate([](char16_t unit) {
        switch (QChar::category(char32_t(unit))) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
            return true;
        default:
            return false;
        }
    });
    return set;
}

const CharacterSet &CharacterSet::controlCharacters()
{
    static const CharacterSet set = fromPredicate([](char16_t unit) {
        const QChar::Category category = QChar::category(char32_t(unit));
        return category == QChar::Other_Control || category == QChar::Other_Format;
    });
    return set;
}

bool CharacterSet::intersects(QStringView text) const
{
    for (QChar unit : text)
        if (contains(unit))
            return true;
    return false;
}

CharacterSet CharacterSet::inverted() const
{
    auto table = std::make_shared<Table>(*m_units);
    table->flip();
    return CharacterSet(std::move(table));
}

CharacterSet CharacterSet::united(const CharacterSet &other) const
{
    auto table = std::make_shared<Table>(*m_units | *other.m_units);
    return CharacterSet(std::move(table));
}

void CharacterSet::addCharacters(const QString &units)
{
    // The copy comes first because m_units may be shared with other sets, or be the common empty
    // table.
    auto table = std::make_shared<Table>(*m_units);
    for (QChar unit : units)
        table->set(unit.unicode());
    m_units = std::move(table);
}

} // namespace QORFoundation
