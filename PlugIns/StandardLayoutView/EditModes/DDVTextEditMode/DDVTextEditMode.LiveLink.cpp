/*
 * Opens live links for attachments in the edited text and puts the edits that come back into the
 * text. The links the text view starts for this mode as their delegate are held in m_activeLinks
 * until they report their close or closeActiveLinks drops them together. An edit finds its
 * attachment through the link's represented object, replaces it from the link's pasteboard, and
 * then points the link at the replacement so that the next edit finds its place too.
 */
#include "DDVTextEditMode.h"

#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"

#include "AppKit/TextAttachments/VRNLinkBackTextAttachment/VRNLinkBackTextAttachment.h"

#include "Interface/Alert.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Text/TextAttachment.h"
#include "Text/TextStorage.h"

#include <utility>

using namespace platform;

void DDVTextEditMode::linkBackEditRequest(Object *)
{
    KPLTextContainerView *view = firstTextContainerView();
    const auto textView = view ? view->textView() : nullptr;
    if (!textView) {
        beep();
        return;
    }
    m_activeLinks.append(textView->linkBackEditRequestWithDelegate(this));
}

bool DDVTextEditMode::validateLinkBackEditRequest(const UserInterfaceItem &item)
{
    KPLTextContainerView *view = firstTextContainerView();
    const auto textView = view ? view->textView() : nullptr;
    const auto attachments =
        textView ? textView->linkBackTextAttachmentsInRanges(textView->selectedRanges())
                 : QList<std::shared_ptr<VRNLinkBackTextAttachment>>();
    // The title tells how many attachments the selection holds: none, one (named after its link
    // data) or several. An item that is no menu item gets the validation result alone.
    if (auto *menuItem = dynamic_cast<const MenuItem *>(&item)) {
        QString title = LiveLink::editNothingMenuTitle();
        if (attachments.size() == 1)
            title = LiveLink::editMenuTitleForLinkBackData(attachments.first()->linkBackData());
        else if (attachments.size() > 1)
            title = LiveLink::editMultipleMenuTitle();
        const_cast<MenuItem *>(menuItem)->setTitle(title);
    }
    return !attachments.isEmpty();
}

void DDVTextEditMode::closeActiveLinks()
{
    // The member list is emptied and each delegate cleared before closeLink, so a link that
    // reports its close cannot reach liveLinkDidClose and change the list during this loop.
    const auto links = std::exchange(m_activeLinks, {});
    for (const auto &link : links) {
        link->setDelegate(nullptr);
        link->closeLink();
    }
}

void DDVTextEditMode::liveLinkDidClose(LiveLink &link)
{
    m_activeLinks.removeIf([&](const auto &held) { return held.get() == &link; });
}

void DDVTextEditMode::liveLinkDidReceiveEdit(LiveLink &link)
{
    KPLTextContainerView *view = firstTextContainerView();
    const auto textView = view ? view->textView() : nullptr;
    const auto storage = textView ? textView->textStorage() : nullptr;
    const auto pasteboard = link.pasteboard();
    const ObjectPtr wanted = link.representedObject();
    if (!storage || storage->length() == 0 || !pasteboard || !wanted) {
        beep();
        return;
    }
    // The run of the attachment that the link edits.
    Range found(Range::NotFound, 0);
    const Range whole(0, storage->length());
    for (qint64 index = 0; index < whole.length;) {
        Range run;
        const QVariant value = storage->attribute(AttachmentAttributeName, index, &run, whole);
        if (objectFromVariant<TextAttachment>(value) == wanted) {
            found = run;
            break;
        }
        // Goes from run to run: a run at 4 of length 3 leads to index 7. An empty run advances by
        // one, so the loop still ends.
        index = run.length > 0 ? run.location + run.length : index + 1;
    }
    if (found.isNotFound()) {
        beep();
        return;
    }
    textView->setSelectedRange(found);
    textView->readSelectionFromPasteboard(*pasteboard);
    // The paste may have shortened the text, so the old location is checked against the new length
    // before it is read.
    const auto replacement = objectFromVariant<VRNLinkBackTextAttachment>(
        found.location < storage->length()
            ? storage->attribute(AttachmentAttributeName, found.location, nullptr)
            : QVariant());
    if (!replacement) {
        beep();
        return;
    }
    replacement->setLinkBackItemKey(link.itemKey());
    link.setRepresentedObject(replacement);
}
