// The PostScript converter service: PostScript or EPS on standard input, PDF on
// standard output. Exit status 0 on success; otherwise 1 with the reason on
// standard error. "--timeout <seconds>" bounds the conversion (default 60).
#include "PDF/PostScriptConverter.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    // The application object has to exist before the arguments can be read through it.
    QCoreApplication application(argc, argv);
    platform::PostScriptConverter converter;
    QStringList arguments = application.arguments();
    // An absent option gives index -1, and a "--timeout" at the very end has no value after it;
    // both leave the converter's own limit in force.
    int index = int(arguments.indexOf(QStringLiteral("--timeout")));
    if (index >= 0 && index + 1 < arguments.size()) {
        bool ok = false;
        double seconds = arguments[index + 1].toDouble(&ok);
        if (!ok || seconds <= 0) {
            std::fputs("PSConverter: --timeout needs a positive number of seconds\n", stderr);
            return 1;
        }
        // Seconds become whole milliseconds with the rest cut off: 2.5 gives 2500.
        converter.setTimeLimit(int(seconds * 1000));
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        std::fputs("PSConverter: standard input cannot be read\n", stderr);
        return 1;
    }
    // Blocks until the sender closes its end, and holds the whole input in memory.
    QByteArray postScript = input.readAll();
    if (postScript.isEmpty()) {
        std::fputs("PSConverter: no PostScript data on standard input\n", stderr);
        return 1;
    }
    QByteArray pdf;
    platform::Error error;
    // The PDF is collected in memory first, so a failed conversion writes nothing to standard
    // output.
    if (!converter.convertData(postScript, &pdf, &error)) {
        std::fprintf(stderr, "PSConverter: %s\n",
                     error.localizedDescription().toLocal8Bit().constData());
        return 1;
    }
    QFile output;
    // An error (-1) and a short count both differ from the PDF's size.
    if (!output.open(stdout, QIODevice::WriteOnly) || output.write(pdf) != pdf.size()) {
        std::fputs("PSConverter: the PDF cannot be written to standard output\n", stderr);
        return 1;
    }
    return 0;
}
