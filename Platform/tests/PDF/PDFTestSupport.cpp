#include "PDFTestSupport.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

namespace pdftest {

QImage renderPage(const QString &path, int page, int dpi, bool antialias)
{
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
