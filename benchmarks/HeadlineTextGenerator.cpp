// Writes the text of the headline layout measurement (HeadlineText.h) as
// UTF-8 to the file named by the first argument, or to standard output, and
// its counts to standard error.

#include "HeadlineText.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    const QString text = headline::text();
    const QByteArray bytes = text.toUtf8();
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
    } else {
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    }
    const qsizetype words =
        text.split(QRegularExpression(QStringLiteral("[ \n]")), Qt::SkipEmptyParts).size();
    std::fprintf(stderr, "%lld characters, %lld words, %lld paragraphs\n",
                 static_cast<long long>(text.size()), static_cast<long long>(words),
                 static_cast<long long>(text.count(QLatin1Char('\n'))));
    return 0;
}
