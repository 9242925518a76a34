#pragma once

#include "Runtime/Object.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class KPLDoc;

namespace platform {
class Document;
class Error;
} // namespace platform

// What the frame and wrap panes share: turning selected frame views into
// frame controllers, the current frame style that stands in for an empty
// selection, and reading and writing one key path of all inspected objects.
namespace ddvinspected {

// The controller of every frame view that has a frame controller, in order.
QList<platform::ObjectPtr> frameControllersOfViews(const QList<platform::ObjectPtr> &views);

// The model of a document of the layout program; null for anything else.
std::shared_ptr<KPLDoc> documentModelOf(const std::shared_ptr<platform::Document> &document);

// The view model of the current frame style of the document's frame style
// manager (the application's default manager without one); null when there
// is no current style.
platform::ObjectPtr currentFrameStyleViewModel(const std::shared_ptr<KPLDoc> &documentModel);

// The value all objects share at the key path; the multiple-values marker of
// the inspected-objects controller when they differ; invalid without objects
// or when none has a value.
QVariant sharedValue(const QList<platform::ObjectPtr> &objects, const QString &keyPath);
bool isMultiple(const QVariant &value);

// The key path of a frame's own visibility flag ("interiorVisiblyState",
// "outlineVisiblyState", "shadowVisiblyState"): on the frame behind a frame
// controller, or the frame style view model's own key.
QString visibilityKeyPath(bool inspectsFrameStyle, const QString &key);

// The distinct objects at the key path (an empty path gives the objects).
QList<platform::ObjectPtr> objectsAtKeyPath(const QList<platform::ObjectPtr> &objects,
                                            const QString &keyPath);

// Writes the value at the key path of every object as one undo step: the
// holders of the last key are view models (one set-property command for
// all of them), frame controllers (one command on their frames for the
// frame's own keys, a sequence of the controllers' commands for the content
// settings) or model objects (one command on them).
// False with the error when the write failed; true when there was nothing
// to write to.
bool writeValue(const QList<platform::ObjectPtr> &objects, const QString &keyPath,
                const QVariant &value, platform::Error *error = nullptr);

} // namespace ddvinspected
