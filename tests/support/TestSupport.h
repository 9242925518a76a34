#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

class QFileDialog;
class QWindow;

namespace testsupport {

// A fresh folder that lives until the test program ends.
QString temporaryFolder();

// Runs a program to its end (no shell) and gives its exit code; standard output
// and standard error go into the given strings when not null. Gives -1 when the
// program cannot be started or does not finish within the time limit.
int runProgram(const QString &program, const QStringList &arguments, QString *out = nullptr,
               QString *err = nullptr, int timeoutMs = 60000);

// Runs one test of this very test program in a second process with the
// environment variable set to 1 (the test skips without it, so that it runs
// only there), and gives its exit code as runProgram does (-1 past the
// time limit, a minute unless given), with its standard output and
// standard error when the strings are not null.
int runTestInSecondProcess(const char *variable, const QString &test, QString *out = nullptr,
                           QString *err = nullptr, int timeoutMs = 60000);

// True when the program can be found on PATH.
bool haveProgram(const QString &program);

// Lets the Qt event loop run for the given time (milliseconds), handling posted
// events, timers and deferred calls.
void spinEventLoop(int ms = 0);

// Spins the event loop until the condition holds or the time (milliseconds)
// is up; answers the condition's last value.
bool spinUntil(const std::function<bool()> &condition, int ms = 5000);

// A left click on the window that follows the last click of QTest at once
// in the events' own time: the second click of a double click or the third
// of a triple click, however long the one before took to handle. (QTest puts
// each release a double-click interval before the next event; this click
// takes that interval back.)
void clickRightAfter(QWindow *window, const QPoint &at, Qt::KeyboardModifiers modifiers = {});

// Writes the bytes into a new file at path, making its folder as needed;
// fails the calling test when it cannot.
void writeFile(const QString &path, const QByteArray &bytes);

// The bytes of the file at path; empty when it cannot be read.
QByteArray fileContents(const QString &path);

// A limit on the size of the files the process writes, for as long as it
// lives: a write past it fails part-way (EFBIG), as on a disk that fills up.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    qint64 m_savedLimit;
    void (*m_savedSignal)(int);
};

// Writes the bytes into a file of the given name in temporaryFolder() and
// answers its path.
QString saveTemporary(const QByteArray &data, const QString &name);

// Answers a file dialog as a user does: types the path into its name field
// and presses the accept button; an empty path (or a dialog without those
// controls) cancels it.
void answerFileDialog(QFileDialog *dialog, const QString &path);

// Where a test writes a screenshot for a person to look at: the file name in
// the "screenshots" folder of the build tree (made as needed), never the
// current folder, so a run from the source tree leaves nothing in it.
QString screenshotPath(const QString &name);

// A PDF file of the given objects, numbered from 1 in order, with its
// cross-reference table; object 1 is the catalog.
QByteArray pdfWithObjects(const QList<QByteArray> &objects);

// A page of the PDF at path rendered by poppler's pdftoppm, at 72 dots per
// inch unless the options say otherwise (they follow the defaults, so "-r"
// among them wins; "-f N -l N" picks page N), as an ARGB32 image; null when
// the program fails.
QImage renderPDFWithPoppler(const QString &path, const QStringList &options = {});

// True when qpdf --check finds the PDF at path clean (no errors, no warnings);
// its output goes into report when not null.
bool qpdfCheck(const QString &path, QString *report = nullptr);

// Reads the property list at path with Python's plistlib, an independent
// reader, and answers what the Python expression gives, as print() writes it
// (a tuple's items separated by spaces), without the final line break. The
// expression sees: plist (the whole list); for a keyed archive objects (its
// "$objects"), root (the entry of the root object), entry(uid) (the entry a
// UID refers to), deref(value) (entry(value) for a UID, else the value) and
// classname(entry) (the class name of an archived object). Answers a null
// string when Python fails; its error output goes into error when not null.
QString plistlibEval(const QString &path, const QString &expression, QString *error = nullptr);

// Runs the work on a new thread with a stack of the given size and waits for
// it: for work whose depth needs a known stack, whatever the build (sanitizer
// builds use several times the stack of an optimised one).
void runWithStack(std::size_t bytes, const std::function<void()> &work);

} // namespace testsupport
