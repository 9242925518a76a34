#pragma once

#include "Graphics/Image.h"

#include <QString>

namespace platform {
class Cell;
class Image;
class KeyedArchiver;
class KeyedUnarchiver;
} // namespace platform

// Archiving and copying shared by the themed cells: the data every cell
// keeps (title, value, enabled, tag, action, continuity), the theme key, and
// the checked readers for the cells' own numbers and images. Archives are
// outside input: a value of the wrong kind fails the whole archive.
// What the themed button and pop-up cells keep alike, as the desktop's
// button cells do: how highlighting shows, the bezel, where the image goes,
// the control size, the background style and the image. Archived under the
// same keys for both, and copied along with the cell.
class QORButtonCellData
{
protected:
    void encodeButtonCellData(platform::KeyedArchiver &coder) const;
    // A decoded cell that is not bordered changes its background when
    // highlighted.
    void decodeButtonCellData(platform::KeyedUnarchiver &coder);
    void copyButtonCellData(const QORButtonCellData &from) { *this = from; }

    unsigned m_highlightsBy = 12; // change grey, change background
    bool m_bordered = true;
    unsigned m_imagePosition = 0;
    unsigned m_controlSize = 0;
    long m_backgroundStyle = 0;
    platform::Image m_image;
};

namespace qor {

void encodeCellData(const platform::Cell &cell, platform::KeyedArchiver &coder);
// False (and the archive failed) when a value is of the wrong kind; the
// cell's value must be a number, a string or absent.
bool decodeCellData(platform::Cell &cell, platform::KeyedUnarchiver &coder);
void copyCellData(const platform::Cell &from, platform::Cell &to);

// "themeKey", written only when the cell has one; absent decodes to none.
// A key that no theme is registered under is kept: the cell then draws
// with the desktop's look.
void encodeThemeKey(const QString &key, platform::KeyedArchiver &coder);
QString decodeThemeKey(platform::KeyedUnarchiver &coder);

// An unsigned number of a cell (a mask, a mode, a type): absent gives 0; a
// negative one or one beyond 32 bits fails the archive.
unsigned decodeUnsigned(platform::KeyedUnarchiver &coder, const QString &key);

// Images travel as PNG data; absent gives a null image, data that no image
// reader takes fails the archive.
void encodeImage(const platform::Image &image, platform::KeyedArchiver &coder, const QString &key);
platform::Image decodeImage(platform::KeyedUnarchiver &coder, const QString &key);

} // namespace qor
