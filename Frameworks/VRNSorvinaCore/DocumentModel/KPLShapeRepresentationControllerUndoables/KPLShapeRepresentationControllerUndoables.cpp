/*
 * Applies overprint colours and geometry to a shape so that they can be undone, by having each
 * change register a call to its own function with the values read beforehand. When the undo
 * manager runs that call, the function again reads what is current and registers it, which gives
 * redo without separate code. The three colour functions share one helper; the geometry function
 * follows the same pattern for frame and content together. In both, reading and registering must
 * come before the first change.
 */
#include "KPLShapeRepresentationControllerUndoables.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLUndoRegistration/KPLUndoRegistration.h"

namespace KPLShapeRepresentationControllerUndoables {

namespace {

// The step keeps its name whichever way it runs (the undo manager carries
// it over).
template <typename Operation>
void registerInverse(platform::UndoManager &undoManager, const void *document, Operation operation)
{
    KPLRegisterUndoInverse(undoManager, document, std::move(operation));
}

using ColorGetter = std::shared_ptr<KPLColor> (KPLShapeRepresentation::*)() const;
using ColorSetter = void (KPLShapeRepresentation::*)(const std::shared_ptr<KPLColor> &);

// Takes the property as a getter and setter pair so that the registered action can call this same
// function again. Going from red to blue registers red; undoing then reads blue, registers it for
// redo and sets red.
void setColor(platform::UndoManager &undoManager, const void *document,
              const KPLShapeRepresentationPtr &shape, const std::shared_ptr<KPLColor> &color,
              ColorGetter get, ColorSetter set)
{
    // Without a shape nothing is registered, so no empty undo step appears.
    if (!shape)
        return;
    // The old colour is not compared with the new one, so setting an equal colour still registers
    // a step.
    const std::shared_ptr<KPLColor> old = (shape.get()->*get)();
    // Capturing by value copies the shared pointers behind the reference parameters, which may be
    // gone when the action runs. The manager comes in as an argument instead of being captured.
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        setColor(manager, document, shape, old, get, set);
    });
    (shape.get()->*set)(color);
}

} // namespace

void setLineOverprintColor(platform::UndoManager &undoManager, const void *document,
                           const KPLShapeRepresentationPtr &shape,
                           const std::shared_ptr<KPLColor> &color)
{
    // Getter and setter must belong to the same property; a mixed pair would make undo write one
    // property's value into another.
    setColor(undoManager, document, shape, color, &KPLShapeRepresentation::lineOverprintColor,
             &KPLShapeRepresentation::setLineOverprintColor);
}

void setFillOverprintColor(platform::UndoManager &undoManager, const void *document,
                           const KPLShapeRepresentationPtr &shape,
                           const std::shared_ptr<KPLColor> &color)
{
    setColor(undoManager, document, shape, color, &KPLShapeRepresentation::fillOverprintColor,
             &KPLShapeRepresentation::setFillOverprintColor);
}

void setContentOverprintColor(platform::UndoManager &undoManager, const void *document,
                              const KPLShapeRepresentationPtr &shape,
                              const std::shared_ptr<KPLColor> &color)
{
    setColor(undoManager, document, shape, color, &KPLShapeRepresentation::contentOverprintColor,
             &KPLShapeRepresentation::setContentOverprintColor);
}

void setGeometry(platform::UndoManager &undoManager, const void *document,
                 const KPLShapeRepresentationPtr &shape, const platform::Rect &shapeBounds,
                 const VRNTransformPrefixPtr &shapePrefix, const platform::Rect &contentBounds,
                 const VRNTransformPrefixPtr &contentPrefix)
{
    if (!shape)
        return;
    // All old values are read before any change, because setting the frame's transform also moves
    // the content and a later reading would record the shifted place. The content itself is not
    // captured by the action, which looks it up anew when it runs.
    const auto content = shape->contentRepresentation();
    const platform::Rect oldShapeBounds = shape->pathBounds();
    // A copy keeps the undo value fixed even if the shape's own prefix object is edited later.
    const VRNTransformPrefixPtr oldShapePrefix = shape->transformPrefix()->copy();
    const platform::Rect oldContentBounds = content ? content->pathBounds() : platform::Rect();
    const VRNTransformPrefixPtr oldContentPrefix =
        content ? content->transformPrefix()->copy() : nullptr;
    registerInverse(undoManager, document, [=](platform::UndoManager &manager) {
        setGeometry(manager, document, shape, oldShapeBounds, oldShapePrefix, oldContentBounds,
                    oldContentPrefix);
    });
    // The frame first: changing its transform moves the content to keep its
    // place, which the content's own values given then replace. (The other
    // order would leave the content shifted, and undo would not restore it.)
    KPLEditingScope bracket(*shape);
    // The shape receives its own copy, so that it shares no prefix object with the caller or with
    // the undo action. A null prefix is passed on as null.
    shape->setTransformPrefix(shapePrefix ? shapePrefix->copy() : nullptr, KPLTransformMode::Keep);
    shape->setPathBounds(shapeBounds, KPLTransformMode::Keep);
    if (content) {
        content->setTransformPrefix(contentPrefix ? contentPrefix->copy() : nullptr,
                                    KPLTransformMode::Keep);
        content->setPathBounds(contentBounds, KPLTransformMode::Keep);
    }
}

} // namespace KPLShapeRepresentationControllerUndoables
