#pragma once

#include "Documents/PrintInfo.h"
#include "Runtime/Object.h"

#include <QPointer>
#include <QVariantList>

#include <functional>
#include <memory>

class QLineEdit;
class QListWidget;
class QMimeData;
class QWidget;

// Pasteboard type of dragged or copied info-line parts: the keyed archive of
// an array of tokens (VRNPrintInfoLineToken) and strings.
extern const QString KPLDefaultPrintInfoLineDescriptorArrayPBType;
// "KPLDefaultPrintInfoLineDescriptorArrayPBType"

// The editor of a print info's info line, shown in a popover next to a
// button: a palette of the seven token types and the line itself, a row of
// tokens (drawn with a rounded frame) and plain strings (drawn without).
// Tokens are dragged from the palette into the line (or activated there:
// double-click or Return),
// moved inside it and deleted with the Delete key; typed text is added as
// a string. Every change is stored in the print info at once, so closing
// the popover (Done, or a click outside it) keeps what was edited.
//
// The print info is shared with the print panel that shows it. Main thread.
class VRNPrintInfoEditorViewController : public platform::Object
{
    PLATFORM_OBJECT(VRNPrintInfoEditorViewController, platform::Object)

    VRNPrintInfoEditorViewController() = default;
    ~VRNPrintInfoEditorViewController() override;
    static int classVersion() { return 1; }

    std::shared_ptr<platform::PrintInfo> printInfo() const { return m_printInfo; }
    void setPrintInfo(const std::shared_ptr<platform::PrintInfo> &printInfo)
    {
        m_printInfo = printInfo;
    }
    // Called after every change of the line.
    void setLineChangeHandler(std::function<void()> handler) { m_lineChanged = std::move(handler); }

    // The popover's content (made on first use) and its two token fields.
    QWidget *view();
    QListWidget *lineField();
    QListWidget *paletteField();
    QLineEdit *textField();

    // The palette gets the seven tokens of types 0 to 6, the line the
    // print info's line.
    void reloadData();
    // Shows the popover for the print info below the positioning widget
    // (at the cursor's screen position without one).
    void editPrintInfo(const std::shared_ptr<platform::PrintInfo> &printInfo,
                       QWidget *positioningView);
    bool isPopoverShown() const;
    // Closes the popover and lets go of the print info.
    void done();
    // Stores the line field's parts as the print info's line.
    void lineFieldDidChange();
    void popoverDidClose();

    // ---- Token field answers
    // A string as it stands, a token its display name.
    static QString displayStringForObject(const QVariant &object);
    // Plain strings show without a token frame.
    static bool isPlainText(const QVariant &object);
    // Writes the parts as an archive of the pasteboard type; false when
    // they cannot be archived.
    static bool writeObjects(const QVariantList &objects, QMimeData &mimeData);
    // The archived parts, or plain text as one string; empty for anything
    // else.
    static QVariantList readObjects(const QMimeData &mimeData);

private:
    void makePopoverIfNeeded();

    std::shared_ptr<platform::PrintInfo> m_printInfo;
    std::function<void()> m_lineChanged;
    QPointer<QWidget> m_popover;
    QListWidget *m_line = nullptr;
    QListWidget *m_palette = nullptr;
    QLineEdit *m_text = nullptr;
    bool m_shown = false;
};
