#pragma once

#include "EditModes/VRNShapeEditor/VRNShapeEditorViewController.h"

#include "Documents/ViewController.h"

#include <QList>

#include <functional>
#include <memory>

class VRNCircleSlider;
class VRNInspectedObjectsController;
class VRNKPLVectorShapeViewModel;
class VRNNumberField;

namespace platform {
class Button;
class Control;
class PopUpButton;
class View;
} // namespace platform

// The base of the stock shapes' parameter editors. The shape parameter
// panel hands an editor the view models of all selected shapes of one kind
// as its represented object; the editor's inspection controller holds them,
// all selected, and every control shows the value that they share (empty,
// with a "Multiple" placeholder, where they differ) and writes to all of
// them. Each write is one undoable command per shape, after which the
// shape rebuilds; the controls follow the shapes' parameters.
//
// A length parameter has a points field, a percent field and a unit menu;
// only the field of the selection's unit is enabled, and switching the unit
// moves the keyboard focus to that field (once the new unit is stored).
// Angles have a dial and a degree field; the dial stores its angle when the
// mouse goes up, so a drag is one change.
//
// One instance of each editor serves the whole run (the plug-in makes them).
// Main thread.
class DGVShapeEditorViewController : public platform::ViewController,
                                     public VRNShapeEditorViewController
{
    PLATFORM_OBJECT(DGVShapeEditorViewController, platform::ViewController)

    DGVShapeEditorViewController();
    ~DGVShapeEditorViewController() override;
    void init() override;

    const std::shared_ptr<VRNInspectedObjectsController> &inspectionController() const
    {
        return m_inspectionController;
    }
    // The view models handed over by the panel.
    QList<std::shared_ptr<VRNKPLVectorShapeViewModel>> viewModels() const;

    // Gives every handed-over shape the default parameters for its current
    // bounds: one command per shape.
    void resetToDefaults(platform::Object *sender) override;

    // The actions of the controls (sender: the control).
    void parameterChanged(platform::Object *sender);
    void unitChanged(platform::Object *sender);

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

protected:
    void loadView() override;
    void representedObjectDidChange() override;
    // Adds the editor's rows through the builders below, top to bottom.
    virtual void addRows() = 0;

    struct LengthControls
    {
        std::shared_ptr<VRNNumberField> absolute;
        std::shared_ptr<VRNNumberField> percentage;
        std::shared_ptr<platform::PopUpButton> unit;
    };
    // A length: a points field bound to pointsKey, a percent field bound to
    // percentKey and a unit menu bound to typeKey (0 points, 1 percent)
    // whose change runs the named type action.
    LengthControls addLength(const QString &label, const QString &typeKey,
                             const QString &percentKey, const QString &pointsKey,
                             const QString &typeAction);
    // An angle in degrees: a dial and a field.
    std::shared_ptr<VRNCircleSlider> addAngle(const QString &label, const QString &key);
    // A whole number within the limits.
    std::shared_ptr<VRNNumberField> addCount(const QString &label, const QString &key, int minimum,
                                             int maximum);
    // A fraction shown in percent (0 to 100).
    std::shared_ptr<VRNNumberField> addFraction(const QString &label, const QString &key);
    std::shared_ptr<platform::Button> addFlag(const QString &title, const QString &key);

    // The body of the type actions: after the unit is stored, focuses the
    // percent field (a unit other than points) or the points field, when
    // all handed-over shapes share the unit.
    void switchUnitField(const QString &typeKey, const std::shared_ptr<VRNNumberField> &absolute,
                         const std::shared_ptr<VRNNumberField> &percentage);

    // A text of the plug-in's table "ShapeEditors".
    static QString editorString(const QString &key);

    // Registers an outlet as a read-only property of the editor's class
    // (null until the view is loaded).
    template <class C, class T>
    static void addOutlet(platform::Class &c, const QString &key, std::shared_ptr<T> C::*member)
    {
        platform::PropertyAccessor accessor;
        accessor.get = [member](const platform::Object &object) {
            return platform::toVariant(static_cast<const C &>(object).*member);
        };
        c.addProperty(key, std::move(accessor));
    }

private:
    struct Binding
    {
        std::shared_ptr<platform::Control> control;
        QString key;
        // Shows the selection's value for the key (a value, the
        // multiple-values marker or nothing).
        std::function<void(const QVariant &value)> show;
        // The value to store from the control; invalid stores nothing.
        std::function<QVariant()> value;
        // For unit menus: the type action to run after storing.
        QString typeAction;
        // For the fields of a length: enabled only while the selection's
        // unit (unitKey) is this one.
        QString unitKey = {};
        quint64 unit = 0;
    };
    std::shared_ptr<platform::View> addRow(const QString &label, double height);
    std::shared_ptr<VRNNumberField> makeNumberField(const platform::Rect &frame);
    void bind(Binding binding);
    const Binding *bindingFor(const platform::Object *control) const;
    void store(const Binding &binding);
    void stopObserving();
    // The value all handed-over view models hold for the key, read from
    // them afresh: the controls are refreshed while a change is still being
    // announced, when the inspection controller's selection may answer the
    // value from before it. The multiple-values marker where they differ.
    QVariant sharedValueForKey(const QString &key) const;
    void refreshControls();

    std::shared_ptr<VRNInspectedObjectsController> m_inspectionController;
    QList<Binding> m_bindings;
    QList<std::weak_ptr<VRNKPLVectorShapeViewModel>> m_observed;
    // Rows are stacked from the top while the view is built.
    QList<std::pair<std::shared_ptr<platform::View>, double>> m_rows;
};
