#pragma once

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "Geometry/Size.h"
#include "Interface/Menu.h"
#include "Runtime/Error.h"

#include <optional>

class KPLPageFormat;
using KPLPageFormatPtr = std::shared_ptr<KPLPageFormat>;

// The size of a page, held as a vector shape: a rectangle of the page's
// width and height centred on the origin. The class also owns the table of
// standard paper formats (41 entries, in points; index 4 is A4) from which
// the page dialogs build their format menus.
class KPLPageFormat : public KPLVectorShape
{
    PLATFORM_OBJECT(KPLPageFormat, KPLVectorShape)

    KPLPageFormat() = default;

    // Size in points.
    void initWithSize(const platform::Size &size);
    static KPLPageFormatPtr pageFormatWithSize(const platform::Size &size);
    // An index outside the table (0..40) is refused: false (null) and an
    // error naming the index.
    bool initWithStandardFormat(qint64 index, platform::Error *error = nullptr);
    static KPLPageFormatPtr pageFormatWithStandardFormat(qint64 index,
                                                         platform::Error *error = nullptr);
    // The size of the user defaults' document defaults
    // (KPLDefaultDocPageSizeWidth by KPLDefaultDocPageSizeHeight, read as
    // single precision); A4 when they hold no usable size.
    static KPLPageFormatPtr defaultFormat();

    // The size of the path's bounds.
    platform::Size pageFormatSize() const;

    static constexpr qint64 standardFormatCount = 41;
    // The entry's size in points; none (and an error) outside the table.
    static std::optional<platform::Size> sizeOfPageStandardFormat(qint64 index,
                                                                  platform::Error *error = nullptr);
    // The name key of an entry in the string table "KPLPageFormat"; empty
    // outside the table.
    static QString nameKeyOfPageStandardFormat(qint64 index);

    // One item per entry (title: its localised name; represented object: its
    // size as a QSizeF in points; no action), a separator after the entries
    // that end a group, and with the flag a separator and the user-defined
    // item (no represented object) at the end.
    static platform::MenuPtr standardPageFormatMenuWithUserDefineEntry(bool userDefinedEntry);
    // The index of the first item whose size, rounded to whole points,
    // equals the size rounded, either way round. Without a match the last
    // item without a size (the user-defined item), or -1. The direction, when
    // asked for, is 0 for portrait (width < height), 1 for landscape, 2 for a
    // square size or no match.
    static qint64 indexOfStandardPageFormatWithSize(const platform::Size &size,
                                                    const platform::Menu &menu,
                                                    int *direction = nullptr);

    // Formats are shared where a copy would take the type (3 and 5 become 4).
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
};
