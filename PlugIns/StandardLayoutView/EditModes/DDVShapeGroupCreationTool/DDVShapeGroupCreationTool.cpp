/*
 * Fills a tool group with one sub-tool per entry of a shape server list and draws the chosen shape
 * as a new frame. The sub-identifier of a sub-tool is its entry's index; activating it stores that
 * index, and chosenEntry() turns it back into an entry. Clicks and drags both go through
 * preparedCreationMode(), which sets up the shared frame creation mode and makes this tool its
 * delegate, so the finished frame comes back here. When the server reports a changed list, the
 * sub-tools are rebuilt.
 */
#include "DDVShapeGroupCreationTool.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/DDVCreationToolSupport/DDVCreationToolSupport.h"

#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "KPLVectorShapeServer/KPLVectorShapeServer.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/Notification.h"
#include "Interface/Event.h"

#include <QIcon>
#include <QPixmap>

PLATFORM_DEFINE_CLASS(DDVShapeGroupCreationTool, [](platform::Class &c) { c.setVersion(1); })

namespace {

constexpr quint64 kShapeOutlineVisible = 4;
constexpr quint64 kShapeInteriorVisible = 8;

} // namespace

DDVShapeGroupCreationTool::~DDVShapeGroupCreationTool()
{
    // No observer exists if init() never ran, hence the check.
    if (m_listObserver)
        platform::NotificationCenter::defaultCenter()->removeObserver(m_listObserver);
}

void DDVShapeGroupCreationTool::init()
{
    VRNGenericEditMode::init();
    setOwnerClass(&objectClass());
    // The server's lists can change while the tool lives; the observer
    // reaches the tool weakly.
    std::weak_ptr<platform::Object> weakSelf = self();
    m_listObserver = platform::NotificationCenter::defaultCenter()->addObserver(
        KPLVectorShapeServerListDidChangeNotification, nullptr,
        [weakSelf](const platform::NotificationPtr &notification) {
            const auto tool = std::dynamic_pointer_cast<DDVShapeGroupCreationTool>(weakSelf.lock());
            const QVariant type = notification->userInfo().value(KPLVectorShapeServerListTypeKey);
            // A notification without a list type, or with one this tool does not rebuild for, is
            // ignored; so is one that arrives when the tool is already gone.
            if (tool && type.isValid() && tool->rebuildsForListType(type.toULongLong()))
                tool->updateSubTools();
        },
        this);
    // -1 means that no shape has been chosen yet; chosenEntry() then gives null.
    m_vectorItemIndex = -1;
}

std::shared_ptr<KPLVectorShapeListEntry> DDVShapeGroupCreationTool::chosenEntry() const
{
    const auto entries = KPLVectorShapeServer::sharedVectorShapeServer()->entriesOfType(listType());
    // The list is fetched anew on each call and may have become shorter since the index was
    // stored. With index 4 and only four entries left, the result is null instead of a read past
    // the end.
    if (m_vectorItemIndex < 0 || m_vectorItemIndex >= entries.size())
        return nullptr;
    return entries.at(m_vectorItemIndex);
}

QImage DDVShapeGroupCreationTool::imageOfEntry(const KPLVectorShapeListEntry &entry) const
{
    return entry.image();
}

// Rebuilds the group from scratch: the fixed sub-tools come first, then the entries in the
// server's order. The manager is told once at the end, when the group is complete.
void DDVShapeGroupCreationTool::updateSubTools()
{
    removeAllEditModes();
    for (const VRNEditModePtr &fixed : fixedSubTools())
        addEditMode(fixed);
    const auto entries = KPLVectorShapeServer::sharedVectorShapeServer()->entriesOfType(listType());
    const QString toolTipFormat = ddvLocalizedString(toolTipKey(), QStringLiteral("Tool"));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto &entry = entries.at(i);
        auto sub = VRNEditMode::editMode<VRNGenericEditMode>();
        sub->changeEditModeFlag(VRNEditModeFlag::StandsForParent, true);
        const QImage image = imageOfEntry(*entry);
        if (!image.isNull())
            sub->setToolImage(QIcon(QPixmap::fromImage(image)));
        sub->setOwnerClass(&objectClass());
        sub->setIdentifier(identifier());
        // This number is what subEditModeBecomeFirstResponder() parses to find the entry, so it
        // has to match the position in the server's list.
        sub->setSubIdentifier(QString::number(i));
        sub->setTitle(entry->name());
        // The replacement is made in a copy, so the placeholder in toolTipFormat is still there
        // for the next entry.
        sub->setToolTip(QString(toolTipFormat).replace(QStringLiteral("%@"), entry->name()));
        sub->setDefaultCursor(VRNAppKit::createFrameCursor());
        sub->setIsBaseTool(true);
        if (i == 0 && !firstKeyEquivalent().isEmpty()) {
            sub->setKeyEquivalent(firstKeyEquivalent());
            sub->setKeyEquivalentModifierMask(0);
        }
        // A separator follows where creator-managed and other shapes meet. With the flags true,
        // true, false it comes after index 1; the last entry has no successor and gets none.
        if (i + 1 < entries.size() &&
            entries.at(i + 1)->shapeIsManagedByCreator() != entry->shapeIsManagedByCreator())
            sub->setLetSeparatorItemFollow(true);
        addEditMode(sub);
    }
    VRNEditModeManager::sharedEditModeManager()->processChanges();
}

bool DDVShapeGroupCreationTool::subEditModeBecomeFirstResponder(VRNEditMode &child)
{
    const bool became = VRNGenericEditMode::becomeFirstResponder();
    if (became) {
        ddvcreation::setGrabpointsEditable(*this, false);
        bool isIndex = false;
        // A sub-identifier such as "3" selects entry 3. Text that is no number leaves the earlier
        // choice in place.
        const qint64 index = child.subIdentifier().toLongLong(&isIndex);
        // The fixed sub-tools handle their own events and name no entry.
        if (isIndex)
            m_vectorItemIndex = index;
    }
    return became;
}

bool DDVShapeGroupCreationTool::subEditModeResignsFirstResponder(VRNEditMode &)
{
    const bool resigned = VRNGenericEditMode::resignFirstResponder();
    if (resigned)
        ddvcreation::setGrabpointsEditable(*this, true);
    return resigned;
}

// The creation mode is shared through the manager, so its shape, undo name, delegate, flags and
// styling are set again before each use. Null means that there is nothing to draw with, and both
// callers then stop without an error message.
std::shared_ptr<VRNFrameCreationEditMode> DDVShapeGroupCreationTool::preparedCreationMode()
{
    auto mode = std::dynamic_pointer_cast<VRNFrameCreationEditMode>(
        VRNEditModeManager::sharedEditModeManager()->editModeWithIdentifier(
            VRNFrameCreationEditModeIdentifier));
    const auto entry = chosenEntry();
    // Before a shape sub-tool was chosen there is no shape to draw.
    if (!mode || !entry)
        return nullptr;
    mode->prepareForCreationWithShapeEntry(entry, nullptr);
    mode->setUndoActionName(ddvLocalizedString(QStringLiteral("AddNewVectorFrame"),
                                               QStringLiteral("UndoAction"),
                                               QStringLiteral("New Shape Frame")));
    mode->prepareStartUsingDesciptorsOf(*this);
    mode->setDelegate(this);
    mode->setFrameCreationFlags(0);
    mode->setFrameStyling(0);
    return mode;
}

bool DDVShapeGroupCreationTool::prepareForCreationDragging(const platform::Event &event,
                                                           platform::Error *error)
{
    const auto mode = preparedCreationMode();
    return mode && ddvcreation::pushFrameCreation(*this, *mode, event, true, error);
}

void DDVShapeGroupCreationTool::handleFirstClick(const platform::Event &event)
{
    // A copy is taken before the other mode is pushed, so the panel gets the click as it was even
    // if the push changes this tool's record.
    const VRNMouseDescriptor click = *mouseDescriptor();
    const auto mode = preparedCreationMode();
    platform::Error error;
    if (!mode)
        return;
    if (!ddvcreation::pushFrameCreation(*this, *mode, event, clickPreparesCreation(), &error)) {
        if (!error.isNull())
            presentErrorOnHost(error);
        return;
    }
    mode->showFrameCreationPanelForMouseDescriptor(click);
}

bool DDVShapeGroupCreationTool::frameCreationEditModeDidCreateFrameRepresentation(
    VRNFrameCreationEditMode &mode, const std::shared_ptr<KPLFrameRepresentation> &frame,
    platform::Error *)
{
    // Outline and interior are switched together by framesAreVisible(). prepareFrame() runs after
    // that, so whatever it sets on the frame has the last word.
    frame->changeRepresentationFlag(kShapeOutlineVisible, framesAreVisible());
    frame->changeRepresentationFlag(kShapeInteriorVisible, framesAreVisible());
    prepareFrame(mode, *frame);
    return true;
}

void DDVShapeGroupCreationTool::inspectDocumentView(const std::shared_ptr<platform::View> &view)
{
    VRNGenericEditMode::inspectDocumentView(view);
    ddvcreation::followDocumentView(*this, view);
}
