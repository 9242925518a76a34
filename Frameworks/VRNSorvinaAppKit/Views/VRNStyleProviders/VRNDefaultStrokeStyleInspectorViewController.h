#pragma once

#include "AppKit/Dialogs/VRNDashEditor/VRNDashEditor.h"
#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"
#include "AppKit/QORAppKitExtensions/QORBindings.h"
#include "Geometry/Rect.h"

#include <QHash>

#include <functional>

#include <memory>

class KPLDoc;
class VRNCircleSlider;
class VRNKPLColorManagerViewModel;
class VRNNumberField;

namespace platform {
class Button;
class PopUpButton;
class TextField;
class View;
} // namespace platform

// The editor of plain line strokes, shown in the outline pane for the
// styles of VRNStockStrokeStyles: width, colour, dash, line start and end,
// corners, ends and the angle of a gradation colour, for one or several
// line stroke styles at once. Each inspected style becomes the view model
// of its group's last rasterizer when that is a plain stroke (or a kind of
// it); every change goes through the view models, so it is one undo step
// for all of them. A custom dash is edited in the dash editor's sheet:
// edits show on the page while the sheet is open, OK makes them one undo
// step and Cancel puts back the dash the styles had.
//
// The stroke editors of plug-ins derive from it: they choose the view
// models (filteredObjectsToInspect), the path from the inspected-objects
// controller to the stroke's keys (baseKeyPath), which of the stroke rows
// they show and their own controls below them.
class VRNDefaultStrokeStyleInspectorViewController : public VRNAbstractSubPaneViewController,
                                                     public VRNDashEditorDelegate
{
    PLATFORM_OBJECT(VRNDefaultStrokeStyleInspectorViewController, VRNAbstractSubPaneViewController)

    // The dash pop-up's fixed items.
    static constexpr long NoDashTag = -1;
    static constexpr long CustomDashTag = -3;

    VRNDefaultStrokeStyleInspectorViewController();
    ~VRNDefaultStrokeStyleInspectorViewController() override;

    QString identifier() const override;
    bool supportsMultipleSelection() const override { return true; }
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;
    void inspectDocument(const platform::ObjectPtr &document) override;

    // "selection": where the stroke's keys are read on the inspected-objects
    // controller.
    virtual QString baseKeyPath() const;
    // The base key path, a full stop and the key path.
    QString keyPathByAddingBasePathForKeyPath(const QString &keyPath) const;

    std::shared_ptr<KPLDoc> inspectedDocumentModel() const { return m_documentModel; }
    std::shared_ptr<VRNKPLColorManagerViewModel> colorManagerViewModel() const
    {
        return m_colorManagerViewModel;
    }

    // The controls (null until the view loads; a row a derived editor does
    // not show stays null).
    std::shared_ptr<VRNNumberField> widthField() const { return m_width; }
    std::shared_ptr<platform::PopUpButton> colorPopup() const { return m_color; }
    std::shared_ptr<platform::PopUpButton> dashesPopUp() const { return m_dashes; }
    std::shared_ptr<platform::PopUpButton> lineStartPopUp() const { return m_lineStart; }
    std::shared_ptr<platform::PopUpButton> lineEndPopUp() const { return m_lineEnd; }
    std::shared_ptr<platform::PopUpButton> cornersPopUp() const { return m_corners; }
    std::shared_ptr<platform::PopUpButton> endsPopUp() const { return m_ends; }
    std::shared_ptr<VRNCircleSlider> gradationFillAngleSlider() const { return m_angle; }
    std::shared_ptr<VRNDashEditor> dashEditor() const { return m_dashEditor; }

    // Actions.
    void strokeDashMenuAction(platform::Object *sender);
    void changeLineWidth(platform::Object *sender);
    void changeStrokeColor(platform::Object *sender);
    void changeLineStart(platform::Object *sender);
    void changeLineEnd(platform::Object *sender);
    void changeCorners(platform::Object *sender);
    void changeEnds(platform::Object *sender);
    // The actions of the fields and check boxes made by boundNumberField and
    // boundCheckbox.
    void takeBoundNumber(platform::Object *sender);
    void takeBoundCheckbox(platform::Object *sender);
    // Opens the dash editor's sheet on the view's window; beeps over
    // different dashes or without a selection.
    void openDashEditor();
    void dashDidChange(VRNDashEditor &editor) override;

    // Writes the value at the key path (relative to one inspected object)
    // of every inspected object, as one undo step; a failure is presented.
    // Beeps and writes nothing without objects.
    bool writeValueAtPath(const QString &path, const QVariant &value);
    static bool writeValueAtPathOfObjects(const QList<platform::ObjectPtr> &objects,
                                          const QString &path, const QVariant &value);
    // Takes the model of the inspected document and the view model of its
    // colours (the default colours without a model); false, changing
    // nothing, when that model's colours are already taken.
    static bool takeDocumentColors(const platform::ObjectPtr &inspectedDocument,
                                   std::shared_ptr<KPLDoc> &model,
                                   std::shared_ptr<VRNKPLColorManagerViewModel> &colors);
    // The value the inspected objects share at the path, or a selection
    // marker.
    QVariant sharedValueAtPath(const QString &path) const;

    // The building blocks of rows, placed by their distance from the top of
    // a view of the given height.
    static platform::Rect rowFrame(double viewHeight, double x, double top, double width,
                                   double height);
    static std::shared_ptr<platform::TextField> label(const platform::Rect &frame,
                                                      const QString &text);
    // Shows a value in a number field: empty with a placeholder for
    // different values.
    static void showNumber(VRNNumberField &field, const QVariant &value);

protected:
    void loadView() override;

    // Which rows a derived editor keeps: the stroke rows (width, colour,
    // dash, corners, ends, angle), and the line start and end rows.
    virtual bool showsStrokeControls() const { return true; }
    virtual bool showsLineEnds() const { return true; }
    // The height of a derived editor's own controls and how they are made:
    // addOwnControls gets the view and the distance from its top at which
    // they start.
    virtual double ownControlsHeight() const { return 0; }
    virtual void addOwnControls(platform::View &, double) {}

    // A number field bound to the path (relative to one inspected object):
    // it shows the shared value, "Multiple" for different ones, and writes
    // what is typed. A length field reads and writes points in the user's
    // line unit.
    std::shared_ptr<VRNNumberField> boundNumberField(const platform::Rect &frame,
                                                     const QString &path, bool length);
    // A check box bound to the path in the same way.
    std::shared_ptr<platform::Button> boundCheckbox(const platform::Rect &frame,
                                                    const QString &title, const QString &path);
    // Observes the path and runs the update with the shared value now and on
    // every change.
    void watchPath(const QString &path, std::function<void(const QVariant &)> update);
    // The path relative to one inspected object of a key under the base key
    // path.
    QString strokePath(const QString &key) const;
    // The view model of a model object (a rasterizer, a group) for the
    // inspection being filtered: the one made for it before when it is still
    // inspected, so that the controls keep their child view models, else a
    // new one from make.
    platform::ObjectPtr keptViewModel(const platform::ObjectPtr &model,
                                      const std::function<platform::ObjectPtr()> &make);

private:
    void preparePopups();
    void rebuildColorMenu();
    void showDash(const QVariant &dash);
    void showColor(const QVariant &color);
    void bindControls();
    void writeDashOutsideUndo(const QVariant &dash);

    std::shared_ptr<KPLDoc> m_documentModel;
    std::shared_ptr<VRNKPLColorManagerViewModel> m_colorManagerViewModel;
    std::shared_ptr<VRNNumberField> m_width;
    std::shared_ptr<platform::PopUpButton> m_color;
    std::shared_ptr<platform::PopUpButton> m_dashes;
    std::shared_ptr<platform::PopUpButton> m_lineStart;
    std::shared_ptr<platform::PopUpButton> m_lineEnd;
    std::shared_ptr<platform::PopUpButton> m_corners;
    std::shared_ptr<platform::PopUpButton> m_ends;
    std::shared_ptr<VRNCircleSlider> m_angle;
    std::shared_ptr<VRNDashEditor> m_dashEditor;
    // The dash the styles had when the sheet opened; whether it is open.
    QVariant m_oldDash;
    QList<platform::ObjectPtr> m_sheetObjects;
    bool m_sheetOpen = false;
    // Bound fields and check boxes by the path they edit.
    QHash<const platform::Object *, QString> m_boundPaths;
    QORBindings m_bindings;
    int m_watchCount = 0;
    QHash<const platform::Object *, platform::ObjectPtr> m_keptViewModels;
    QHash<const platform::Object *, platform::ObjectPtr> m_nextViewModels;
};
