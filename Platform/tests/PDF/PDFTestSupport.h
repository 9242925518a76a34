#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace pdftest {

// Writes bytes to a new file in the test's temporary folder; gives its path.
using testsupport::saveTemporary;
// Runs "qpdf --check"; true when it reports no error. The output goes to
// `report` for failure messages.
using testsupport::qpdfCheck;
// Renders one page (1-based) with pdftoppm at the given resolution.
QImage renderPage(const QString &path, int page = 1, int dpi = 72, bool antialias = true);
// The text pdftotext extracts from the whole file.
QString extractText(const QString &path);
// Output of a program, or an empty string when it fails.
QString programOutput(const QString &program, const QStringList &arguments);
// The object numbered `number` as qpdf prints it.
QString qpdfObject(const QString &path, int number);
// The first page's content stream, uncompressed, as qpdf gives it.
QString firstPageContent(const QString &path);

} // namespace pdftest
