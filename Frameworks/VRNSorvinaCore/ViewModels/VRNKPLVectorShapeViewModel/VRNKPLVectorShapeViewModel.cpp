/*
 * Presents a vector shape's creator name, creator parameters and managed flag as observable
 * properties. Getters take the current shape through vectorShape() and read from it; the two value
 * setters meet in setShapeValue, which runs a set-property command on the shape. Replacing the
 * shape itself is a plain change of reference with a notification and makes no command. Equality
 * and hash are both built on the shape's address, so two view models of one shape count as the
 * same.
 */
#include "VRNKPLVectorShapeViewModel.h"

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"

#include "Runtime/Error.h"

#include <functional>

namespace {

const QString vectorShapeKey = QStringLiteral("vectorShape");
const QString creatorClassNameKey = QStringLiteral("creatorClassName");
const QString shapeCreatorAttributesKey = QStringLiteral("shapeCreatorAttributes");
const QString managedByCreatorKey = QStringLiteral("managedByCreator");

} // namespace

PLATFORM_DEFINE_CLASS(VRNKPLVectorShapeViewModel, [](platform::Class &c) {
    c.addProperty(vectorShapeKey, &VRNKPLVectorShapeViewModel::vectorShape,
                  &VRNKPLVectorShapeViewModel::setVectorShape);
    c.addProperty(creatorClassNameKey, &VRNKPLVectorShapeViewModel::creatorClassName,
                  &VRNKPLVectorShapeViewModel::setCreatorClassName);
    c.addProperty(shapeCreatorAttributesKey, &VRNKPLVectorShapeViewModel::shapeCreatorAttributes,
                  &VRNKPLVectorShapeViewModel::setShapeCreatorAttributes);
    // Registered without a setter, which makes this property read only.
    c.addProperty(managedByCreatorKey, &VRNKPLVectorShapeViewModel::isManagedByCreator);
    // Ties "creatorClassName", for example, to the path "vectorShape.creatorClassName", and the
    // other two likewise. Without this, observers would miss changes made directly on the shape,
    // such as those of an undo.
    for (const QString &key : {creatorClassNameKey, shapeCreatorAttributesKey, managedByCreatorKey})
        c.addKeyPathsAffecting(key, {vectorShapeKey + QLatin1Char('.') + key});
})

std::shared_ptr<VRNKPLVectorShapeViewModel>
VRNKPLVectorShapeViewModel::viewModelForVectorShape(const platform::Class &cls,
                                                    const std::shared_ptr<KPLVectorShape> &shape)
{
    // Checked before an instance is made, so an unrelated class is refused without creating an
    // object. A class that yields no instance also ends in null, through the cast below.
    if (!cls.isSubclassOf(staticClass()))
        return nullptr;
    auto viewModel = std::dynamic_pointer_cast<VRNKPLVectorShapeViewModel>(cls.createInstance());
    if (viewModel)
        viewModel->initWithVectorShape(shape);
    return viewModel;
}

void VRNKPLVectorShapeViewModel::initWithVectorShape(const std::shared_ptr<KPLVectorShape> &shape)
{
    std::lock_guard guard(m_lock);
    // Sets the reference without a notification, unlike setVectorShape, so it belongs before
    // observers are attached.
    m_vectorShape = shape;
}

std::shared_ptr<KPLVectorShape> VRNKPLVectorShapeViewModel::vectorShape() const
{
    std::lock_guard guard(m_lock);
    return m_vectorShape;
}

platform::ObjectPtr VRNKPLVectorShapeViewModel::modelObject() const
{
    return vectorShape();
}

void VRNKPLVectorShapeViewModel::setVectorShape(const std::shared_ptr<KPLVectorShape> &shape)
{
    // The notifications enclose the assignment but stay outside the lock, so observers do not run
    // while this method holds it.
    willChangeValueForKey(vectorShapeKey);
    {
        std::lock_guard guard(m_lock);
        m_vectorShape = shape;
    }
    didChangeValueForKey(vectorShapeKey);
}

QString VRNKPLVectorShapeViewModel::creatorClassName() const
{
    // The local pointer keeps the shape alive during the read even if the view model is given
    // another one meanwhile.
    const auto shape = vectorShape();
    return shape ? shape->creatorClassName() : QString();
}

void VRNKPLVectorShapeViewModel::setCreatorClassName(const QString &name)
{
    setShapeValue(name, creatorClassNameKey);
}

QVariantMap VRNKPLVectorShapeViewModel::shapeCreatorAttributes() const
{
    const auto shape = vectorShape();
    return shape ? shape->shapeCreatorAttributes() : QVariantMap();
}

void VRNKPLVectorShapeViewModel::setShapeCreatorAttributes(const QVariantMap &attributes)
{
    setShapeValue(attributes, shapeCreatorAttributesKey);
}

bool VRNKPLVectorShapeViewModel::isManagedByCreator() const
{
    const auto shape = vectorShape();
    return shape && shape->isManagedByCreator();
}

void VRNKPLVectorShapeViewModel::setShapeValue(const QVariant &value, const QString &key)
{
    const auto shape = vectorShape();
    if (!shape)
        return;
    platform::Error error;
    if (!VRNSetPropertyCmd::processSetPropertyCmdWithValue(value, key, shape, &error))
        logFailedSet(key, shape.get(), error);
}

bool VRNKPLVectorShapeViewModel::isEqual(const platform::Object &other) const
{
    if (&other == this)
        return true;
    const auto *viewModel = dynamic_cast<const VRNKPLVectorShapeViewModel *>(&other);
    const auto shape = vectorShape();
    // Requiring a shape keeps two view models without one from comparing equal through their null
    // pointers.
    return viewModel && shape && viewModel->vectorShape() == shape;
}

size_t VRNKPLVectorShapeViewModel::hash() const
{
    // Uses the same identity as isEqual: the shape, or this object when there is none. The value
    // changes when the shape is replaced, so do not call setVectorShape while the view model is a
    // key in a hashed container.
    const auto shape = vectorShape();
    return std::hash<const void *>()(shape ? static_cast<const void *>(shape.get())
                                           : static_cast<const void *>(this));
}
