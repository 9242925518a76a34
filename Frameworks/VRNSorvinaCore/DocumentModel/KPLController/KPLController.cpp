#include "KPLController.h"

#include "DocumentModel/KPLObjectType/KPLObjectType.h"
#include "DocumentModel/KPLView/KPLDrawingOnlyViewScope.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "Runtime/ObjectCast.h"

PLATFORM_DEFINE_CLASS(KPLController, [](platform::Class &) {})

namespace {
// Tags the controller's observation of its object's edit brackets.
char editBracketContext;
} // namespace

KPLController::~KPLController()
{
    m_active = false;
    stopObserving();
}

QString KPLController::viewClassName() const
{
    return KPXAbstractView::staticClass().name();
}

void KPLController::initWithControlledObject(const KPLObjectPtr &object)
{
    init();
    m_locked = false;
    m_selectable = false;
    m_active = true;
    setControlledObject(object);
    didBecomeActive();
}

KPLObjectPtr KPLController::controlledObject() const
{
    return platform::objectCast<KPLObject>(data());
}

void KPLController::stopObserving()
{
    if (!m_observed)
        return;
    m_observed->removeObserver(this, VRNProcessingObjectChangesVPKey, &editBracketContext);
    m_observed = nullptr;
}

std::shared_ptr<KPLObjectType> KPLController::typeOfControlledObject() const
{
    const KPLObjectPtr object = controlledObject();
    return object ? object->objectType() : nullptr;
}

void KPLController::setControlledObject(const KPLObjectPtr &object)
{
    if (object.get() == data().get())
        return;
    stopObserving();
    setData(object);
    // Only the key-value observers of a controller (inspectors, selections)
    // need its edit brackets; the controller of a view made only to be drawn
    // has none. It hears the object's edits all the same, as one of the
    // object's controllers.
    if (object && !KPLDrawingOnlyViewScope::isActive()) {
        object->addObserver(this, VRNProcessingObjectChangesVPKey,
                            platform::KeyValueObservingOptionPrior, &editBracketContext);
        m_observed = object.get();
    }
}

void KPLController::setActive(bool active)
{
    if (active == m_active.load())
        return;
    if (!active)
        willBecomeInactive();
    m_active = active;
    if (active)
        didBecomeActive();
}

void KPLController::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                           const platform::KeyValueChange &change, void *context)
{
    if (context != &editBracketContext) {
        Super::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    if (change.isPrior)
        beginEditing();
    else
        endEditing();
}
