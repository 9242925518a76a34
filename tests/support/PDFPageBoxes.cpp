/*
 * Has pdfinfo print the boxes of every page as text and picks the numbers out of its lines with
 * one pattern; lines that do not match are passed over.
 */
#include "PDFPageBoxes.h"

#include "TestSupport.h"

#include <QRegularExpression>

namespace testsupport {

QList<QMap<QString, QList<double>>> pdfPageBoxes(const QString &path)
{
    QString out;
    runProgram(QStringLiteral("pdfinfo"),
               {QStringLiteral("-box"), QStringLiteral("-f"), QStringLiteral("1"),
                QStringLiteral("-l"), QStringLiteral("9999"), path},
               &out);
    QList<QMap<QString, QList<double>>> pages;
    static const QRegularExpression line(QStringLiteral(
        "Page\\s+(\\d+)\\s+(\\w+Box):\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)"));
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto match = it.next();
        const int page = match.captured(1).toInt();
        // Pages count from 1 and the list from 0: a first match for page 3 grows an empty list to
        // three maps and fills index 2.
        while (pages.size() < page)
            pages.append(QMap<QString, QList<double>>());
        pages[page - 1][match.captured(2)] = {
            match.captured(3).toDouble(), match.captured(4).toDouble(),
            match.captured(5).toDouble(), match.captured(6).toDouble()};
    }
    return pages;
}

} // namespace testsupport
