#include "KPLShapeRepresentationController.h"

#include "KPLShapeRepresentationView.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"
#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

#include "Runtime/Log.h"

namespace {
const QStringList writableShapeKeys{QStringLiteral("windingRule"),
                                    QStringLiteral("shape"),
                                    QStringLiteral("contentRepresentation"),
                                    QStringLiteral("lineStyle"),
                                    QStringLiteral("fillStyle"),
                                    QStringLiteral("lineOverprintColor"),
                                    QStringLiteral("fillOverprintColor"),
                                    QStringLiteral("contentOverprintColor")};
} // namespace

PLATFORM_DEFINE_CLASS(KPLShapeRepresentationController, [](platform::Class &c) {
    c.setVersion(1);
    for (const QString &key : KPLShapeRepresentationController::shapeKeys()) {
        platform::PropertyAccessor accessor;
        accessor.get = [key](const platform::Object &object) {
            return static_cast<const KPLShapeRepresentationController &>(object).shapeValue(key);
        };
        if (writableShapeKeys.contains(key))
            accessor.set = [key](platform::Object &object, const QVariant &value) {
                static_cast<KPLShapeRepresentationController &>(object).setShapeValue(value, key);
            };
        c.addProperty(key, std::move(accessor));
        c.addKeyPathsAffecting(key, {QStringLiteral("representation.") + key});
    }
    c.addProperty(QStringLiteral("shapeViewModel"),
                  &KPLShapeRepresentationController::shapeViewModel);
    c.addKeyPathsAffecting(QStringLiteral("shapeViewModel"), {QStringLiteral("shape")});
})

const QStringList &KPLShapeRepresentationController::shapeKeys()
{
    static const QStringList keys{QStringLiteral("isRectangular"),
                                  QStringLiteral("windingRule"),
                                  QStringLiteral("shape"),
                                  QStringLiteral("contentRepresentation"),
                                  QStringLiteral("hasPipeableContent"),
                                  QStringLiteral("contentType"),
                                  QStringLiteral("contentTypeHandler"),
                                  QStringLiteral("lineStyle"),
                                  QStringLiteral("fillStyle"),
                                  QStringLiteral("lineOverprintColor"),
                                  QStringLiteral("fillOverprintColor"),
                                  QStringLiteral("contentOverprintColor"),
                                  QStringLiteral("isEmpty")};
    return keys;
}

QString KPLShapeRepresentationController::viewClassName() const
{
    return KPLShapeRepresentationView::staticClass().name();
}

std::shared_ptr<KPLShapeRepresentation>
KPLShapeRepresentationController::shapeRepresentation() const
{
    return std::dynamic_pointer_cast<KPLShapeRepresentation>(controlledObject());
}

KPLShapeRepresentationView *KPLShapeRepresentationController::shapeView() const
{
    return dynamic_cast<KPLShapeRepresentationView *>(view().get());
}

std::shared_ptr<VRNKPLVectorShapeViewModel> KPLShapeRepresentationController::shapeViewModel() const
{
    const auto representation = shapeRepresentation();
    const std::shared_ptr<KPLVectorShape> shape =
        representation ? representation->shape() : nullptr;
    if (!shape) {
        m_shapeViewModel = {};
        return nullptr;
    }
    ShapeViewModelCache &cache = m_shapeViewModel;
    if (cache.viewModel && cache.shape.lock() == shape &&
        cache.creatorClassName == shape->creatorClassName() &&
        cache.shapeIdentifier == shape->shapeIdentifier())
        return cache.viewModel;
    std::shared_ptr<VRNKPLVectorShapeViewModel> viewModel;
    if (KPLVectorShapeCreatorProtocol *creator =
            shape->isManagedByCreator() ? shape->creator() : nullptr)
        viewModel = std::dynamic_pointer_cast<VRNKPLVectorShapeViewModel>(
            creator->vectorShapeViewModelForShape(*shape));
    if (!viewModel)
        viewModel = VRNKPLVectorShapeViewModel::viewModelForVectorShape(shape);
    cache = {shape, shape->creatorClassName(), shape->shapeIdentifier(), viewModel};
    return viewModel;
}

QVariant KPLShapeRepresentationController::shapeValue(const QString &key) const
{
    const auto shape = shapeRepresentation();
    return shape ? shape->valueForKey(key) : QVariant();
}

void KPLShapeRepresentationController::setShapeValue(const QVariant &value, const QString &key)
{
    const auto shape = shapeRepresentation();
    if (!shape)
        return;
    platform::Error error;
    if (!VRNSetPropertyCmd::processSetPropertyCmdWithValue(value, key, shape, &error))
        platform::log(QStringLiteral("Could not set property %1 of %2. Error:%3")
                          .arg(key, shape->description(), error.localizedDescription()));
}

bool KPLShapeRepresentationController::hasContent() const
{
    const auto shape = shapeRepresentation();
    return shape && shape->hasContent();
}

bool KPLShapeRepresentationController::hasValidContent() const
{
    const auto shape = shapeRepresentation();
    return shape && shape->hasValidContent();
}

bool KPLShapeRepresentationController::shouldOpenForContentEditing() const
{
    const auto shape = shapeRepresentation();
    if (!shape || shape->isProtected())
        return false;
    KPLShapeRepresentationView *shown = shapeView();
    const auto contentView = shown ? shown->contentRepresentationView() : nullptr;
    auto *contentController =
        contentView ? dynamic_cast<KPLRepresentationController *>(contentView->controller())
                    : nullptr;
    const auto representation = contentController
                                    ? std::dynamic_pointer_cast<KPLContentRepresentation>(
                                          contentController->representation())
                                    : nullptr;
    KPLContentTypeHandler *handler =
        representation ? representation->contentTypeHandler() : nullptr;
    if (!handler)
        return true;
    return handler->shouldOpenShapeRepresentationViewForContentEditing(shown);
}

void KPLShapeRepresentationController::kplShapeRepresentationEdited(KPLObject *object)
{
    const auto shown = view();
    auto *shape = dynamic_cast<KPLShapeRepresentation *>(object);
    if (!shown || !shape)
        return;
    const quint64 flags = shape->editFlagsForClass(KPLShapeRepresentation::staticClass());
    shown->setNeedsDisplay();
    if ((flags & KPLShapeRepresentationEditContent) && shown->isSelected())
        shown->contentDidChange();
    const auto synchronise = [&] {
        if (shown->pathBounds() == shape->pathBounds()) {
            shown->addEditFlag(2, KPXAbstractView::staticClass());
            if (shown->shouldProcessEditing())
                shown->processEditing();
        } else {
            shown->setPathBounds(shape->pathBounds());
        }
        shown->currentGeometryDidChange();
    };
    if (flags & KPLShapeRepresentationEditOutline)
        synchronise();
    if (flags & KPLShapeRepresentationEditOutlinePath) {
        shown->addEditFlag(2, KPXAbstractView::staticClass());
        const auto outline = shape->shape();
        if ((shown->editStateOptions() & 2) && outline && !outline->isManagedByCreator())
            shown->addEditFlag(16, KPXAbstractView::staticClass());
        synchronise();
    }
    if (flags & (KPLShapeRepresentationEditLineOverprint | KPLShapeRepresentationEditFillOverprint |
                 KPLShapeRepresentationEditContentOverprint))
        shown->selectionDidChange();
    shown->setNeedsDisplay();
}

void KPLShapeRepresentationController::kplObjectDataChangedFrom(KPLObject *object,
                                                                const platform::ObjectPtr &oldData,
                                                                const platform::ObjectPtr &newData)
{
    Super::kplObjectDataChangedFrom(object, oldData, newData);
    const auto shown = view();
    auto *shape = dynamic_cast<KPLShapeRepresentation *>(object);
    if (!shown || !shape)
        return;
    shown->setNeedsDisplay();
    shown->setPathBounds(shape->pathBounds());
    shown->recreateGrabpoints();
    shown->updateGrabpoints();
    shown->invalidateOversizes();
    shown->setNeedsDisplay();
    shown->selectionDidChange();
    shown->currentGeometryDidChange();
}

void KPLShapeRepresentationController::drawRect(const platform::Rect &rect, quint64 flags,
                                                int phase, KPXAbstractView *view)
{
    auto *shown = dynamic_cast<KPLShapeRepresentationView *>(view);
    if (!shown) {
        platform::log(QStringLiteral("Warning: cannot draw shape. No view specified."));
        return;
    }
    if (shown->hasInvalidShadows()) {
        if (const auto shape = shapeRepresentation())
            shape->invalidateAllCaches(); // the cached shadow images among them
    }
    Super::drawRect(rect, flags, phase, view);
    shown->setHasInvalidShadows(false);
}
