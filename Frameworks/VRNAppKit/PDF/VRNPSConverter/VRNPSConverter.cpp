/*
 * Converts a local PostScript file to a PDF and can show the progress in an application-modal
 * window. The converter object places that window and then calls the free conversion function,
 * which blocks until the work ends. Both sides share one property map on that function's stack:
 * the engine's callbacks find the converter in it, and the window's close handler sets its abort
 * flag. Window updates run the Qt event loop, which is how a click on close gets handled in the
 * middle of a conversion. The converter may point at the map only while the conversion runs.
 */
#include "VRNPSConverter.h"

#include "VRNPSConverterWindow.h"

#include "PDF/PostScriptConverter.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>

#include <cstdio>

PLATFORM_DEFINE_CLASS(VRNPSConverter, [](platform::Class &) {})

const QString kVRNPSConverterConverterKey = QStringLiteral("ConverterInstance");
const QString kVRNPSConverterDoProgressKey = QStringLiteral("DoProgress");
const QString kVRNPSConverterAbortConverterKey = QStringLiteral("AbortConverter");
const QString kVRNPSConverterConverterImplKey = QStringLiteral("ConverterImpl");
const QString kVRNPSConverterErrorKey = QStringLiteral("Error");

namespace {

// The texts of the status window.
QString additionalText(const char *key)
{
    // QT_TRANSLATE_NOOP only marks the texts for extraction; the lookup happens at each call, so a
    // translator installed later still takes effect.
    static const struct
    {
        const char *key;
        const char *text;
    } texts[] = {
        {"VRNPSConverterBeginDocument",
         QT_TRANSLATE_NOOP("VRNPSConverterAdditional", "Converting the PostScript file…")},
        {"VRNPSConverterEndDocument",
         QT_TRANSLATE_NOOP("VRNPSConverterAdditional", "The conversion is finished.")},
        {"VRNPSConverterBeginningPage",
         QT_TRANSLATE_NOOP("VRNPSConverterAdditional", "Converting page %1…")},
        {"VRNPSConverterEndingPage",
         QT_TRANSLATE_NOOP("VRNPSConverterAdditional", "Page %1 is converted.")},
    };
    for (const auto &entry : texts)
        if (qstrcmp(entry.key, key) == 0)
            return QCoreApplication::translate("VRNPSConverterAdditional", entry.text);
    // An unknown key comes back as its own text, so the status line is not left blank.
    return QString::fromLatin1(key);
}

// Null when the map holds no converter, as when the conversion was started without one. The raw
// pointer does not keep the converter alive; the caller of the conversion must.
VRNPSConverter *converterOf(const QVariantMap &info)
{
    return platform::objectFromVariant<VRNPSConverter>(info.value(kVRNPSConverterConverterKey))
        .get();
}

void animate(const QVariantMap &info)
{
    if (VRNPSConverter *converter = converterOf(info))
        converter->animateStatusProgress();
}

void show(const QVariantMap &info, const QString &message)
{
    if (VRNPSConverter *converter = converterOf(info))
        converter->showStatusMessage(message);
}

void begin_document_callback(const QVariantMap &info)
{
    animate(info);
    show(info, additionalText("VRNPSConverterBeginDocument"));
}

void end_document_callback(const QVariantMap &info)
{
    animate(info);
    show(info, additionalText("VRNPSConverterEndDocument"));
}

void begin_page_callback(const QVariantMap &info, int page)
{
    animate(info);
    // The page number replaces %1, so page 3 gives "Converting page 3…" when no translation is
    // installed.
    show(info, additionalText("VRNPSConverterBeginningPage").arg(page));
}

void end_page_callback(const QVariantMap &info, int page)
{
    animate(info);
    show(info, additionalText("VRNPSConverterEndingPage").arg(page));
}

// False stops the conversion.
bool progress_callback(const QVariantMap &info)
{
    // Events are handled before the flag is read, so a close click processed in this very call
    // already stops the conversion.
    animate(info);
    return !info.value(kVRNPSConverterAbortConverterKey).toBool();
}

void message_callback(const QVariantMap &info, const QString &message)
{
    animate(info);
    show(info, message);
}

void writeError(const char *line)
{
    std::fputs(line, stderr);
    std::fflush(stderr);
}

bool hasInterface()
{
    // The cast gives null for a plain QCoreApplication and when there is no application object;
    // widgets need a QApplication.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

bool convertPStoPDF(const QUrl &sourceURL, const QUrl &destURL, VRNPSConverter *converter)
{
    QVariantMap info;
    if (converter)
        info.insert(
            kVRNPSConverterConverterKey,
            platform::toVariant(std::static_pointer_cast<platform::Object>(converter->self())));
    info.insert(kVRNPSConverterDoProgressKey, true);
    info.insert(kVRNPSConverterAbortConverterKey, false);

    // The provider reads the source, the consumer writes the destination:
    // local files only.
    const QString source = sourceURL.isLocalFile() ? sourceURL.toLocalFile() : QString();
    const QString destination = destURL.isLocalFile() ? destURL.toLocalFile() : QString();
    // The temporary QFile closes again at the end of this expression; opening it only proves that
    // the source is readable. isFile() keeps directories out.
    const bool provider =
        !source.isEmpty() && QFileInfo(source).isFile() && QFile(source).open(QIODevice::ReadOnly);
    // The destination is written only when the conversion succeeds, so it is
    // checked here without being touched.
    const QFileInfo target(destination);
    // An existing target must itself be a writable file. For a new one the folder decides:
    // /out/a.pdf needs /out to be a writable directory.
    const bool consumer = !destination.isEmpty() &&
                          (target.exists() ? target.isFile() && target.isWritable()
                                           : QFileInfo(target.absolutePath()).isDir() &&
                                                 QFileInfo(target.absolutePath()).isWritable());
    // Both messages are written before the return, so a caller with two bad paths sees both.
    if (!provider)
        writeError("Couldn't create provider\n");
    if (!consumer)
        writeError("Couldn't create consumer\n");
    if (!provider || !consumer)
        return false;

    if (platform::PostScriptConverter::ghostscriptProgram().isEmpty()) {
        writeError("Couldn't create converter object!\n");
        return false;
    }
    platform::PostScriptConverter implementation;
    info.insert(kVRNPSConverterConverterImplKey,
                QVariant::fromValue(static_cast<void *>(&implementation)));
    // The callbacks capture the map by reference. It is declared before the engine and so
    // destroyed after it, and they see changes such as the abort flag at once.
    implementation.setCallbacks({
        [&info] { begin_document_callback(info); },
        [&info] { end_document_callback(info); },
        [&info](int page) { begin_page_callback(info, page); },
        [&info](int page) { end_page_callback(info, page); },
        [&info] { return progress_callback(info); },
        [&info](const QString &message) { message_callback(info, message); },
    });
    if (converter)
        converter->setConversionInfo(&info);
    platform::Error error;
    const bool converted = implementation.convertFile(source, destination, &error);
    // The map dies with this function, so the converter must let go of it on success and failure
    // alike; a later close click would otherwise write into freed stack memory.
    if (converter)
        converter->setConversionInfo(nullptr);
    if (!converted)
        writeError("Conversion failed!\n");
    return converted;
}

VRNPSConverter::VRNPSConverter() = default;

VRNPSConverter::~VRNPSConverter()
{
    // The window was created without a parent, so it is deleted here. Without an interface the
    // pointer is null and the delete does nothing.
    delete m_statusWindowController.data();
}

void VRNPSConverter::init()
{
    Super::init();
    if (!hasInterface())
        return;
    m_statusWindowController = new VRNPSConverterWindow;
    // Outside a conversion there is no map, and closing the window sets no flag. Capturing this is
    // sound because the destructor deletes the window along with its handler.
    m_statusWindowController->setCloseHandler([this] {
        if (m_info)
            m_info->insert(kVRNPSConverterAbortConverterKey, true);
    });
}

bool VRNPSConverter::convertPSFile(const QUrl &sourceURL, const QUrl &destURL, bool inSilence)
{
    auto converter = platform::create<VRNPSConverter>();
    converter->setSourceURL(sourceURL);
    converter->setDestURL(destURL);
    converter->setSilenceFlag(inSilence);
    return converter->startConverter();
}

VRNPSConverterWindow *VRNPSConverter::statusWindowController() const
{
    return m_statusWindowController;
}

QLineEdit *VRNPSConverter::statusField() const
{
    return m_statusWindowController ? m_statusWindowController->statusField() : nullptr;
}

QProgressBar *VRNPSConverter::statusProgress() const
{
    return m_statusWindowController ? m_statusWindowController->statusProgress() : nullptr;
}

// Blocks until the conversion ends. An empty source or destination URL gives false before any
// window appears.
bool VRNPSConverter::startConverter()
{
    VRNPSConverterWindow *window = m_statusWindowController;
    if (m_sourceURL.isEmpty() || m_destURL.isEmpty())
        return false;
    const bool showWindow = window && !m_silenceFlag;
    if (showWindow) {
        window->statusField()->clear();
        // The size must be settled before the frame is centred. On an available area of 1920 by
        // 1040 at the origin, a 400 by 100 frame moves to (760, 470).
        window->adjustSize();
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        // Modality has to be set before show(), since changing it on a visible window has no
        // effect until it is hidden and shown again.
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
        // Lets the window appear before the blocking conversion begins.
        QCoreApplication::processEvents();
    }
    const bool result = convertPStoPDF(m_sourceURL, m_destURL, this);
    if (showWindow)
        window->hide();
    return result;
}

void VRNPSConverter::animateStatusProgress()
{
    if (m_silenceFlag || !m_statusWindowController)
        return;
    // Handling events here keeps the window responsive and can run its close handler, so the
    // shared map may change during this call.
    QCoreApplication::processEvents();
}

void VRNPSConverter::showStatusMessage(const QString &message)
{
    if (m_silenceFlag || !m_statusWindowController)
        return;
    m_statusWindowController->statusField()->setText(message);
    QCoreApplication::processEvents();
}
