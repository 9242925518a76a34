/*
 * Runs external programs, drives the Qt event loop and its dialogs, and makes or reads files for
 * tests. The PDF and property list checks go through runProgram, which shares one start, wait and
 * collect sequence with runTestInSecondProcess, so a failed start, a time-out and a crash reach
 * them alike as -1. Temporary folders stay in a static list until the process exits. Running a
 * program blocks the calling thread, whereas the spin functions go on delivering events while they
 * wait.
 */
#include "TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <sys/resource.h>

namespace testsupport {

QString temporaryFolder()
{
    // Named by the process, as the test program's main names its own folder:
    // what a run ended without cleaning up (killed at a time-out, crashed,
    // stopped by a sanitizer) goes when the next test program starts.
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    // QTemporaryDir fills in the X's to make the name unique and deletes the folder in its
    // destructor, so the list must own the object: a local one would take the folder away on
    // return.
    folders.push_back(std::make_unique<QTemporaryDir>(
        QDir::tempPath() +
        QStringLiteral("/Sorvina-test-%1-XXXXXX").arg(QCoreApplication::applicationPid())));
    return folders.back()->path();
}

namespace {

// Starts the program (no shell) and waits for its end: its exit code, or -1
// when it cannot be started or does not finish in time.
int runToTheEnd(QProcess &process, const QString &program, const QStringList &arguments,
                QString *out, QString *err, int timeoutMs)
{
    process.start(program, arguments);
    if (!process.waitForStarted())
        return -1;
    // A program that reads standard input sees its end at once instead of waiting until the
    // time-out.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        // The second wait lets the killed process end before the caller's QProcess goes out of
        // scope. The out and err strings stay untouched on this path.
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

int runProgram(const QString &program, const QStringList &arguments, QString *out, QString *err,
               int timeoutMs)
{
    QProcess process;
    return runToTheEnd(process, program, arguments, out, err, timeoutMs);
}

int runTestInSecondProcess(const char *variable, const QString &test, QString *out, QString *err,
                           int timeoutMs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the child's copy of the environment gets the variable; set in this process, it would
    // make later tests here run as if they were the child.
    environment.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    return runToTheEnd(process, QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=") + test}, out, err, timeoutMs);
}

bool haveProgram(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

void clickRightAfter(QWindow *window, const QPoint &at, Qt::KeyboardModifiers modifiers)
{
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
    QTest::mouseClick(window, Qt::LeftButton, modifiers, at);
}

void spinEventLoop(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The body runs once even for 0 ms, and the pass after the loop delivers what the last round
    // posted.
    do {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (timer.elapsed() < ms);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

bool spinUntil(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        spinEventLoop(1);
    // Asked afresh, so a condition that comes true during the last spin still counts; it must bear
    // being called repeatedly.
    return condition();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An ASSERT returns only from this function, so the caller goes on unless it checks for a
    // fatal failure itself.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_savedLimit = qint64(limit.rlim_cur);
    // The signal's default action ends the process; with it ignored, the write returns an error
    // instead.
    m_savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit drops. The hard one stays, since an unprivileged process could not raise
    // it again in the destructor.
    limit.rlim_cur = rlim_t(bytes);
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_savedLimit);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_savedSignal);
}

void runWithStack(std::size_t bytes, const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->setStackSize(uint(bytes));
    thread->start();
    // Blocks without an event loop, so work that waits for the calling thread would hang.
    thread->wait();
}

QString saveTemporary(const QByteArray &data, const QString &name)
{
    static const QString folder = temporaryFolder();
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
    return path;
}

QByteArray pdfWithObjects(const QList<QByteArray> &objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended: the header line is 9 bytes, so object 1 starts at
        // offset 9.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes: ten digits padded with zeros, then ten characters
    // including the line end. Offset 9 becomes "0000000009 00000 n".
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

void answerFileDialog(QFileDialog *dialog, const QString &path)
{
    if (!dialog)
        return;
    // The object name belongs to Qt's own widget dialog; a native one has no such child and ends
    // in reject().
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    if (path.isEmpty() || !name || !buttons) {
        dialog->reject();
        return;
    }
    name->setText(path);
    for (QAbstractButton *button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            button->click();
}

QString screenshotPath(const QString &name)
{
    const QDir folder(QStringLiteral(SORVINA_BINARY_DIR "/screenshots"));
    folder.mkpath(QStringLiteral("."));
    return folder.filePath(name);
}

QImage renderPDFWithPoppler(const QString &path, const QStringList &options)
{
    static int counter = 0;
    const QString prefix =
        QDir(temporaryFolder()).filePath(QStringLiteral("poppler-render-%1").arg(++counter));
    // With -singlefile, pdftoppm adds just ".png" to the prefix and no page number, so the
    // result's name is known in advance.
    QStringList arguments{QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                          QStringLiteral("-singlefile")};
    arguments << options << path << prefix;
    if (runProgram(QStringLiteral("pdftoppm"), arguments) != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_ARGB32);
}

QString plistlibEval(const QString &path, const QString &expression, QString *error)
{
    // After -c, sys.argv[1] is the path and sys.argv[2] the expression. A UID's data is an index
    // into $objects; a list without a root in $top leaves root as None.
    static const QString reader = QStringLiteral(R"(
import plistlib, sys
with open(sys.argv[1], 'rb') as f:
    plist = plistlib.load(f)
objects = plist.get('$objects', []) if isinstance(plist, dict) else []
def entry(uid): return objects[uid.data]
def deref(value): return entry(value) if isinstance(value, plistlib.UID) else value
def classname(o): return entry(o['$class'])['$classname']
top = plist.get('$top', {}) if isinstance(plist, dict) else {}
root = deref(top['root']) if 'root' in top else None
value = eval(sys.argv[2])
print(*value) if isinstance(value, tuple) else print(value)
)");
    QString out, err;
    const int status = runProgram(QStringLiteral("python3"),
                                  {QStringLiteral("-c"), reader, path, expression}, &out, &err);
    if (error)
        *error = err;
    if (status != 0)
        return {};
    return out.trimmed();
}

bool qpdfCheck(const QString &path, QString *report)
{
    QString out, err;
    const int status =
        runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &out, &err);
    if (report)
        *report = out + err;
    // Exit status 3 means warnings only; a clean file gives 0.
    return status == 0 && !out.contains(QStringLiteral("WARNING"));
}

} // namespace testsupport
