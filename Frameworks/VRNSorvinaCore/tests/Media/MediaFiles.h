#pragma once

// Picture files made at run time for the media tests: the image resources
// of a picture editor (path records and resource blocks), and minimal
// layered-picture ("8BPS") and TIFF files that carry them.

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

namespace mediatests {

// One knot of a path: preceding control point, anchor, leaving control point
// in fractions of the image (x to the right, y down).
struct PathKnot
{
    QPointF preceding;
    QPointF anchor;
    QPointF leaving;
};

// A 26-byte record with the selector and a raw 24-byte body.
QByteArray pathRecord(quint16 selector, const QByteArray &body = {});
QByteArray lengthRecord(bool closed, quint16 knotCount);
// Selector 2 (closed, unlinked) or 5 (open, unlinked).
QByteArray knotRecord(bool closed, const PathKnot &knot);
// A subpath: its length record and knots.
QByteArray subpath(bool closed, const QList<PathKnot> &knots);
// The records of a path that starts with the fill-rule record.
QByteArray pathData(const QList<QByteArray> &subpaths);

// An image resource block ("8BIM", identifier, name, data).
QByteArray resourceBlock(quint16 identifier, const QByteArray &name, const QByteArray &data);

// A grey layered-picture file of the size with these image resources.
QByteArray layeredPicture(int width, int height, const QByteArray &resources);
// A little-endian grey TIFF of the size; with resources in tag 34377 when
// they are not empty.
QByteArray tiffPicture(int width, int height, const QByteArray &resources);

// Fixed point 8.24 of a value.
QByteArray fixedPoint(double value);

} // namespace mediatests
