/*
 * Reads and writes one key path across a list of inspected objects. Reading goes through
 * sharedValue, which reduces the objects' values to one value or to the multiple-values marker.
 * Writing goes through writeValue, which splits the path at its last dot, resolves the front part
 * to holders with objectsAtKeyPath and picks a command route by the kind of holder. Nothing is
 * stored here between calls, so selection changes need no reset.
 */
#include "DDVInspectedValues.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameController/KPLFrameController.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLFrameStyleViewModel/VRNKPLFrameStyleViewModel.h"

#include "AppKit/Inspectors/VRNInspectedObjectsController.h"
#include "Commands/ApplicationCommands.h"

#include "Runtime/Error.h"

using namespace platform;

namespace ddvinspected {

QList<ObjectPtr> frameControllersOfViews(const QList<ObjectPtr> &views)
{
    QList<ObjectPtr> controllers;
    for (const ObjectPtr &object : views) {
        const auto *view = dynamic_cast<KPLFrameView *>(object.get());
        // Null entries, views of another class and views without a controller drop out, so
        // positions in the result need not match positions in the input.
        if (KPLFrameController *controller = view ? view->frameController() : nullptr)
            controllers.append(controller->self());
    }
    return controllers;
}

std::shared_ptr<KPLDoc> documentModelOf(const std::shared_ptr<Document> &document)
{
    const auto layoutDocument = std::dynamic_pointer_cast<VRNDocument>(document);
    return layoutDocument ? layoutDocument->model() : nullptr;
}

ObjectPtr currentFrameStyleViewModel(const std::shared_ptr<KPLDoc> &documentModel)
{
    std::shared_ptr<KPLGenericStyleManager> manager =
        documentModel ? documentModel->frameStyleManager() : nullptr;
    if (!manager)
        manager = KPLDefaultStyleManager<KPLFrameStyleManager>();
    const KPLGenericStylePtr style = manager ? manager->currentStyle() : nullptr;
    if (!style)
        return nullptr;
    return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLFrameStyleViewModel>(style);
}

namespace {

// Objects are compared by identity. If just one side holds an object the two differ, because the
// other side is null; QVariant equality decides only when neither side holds one.
bool sameInspectedValue(const QVariant &a, const QVariant &b)
{
    const ObjectPtr first = objectFromVariant(a);
    const ObjectPtr second = objectFromVariant(b);
    if (first || second)
        return first == second;
    return a == b;
}

} // namespace

QVariant sharedValue(const QList<ObjectPtr> &objects, const QString &keyPath)
{
    QVariant shared;
    // The flag is separate from shared because an invalid first value counts as a value too: an
    // invalid value followed by 5 gives the marker, not 5.
    bool first = true;
    for (const ObjectPtr &object : objects) {
        if (!object)
            continue;
        const QVariant value = object->valueForKeyPath(keyPath);
        if (first) {
            shared = value;
            first = false;
        } else if (!sameInspectedValue(shared, value)) {
            return VRNInspectedObjectsController::multipleValuesMarker();
        }
    }
    return shared;
}

bool isMultiple(const QVariant &value)
{
    return VRNInspectedObjectsController::isMultipleValues(value);
}

QString visibilityKeyPath(bool inspectsFrameStyle, const QString &key)
{
    // For a frame controller "outlineVisiblyState" becomes "representation.outlineVisiblyState";
    // writeValue later splits that again at the dot.
    return inspectsFrameStyle ? key : QStringLiteral("representation.") + key;
}

QList<ObjectPtr> objectsAtKeyPath(const QList<ObjectPtr> &objects, const QString &keyPath)
{
    // The list comes back unchanged here, without the null and duplicate filtering done below.
    if (keyPath.isEmpty())
        return objects;
    QList<ObjectPtr> holders;
    for (const ObjectPtr &object : objects) {
        if (!object)
            continue;
        const ObjectPtr holder = objectFromVariant(object->valueForKeyPath(keyPath));
        // Several objects may lead to the same holder. Listing it once keeps a write from setting
        // it twice.
        if (holder && !holders.contains(holder))
            holders.append(holder);
    }
    return holders;
}

bool writeValue(const QList<ObjectPtr> &objects, const QString &keyPath, const QVariant &value,
                Error *error)
{
    // "representation.interiorVisiblyState" gives the key "interiorVisiblyState" and the holder
    // path "representation". A path without a dot is itself the key, and its empty holder path
    // makes the objects the holders.
    const qsizetype dot = keyPath.lastIndexOf(QLatin1Char('.'));
    const QString key = dot < 0 ? keyPath : keyPath.mid(dot + 1);
    const QList<ObjectPtr> holders =
        objectsAtKeyPath(objects, dot < 0 ? QString() : keyPath.left(dot));
    if (holders.isEmpty())
        return true;
    // Frame controllers write their frames' keys: all frames in one command.
    QList<ObjectPtr> frames;
    for (const ObjectPtr &holder : holders)
        if (auto *controller = dynamic_cast<KPLFrameController *>(holder.get()))
            if (const auto frame = controller->frameRepresentation())
                frames.append(frame);
    // Each holder adds at most one frame, so equal sizes mean that each holder is a frame
    // controller with a frame. A mixed list takes the routes further down.
    if (!frames.isEmpty() && frames.size() == holders.size()) {
        if (KPLFrameController::frameKeys().contains(key))
            return VRNSetPropertyCmd::processSetPropertyCmdWithValue(value, key, frames, error);
        // Content settings: each controller runs its own command; together
        // they are one step.
        return VRNAppKit::processCommandSequenceWithBlock(
            [&](const VRNCommandSequencePtr &, Error *) {
                for (const ObjectPtr &holder : holders)
                    holder->setValueForKey(value, key);
                return true;
            },
            error);
    }
    // The first holder's class chooses this route, and that holder then receives the whole list.
    if (auto *setter = dynamic_cast<QORReportingValueSetter *>(holders.first().get()))
        return setter->setValueForKeyOfObjects(holders, value, key, error);
    // Model objects (the frames themselves): one command for all.
    return VRNSetPropertyCmd::processSetPropertyCmdWithValue(value, key, holders, error);
}

} // namespace ddvinspected
