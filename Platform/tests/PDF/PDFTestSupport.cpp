#include "PDFTestSupport.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

namespace pdftest {

QImage renderPage(const QString &path, int page, int dpi, bool antialias)
{
    static int counter = 0;
    QString prefix =
        QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("page%1").arg(++counter));
    QStringList arguments{QStringLiteral("-png"), QStringLiteral("-r"),
                          QString::number(dpi),   QStringLiteral("-f"),
                          QString::number(page),  QStringLiteral("-l"),
                          QString::number(page),  QStringLiteral("-singlefile")};
    if (!antialias)
        arguments << QStringLiteral("-aa") << QStringLiteral("no") << QStringLiteral("-aaVector")
                  << QStringLiteral("no");
    arguments << path << prefix;
    if (testsupport::runProgram(QStringLiteral("pdftoppm"), arguments) != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_ARGB32);
}

QString extractText(const QString &path)
{
    return programOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
}

QString programOutput(const QString &program, const QStringList &arguments)
{
    QString out;
    if (testsupport::runProgram(program, arguments, &out) != 0)
        return {};
    return out;
}

QString qpdfObject(const QString &path, int number)
{
    return programOutput(QStringLiteral("qpdf"),
                         {QStringLiteral("--show-object=%1").arg(number), path});
}

} // namespace pdftest
