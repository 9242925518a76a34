/*
 * Converts PostScript to PDF by running the external gs program as a child process. convertData()
 * stores its bytes in a file and goes through convertFile(), which copies the source into a
 * temporary folder, runs the interpreter there and copies the result out once it has been checked.
 * While the child runs, runInterpreter() polls it, passes its output to handleOutput() for the
 * page and message callbacks, and enforces cancellation and the time limit. The default limits are
 * shared by the whole process and kept in atomics.
 */
#include "PostScriptConverter.h"

#include "Foundation/TemporaryFiles.h"
#include "Runtime/FileReadError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>

#include <sys/resource.h>

namespace platform {

namespace {

// In milliseconds, so one minute; the memory default below is in bytes, 1 GiB.
std::atomic<int> defaultTime{60000};
std::atomic<qint64> defaultMemory{qint64(1) << 30};

} // namespace

void PostScriptConverter::setDefaultTimeLimit(int milliseconds)
{
    defaultTime = milliseconds;
}

int PostScriptConverter::defaultTimeLimit()
{
    return defaultTime;
}

void PostScriptConverter::setDefaultMemoryLimit(qint64 bytes)
{
    defaultMemory = bytes;
}

qint64 PostScriptConverter::defaultMemoryLimit()
{
    return defaultMemory;
}

QString PostScriptConverter::ghostscriptProgram()
{
    // Searched for in the PATH at each call; the result is empty when there is no such program,
    // which convertFile() reports as an error.
    return QStandardPaths::findExecutable(QStringLiteral("gs"));
}

bool PostScriptConverter::isEPS(const QByteArray &head)
{
    // These four leading bytes decide on their own, before any line of text is looked at.
    if (head.startsWith("\xC5\xD0\xD3\xC6"))
        return true;
    int lineEnd = int(head.indexOf('\n'));
    // Only the first line counts, or 200 bytes when no line end is found. "%!PS-Adobe-3.0
    // EPSF-3.0" is EPS, while "%!PS-Adobe-3.0" alone is not.
    QByteArray first = head.left(lineEnd < 0 ? 200 : lineEnd);
    return first.startsWith("%!PS-Adobe-") && first.contains("EPSF");
}

bool PostScriptConverter::convertData(const QByteArray &postScript, QByteArray *pdf, Error *error)
{
    // The folder is deleted with this object, so the PDF has to be read into memory before
    // returning.
    QTemporaryDir folder(temporaryFileTemplate(QStringLiteral("postscript-XXXXXX")));
    if (!folder.isValid()) {
        setError(error,
                 corruptFileError(QStringLiteral("No temporary folder for the conversion.")));
        return false;
    }
    QString source = folder.filePath(QStringLiteral("input.ps"));
    QString destination = folder.filePath(QStringLiteral("output.pdf"));
    QFile file(source);
    // A short write counts as a failure too, so that truncated PostScript is never converted.
    if (!file.open(QIODevice::WriteOnly) || file.write(postScript) != postScript.size()) {
        setError(error, corruptFileError(QStringLiteral("The PostScript data cannot be stored.")));
        return false;
    }
    // Closing writes out what is still buffered; convertFile() opens the file again by its path.
    file.close();
    if (!convertFile(source, destination, error))
        return false;
    QFile output(destination);
    if (!output.open(QIODevice::ReadOnly)) {
        setError(error, corruptFileError(QStringLiteral("The converted PDF cannot be read.")));
        return false;
    }
    *pdf = output.readAll();
    return true;
}

namespace {

// How long the interpreter may take to start, and to die once killed.
constexpr int StartTimeout = 10000;
constexpr int KillTimeout = 5000;
// How often the running interpreter is looked at (progress, time limit).
constexpr int PollInterval = 100;
// How much of the interpreter's last messages an error quotes.
constexpr int QuotedMessagesLength = 2000;
// How much of a file tells EPS from plain PostScript.
constexpr qint64 HeaderLength = 1024;

// The interpreter's arguments: pdfwrite from `input` into `output`. It
// reports pages only for PDF input, so a page-device hook prints
// "Page <n>" as each page is finished (reason 2, the device going away,
// finishes no page).
QStringList interpreterArguments(const QString &input, const QString &output, bool eps)
{
    QStringList arguments{
        QStringLiteral("-dSAFER"),           QStringLiteral("-dBATCH"),
        QStringLiteral("-dNOPAUSE"),         QStringLiteral("-dNOPROMPT"),
        QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sOutputFile=") + output};
    if (eps)
        arguments << QStringLiteral("-dEPSCrop");
    // The hook finds the count of earlier pages and a reason on the stack. For the first page,
    // count 0 and reason 0, it prints "Page 1" and leaves true, which lets the page be output; for
    // reason 2 it drops the count and leaves false. The flush sends the line out at once, so
    // progress can be followed.
    arguments << QStringLiteral("-c")
              << QStringLiteral("<< /EndPage { exch 1 add 1 index 2 ne { (Page ) print == flush } "
                                "{ pop } ifelse 2 ne } bind >> setpagedevice");
    // Ends the code begun by -c, so that the next argument is taken as a file again.
    arguments << QStringLiteral("-f") << input;
    return arguments;
}

} // namespace

void PostScriptConverter::handleOutput(QByteArray &pending, bool all, int *openPage,
                                       QString *lastMessages)
{
    static const QRegularExpression pageLine(QStringLiteral("^Page (\\d+)"));
    qsizetype end;
    // Takes whole lines and leaves an unfinished one in pending for the next call: from "Page
    // 1\nPa" it handles "Page 1" and keeps "Pa". With `all` set, the remainder is handled as a
    // line as well.
    while ((end = pending.indexOf('\n')) >= 0 || (all && !pending.isEmpty())) {
        const QString line =
            QString::fromLocal8Bit(end >= 0 ? pending.left(end) : pending).trimmed();
        pending = end >= 0 ? pending.mid(end + 1) : QByteArray();
        if (line.isEmpty())
            continue;
        const auto match = pageLine.match(line);
        if (match.hasMatch()) {
            // A new page line closes the page before it: "Page 2" ends page 1 and then begins page
            // 2. An open page of 0 means there is none yet.
            if (*openPage && m_callbacks.endPage)
                m_callbacks.endPage(*openPage);
            *openPage = match.captured(1).toInt();
            if (m_callbacks.beginPage)
                m_callbacks.beginPage(*openPage);
        }
        *lastMessages = (*lastMessages + '\n' + line).right(QuotedMessagesLength);
        // Page lines are passed on here as well, after their page callbacks.
        if (m_callbacks.message)
            m_callbacks.message(line);
    }
}

PostScriptConverter::Run PostScriptConverter::runInterpreter(const QString &program,
                                                             const QStringList &arguments,
                                                             const QString &folder)
{
    Run run;
    QProcess process;
    // Errors and page lines arrive through one channel, so a single buffer and line reader serve
    // both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    // -dSAFER still lets the interpreter write into its temporary folder:
    // make that our own folder, which goes away after the conversion.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), folder);
    environment.insert(QStringLiteral("TEMP"), folder);
    process.setProcessEnvironment(environment);
    // Received PostScript can ask for any amount of memory: the interpreter's
    // allocations fail past the limit (a VMerror), which ends the conversion
    // with an error instead of pushing the machine into swap.
    if (m_memoryLimit > 0) {
        const rlim_t limit = rlim_t(m_memoryLimit);
        // The modifier runs in the child before the program is loaded, so the limit binds the
        // interpreter and not this process.
        process.setChildProcessModifier([limit] {
            const rlimit bound{limit, limit};
            ::setrlimit(RLIMIT_AS, &bound); // async-signal-safe: a plain system call
        });
    }
    process.start(program, arguments);
    // Returns with `started` still false and before any callback has been made.
    if (!process.waitForStarted(StartTimeout))
        return run;
    run.started = true;
    // An interpreter that reads its standard input meets the end of it instead of waiting forever.
    process.closeWriteChannel();
    if (m_callbacks.beginDocument)
        m_callbacks.beginDocument();

    QElapsedTimer timer;
    timer.start();
    QByteArray pending;
    int openPage = 0;
    // False usually means that the interval passed with the child still running, so the body is a
    // poll about every 100 ms. It is also returned for a process that has already ended, which the
    // state check at the end of the loop catches.
    while (!process.waitForFinished(PollInterval)) {
        pending += process.readAll();
        handleOutput(pending, false, &openPage, &run.lastMessages);
        // The callback returns false to cancel; without a callback only the time limit stops a
        // running child.
        if (m_callbacks.progress && !m_callbacks.progress()) {
            run.cancelled = true;
            break;
        }
        if (timer.elapsed() > m_timeLimit) {
            run.timedOut = true;
            break;
        }
        if (process.state() == QProcess::NotRunning)
            break;
    }
    if (run.cancelled || run.timedOut) {
        process.kill();
        // The wait lets the killed child end before its output is read, but is bounded in case it
        // does not.
        process.waitForFinished(KillTimeout);
    }
    // Picks up what arrived after the last poll, including a last line without a line end.
    pending += process.readAll();
    handleOutput(pending, true, &openPage, &run.lastMessages);
    // No later page line closes the last page, so it is closed here. This and endDocument also run
    // after a cancellation or timeout, so a begun document is ended in those cases too.
    if (openPage && m_callbacks.endPage)
        m_callbacks.endPage(openPage);
    if (m_callbacks.endDocument)
        m_callbacks.endDocument();
    // A crash, a non-zero exit code, a cancellation or a timeout each rule out success.
    run.succeeded = !run.cancelled && !run.timedOut &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

bool PostScriptConverter::convertFile(const QString &sourcePath, const QString &destinationPath,
                                      Error *error)
{
    // The source and the tools.
    const QString program = ghostscriptProgram();
    if (program.isEmpty()) {
        setError(error,
                 corruptFileError(QStringLiteral("The PostScript interpreter is not installed.")));
        return false;
    }
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        setError(error, Error::withDescription(
                            PlatformErrorDomain, FileNoSuchFileError,
                            QStringLiteral("The file “%1” cannot be opened.").arg(sourcePath)));
        return false;
    }
    // The type has to be known before the run, because EPS gets an extra argument that crops the
    // page to its bounding box.
    const bool eps = isEPS(source.read(HeaderLength));
    source.close();

    // The interpreter reads and writes files of our own temporary folder only:
    // its output name must not hold '%' (a page-number template there), and
    // neither name may start like an option.
    QTemporaryDir folder(temporaryFileTemplate(QStringLiteral("postscript-XXXXXX")));
    if (!folder.isValid() || folder.path().contains('%')) {
        setError(error, corruptFileError(
                            QStringLiteral("No usable temporary folder for the conversion.")));
        return false;
    }
    const QString input = folder.filePath(QStringLiteral("input.ps"));
    const QString output = folder.filePath(QStringLiteral("output.pdf"));
    if (!QFile::copy(sourcePath, input)) {
        setError(error, corruptFileError(QStringLiteral("The PostScript file cannot be copied.")));
        return false;
    }

    // The conversion.
    const Run run =
        runInterpreter(program, interpreterArguments(input, output, eps), folder.path());
    if (!run.started) {
        setError(error, corruptFileError(
                            QStringLiteral("The PostScript interpreter could not be started.")));
        return false;
    }
    // A cancelled or timed-out run also has `succeeded` false, so these cases come before the
    // general failure to get their own errors.
    if (run.cancelled) {
        setError(error, Error::withDescription(PlatformErrorDomain, UserCancelledError,
                                               QStringLiteral("The conversion was cancelled.")));
        return false;
    }
    if (run.timedOut) {
        setError(error,
                 corruptFileError(QStringLiteral("The conversion took longer than %1 seconds.")
                                      .arg(m_timeLimit / 1000.0)));
        return false;
    }

    // The result.
    QFile result(output);
    // A clean exit alone does not prove that a PDF was written, so the file must also begin with
    // the PDF signature.
    const bool produced = result.open(QIODevice::ReadOnly) && result.read(5) == "%PDF-";
    result.close();
    if (!run.succeeded || !produced) {
        // Quotes the end of the interpreter's output, often the only hint at what was wrong with
        // the PostScript.
        const QString messages = run.lastMessages.trimmed();
        setError(error,
                 corruptFileError(
                     QStringLiteral("The PostScript data could not be converted.%1")
                         .arg(messages.isEmpty() ? QString() : QStringLiteral(" ") + messages)));
        return false;
    }
    // QFile::copy() does not overwrite an existing file. The old one is removed only now, so a
    // conversion that failed earlier leaves it in place.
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
