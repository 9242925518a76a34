/*
 * Catches fatal signals, saves a short text report to disk, and at a later launch offers that
 * report to the user for sending. checkForCrash() ties the two halves together: it reads and
 * offers what an earlier run left behind, then arms the handlers for this run. The signal handler
 * works from fixed global buffers that enableCrashReporter() fills beforehand. The pending report
 * file is the link between runs, and VRNCrashReport::parse() accepts only what the handler writes.
 * The window controller shows the report and posts it as a multipart form if the user agrees.
 */
#include "VRNCrashReporter.h"
#include "AppKit/Network/VRNCrashReporter/VRNCrashReporterWindowController.h"

#include "AppKit/Network/VRNFormPost.h"
#include "VRNAppKit.h"

#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Log.h"
#include "Runtime/SharedInstance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

const QString VRNCrashReportProvidereMailAddressDefaultKey =
    QStringLiteral("VRNCrashReportProvidereMailAddressDefaultKey");

// The string registered for the second class must equal the one loadWindow() gives to both
// buttons, since the action is found by that name.
PLATFORM_DEFINE_CLASS(VRNCrashReporter, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(VRNCrashReporterWindowController, [](platform::Class &cls) {
    cls.addAction(QStringLiteral("sendActionAbort:"),
                  &VRNCrashReporterWindowController::sendActionAbort);
})

namespace {

// Written first by the handler and demanded first by parse(). If it changes, a report still
// pending from a run with the old text no longer parses and is dropped.
const char kHeader[] = "Sorvina crash report\n";
const QString kBoundary = QStringLiteral("0xKhTmLbOuNdArY");

// Looks up a localized string in the reporter's own table. A single space serves as the "not
// found" answer, so a missing key or a missing bundle yields an empty string instead of the raw
// key on screen.
QString text(const QString &key)
{
    const auto bundle = VRNAppKit::bundle();
    const QString value =
        bundle ? bundle->localizedStringForKey(key, QStringLiteral(" "),
                                               QStringLiteral("VRNCrashReporterAdditional"))
               : QString();
    return value == QLatin1String(" ") ? QString() : value;
}

// --- what the signal handler may touch: fixed buffers filled beforehand

char g_reportPath[4096];
// Holds the final path plus ".partial". It is the longer of the two paths, so the length check in
// enableCrashReporter() against this buffer covers g_reportPath as well, both being 4096 bytes.
char g_temporaryPath[4096];
char g_identity[1024]; // "Application: ...\nVersion: ...\n"
// The identity text is stored without a terminating zero, so the handler must write it by this
// length and not as a C string.
size_t g_identityLength = 0;
char g_alternateStack[64 * 1024];

// Repeats write() because one call may take only part of the data. On an error or a zero result
// the rest is given up, as the handler has nobody to report to and must still end the process.
void writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0)
            return;
        data += n;
        length -= size_t(n);
    }
}

void writeString(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

// Formats by hand because printf-style functions are not async-signal-safe. Digits come out lowest
// first and are then reversed: -45 is stored as '5', '4', '-' and written as "-45".
void writeNumber(int fd, long long value)
{
    char digits[32];
    int i = 0;
    bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the smallest long long well defined, where a plain
    // minus would overflow. The do loop below runs at least once, so zero is written as "0".
    unsigned long long v = negative ? 0ull - (unsigned long long)value : (unsigned long long)value;
    do {
        digits[i++] = char('0' + v % 10);
        v /= 10;
    } while (v && i < 30);
    if (negative)
        digits[i++] = '-';
    char out[32];
    for (int j = 0; j < i; ++j)
        out[j] = digits[i - 1 - j];
    writeAll(fd, out, size_t(i));
}

// Returns string literals, so nothing is allocated inside the handler. Keep the cases in step with
// kSignals; a signal added only there would be reported under the fallback name.
const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Runs on the alternate stack in a process that may have a damaged heap, hence no Qt and no
// allocation of its own here. The signal stays blocked while its handler runs, so the one raised
// at the end is delivered when the handler returns.
void fatalSignalHandler(int sig, siginfo_t *, void *)
{
    // Written beside the final name and then renamed, so a report is
    // either complete or absent.
    const int fd = ::open(g_temporaryPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // If the file cannot be opened the report is skipped, but the process still ends with the
    // original signal.
    if (fd >= 0) {
        writeString(fd, kHeader);
        writeString(fd, "Signal: ");
        writeString(fd, signalName(sig));
        writeString(fd, " (");
        writeNumber(fd, sig);
        writeString(fd, ")\n");
        writeAll(fd, g_identity, g_identityLength);
        writeString(fd, "Process: ");
        writeNumber(fd, ::getpid());
        writeString(fd, "\nTime: ");
        writeNumber(fd, (long long)::time(nullptr));
        writeString(fd, "\n\nStack:\n");
        void *frames[64];
        // At most 64 frames are recorded. The symbols go straight to the descriptor because
        // backtrace_symbols_fd(), unlike backtrace_symbols(), does not allocate the result with
        // malloc.
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
        ::rename(g_temporaryPath, g_reportPath);
    }
    // The default action follows: the process ends with the signal.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Fills a platform view with a Qt widget. The widget is a child of the view's own widget, so Qt
// deletes it along with that one and the returned pointer must not be deleted by the caller or
// used after it.
template <class W> W *hostWidget(const std::shared_ptr<platform::View> &view)
{
    auto *layout = new QHBoxLayout(view->widget());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *widget = new W(view->widget());
    layout->addWidget(widget);
    return widget;
}

} // namespace

// Returns nothing unless the header matches and a signal name is found. From "Signal: SIGSEGV
// (11)" the first 8 characters are dropped and the part before the next space is kept, giving
// "SIGSEGV".
std::optional<VRNCrashReport> VRNCrashReport::parse(const QByteArray &bytes)
{
    if (!bytes.startsWith(kHeader))
        return std::nullopt;
    VRNCrashReport report;
    report.text = QString::fromUtf8(bytes);
    for (const QString &line : report.text.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Signal: ")))
            report.signalName = line.mid(8).section(QLatin1Char(' '), 0, 0);
    if (report.signalName.isEmpty())
        return std::nullopt;
    return report;
}

std::shared_ptr<VRNCrashReporter> VRNCrashReporter::sharedCrashReporter()
{
    return platform::sharedInstance<VRNCrashReporter>();
}

VRNCrashReporter::VRNCrashReporter()
{
    m_windowController = platform::create<VRNCrashReporterWindowController>();
    platform::UserDefaults::standardUserDefaults()->registerDefaults(
        {{VRNCrashReportProvidereMailAddressDefaultKey, QString()}});
}

// Tries the localized info dictionary, then the plain one, then the name Qt knows, so a bundle
// without the entry, or no bundle, still gives Qt's answer.
QString VRNCrashReporter::applicationName() const
{
    const auto bundle = platform::Bundle::mainBundle();
    QString name;
    if (bundle) {
        if (const auto localized = bundle->localizedInfoDictionary())
            name = localized->value(QStringLiteral("CFBundleExecutable")).toString();
        if (name.isEmpty())
            name =
                bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")).toString();
    }
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

// Writer and reader both take the path from here. Qt derives this folder from the organization and
// application names, so they must be set before the first call and stay the same between launches.
QString VRNCrashReporter::pendingReportPath() const
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("CrashReports/PendingCrashReport.txt"));
}

bool VRNCrashReporter::hasPendingReport() const
{
    return QFile::exists(pendingReportPath());
}

// Prepares everything the handler reads before installing it, since a signal may arrive right
// after sigaction(). On failure it returns false before touching the signal handlers; error may be
// null.
bool VRNCrashReporter::enableCrashReporter(QString *error)
{
    const QString path = pendingReportPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("The folder for crash reports cannot be made.");
        return false;
    }
    const QByteArray encoded = QFile::encodeName(path);
    const QByteArray temporary = encoded + ".partial";
    // An equal length is refused too, because the copy below also needs room for the terminating
    // zero.
    if (size_t(temporary.size()) >= sizeof(g_temporaryPath)) {
        if (error)
            *error = QStringLiteral("The path of the crash report folder is too long.");
        return false;
    }
    std::memcpy(g_reportPath, encoded.constData(), size_t(encoded.size()) + 1);
    std::memcpy(g_temporaryPath, temporary.constData(), size_t(temporary.size()) + 1);
    const auto bundle = platform::Bundle::mainBundle();
    const QString version =
        bundle ? bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"))
                     .toString()
               : QString();
    // Cut to at most 1023 bytes so that the copy fits the fixed buffer whatever the length of the
    // name and version.
    const QByteArray identity = QStringLiteral("Application: %1\nVersion: %2\n")
                                    .arg(applicationName(), version)
                                    .toUtf8()
                                    .left(int(sizeof(g_identity)) - 1);
    std::memcpy(g_identity, identity.constData(), size_t(identity.size()));
    g_identityLength = size_t(identity.size());
    // The first backtrace loads what it needs; not inside the handler.
    void *frames[4];
    ::backtrace(frames, 4);
    // A separate stack lets the handler run even when the crash is a stack overflow. It is set for
    // the calling thread only.
    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof(g_alternateStack);
    ::sigaltstack(&stack, nullptr);
    struct sigaction action
    {
    };
    action.sa_sigaction = fatalSignalHandler;
    // SA_ONSTACK selects the stack set above. SA_RESETHAND restores the default action on entry,
    // so a second fault of the same kind ends the process instead of entering the handler again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
    m_catching = true;
    return true;
}

void VRNCrashReporter::checkForCrash()
{
    if (hasPendingReport()) {
        QFile file(pendingReportPath());
        if (!file.open(QIODevice::ReadOnly)) {
            platform::log(
                QStringLiteral("Could not load crash report: %1").arg(file.errorString()));
            QFile::remove(pendingReportPath());
            return;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        // The file is removed only after the report has been handed over; the window works from
        // the parsed copy, not from the file.
        handleReportData(bytes);
        // Offered once, whatever the answer.
        QFile::remove(pendingReportPath());
    }
    // Also reached when no report was pending. A failure is only logged, and the application runs
    // on without crash reports.
    QString error;
    if (!enableCrashReporter(&error))
        platform::log(QStringLiteral("Warning: Could not enable crash reporter: %1").arg(error));
}

void VRNCrashReporter::handleReportData(const QByteArray &bytes)
{
    // Unreadable data is logged and goes no further; the caller then deletes the file, so it does
    // not come back at every launch.
    const auto report = VRNCrashReport::parse(bytes);
    if (!report) {
        platform::log(QStringLiteral("Could not parse crash report"));
        return;
    }
    // The offer is the report window itself, an ordinary window: the user
    // may answer it now or later and works on meanwhile.
    m_windowController->setReport(report);
    // Title and question must be set before showWindow(), which copies them into the label. The
    // application name takes the place of the %1 marker in the title.
    m_windowController->setQuestion(
        text(QStringLiteral("WANT_TO_SEND_CRASH_TITLE")).arg(applicationName()),
        text(QStringLiteral("WANT_TO_SEND_CRASH")));
    m_windowController->showWindow(nullptr);
}

// --- the report window

QUrl VRNCrashReporterWindowController::endpointURL() const
{
    // An endpoint set on the controller wins over the one in the Info.plist.
    if (!m_endpoint.isEmpty())
        return m_endpoint;
    return VRNFormPost::endpointFromInfoPlist(QStringLiteral("VRNCrashReporterCGIURL"));
}

void VRNCrashReporterWindowController::loadWindow()
{
    using platform::Rect;
    auto w = platform::create<platform::Window>(Rect(0, 0, 560, 480), 1u);
    w->setTitle(text(QStringLiteral("CRASH_WINDOW_TITLE")));
    // It stays in front of what the launch shows, the welcome window (a
    // floating window itself) among it, until it is answered.
    w->setFloatingPanel(true);
    auto content = w->contentView();
    // The headline in bold, the question below it, wrapped.
    auto questionView = platform::create<platform::View>(Rect(20, 400, 520, 64));
    content->addSubview(questionView);
    m_question = hostWidget<QLabel>(questionView);
    m_question->setWordWrap(true);
    // Rich text is needed for the bold headline, which is why showWindow() escapes both strings
    // before putting them in.
    m_question->setTextFormat(Qt::RichText);
    m_question->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto reportView = platform::create<platform::View>(Rect(20, 200, 520, 190));
    content->addSubview(reportView);
    m_reportText = hostWidget<QPlainTextEdit>(reportView);
    m_reportText->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto describeView = platform::create<platform::View>(Rect(20, 90, 520, 100));
    content->addSubview(describeView);
    m_describeText = hostWidget<QPlainTextEdit>(describeView);
    m_describeText->setPlaceholderText(text(QStringLiteral("CRASH_DESCRIBE_PLACEHOLDER")));
    m_email = platform::create<platform::TextField>(Rect(20, 56, 520, 24));
    m_email->setPlaceholderString(text(QStringLiteral("CRASH_EMAIL_PLACEHOLDER")));
    content->addSubview(m_email);
    m_abort = platform::create<platform::Button>(Rect(310, 12, 110, 28),
                                                 text(QStringLiteral("CRASH_DONT_SEND_BUTTON")));
    // Both buttons send the same action and are told apart by tag: 0 declines, 1 sends.
    m_abort->cell()->setTag(0);
    m_send = platform::create<platform::Button>(Rect(430, 12, 110, 28),
                                                text(QStringLiteral("CRASH_SEND_BUTTON")));
    m_send->cell()->setTag(1);
    // Escape declines, as Cancel does in a dialog.
    m_abort->setKeyEquivalentEscape(true);
    for (const auto &button : {m_abort, m_send}) {
        button->setAction(QStringLiteral("sendActionAbort:"));
        content->addSubview(button);
    }
    setWindow(w);
}

void VRNCrashReporterWindowController::showWindow(platform::Object *)
{
    // Without a report there is nothing to show, so the call only beeps.
    if (!m_report) {
        QApplication::beep();
        return;
    }
    // Asked for first, because the controls filled in below are created in loadWindow().
    auto w = window();
    m_send->setTarget(shared_from_this());
    m_abort->setTarget(shared_from_this());
    m_reportText->setPlainText(m_report->text);
    // Text typed during an earlier showing is not carried over, while the e-mail field is filled
    // again from the user defaults.
    m_describeText->clear();
    m_email->setStringValue(platform::UserDefaults::standardUserDefaults()->stringForKey(
        VRNCrashReportProvidereMailAddressDefaultKey));
    m_question->setText(m_questionTitle.isEmpty() ? m_questionText.toHtmlEscaped()
                                                  : QStringLiteral("<b>%1</b><br>%2")
                                                        .arg(m_questionTitle.toHtmlEscaped(),
                                                             m_questionText.toHtmlEscaped()));
    w->center();
    // The hook runs on a later pass of the event loop, after the window has been brought to the
    // front. The captured pointer keeps the controller alive until then.
    if (whileShown) {
        auto self = std::static_pointer_cast<VRNCrashReporterWindowController>(shared_from_this());
        QTimer::singleShot(0, [self] { self->whileShown(*self); });
    }
    // Not modal: the user's work (the welcome window, a document) goes on
    // beside it.
    w->makeKeyAndOrderFront(nullptr);
}

void VRNCrashReporterWindowController::sendActionAbort(platform::Object *sender)
{
    // A null sender, or one that is not a control, keeps tag 0 and so counts as declining; nothing
    // is sent without the button tagged 1.
    long tag = 0;
    if (auto *control = dynamic_cast<platform::Control *>(sender))
        tag = control->tag();
    window()->orderOut(nullptr);
    if (tag != 1)
        return;
    // Taken from the text view and not from the stored report, so changes the user made there are
    // what gets sent.
    const QString log = m_reportText->toPlainText();
    const QString email = m_email->stringValue();
    // Remembered only when the user sends. An emptied field is stored as well, replacing an
    // address kept from before.
    platform::UserDefaults::standardUserDefaults()->setObject(
        email, VRNCrashReportProvidereMailAddressDefaultKey);
    QString description;
    if (!email.isEmpty())
        description = QStringLiteral("From: %1\r\n\r\n").arg(email);
    description += m_describeText->toPlainText();
    // The boundary used to build the body must be the same one passed to the post below, or the
    // server cannot split the parts.
    const QByteArray body =
        VRNFormPost::multipartBody(kBoundary, {{QStringLiteral("crashlog"), log},
                                               {QStringLiteral("description"), description}});
    // A failed send is not reported to the user.
    VRNFormPost::postInBackground(endpointURL(), QStringLiteral("VRNCrashReporter"), kBoundary,
                                  body, [](const VRNFormPost::Reply &) {});
    // Called with the body once the post has been handed over; it does not wait for the reply or
    // tell whether sending succeeded.
    if (didSend)
        didSend(body);
}
