#pragma once

#include "Runtime/Object.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class QLineEdit;
class QProgressBar;
class VRNPSConverterWindow;
class VRNPSConverter;

// Keys of the information a conversion hands to each of its callbacks.
extern const QString kVRNPSConverterConverterKey;  // "ConverterInstance": the VRNPSConverter
extern const QString kVRNPSConverterDoProgressKey; // "DoProgress": true
extern const QString
    kVRNPSConverterAbortConverterKey; // "AbortConverter": true stops at the next progress call
extern const QString
    kVRNPSConverterConverterImplKey;          // "ConverterImpl": the interpreter's converter
extern const QString kVRNPSConverterErrorKey; // "Error": not set

// Converts a PostScript or EPS file into a PDF file with the PostScript
// interpreter (run as a separate, sandboxed process). Synchronous. Messages
// of the conversion go to the converter object's status window, if it has one
// and is not silent. A source or destination that is not a local file cannot
// be opened. Failures are also written as one line to standard error.
bool convertPStoPDF(const QUrl &sourceURL, const QUrl &destURL, VRNPSConverter *converter);

// Runs one conversion while a small status window (the converter's messages
// over a busy indicator) is modal. The window exists only where the process
// has a graphical interface; without one, or when silent, the conversion runs
// without it. Closing the window stops the conversion. Main thread only.
class VRNPSConverter : public platform::Object
{
    PLATFORM_OBJECT(VRNPSConverter, platform::Object)

    VRNPSConverter();
    ~VRNPSConverter() override;
    void init() override;

    static bool convertPSFile(const QUrl &sourceURL, const QUrl &destURL, bool inSilence);

    // False when a URL is missing (nothing is shown then).
    bool startConverter();

    const QUrl &sourceURL() const { return m_sourceURL; }
    void setSourceURL(const QUrl &url) { m_sourceURL = url; }
    const QUrl &destURL() const { return m_destURL; }
    void setDestURL(const QUrl &url) { m_destURL = url; }
    bool silenceFlag() const { return m_silenceFlag; }
    void setSilenceFlag(bool silent) { m_silenceFlag = silent; }

    // Null without a graphical interface.
    VRNPSConverterWindow *statusWindowController() const;
    QLineEdit *statusField() const;
    QProgressBar *statusProgress() const;

    // Used by the conversion's callbacks: both do nothing when silent.
    // animateStatusProgress keeps the window alive (one turn of the event
    // loop); showStatusMessage puts a text into the status field.
    void animateStatusProgress();
    void showStatusMessage(const QString &message);
    // The information of the running conversion (null outside one).
    QVariantMap *conversionInfo() const { return m_info; }
    void setConversionInfo(QVariantMap *info) { m_info = info; }

private:
    QUrl m_sourceURL;
    QUrl m_destURL;
    bool m_silenceFlag = false;
    QPointer<VRNPSConverterWindow> m_statusWindowController;
    QVariantMap *m_info = nullptr;
};
