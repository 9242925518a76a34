/*
 * Edits the line width and colour of the inspected view models in a small sub-pane. inspectObjects
 * points a key path watcher at both values, and showValues copies what the objects share into the
 * controls. The two actions write a control's value back and then call showValues again. init has
 * to run before inspectObjects, since it makes the watcher, whereas the controls exist only once
 * loadView has run.
 */
#include "DDVStrokeStyleEditor.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVInspectedValues/DDVInspectedValues.h"
#include "Inspectors/DDVInspectedValues/DDVKeyPathWatcher.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Documents/Document.h"
#include "Documents/DocumentController.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Runtime/Error.h"

using namespace platform;

// The names must match the strings that loadView passes to setAction, as the controls refer to
// their action by name.
PLATFORM_DEFINE_CLASS(DDVStrokeStyleEditor, [](Class &c) {
    c.addAction(QStringLiteral("changeLineWidth:"), &DDVStrokeStyleEditor::changeLineWidth);
    c.addAction(QStringLiteral("changeStrokeColor:"), &DDVStrokeStyleEditor::changeStrokeColor);
})

namespace {

const QString StrokeWidthPath =
    QStringLiteral("rasterizerGroupViewModel.selectedRasterizerViewModel.lineWidth");
const QString StrokeColorPath =
    QStringLiteral("rasterizerGroupViewModel.selectedRasterizerViewModel.colorStyle");

} // namespace

DDVStrokeStyleEditor::DDVStrokeStyleEditor() = default;

// Defined here, where DDVKeyPathWatcher is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
DDVStrokeStyleEditor::~DDVStrokeStyleEditor() = default;

void DDVStrokeStyleEditor::init()
{
    VRNAbstractSubPaneViewController::init();
    m_watcher = std::make_unique<DDVKeyPathWatcher>([this] { showValues(); });
}

QString DDVStrokeStyleEditor::identifier() const
{
    return QStringLiteral("DDVStrokeStyleEditor");
}

void DDVStrokeStyleEditor::loadView()
{
    constexpr double Height = 64;
    auto view = create<View>(Rect(0, 0, VRNInspectorPaneController::PaneWidth, Height));
    // Turns a distance from the top edge into a y measured from the bottom: the width field with
    // top 6 and height 22 gets y = 64 - 6 - 22 = 36.
    const auto at = [](double x, double top, double w, double h) {
        return Rect(x, Height - top - h, w, h);
    };
    view->addSubview(ddveditor::label(at(8, 8, 60, 18), "DDVStrokeStyleWidth", "Width"));
    m_width = ddveditor::numberField(at(70, 6, 80, 22));
    m_width->setMinimum(0);
    m_width->setTarget(self());
    m_width->setAction(QStringLiteral("changeLineWidth:"));
    view->addSubview(m_width);
    view->addSubview(ddveditor::label(at(8, 38, 60, 18), "DDVStrokeStyleColor", "Colour"));
    m_color = create<PopUpButton>(at(70, 36, 150, 24));
    m_color->setTarget(self());
    m_color->setAction(QStringLiteral("changeStrokeColor:"));
    view->addSubview(m_color);
    setView(view);
    // A document inspected before the view was loaded found no pop-up to fill, so the menu is
    // filled here.
    rebuildColorMenu();
}

void DDVStrokeStyleEditor::inspectDocument(const ObjectPtr &document)
{
    // Compared before the base class is given the new document, so that the menu is rebuilt only
    // for a different one.
    const bool changed = document != ObjectPtr(inspectedDocument());
    VRNAbstractSubPaneViewController::inspectDocument(document);
    if (changed)
        rebuildColorMenu();
}

void DDVStrokeStyleEditor::rebuildColorMenu()
{
    if (m_color)
        ddveditor::fillColorPopup(*m_color, inspectedDocument());
}

void DDVStrokeStyleEditor::inspectObjects(const QList<ObjectPtr> &objects)
{
    VRNAbstractSubPaneViewController::inspectObjects(objects);
    m_watcher->watch(objects, {StrokeWidthPath, StrokeColorPath});
    showValues();
}

void DDVStrokeStyleEditor::showValues()
{
    // Objects may be inspected before the view is loaded. Both controls are made in loadView, so
    // testing one covers the other.
    if (!m_width)
        return;
    ddveditor::showNumber(*m_width, ddvinspected::sharedValue(inspectedObjects(), StrokeWidthPath));
    ddveditor::showColor(*m_color, ddvinspected::sharedValue(inspectedObjects(), StrokeColorPath));
}

void DDVStrokeStyleEditor::changeLineWidth(Object *sender)
{
    const auto *field = dynamic_cast<VRNNumberField *>(sender);
    // An empty field writes nothing, so clearing it does not set the width to 0.
    if (!field || !field->objectValue().isValid())
        return;
    Error error;
    if (!ddvinspected::writeValue(inspectedObjects(), StrokeWidthPath, field->doubleValue(),
                                  &error))
        DocumentController::sharedDocumentController()->presentError(error);
    // Runs after a failed write too, which puts the objects' actual width back in the field.
    showValues();
}

void DDVStrokeStyleEditor::changeStrokeColor(Object *sender)
{
    const auto *popup = dynamic_cast<PopUpButton *>(sender);
    const ObjectPtr color = popup ? ddveditor::chosenColor(*popup) : nullptr;
    if (!color)
        return;
    Error error;
    if (!ddvinspected::writeValue(inspectedObjects(), StrokeColorPath, toVariant(color), &error))
        DocumentController::sharedDocumentController()->presentError(error);
    showValues();
}
