/*
 * Runs command-line PDF tools and hands their results to the tests. Text results pass through
 * programOutput(), which turns a failed run into an empty string, so callers cannot tell failure
 * from empty output.
 */
#include "PDFTestSupport.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

namespace pdftest {

QImage renderPage(const QString &path, int page, int dpi, bool antialias)
{
    // The same number as first and last page limits the output to that page.
    QStringList options{QStringLiteral("-r"),  QString::number(dpi), QStringLiteral("-f"),
                        QString::number(page), QStringLiteral("-l"), QString::number(page)};
    if (!antialias)
        options << QStringLiteral("-aa") << QStringLiteral("no") << QStringLiteral("-aaVector")
                << QStringLiteral("no");
    return testsupport::renderPDFWithPoppler(path, options);
}

QString extractText(const QString &path)
{
    return programOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
}

QString programOutput(const QString &program, const QStringList &arguments)
{
    QString out;
    // A nonzero exit code discards whatever was printed.
    if (testsupport::runProgram(program, arguments, &out) != 0)
        return {};
    return out;
}

QString qpdfObject(const QString &path, int number)
{
    return programOutput(QStringLiteral("qpdf"),
                         {QStringLiteral("--show-object=%1").arg(number), path});
}

QString firstPageContent(const QString &path)
{
    const QString expanded = QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("q.pdf"));
    // QDF form leaves streams uncompressed and marks page contents with the comment searched for
    // below.
    programOutput(
        QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path, expanded});
    QFile file(expanded);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 maps each byte to one character, so binary content keeps its values.
    const QString text = QString::fromLatin1(file.readAll());
    const qsizetype head = text.indexOf(QStringLiteral("%% Contents for page 1"));
    const qsizetype begin = text.indexOf(QStringLiteral("stream\n"), head);
    const qsizetype end = text.indexOf(QStringLiteral("endstream"), begin);
    // The 7 skips "stream" and its newline.
    return head < 0 || begin < 0 || end < 0 ? QString() : text.mid(begin + 7, end - begin - 7);
}

} // namespace pdftest
