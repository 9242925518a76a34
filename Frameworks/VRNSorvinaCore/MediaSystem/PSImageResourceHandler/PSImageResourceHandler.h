#pragma once

#include "Geometry/BezierPath.h"

#include <QList>
#include <QString>

#include <optional>

class QIODevice;

// The paths a picture editor saves in its image resources: the working
// path (resource 1025) and the saved paths (resources 2000 to 2998), read
// from layered picture documents ("8BPS" files, both the normal and the
// large-document variant) and from TIFF files that carry the resources in
// tag 34377.
//
// Coordinates are fractions of the image: x from 0 at the left edge to 1 at
// the right edge, y from 0 at the top edge to 1 at the bottom edge, as the
// file stores them (no flip, no scaling).
//
// Files are outside input: every length read from a file is checked against
// what the file holds, so a resource that claims more than the file has
// reads only what is there, and a block that does not lie wholly inside it
// ends the walk.
struct VRNPhotoshopPath
{
    QString name;
    platform::BezierPath path;
};

// The paths of the file on the device (opened for reading and seekable), in
// file order; nullopt when the file is of another kind or carries no image
// resources. The working path is named workingPathName.
std::optional<QList<VRNPhotoshopPath>> VRNReadPhotoshopPaths(QIODevice &device,
                                                             const QString &workingPathName);

// Decodes the path records of one resource (26-byte records; a shorter
// trailing part is ignored).
platform::BezierPath VRNDecodePhotoshopPathRecords(const char *data, qint64 size);

// The value of a TIFF directory entry's value field as an unsigned 32-bit
// number. value holds the field's four bytes read in little-endian order;
// swap is non-zero for a big-endian file. A SHORT (field type 3) with count
// 1 gives the low 16 bits, byte-swapped when swap is set; anything else the
// 32-bit value, byte-swapped when swap is set.
quint32 GetTiffValue(quint16 fieldType, quint32 count, quint32 value, int swap);

// Copies a length-prefixed string (its first byte, read as unsigned, is the
// length) into destination as a NUL-terminated string; destination must hold
// 256 bytes. An empty string gives an empty destination string and answers
// the source; otherwise the destination is answered.
const char *con_ptoc(const unsigned char *lengthPrefixed, char *destination);
