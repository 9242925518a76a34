// The services of the sharing around the selection: typing attributes, the
// undo manager, and clicks on attachment cells and links.

#include "KPLTextContainerViewSharing.h"

#include "KPLTextContainerView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "AppKit/QORAppKitExtensions/WorkspaceExtensions.h"
#include "Commands/ApplicationCommands.h"

#include "Documents/Document.h"
#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Event.h"
#include "Text/TextAttachment.h"

#include <QFileInfo>

void KPLTextContainerViewSharing::textViewDidChangeTypingAttributes(platform::TextView &)
{
    if (isEditing())
        scheduleAttributeRunProxyUpdate();
    else
        invalidateAttributeRunProxies();
}

// The undo manager is asked of the document view on each call and is not kept here. The link to
// the document view is weak, so once that view is gone the text view gets null.
std::shared_ptr<platform::UndoManager> KPLTextContainerViewSharing::undoManagerForTextView() const
{
    const auto docView = documentView();
    return docView ? docView->undoManager() : nullptr;
}

void KPLTextContainerViewSharing::textViewClickedOnCell(platform::TextView &,
                                                        platform::TextAttachmentCell &cell,
                                                        const platform::Rect &cellFrame,
                                                        qint64 characterIndex)
{
    if (isEditing())
        clickedOnCell(cell, cellFrame, characterIndex);
}

void KPLTextContainerViewSharing::textViewDoubleClickedOnCell(platform::TextView &,
                                                              platform::TextAttachmentCell &cell,
                                                              const platform::Rect &cellFrame,
                                                              qint64 characterIndex)
{
    if (isEditing())
        doubleClickedOnCell(cell, cellFrame, characterIndex);
}

// A plain click does nothing here; a click with the Command key down takes the path of a double
// click. The delegate call carries no modifier keys, so they are read from the application's
// current event, and without such an event the click counts as plain.
void KPLTextContainerViewSharing::clickedOnCell(platform::TextAttachmentCell &cell,
                                                const platform::Rect &cellFrame,
                                                qint64 characterIndex)
{
    const platform::Event *event = platform::Application::sharedApplication()->currentEvent();
    if (event && (event->modifierFlags() & platform::CommandKeyMask))
        doubleClickedOnCell(cell, cellFrame, characterIndex);
}

// The panel is opened through the text view of the current container view, not through the one
// that reported the click, so nothing happens while no view is current.
void KPLTextContainerViewSharing::doubleClickedOnCell(platform::TextAttachmentCell &cell,
                                                      const platform::Rect &, qint64)
{
    KPLTextContainerView *view = currentTextContainerView();
    const auto textView = view ? view->textView() : nullptr;
    platform::TextAttachment *attachment = cell.attachment();
    if (!textView || !attachment)
        return;
    // The classes are compared for identity, so an attachment of a subclass opens neither panel.
    // The second panel is asked for by action name, and only if the text view's class has that
    // action.
    if (&attachment->objectClass() == &platform::TextAttachment::staticClass())
        textView->orderFrontImagePanel(nullptr);
    else if (&attachment->objectClass() == &VRNTextFieldAttachment::staticClass() &&
             textView->objectClass().findAction(QStringLiteral("orderFrontTextAttachmentPanel:")))
        textView->tryToPerform(QStringLiteral("orderFrontTextAttachmentPanel:"), nullptr);
}

bool KPLTextContainerViewSharing::textViewClickedOnLink(platform::TextView &, const QVariant &link,
                                                        qint64 characterIndex)
{
    return clickedOnLink(link, characterIndex);
}

KPLTextContainerViewSharing::LinkAction
KPLTextContainerViewSharing::actionForLink(const QVariant &link, const QUrl &base, QUrl *resolved)
{
    QUrl url;
    // A QUrl is taken as it is; only a string is resolved against the base. A value of another
    // type leaves the url empty, which is refused below.
    if (link.typeId() == QMetaType::QUrl) {
        url = link.toUrl();
    } else if (link.typeId() == QMetaType::QString) {
        const QUrl relative(link.toString());
        url = base.isValid() ? base.resolved(relative) : relative;
    }
    // The url is handed out before the checks, so the caller gets it for a refused link too.
    if (resolved)
        *resolved = url;
    if (!url.isValid() || url.isEmpty())
        return LinkAction::Refuse;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto"))
        return LinkAction::Open;
    if (url.isLocalFile())
        return LinkAction::Reveal;
    return LinkAction::Refuse;
}

bool KPLTextContainerViewSharing::clickedOnLink(const QVariant &link, qint64)
{
    // The base stays empty if one step from the text to its document fails; absolute links still
    // work then, while relative ones are refused.
    QUrl base;
    if (VRNTextStorage *storage = textStorage())
        if (auto model = std::dynamic_pointer_cast<KPLDoc>(storage->documentModel()))
            if (auto document =
                    std::dynamic_pointer_cast<platform::Document>(model->baseDocument()))
                base = document->fileURL();
    QUrl url;
    switch (actionForLink(link, base, &url)) {
    case LinkAction::Open:
        if (!qor::openURL(url))
            platform::beep();
        break;
    case LinkAction::Reveal:
        // Existence is checked first so that a missing file is reported by its name; a file that
        // exists but cannot be selected only beeps.
        if (!QFileInfo::exists(url.toLocalFile())) {
            const platform::Error error = platform::Error::withDescription(
                QStringLiteral("NSCocoaErrorDomain"), 260,
                QStringLiteral("The file \u201c%1\u201d could not be found.")
                    .arg(QFileInfo(url.toLocalFile()).fileName()));
            // The hook for presenting errors may be unset, and then the beep stands in for the
            // message.
            if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
                present(error);
            else
                platform::beep();
        } else if (!qor::selectFile(url.toLocalFile())) {
            platform::beep();
        }
        break;
    case LinkAction::Refuse:
        platform::beep();
        break;
    }
    // The click is reported as handled in each case, a refused or failed link included.
    return true;
}
