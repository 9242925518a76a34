#include "PostScriptConverter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace platform {

namespace {

Error conversionError(const QString &description)
{
    return Error::withDescription(PlatformErrorDomain, FileReadCorruptFileError, description);
}

} // namespace

QString PostScriptConverter::ghostscriptProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("gs"));
}

bool PostScriptConverter::isEPS(const QByteArray &head)
{
    if (head.startsWith("\xC5\xD0\xD3\xC6"))
        return true;
    int lineEnd = int(head.indexOf('\n'));
    QByteArray first = head.left(lineEnd < 0 ? 200 : lineEnd);
    return first.startsWith("%!PS-Adobe-") && first.contains("EPSF");
}

bool PostScriptConverter::convertData(const QByteArray &postScript, QByteArray *pdf, Error *error)
{
    QTemporaryDir folder;
    if (!folder.isValid()) {
        setError(error, conversionError(QStringLiteral("No temporary folder for the conversion.")));
        return false;
    }
    QString source = folder.filePath(QStringLiteral("input.ps"));
    QString destination = folder.filePath(QStringLiteral("output.pdf"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(postScript) != postScript.size()) {
        setError(error, conversionError(QStringLiteral("The PostScript data cannot be stored.")));
        return false;
    }
    file.close();
    if (!convertFile(source, destination, error))
        return false;
    QFile output(destination);
    if (!output.open(QIODevice::ReadOnly)) {
        setError(error, conversionError(QStringLiteral("The converted PDF cannot be read.")));
        return false;
    }
    *pdf = output.readAll();
    return true;
}

bool PostScriptConverter::convertFile(const QString &sourcePath, const QString &destinationPath,
                                      Error *error)
{
    QString program = ghostscriptProgram();
    if (program.isEmpty()) {
        setError(error,
                 conversionError(QStringLiteral("The PostScript interpreter is not installed.")));
        return false;
    }
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        setError(error, Error::withDescription(
                            PlatformErrorDomain, FileNoSuchFileError,
                            QStringLiteral("The file “%1” cannot be opened.").arg(sourcePath)));
        return false;
    }
    const bool eps = isEPS(source.read(1024));
    source.close();

    // The interpreter reads and writes files of our own temporary folder only:
    // its output name must not hold '%' (a page-number template there), and
    // neither name may start like an option.
    QTemporaryDir folder;
    if (!folder.isValid() || folder.path().contains('%')) {
        setError(error,
                 conversionError(QStringLiteral("No usable temporary folder for the conversion.")));
        return false;
    }
    QString input = folder.filePath(QStringLiteral("input.ps"));
    QString output = folder.filePath(QStringLiteral("output.pdf"));
    if (!QFile::copy(sourcePath, input)) {
        setError(error, conversionError(QStringLiteral("The PostScript file cannot be copied.")));
        return false;
    }

    QStringList arguments{
        QStringLiteral("-dSAFER"),           QStringLiteral("-dBATCH"),
        QStringLiteral("-dNOPAUSE"),         QStringLiteral("-dNOPROMPT"),
        QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sOutputFile=") + output};
    if (eps)
        arguments << QStringLiteral("-dEPSCrop");
    // The interpreter reports pages only for PDF input: a page-device hook
    // prints "Page <n>" as each page is finished (reason 2, the device going
    // away, finishes no page).
    arguments << QStringLiteral("-c")
              << QStringLiteral("<< /EndPage { exch 1 add 1 index 2 ne { (Page ) print == flush } "
                                "{ pop } ifelse 2 ne } bind >> setpagedevice");
    arguments << QStringLiteral("-f") << input;

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder.path());
    // -dSAFER still lets the interpreter write into its temporary folder:
    // make that our own folder, which goes away after the conversion.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder.path());
    environment.insert(QStringLiteral("TEMP"), folder.path());
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        setError(error, conversionError(
                            QStringLiteral("The PostScript interpreter could not be started.")));
        return false;
    }
    process.closeWriteChannel();
    if (m_callbacks.beginDocument)
        m_callbacks.beginDocument();

    static const QRegularExpression pageLine(QStringLiteral("^Page (\\d+)"));
    QElapsedTimer timer;
    timer.start();
    QByteArray pending;
    QString lastMessages;
    int openPage = 0;
    bool cancelled = false, timedOut = false;
    auto handleLines = [&](bool all) {
        pending += process.readAll();
        int end;
        while ((end = int(pending.indexOf('\n'))) >= 0 || (all && !pending.isEmpty())) {
            QString line = QString::fromLocal8Bit(end >= 0 ? pending.left(end) : pending).trimmed();
            pending = end >= 0 ? pending.mid(end + 1) : QByteArray();
            if (line.isEmpty())
                continue;
            auto match = pageLine.match(line);
            if (match.hasMatch()) {
                if (openPage && m_callbacks.endPage)
                    m_callbacks.endPage(openPage);
                openPage = match.captured(1).toInt();
                if (m_callbacks.beginPage)
                    m_callbacks.beginPage(openPage);
            }
            lastMessages = (lastMessages + '\n' + line).right(2000);
            if (m_callbacks.message)
                m_callbacks.message(line);
        }
    };
    while (!process.waitForFinished(100)) {
        handleLines(false);
        if (m_callbacks.progress && !m_callbacks.progress()) {
            cancelled = true;
            break;
        }
        if (timer.elapsed() > m_timeLimit) {
            timedOut = true;
            break;
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    if (cancelled || timedOut) {
        process.kill();
        process.waitForFinished(5000);
    }
    handleLines(true);
    if (openPage && m_callbacks.endPage)
        m_callbacks.endPage(openPage);
    if (m_callbacks.endDocument)
        m_callbacks.endDocument();

    if (cancelled) {
        setError(error, Error::withDescription(PlatformErrorDomain, UserCancelledError,
                                               QStringLiteral("The conversion was cancelled.")));
        return false;
    }
    if (timedOut) {
        setError(error,
                 conversionError(QStringLiteral("The conversion took longer than %1 seconds.")
                                     .arg(m_timeLimit / 1000.0)));
        return false;
    }
    QFile result(output);
    bool produced = result.open(QIODevice::ReadOnly) && result.read(5) == "%PDF-";
    result.close();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !produced) {
        setError(error,
                 conversionError(QStringLiteral("The PostScript data could not be converted.%1")
                                     .arg(lastMessages.trimmed().isEmpty()
                                              ? QString()
                                              : QStringLiteral(" ") + lastMessages.trimmed())));
        return false;
    }
    QFile::remove(destinationPath);
    if (!QFile::copy(output, destinationPath)) {
        setError(error,
                 Error::withDescription(
                     PlatformErrorDomain, FileWriteUnknownError,
                     QStringLiteral("The PDF file “%1” cannot be written.").arg(destinationPath)));
        return false;
    }
    return true;
}

} // namespace platform
