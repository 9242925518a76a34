/*
 * Exposes a frame's wrap settings and name as key-value properties of the frame's view controller.
 * The class definition walks frameKeys and gives every key a getter through frameValue, and a
 * setter through setFrameValue where the key is in the writable list. Reads go straight to the
 * frame or its content representation, while writes become a property command on the frame. Edits
 * of the frame come back through kplRepresentationEdited, which refreshes a selected view before
 * the superclass sees them.
 */
#include "KPLFrameController.h"

#include "KPLFrameView.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Log.h"

namespace {

// Made when first asked for: the class is defined while other files' objects
// are still being initialised (and this file may be compiled with them).
const QStringList &writableFrameKeys()
{
    static const QStringList keys{QStringLiteral("contentFlowMode"),
                                  QStringLiteral("invertedContentFlow"),
                                  QStringLiteral("topContentFlowDistance"),
                                  QStringLiteral("bottomContentFlowDistance"),
                                  QStringLiteral("leftContentFlowDistance"),
                                  QStringLiteral("rightContentFlowDistance"),
                                  QStringLiteral("name")};
    return keys;
}

// Kept apart from the other keys because its value lives on the content representation, under the
// name isProportional, so both the dependency path and frameValue have to treat it specially.
QString proportionalKey()
{
    return QStringLiteral("isContentProportional");
}

} // namespace

PLATFORM_DEFINE_CLASS(KPLFrameController, [](platform::Class &c) {
    c.setVersion(1);
    for (const QString &key : KPLFrameController::frameKeys()) {
        platform::PropertyAccessor accessor;
        // The key is captured by value because the accessor outlives this pass of the loop.
        accessor.get = [key](const platform::Object &object) {
            return static_cast<const KPLFrameController &>(object).frameValue(key);
        };
        if (writableFrameKeys().contains(key))
            accessor.set = [key](platform::Object &object, const QVariant &value) {
                static_cast<KPLFrameController &>(object).setFrameValue(value, key);
            };
        c.addProperty(key, std::move(accessor));
        c.addKeyPathsAffecting(
            key, {key == proportionalKey()
                      ? QStringLiteral("representation.contentRepresentation.isProportional")
                      : QStringLiteral("representation.") + key});
    }
})

const QStringList &KPLFrameController::frameKeys()
{
    // The three read-only keys come first, then the seven writable ones, ten in all. A key added
    // to the writable list is thus published without a change here.
    static const QStringList keys = [] {
        QStringList all{proportionalKey(), QStringLiteral("isRectangularFlowMode"),
                        QStringLiteral("isFlowAroundActive")};
        all += writableFrameKeys();
        return all;
    }();
    return keys;
}

QString KPLFrameController::viewClassName() const
{
    return KPLFrameView::staticClass().name();
}

std::shared_ptr<KPLFrameRepresentation> KPLFrameController::frameRepresentation() const
{
    return platform::cachedPointerCast<KPLFrameRepresentation>(controlledObject());
}

KPLFrameView *KPLFrameController::frameView() const
{
    return platform::cachedCast<KPLFrameView>(view().get());
}

QVariant KPLFrameController::frameValue(const QString &key) const
{
    const auto frame = frameRepresentation();
    if (!frame)
        return {};
    if (key == proportionalKey()) {
        const auto content = frame->contentRepresentation();
        // A frame without content reads as false, whereas a missing frame gives an invalid value
        // above.
        return content ? QVariant(content->isProportional()) : QVariant(false);
    }
    return frame->valueForKey(key);
}

void KPLFrameController::setFrameValue(const QVariant &value, const QString &key)
{
    const auto frame = frameRepresentation();
    if (!frame || !writableFrameKeys().contains(key))
        return;
    platform::Error error;
    // The caller gets no result, so a failed write shows up in the log alone.
    if (!VRNSetPropertyCmd::processSetPropertyCmdWithValue(value, key, frame, &error))
        platform::log(QStringLiteral("Could not set property %1 of %2. Error:%3")
                          .arg(key, frame->description(), error.localizedDescription()));
}

void KPLFrameController::kplRepresentationEdited(KPLObject *object)
{
    auto *frame = platform::cachedCast<KPLFrameRepresentation>(object);
    const auto shown = view();
    if (frame && shown && shown->isSelected() &&
        frame->editFlagsForClass(KPLFrameRepresentation::staticClass())) {
        // The wrap path is part of a selected frame's edit extent.
        shown->setNeedsDisplay();
        // The redraw is requested on both sides of this call: once for the extent that held the
        // old wrap path, once for the recalculated one. With the second request alone, parts of a
        // larger old path could stay on screen.
        shown->invalidateOversizes();
        shown->setNeedsDisplay();
    }
    Super::kplRepresentationEdited(object);
}
