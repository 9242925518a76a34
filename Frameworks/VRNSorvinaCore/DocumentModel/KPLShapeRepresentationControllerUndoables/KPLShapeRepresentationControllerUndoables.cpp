#include "KPLShapeRepresentationControllerUndoables.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

namespace KPLShapeRepresentationControllerUndoables {

namespace {

template <typename Operation>
void registerInverse(platform::UndoManager &undoManager, const void *document, Operation operation)
{
    undoManager.registerUndo(document, [manager = undoManager.weak_from_this(), operation] {
        if (auto live = std::static_pointer_cast<platform::UndoManager>(manager.lock()))
            operation(*live);
    });
    undoManager.setActionName(undoManager.isUndoing() ? undoManager.undoActionName()
                                                      : undoManager.redoActionName());
}

using ColorGetter = std::shared_ptr<KPLColor> (KPLShapeRepresentation::*)() const;
using ColorSetter = void (KPLShapeRepresentation::*)(const std::shared_ptr<KPLColor> &);

void setColor(platform::UndoManager &undoManager, const void *document,
              const KPLShapeRepresentationPtr &shape, const std::shared_ptr<KPLColor> &color,
              ColorGetter get, ColorSetter set)
{
    if (!shape)
        return;
    const std::shared_ptr<KPLColor> old = (shape.get()->*get)();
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
    const auto content = shape->contentRepresentation();
    const platform::Rect oldShapeBounds = shape->pathBounds();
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
    shape->setTransformPrefix(shapePrefix ? shapePrefix->copy() : nullptr, KPLTransformModeKeep);
    shape->setPathBounds(shapeBounds, 0);
    if (content) {
        content->setTransformPrefix(contentPrefix ? contentPrefix->copy() : nullptr,
                                    KPLTransformModeKeep);
        content->setPathBounds(contentBounds, 0);
    }
}

} // namespace KPLShapeRepresentationControllerUndoables
