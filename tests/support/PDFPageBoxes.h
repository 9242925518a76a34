#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace testsupport {

// The page boxes of every page of the PDF at path, as poppler's pdfinfo -box
// reads them: "MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox" ->
// {x0, y0, x1, y1} in points, one map per page in order; empty when pdfinfo
// fails.
QList<QMap<QString, QList<double>>> pdfPageBoxes(const QString &path);

} // namespace testsupport
