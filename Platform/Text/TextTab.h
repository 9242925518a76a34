#pragma once

#include <QList>
#include <QMetaType>
#include <QVariantMap>

namespace platform {

// Tab stop types; the numbers are stored in archives.
enum class TextTabType : int {
    LeftTab = 0,
    RightTab = 1,
    CenterTab = 2,
    DecimalTab = 3,
};

// One tab stop: its type and its location in points from the line fragment's
// leading edge (the head indent is not added). A value.
struct TextTab
{
    TextTabType type = TextTabType::LeftTab;
    double location = 0;

    TextTab() = default;
    TextTab(TextTabType type, double location) : type(type), location(location) {}

    friend bool operator==(const TextTab &, const TextTab &) = default;

    // {"type": int, "location": double}; a malformed list reads as a left tab
    // at 0 with ok false.
    QVariantMap toPropertyList() const;
    static TextTab fromPropertyList(const QVariantMap &plist, bool *ok = nullptr);
};

} // namespace platform

Q_DECLARE_METATYPE(platform::TextTab)
