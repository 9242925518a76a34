#pragma once

#include "Runtime/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// Converts PostScript and EPS into PDF with Ghostscript's pdfwrite device, run
// as a separate process (no shell, -dSAFER, a time limit and a limit on its
// address space). An EPS file becomes
// one page the size of its bounding box. A conversion that fails, is
// cancelled, or runs past the time limit answers false with an error; the
// process is then killed.
//
// Callbacks run on the calling thread while the conversion runs, which is
// synchronous.
class PostScriptConverter
{
public:
    struct Callbacks
    {
        std::function<void()> beginDocument;
        std::function<void()> endDocument;
        std::function<void(int page)> beginPage;
        std::function<void(int page)> endPage;
        // Called about ten times a second; answering false cancels.
        std::function<bool()> progress;
        // Messages of the interpreter, one line each.
        std::function<void(const QString &message)> message;
    };

    PostScriptConverter() = default;

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }
    // Milliseconds; the default time limit unless set.
    void setTimeLimit(int milliseconds) { m_timeLimit = milliseconds; }
    int timeLimit() const { return m_timeLimit; }
    // The interpreter's address space in bytes (its allocations fail beyond
    // it); the default memory limit unless set, 0 for none.
    void setMemoryLimit(qint64 bytes) { m_memoryLimit = bytes; }
    qint64 memoryLimit() const { return m_memoryLimit; }

    // What new converters start with: 60 seconds and 1 GiB. Callers deep in
    // the model (placing an EPS file) use a converter of their own, so this
    // is where the program, or a test, sets the limits for all of them.
    static void setDefaultTimeLimit(int milliseconds);
    static int defaultTimeLimit();
    static void setDefaultMemoryLimit(qint64 bytes);
    static qint64 defaultMemoryLimit();

    bool convertFile(const QString &sourcePath, const QString &destinationPath,
                     Error *error = nullptr);
    bool convertData(const QByteArray &postScript, QByteArray *pdf, Error *error = nullptr);

    // Whether the data begin like an EPS file (text or the binary DOS header).
    static bool isEPS(const QByteArray &head);
    // The interpreter program found on PATH, or empty.
    static QString ghostscriptProgram();

private:
    // How a run of the interpreter ended.
    struct Run
    {
        bool started = false;
        bool succeeded = false; // ended by itself with status 0
        bool cancelled = false;
        bool timedOut = false;
        QString lastMessages; // the end of what it printed
    };

    // Runs the interpreter in `folder` until it ends, is cancelled or runs
    // out of time, reporting pages and messages through the callbacks.
    Run runInterpreter(const QString &program, const QStringList &arguments, const QString &folder);
    // Hands the lines the interpreter printed to the callbacks; `all` takes
    // an unfinished last line too.
    void handleOutput(QByteArray &pending, bool all, int *openPage, QString *lastMessages);

    Callbacks m_callbacks;
    int m_timeLimit = defaultTimeLimit();
    qint64 m_memoryLimit = defaultMemoryLimit();
};

} // namespace platform
