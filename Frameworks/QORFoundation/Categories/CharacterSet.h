#pragma once

#include <QString>

#include <bitset>
#include <functional>
#include <memory>

namespace QORFoundation {

// A set of UTF-16 code units: each test looks at one unit, so a surrogate
// half is never a letter, digit or blank. A value type; copies share their
// table until one of them is changed.
class CharacterSet
{
public:
    CharacterSet(); // the empty set

    static CharacterSet fromString(const QString &units);
    static CharacterSet fromPredicate(const std::function<bool(char16_t)> &contains);

    // Blanks and tabs: the space separators (Unicode category Zs) and U+0009.
    static const CharacterSet &whitespace();
    // Line breaks: U+000A to U+000D, U+0085, U+2028, U+2029.
    static const CharacterSet &newlines();
    // All separators (Z*), U+0009 to U+000D and U+0085.
    static const CharacterSet &whitespaceAndNewlines();
    // Letters, marks and digits (Unicode categories L*, M* and N*).
    static const CharacterSet &alphanumerics();
    // Control and format characters (Cc, Cf).
    static const CharacterSet &controlCharacters();

    bool contains(char16_t unit) const { return m_units->test(unit); }
    bool contains(QChar unit) const { return contains(unit.unicode()); }
    // Whether any unit of text belongs to the set.
    bool intersects(QStringView text) const;

    CharacterSet inverted() const;
    CharacterSet united(const CharacterSet &other) const;
    void addCharacters(const QString &units);

    bool operator==(const CharacterSet &other) const { return *m_units == *other.m_units; }

private:
    using Table = std::bitset<65536>;
    explicit CharacterSet(std::shared_ptr<Table> table) : m_units(std::move(table)) {}
    std::shared_ptr<const Table> m_units;
};

} // namespace QORFoundation
