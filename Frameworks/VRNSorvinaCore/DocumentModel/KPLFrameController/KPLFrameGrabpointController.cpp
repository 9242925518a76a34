/*
 * Puts the pipe-to, pipe-from and media-link handles on selected frame views and carries out what
 * the user does with the pipe handles. One shared controller builds a kind for each handle, is
 * registered for the frame view class, makes handles from those kinds and later moves them and
 * renews their images. A handle keeps its view as its user, and clicks, menu entries and commands
 * find the frame and its content again from that view. A click switches a piping edit mode, while
 * the menu entries run cut or auto-piping commands whose errors are presented on the view.
 */
#include "KPLFrameGrabpointController.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLPipeableContentTypeProtocol.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameController/KPLPipingEditModeProtocol.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLMediaContentType/KPLMediaContentType.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationGrabpointController.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"
#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationAutoPipingCmd.h"
#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationCutPipeCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationCutPipeCmd.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "Commands/ApplicationCommands.h"
#include "VRNAppKit.h"

#include "Foundation/Bundle.h"
#include "Graphics/Image.h"
#include "Interface/Alert.h"
#include "Interface/Cursor.h"
#include "Runtime/CachedCast.h"

#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMutex>

#include <mutex>

const QString VRNGrayPipeBallImage = QStringLiteral("GrayPipeBall.pdf");
const QString VRNGrayForwardBallImage = QStringLiteral("GrayForwardBall.pdf");
const QString VRNGreenMinusBallImage = QStringLiteral("GreenMinusBall.pdf");
const QString VRNRedPlusBallImage = QStringLiteral("RedPlusBall.pdf");
const QString VRNChainImage = QStringLiteral("chain.pdf");

PLATFORM_DEFINE_CLASS(KPLFrameGrabpointController, [](platform::Class &c) { c.setVersion(1); })

namespace {

// Guards the creation of gFrameController. It is held while the kinds are built, and a QMutex made
// this way is not recursive, so nothing called from initializeGrabpoints may call
// sharedController, or it would deadlock.
QMutex gFrameControllerLock;
std::shared_ptr<KPLFrameGrabpointController> gFrameController;

constexpr quint64 kCommandFlag = 0x100000;
// Checked in two places: addGrabpointsToView gives a view with this flag no handles, and
// makeHandle marks handles as fixed for callers that come in through addFrameGrabpointsToView and
// so bypass the first check.
constexpr quint64 kViewProtected = 0x80;

QString grabpointsText(const QString &key)
{
    return VRNSorvinaCore::localizedString(key, QStringLiteral("Grabpoints"));
}

// Walks from the view to its controller to the representation and yields null as soon as a step is
// missing or of another class. The result is a shape representation, so code that needs a frame
// has to cast once more, as grabpointClicked does.
std::shared_ptr<KPLShapeRepresentation> representationOfView(const KPXAbstractView &view)
{
    const auto *shapeView = platform::cachedCast<const KPLShapeRepresentationView>(&view);
    const auto *controller = shapeView ? shapeView->representationController() : nullptr;
    return controller
               ? platform::cachedPointerCast<KPLShapeRepresentation>(controller->representation())
               : nullptr;
}

// The piping state of a frame view: flow state of its content view and
// piping flags of its content representation; false without a pipeable
// content.
bool pipingStateOfView(const KPXAbstractView &view, KPLContentFlowState *flowState,
                       unsigned *pipingFlags)
{
    // Both out parameters are written only when the result is true, so callers set their own
    // starting values first.
    auto frame = representationOfView(view);
    if (!frame)
        return false;
    std::shared_ptr<KPLContent> content;
    KPLContentTypeHandler *handler = nullptr;
    bool pipeable = false;
    auto contentRep = frame->getContentInfo(&content, &handler, &pipeable, nullptr);
    auto *pipeHandler = platform::cachedCast<KPLPipeableContentTypeProtocol>(handler);
    if (!contentRep || !pipeHandler || !pipeable)
        return false;
    *pipingFlags = pipeHandler->flagsOfPipeableContentRepresentation(contentRep.get());
    const auto *shapeView = platform::cachedCast<const KPLShapeRepresentationView>(&view);
    // The piping flags come from the model, but the flow state depends on layout and needs the
    // content view. Without that view the state is NotLaidOut, which leads to the plain pipe ball
    // on a pipe-to handle that has no successor.
    auto contentView = shapeView ? shapeView->contentRepresentationView() : nullptr;
    *flowState = contentView
                     ? pipeHandler->flowStateOfPipeableContentRepresentationView(contentView.get())
                     : KPLContentFlowState::NotLaidOut;
    return true;
}

// On the right edge, a quarter of the height short of the largest y. Bounds at (10, 20) with size
// 200 by 100 give (210, 95).
platform::Point pipeToPosition(const platform::Rect &b)
{
    return {b.minX() + b.width(), b.minY() + b.height() - b.height() / 4};
}

// On the left edge, a quarter of the height from the smallest y. The same bounds give (10, 45), so
// the two pipe handles sit diagonally opposite each other.
platform::Point pipeFromPosition(const platform::Rect &b)
{
    return {b.minX(), b.minY() + b.height() / 4};
}

// The inset is a fixed 16 whatever the width: the same bounds give (26, 20), and in a frame
// narrower than 16 the handle lies past the right edge.
platform::Point mediaLinkPosition(const platform::Rect &b)
{
    return {b.minX() + 16, b.minY()};
}

// Reads back the view that makeHandle stored as the user; null when the user is gone or is no
// view.
KPXAbstractView *userViewOf(const VRNGrabpointRepresentation &handle)
{
    return platform::cachedCast<KPXAbstractView>(handle.user().get());
}

// Without a view there is nowhere to present the error, and it is dropped.
void presentOnView(const VRNGrabpointRepresentation &handle, const platform::Error &error)
{
    if (auto *view = userViewOf(handle))
        view->presentError(error);
}

} // namespace

std::shared_ptr<KPLFrameGrabpointController> KPLFrameGrabpointController::sharedController()
{
    QMutexLocker locker(&gFrameControllerLock);
    if (!gFrameController) {
        gFrameController = platform::create<KPLFrameGrabpointController>();
        // The kinds record self() as their owner, so they are built as a separate step once the
        // controller exists.
        gFrameController->initializeGrabpoints();
    }
    return gFrameController;
}

void KPLFrameGrabpointController::registerWithFrameViews()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The representation and shape handles come first on every frame.
        KPLShapeRepresentationGrabpointController::sharedController();
        const auto &frameViews = KPLFrameView::staticClass();
        // A controller table that frame views already have is kept. A new one first takes over the
        // superclass's controllers, because otherwise frames would lose the handles that every
        // shape view has.
        if (!KPXGrabpointControllers::grabpointControllers(frameViews)) {
            KPXGrabpointControllers::initializeForGrabpointRegistration(frameViews);
            KPXGrabpointControllers::inheritGrabpointControllersOfSuperclass(frameViews);
        }
        KPXGrabpointControllers::registerGrabpointController(frameViews, sharedController());
    });
}

// Loads a handle image once and then hands out the same shared object. The lock is held during
// loading too, so two threads asking for one name cannot both render it. Failures are not cached,
// so a missing image is looked for again on the next call.
VRNImagePtr KPLFrameGrabpointController::imageNamed(const QString &name)
{
    static QMutex lock;
    static QHash<QString, VRNImagePtr> cache;
    QMutexLocker locker(&lock);
    if (auto found = cache.value(name))
        return found;
    // The application's images are asked first. If they lack the name, its last extension is
    // dropped and the core bundle is asked for an svg, so "chain.pdf" can be served by
    // "chain.svg".
    QString path = VRNAppKit::pathForImageNamed(name);
    if (path.isEmpty())
        if (auto bundle = VRNSorvinaCore::bundle())
            path =
                bundle->pathForResource(QFileInfo(name).completeBaseName(), QStringLiteral("svg"));
    if (path.isEmpty())
        return nullptr;
    // The balls are 14 points across.
    const QImage rendered = QIcon(path).pixmap(14, 14).toImage();
    if (rendered.isNull())
        return nullptr;
    auto image = std::make_shared<platform::Image>(platform::Image::fromQImage(rendered));
    cache.insert(name, image);
    return image;
}

// Fills m_kinds, from which the handles are later made, so it has to run before any view is given
// handles. What is set here is the default for all handles of a kind; image and position are then
// adjusted on the individual handle.
void KPLFrameGrabpointController::initializeGrabpoints()
{
    struct KindSpec
    {
        quint64 identifier;
        const char *nameKey;
        QString image;
        VRNCursorPtr cursor;
    };
    const KindSpec specs[] = {
        {KPLPipeToGrabpointIdentifier, "PipeToGrabName", VRNGrayPipeBallImage,
         VRNAppKit::pipingCursor()},
        {KPLPipeFromGrabpointIdentifier, "PipeFromGrabName", VRNGrayPipeBallImage,
         VRNAppKit::pipingCursor()},
        {KPLMediaLinkGrabpointIdentifier, "MediaLinkGrabName", VRNChainImage,
         platform::Cursor::pointingHandCursor()},
    };
    for (const KindSpec &spec : specs) {
        auto kind = VRNGrabpoint::createWithDefaultSize({0, 0});
        kind->setIdentifier(spec.identifier);
        kind->setName(grabpointsText(QString::fromLatin1(spec.nameKey)));
        // A missing image does not stop the kind from being registered; it just stays without a
        // default image.
        if (auto image = imageNamed(spec.image))
            kind->setDefaultImage(image);
        kind->setDefaultCursor(spec.cursor);
        kind->setDefaultFlags(0x7c00);
        kind->setStyle(quint64(VRNGrabpointStyle::Image));
        kind->setOperationMask(0);
        kind->setShadow(std::nullopt);
        // compareGrabpointByPriority recognises this controller's kinds by their owner.
        kind->setOwner(self());
        // The media link works through an action of its own. The pipe handles have none, as their
        // clicks are dealt with in grabpointClicked.
        if (spec.identifier == KPLMediaLinkGrabpointIdentifier)
            kind->setAction(QStringLiteral("showMediaInfo:"));
        m_kinds.insert(spec.identifier, kind);
    }
}

// Null for an identifier that was never registered.
VRNGrabpointPtr KPLFrameGrabpointController::grabpointForIdentifier(quint64 identifier) const
{
    return m_kinds.value(identifier);
}

// Handles of this controller are ordered by identifier: first 3 and second 5 give ascending, first
// 5 and second 3 give descending. Equal identifiers also give ascending, so "same" is never
// returned. Only the owner of the second one is looked at, and a foreign second one gives
// ascending whatever its identifier.
int KPLFrameGrabpointController::compareGrabpointByPriority(const VRNGrabpoint &first,
                                                            const VRNGrabpoint &second) const
{
    if (second.owner().get() != this)
        return VRNOrderedAscending;
    return second.identifier() < first.identifier() ? VRNOrderedDescending : VRNOrderedAscending;
}

// Picks the ball that shows the state of one end of the pipe. The pipe-from end depends on the
// predecessor flag alone, while the pipe-to end also reflects how the content fits. Null for other
// identifiers, and when the image cannot be loaded; callers then keep the image the handle has.
VRNImagePtr KPLFrameGrabpointController::flowGrabImageForGrabpointIdentifier(
    quint64 identifier, KPLContentFlowState flowState, unsigned pipingFlags)
{
    if (identifier == KPLPipeFromGrabpointIdentifier)
        return imageNamed((pipingFlags & KPLPipeableHasPredecessor) ? VRNGrayForwardBallImage
                                                                    : VRNGrayPipeBallImage);
    if (identifier != KPLPipeToGrabpointIdentifier)
        return nullptr;
    // The successor is tested before the flow state, so a linked frame shows the forward ball even
    // when its own state is Empty or Overflow. The green and red balls appear only at the open end
    // of a pipe.
    if (pipingFlags & KPLPipeableHasSuccessor)
        return imageNamed(VRNGrayForwardBallImage);
    if (flowState == KPLContentFlowState::Empty)
        return imageNamed(VRNGreenMinusBallImage);
    if (flowState == KPLContentFlowState::Overflow)
        return imageNamed(VRNRedPlusBallImage);
    return imageNamed(VRNGrayPipeBallImage);
}

// Adds the conditions for normal use, an unprotected view that is not being edited, on top of the
// selection test in addFrameGrabpointsToView.
void KPLFrameGrabpointController::addGrabpointsToView(KPXAbstractView &view)
{
    if (view.checkViewFlag(kViewProtected) || view.editState() != KPXEditState::Closed)
        return;
    addFrameGrabpointsToView(view);
}

void KPLFrameGrabpointController::addFrameGrabpointsToView(KPXAbstractView &view)
{
    if (!view.isSelected())
        return;
    addPipeGrabpointsToView(view);
    addMediaLinkGrabpointToView(view);
}

namespace {

// Makes one handle of a kind for one view. The user is what later callbacks use to find the view
// again, since the delegate is a single controller shared by all frames and holds no view itself.
VRNGrabpointRepresentationPtr makeHandle(const VRNGrabpointPtr &kind, const platform::Point &at,
                                         KPXAbstractView &view,
                                         const std::shared_ptr<VRNGrabpointDelegate> &delegate)
{
    auto handle = VRNGrabpointRepresentation::createRepresentationOfWithDefaultSize<
        VRNGrabpointRepresentation>(kind, at);
    handle->setDelegate(delegate);
    handle->setUser(view.self());
    handle->changeFlag(VRNGrabpointFlag::Fixed, view.checkViewFlag(kViewProtected));
    return handle;
}

} // namespace

void KPLFrameGrabpointController::addPipeGrabpointsToView(KPXAbstractView &view)
{
    if (!representationOfView(view))
        return;
    KPLContentFlowState flowState = KPLContentFlowState::NotLaidOut;
    unsigned pipingFlags = 0;
    // Frames whose content cannot be piped get neither pipe handle.
    if (!pipingStateOfView(view, &flowState, &pipingFlags))
        return;
    const platform::Rect b = view.pathBounds();
    const auto delegate = std::static_pointer_cast<KPLFrameGrabpointController>(self());
    auto pipeTo =
        makeHandle(m_kinds.value(KPLPipeToGrabpointIdentifier), pipeToPosition(b), view, delegate);
    // The image is set on the handle, not on the kind, because the kind is shared by the handles
    // of all frames.
    if (auto image = flowGrabImageForGrabpointIdentifier(KPLPipeToGrabpointIdentifier, flowState,
                                                         pipingFlags))
        pipeTo->setImage(image);
    view.addForegroundGrabpoint(pipeTo);
    auto pipeFrom = makeHandle(m_kinds.value(KPLPipeFromGrabpointIdentifier), pipeFromPosition(b),
                               view, delegate);
    if (auto image = flowGrabImageForGrabpointIdentifier(KPLPipeFromGrabpointIdentifier, flowState,
                                                         pipingFlags))
        pipeFrom->setImage(image);
    view.addForegroundGrabpoint(pipeFrom);
}

// The chain appears only when the content is media and its proxy has an accessible bookmark. Each
// step may be missing, for instance in an empty frame, and then no handle is added.
void KPLFrameGrabpointController::addMediaLinkGrabpointToView(KPXAbstractView &view)
{
    auto frame = representationOfView(view);
    auto contentRep = frame ? frame->contentRepresentation() : nullptr;
    auto content = contentRep ? contentRep->content() : nullptr;
    if (!content)
        return;
    auto *media = platform::cachedCast<KPLMediaContentType>(contentRep->contentTypeHandler());
    auto proxy = media ? media->mediaProxyOfContent(content.get()) : nullptr;
    if (!proxy || !proxy->hasAccessibleBookmark())
        return;
    view.addForegroundGrabpoint(makeHandle(
        m_kinds.value(KPLMediaLinkGrabpointIdentifier), mediaLinkPosition(view.pathBounds()), view,
        std::static_pointer_cast<KPLFrameGrabpointController>(self())));
}

// Brings an existing handle up to date with its view. It uses the same position helpers as the
// methods that add handles; if the two differed, a handle would jump at its first update.
void KPLFrameGrabpointController::updateGrabpointOfOwner(Handle &handle,
                                                         const platform::ObjectPtr &owner)
{
    auto *view = platform::cachedCast<KPLFrameView>(owner.get());
    if (!view)
        return;
    const platform::Rect b = view->pathBounds();
    switch (handle.identifier()) {
    case KPLMediaLinkGrabpointIdentifier:
        handle.setPosition(mediaLinkPosition(b));
        break;
    case KPLPipeFromGrabpointIdentifier:
    case KPLPipeToGrabpointIdentifier: {
        KPLContentFlowState flowState = KPLContentFlowState::NotLaidOut;
        unsigned pipingFlags = 0;
        // When the content can no longer be piped, the handle keeps its present image and
        // position.
        if (!representationOfView(*view) || !pipingStateOfView(*view, &flowState, &pipingFlags))
            break;
        if (auto image =
                flowGrabImageForGrabpointIdentifier(handle.identifier(), flowState, pipingFlags))
            handle.setImage(image);
        handle.setPosition(handle.identifier() == KPLPipeToGrabpointIdentifier
                               ? pipeToPosition(b)
                               : pipeFromPosition(b));
        break;
    }
    default:
        break;
    }
}

// Works as a switch: the first click enters the piping mode for this end, and another click while
// that mode is active leaves it. The result tells whether the click was used up, which holds for
// every pipe handle click even if no mode could be entered.
bool KPLFrameGrabpointController::grabpointClicked(Handle &handle, quint64 modifierFlags)
{
    const quint64 identifier = handle.identifier();
    // The test relies on the order of the identifiers: neither pipe handle may lie above
    // KPLPipeFromGrabpointIdentifier. Whatever passes and is not pipe-to is treated as pipe-from
    // below.
    if (identifier > KPLPipeFromGrabpointIdentifier)
        return false;
    // A command click on the pipe-to handle is swallowed without touching the edit modes.
    if (identifier == KPLPipeToGrabpointIdentifier && (modifierFlags & kCommandFlag))
        return true;
    auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto active = manager->activeEditMode();
    const QString sub = identifier == KPLPipeToGrabpointIdentifier
                            ? VRNPipingToEditModeIdentifier
                            : VRNPipingFromEditModeIdentifier;
    auto found = manager->editModeWithIdentifier(VRNPipingEditModeGroupIdentifier, sub);
    // Only the mode is compared, not the frame, so a click on the matching handle of a different
    // frame also ends the mode.
    if (found && found == active) {
        found->popFromStack();
        return true;
    }
    // Asked for without a sub-identifier, the manager gives the group mode, which takes the start
    // frame on behalf of its piping-to and piping-from modes.
    const auto groupMode = manager->editModeWithIdentifier(VRNPipingEditModeGroupIdentifier);
    auto *group = dynamic_cast<KPLPipingEditModeProtocol *>(groupMode.get());
    if (!group || !found)
        return true;
    auto *view = userViewOf(handle);
    // Handed over before the mode is pushed, so that the start frame is known from the moment the
    // mode becomes active. It is set even when null, which clears the frame of an earlier click.
    group->setStartRepresentation(
        view ? platform::cachedPointerCast<KPLFrameRepresentation>(representationOfView(*view))
             : nullptr);
    manager->pushEditModeToStack(found, active);
    return true;
}

// Finds the content behind a handle for validation and for the auto-piping commands. Null covers a
// lost view, an empty frame and content that cannot be piped. The flags are optional and are
// written only on success.
std::shared_ptr<KPLContentRepresentation>
KPLFrameGrabpointController::contentRepresentationForGrabRep(const Handle &handle,
                                                             unsigned *pipingFlags)
{
    auto *view = userViewOf(handle);
    auto frame = view ? representationOfView(*view) : nullptr;
    if (!frame)
        return nullptr;
    KPLContentTypeHandler *handler = nullptr;
    bool pipeable = false;
    auto contentRep = frame->getContentInfo(nullptr, &handler, &pipeable, nullptr);
    auto *pipeHandler = platform::cachedCast<KPLPipeableContentTypeProtocol>(handler);
    if (!contentRep || !pipeHandler || !pipeable)
        return nullptr;
    if (pipingFlags)
        *pipingFlags = pipeHandler->flagsOfPipeableContentRepresentation(contentRep.get());
    return contentRep;
}

// Decides whether a menu action applies to the handle it was opened on. Actions it does not know
// are allowed; the four piping actions need a handle with pipeable content.
bool KPLFrameGrabpointController::validateAction(const QString &action, Handle *handle,
                                                 bool *checked) const
{
    const bool cut =
        action == QLatin1String("cutPipe:") || action == QLatin1String("cutPipeAndContent:");
    const bool supply = action == QLatin1String("toggleAutoSupply:");
    const bool discharge = action == QLatin1String("toggleAutoDischarge:");
    if (!cut && !supply && !discharge)
        return true;
    if (!handle)
        return false;
    unsigned flags = 0;
    auto contentRep = contentRepresentationForGrabRep(*handle, &flags);
    if (!contentRep)
        return false;
    const bool from = handle->identifier() == KPLPipeFromGrabpointIdentifier;
    const bool to = handle->identifier() == KPLPipeToGrabpointIdentifier;
    // A cut needs a link on the handle's own side. The first frame of a chain has a successor but
    // no predecessor, so its pipe-to handle offers the cut and its pipe-from handle does not.
    if (cut)
        return (from && (flags & KPLPipeableHasPredecessor)) ||
               (to && (flags & KPLPipeableHasSuccessor));
    // Filled in for the toggle actions alone, and even when the handle is the wrong one for the
    // action; callers should start with false.
    if (checked)
        *checked = supply ? contentRep->hasAutoPipeSupply() : contentRep->hasAutoPipeDischarge();
    return supply ? from : to;
}

// Builds a fresh menu for a pipe handle and returns null for handles with a higher identifier. The
// menu has no parent and passes to the caller.
QMenu *KPLFrameGrabpointController::grabpointContextMenuForEvent(Handle &handle,
                                                                 const platform::Event *)
{
    if (handle.identifier() > KPLPipeFromGrabpointIdentifier)
        return nullptr;
    auto *menu = new QMenu;
    // Shared pointers to the controller and the handle go into the menu's connections, so both
    // stay alive while an entry can still be triggered, even if the view drops the handle in the
    // meantime.
    const auto keep = std::static_pointer_cast<KPLFrameGrabpointController>(self());
    const auto handlePtr =
        std::static_pointer_cast<VRNGrabpointRepresentation>(handle.shared_from_this());
    auto add = [&](const char *title, const QString &action,
                   void (KPLFrameGrabpointController::*method)(Handle *)) {
        QAction *item = menu->addAction(grabpointsText(QString::fromLatin1(title)));
        // The tooltip key is the title key with a suffix: "CTMPipingGrabCut" looks up
        // "CTMPipingGrabCutToolTip". A new entry therefore needs both strings.
        item->setToolTip(grabpointsText(QString::fromLatin1(title) + QStringLiteral("ToolTip")));
        bool checked = false;
        // Enabled and checked states are worked out once, while the menu is built, and do not
        // follow later changes of the pipe.
        item->setEnabled(validateAction(action, handlePtr.get(), &checked));
        // The prefix of the action name decides whether an entry carries a check mark, so the
        // naming of new actions matters.
        if (action.startsWith(QLatin1String("toggle"))) {
            item->setCheckable(true);
            item->setChecked(checked);
        }
        // With the menu as context object, the connection ends when the menu is destroyed, which
        // also releases the captured pointers.
        QObject::connect(item, &QAction::triggered, menu,
                         [keep, handlePtr, method] { ((*keep).*method)(handlePtr.get()); });
    };
    add("CTMPipingGrabCut", QStringLiteral("cutPipe:"), &KPLFrameGrabpointController::cutPipe);
    add("CTMPipingGrabCutWithContent", QStringLiteral("cutPipeAndContent:"),
        &KPLFrameGrabpointController::cutPipeAndContent);
    menu->addSeparator();
    if (handle.identifier() == KPLPipeFromGrabpointIdentifier)
        add("CTMPipingGrabAutoSupply", QStringLiteral("toggleAutoSupply:"),
            &KPLFrameGrabpointController::toggleAutoSupply);
    else
        add("CTMPipingGrabAutoDischarge", QStringLiteral("toggleAutoDischarge:"),
            &KPLFrameGrabpointController::toggleAutoDischarge);
    return menu;
}

// Cuts the link at the handle's side of the frame: before the frame for pipe-from, after it
// otherwise. The callback only prepares the command; processing is left to
// createAndProcessCommandOfClass, and an error from either comes back through the same variable.
void KPLFrameGrabpointController::cutPipe(Handle *handle)
{
    if (!handle) {
        platform::beep();
        return;
    }
    auto *view = userViewOf(*handle);
    auto frame = view ? representationOfView(*view) : nullptr;
    if (!frame)
        return;
    const bool from = handle->identifier() == KPLPipeFromGrabpointIdentifier;
    platform::Error error;
    if (!VRNAppKit::createAndProcessCommandOfClass(
            VRNShapeRepresentationCutPipeCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                auto cut = std::static_pointer_cast<VRNShapeRepresentationCutPipeCmd>(command);
                return from ? cut->prepareToCutBefore(frame, false, e)
                            : cut->prepareToCutAfter(frame, e);
            },
            &error))
        presentOnView(*handle, error);
}

// Cuts the content together with the pipe. Unlike cutPipe it works on the content representation
// and needs a shape view, because the place of the cut is determined from the content view.
void KPLFrameGrabpointController::cutPipeAndContent(Handle *handle)
{
    if (!handle) {
        platform::beep();
        return;
    }
    auto *view = userViewOf(*handle);
    auto *shapeView = platform::cachedCast<KPLShapeRepresentationView>(view);
    auto frame = view ? representationOfView(*view) : nullptr;
    if (!frame || !shapeView)
        return;
    KPLContentTypeHandler *handler = nullptr;
    auto contentRep = frame->getContentInfo(nullptr, &handler, nullptr, nullptr);
    auto *pipeHandler = platform::cachedCast<KPLPipeableContentTypeProtocol>(handler);
    if (!contentRep || !pipeHandler)
        return;
    const bool from = handle->identifier() == KPLPipeFromGrabpointIdentifier;
    // There is nothing to cut before the first or after the last representation of a pipe, so the
    // call ends quietly.
    if (from ? contentRep->isFirstInPipe() : contentRep->isLastInPipe())
        return;
    auto contentView = shapeView->contentRepresentationView();
    // The side asked for here has to match the prepare call below: a "before" index goes with
    // prepareToCutBefore, an "after" index with prepareToCutAfter.
    const qint64 index = pipeHandler->contentCutIndexForContentRepresentationView(
        contentView.get(), from ? KPLContentCutBefore : KPLContentCutAfter);
    platform::Error error;
    if (!VRNAppKit::createAndProcessCommandOfClass(
            VRNContentRepresentationCutPipeCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                auto cut = std::static_pointer_cast<VRNContentRepresentationCutPipeCmd>(command);
                return from ? cut->prepareToCutBefore(contentRep, index, nullptr, nullptr, false, e)
                            : cut->prepareToCutAfter(contentRep, index, nullptr, nullptr, e);
            },
            &error))
        presentOnView(*handle, error);
}

namespace {

// Switches the automatic supply (pipe-from handle) or discharge (pipe-to
// handle) of the handle's frame as one command; the other handle does
// nothing.
void toggleAutoPiping(VRNGrabpointRepresentation *handle, bool supply)
{
    if (!handle) {
        platform::beep();
        return;
    }
    auto contentRep =
        KPLFrameGrabpointController::contentRepresentationForGrabRep(*handle, nullptr);
    const quint64 wanted = supply ? KPLPipeFromGrabpointIdentifier : KPLPipeToGrabpointIdentifier;
    // Supply belongs to the pipe-from end and discharge to the pipe-to end, the same pairing that
    // validateAction uses to enable the entries.
    if (!contentRep || handle->identifier() != wanted)
        return;
    platform::Error error;
    if (!VRNAppKit::createAndProcessCommandOfClass(
            VRNContentRepresentationAutoPipingCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                auto autoPiping =
                    std::static_pointer_cast<VRNContentRepresentationAutoPipingCmd>(command);
                // The new value is the opposite of the present one, read when the command is
                // prepared: with supply on, the command is given false. The state may have changed
                // since the menu was built, and the check mark is not consulted.
                return supply ? autoPiping->prepareWithContentRepresentation(
                                    contentRep, !contentRep->hasAutoPipeSupply(), e)
                              : autoPiping->prepareWithContentRepresentationAutoDischarge(
                                    contentRep, !contentRep->hasAutoPipeDischarge(), e);
            },
            &error))
        presentOnView(*handle, error);
}

} // namespace

// A thin member for each direction, since the context menu stores its targets as member pointers
// that take nothing but the handle.
void KPLFrameGrabpointController::toggleAutoSupply(Handle *handle)
{
    toggleAutoPiping(handle, true);
}

void KPLFrameGrabpointController::toggleAutoDischarge(Handle *handle)
{
    toggleAutoPiping(handle, false);
}
