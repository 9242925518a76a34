/*
 * Lets another application edit a content's data over a live link and brings the edits back into
 * the document. Opening a link makes this content the session's delegate. A received edit does not
 * alter this content: it is read into a new one, which a command puts into the frame and which
 * then takes over the session. Because the session moves on in this way, both callbacks compare
 * the link with m_linkBackSession before they act.
 */
#include "KPLContent.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"

#include "Commands/ApplicationCommands.h"

#include "Interface/Pasteboard.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

KPLContent::~KPLContent()
{
    if (m_linkBackSession) {
        // The session holds a plain pointer to its delegate. Clearing it before closing keeps
        // closeLink from calling back into an object that is being destroyed.
        m_linkBackSession->setDelegate(nullptr);
        m_linkBackSession->closeLink();
    }
}

void KPLContent::editLinkBackDataWithSourceName(const QString &sourceName)
{
    if (m_linkBackSession) {
        // The old session is detached first, since a close callback would otherwise reset
        // m_linkBackSession in the middle of this block.
        m_linkBackSession->setDelegate(nullptr);
        m_linkBackSession->closeLink();
        m_linkBackSession.reset();
    }
    m_linkBackSession = platform::LiveLink::editLinkBackData(linkBackData(), sourceName, this,
                                                             platform::LiveLink::uniqueItemKey());
}

void KPLContent::liveLinkDidClose(platform::LiveLink &link)
{
    // A late close of a session that has been replaced must not drop the current one.
    if (m_linkBackSession.get() == &link)
        m_linkBackSession.reset();
}

namespace {

// The frame whose content the edit replaces: the last frame that shows the
// content (through its pipe for a pipeable content); null when none does.
KPLShapeRepresentationPtr frameShowingContent(KPLContent &content)
{
    std::shared_ptr<KPLContentRepresentation> representation;
    if (content.isPipeable()) {
        const KPLObjectList pipes = content.contentPipes();
        PLATFORM_ASSERT(pipes.size() <= 1,
                        QStringLiteral("Content belongs to multiple content pipes. This is not "
                                       "allowed."));
        if (const auto pipe =
                pipes.isEmpty() ? nullptr : std::dynamic_pointer_cast<KPLContentPipe>(pipes.last()))
            if (const auto piped = pipe->pipedContentRepresentations(); !piped.isEmpty())
                representation = piped.last();
    } else if (const KPLObjectList owners = content.contentRepresentations(); !owners.isEmpty()) {
        representation = std::dynamic_pointer_cast<KPLContentRepresentation>(owners.last());
    }
    // A representation that no shape representation shows gives null as well, which the caller
    // logs before dropping the edit.
    return representation ? std::dynamic_pointer_cast<KPLShapeRepresentation>(
                                representation->shapeRepresentation())
                          : nullptr;
}

void presentLiveLinkFailure(const platform::Error &error)
{
    // Without an installed hook the failure still reaches the log.
    if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
        present(error);
    else
        platform::log(error.localizedDescription());
}

platform::Error unreadableEditError(const platform::LiveLink &link)
{
    return platform::Error::withDescription(
        QStringLiteral("VRNSorvinaCoreErrorDomain"), platform::FileReadCorruptFileError,
        QStringLiteral("The item edited in \u201c%1\u201d cannot be read.")
            .arg(link.applicationName()));
}

} // namespace

void KPLContent::liveLinkDidReceiveEdit(platform::LiveLink &link)
{
    const auto pasteboard = link.pasteboard();
    KPLContentTypeHandler *handler = contentTypeHandler();
    // A link other than the current session is ignored, for instance one already handed on to a
    // newer content.
    if (!pasteboard || !handler || m_linkBackSession.get() != &link)
        return;
    const QStringList readable = handler->readableTypesForPasteboard(*pasteboard);
    // If the handler can read nothing from this pasteboard the edit is dropped silently; the log
    // entry below is for types it named but the pasteboard does not offer.
    if (readable.isEmpty())
        return;
    const QString type = pasteboard->availableTypeFromArray(readable);
    if (type.isEmpty()) {
        platform::log(QStringLiteral("Warning: KPLContent %1 cannot read the live-link edit: it "
                                     "holds none of the types %2")
                          .arg(description(), readable.join(QStringLiteral(", "))));
        return;
    }
    // Data the handler cannot read is dropped, with its reason shown; the
    // frame keeps what it shows and the session stays open for the next edit.
    auto edited = KPLContent::contentOfContentType(contentType());
    platform::Error error;
    if (!edited->setContentData(pasteboard->dataForType(type), type, {}, &error)) {
        // An empty domain shows that the handler failed without giving a reason, so a general
        // message naming the other application takes its place.
        presentLiveLinkFailure(error.domain().isEmpty() ? unreadableEditError(link) : error);
        return;
    }
    // A partner that sends no new link data keeps the item editable with
    // the data it had.
    const QVariant data = platform::LiveLink::linkBackDataFromPasteboard(*pasteboard);
    edited->setLinkBackData(data.isValid() ? data : linkBackData());

    const auto frame = frameShowingContent(*this);
    if (!frame) {
        platform::log(QStringLiteral("Warning: KPLContent %1 received a live-link edit but no "
                                     "frame shows it")
                          .arg(description()));
        return;
    }
    auto command = VRNAppKit::createCommand<VRNSetContentCmd>();
    command->setAdjustRule(1);
    // The command is processed only if it could be prepared, and either step may fill in the
    // error. After a failure this content keeps the session, so a later edit can still arrive.
    if (!command->prepareWithContent(edited, frame, &error) ||
        !VRNAppKit::processCommand(command, &error)) {
        presentLiveLinkFailure(error);
        return;
    }
    // Later edits replace the new content.
    edited->m_linkBackSession = std::move(m_linkBackSession);
    // The move left this content without a session, so its destructor will not close the link. The
    // delegate must change as well, or later edits would arrive here and be refused by the session
    // check.
    link.setDelegate(edited.get());
}
