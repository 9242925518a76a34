#pragma once

#include "ViewModels/VRNViewModel/VRNViewModel.h"

#include <QVariantMap>

class KPLVectorShape;

// The view model of a vector shape, and the base of the shape creators'
// parameter view models. It keeps its shape alive (held strongly; the
// reference is read and written under the view model's lock) and may be
// given another shape later. Its properties read through to the shape:
// "creatorClassName", "shapeCreatorAttributes" (the creator's parameters)
// and "managedByCreator", each depending on "vectorShape.<key>", so
// observers hear a change of the shape's value and a replacement of the
// shape alike.
//
// Every write is one undoable set-property command on the shape; a
// creator then rebuilds the shape's path from the new parameters. A write
// without a shape does nothing; a failed command is logged and changes
// nothing.
class VRNKPLVectorShapeViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(VRNKPLVectorShapeViewModel, VRNViewModel)

    VRNKPLVectorShapeViewModel() = default;

    // A new view model of the class T for the shape (which may be null).
    template <class T = VRNKPLVectorShapeViewModel>
    static std::shared_ptr<T> viewModelForVectorShape(const std::shared_ptr<KPLVectorShape> &shape)
    {
        auto viewModel = platform::create<T>();
        viewModel->initWithVectorShape(shape);
        return viewModel;
    }
    // The same for a class found at run time (a creator's subclass): null
    // when the class is not a vector shape view model that can be made.
    static std::shared_ptr<VRNKPLVectorShapeViewModel>
    viewModelForVectorShape(const platform::Class &cls,
                            const std::shared_ptr<KPLVectorShape> &shape);

    // The designated initializer: holds the shape.
    void initWithVectorShape(const std::shared_ptr<KPLVectorShape> &shape);

    std::shared_ptr<KPLVectorShape> vectorShape() const;
    platform::ObjectPtr modelObject() const override;
    void setVectorShape(const std::shared_ptr<KPLVectorShape> &shape);

    // Empty without a shape.
    QString creatorClassName() const;
    void setCreatorClassName(const QString &name);
    QVariantMap shapeCreatorAttributes() const;
    void setShapeCreatorAttributes(const QVariantMap &attributes);
    // False without a shape and for an empty creator class name.
    bool isManagedByCreator() const;

    // Equal when the other is a vector shape view model (of any subclass)
    // of the same shape; a view model without a shape is equal only to
    // itself. The hash follows.
    bool isEqual(const platform::Object &other) const;
    size_t hash() const;

protected:
    // One set-property command for the key on the shape; a failure is
    // logged.
    void setShapeValue(const QVariant &value, const QString &key);

private:
    std::shared_ptr<KPLVectorShape> m_vectorShape;
};
