/*
 * Shows and edits three numbers of a shadow through fields numbered 0 to 2. That number is at once
 * the field's tag, its place in m_fields and the argument of shadowValuePath, which ties each
 * control to its value. An edit goes from the field's action to changeShadowValue, which writes to
 * all inspected objects and then calls showValues. Changes made elsewhere reach showValues through
 * the key path watcher, which inspectObjects points at the current objects.
 */
#include "DDVShadowStyleEditor.h"

#include "Inspectors/DDVInspectedValues/DDVInspectedValues.h"
#include "Inspectors/DDVInspectedValues/DDVKeyPathWatcher.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Documents/DocumentController.h"
#include "Interface/TextField.h"
#include "Runtime/Error.h"

using namespace platform;

// The action name is matched as text, so it must equal the one loadView gives the fields.
PLATFORM_DEFINE_CLASS(DDVShadowStyleEditor, [](Class &c) {
    c.addAction(QStringLiteral("changeShadowValue:"), &DDVShadowStyleEditor::changeShadowValue);
})

namespace {

// The index is not checked here, so callers must keep it within 0 to 2. Index 1, for example,
// gives the path ending in selectedRasterizerViewModel.shadowOffsetX.
QString shadowValuePath(int index)
{
    static const char *const keys[] = {"blurRadius", "shadowOffsetX", "shadowOffsetY"};
    return QStringLiteral("rasterizerGroupViewModel.selectedRasterizerViewModel.") +
           QString::fromLatin1(keys[index]);
}

} // namespace

DDVShadowStyleEditor::DDVShadowStyleEditor() = default;

// Defined here because the header only declares DDVKeyPathWatcher, and unique_ptr needs the full
// type to delete it.
DDVShadowStyleEditor::~DDVShadowStyleEditor() = default;

void DDVShadowStyleEditor::init()
{
    VRNAbstractSubPaneViewController::init();
    // Must exist before inspectObjects uses it. The callback captures this, which holds because
    // the editor owns the watcher.
    m_watcher = std::make_unique<DDVKeyPathWatcher>([this] { showValues(); });
}

QString DDVShadowStyleEditor::identifier() const
{
    return QStringLiteral("DDVShadowStyleEditor");
}

void DDVShadowStyleEditor::loadView()
{
    constexpr double Height = 64;
    auto view = create<View>(Rect(0, 0, VRNInspectorPaneController::PaneWidth, Height));
    // Turns a distance from the top into a y measured from the bottom edge: the blur label with
    // top 8 and height 18 gets y = 64 - 8 - 18 = 38.
    const auto at = [](double x, double top, double w, double h) {
        return Rect(x, Height - top - h, w, h);
    };
    view->addSubview(ddveditor::label(at(8, 8, 60, 18), "DDVShadowStyleBlur", "Blur"));
    view->addSubview(ddveditor::label(at(8, 38, 30, 18), "DDVShadowStyleOffsetX", "X"));
    view->addSubview(ddveditor::label(at(136, 38, 30, 18), "DDVShadowStyleOffsetY", "Y"));
    const Rect frames[] = {at(70, 6, 80, 22), at(40, 36, 80, 22), at(168, 36, 80, 22)};
    for (int index = 0; index < 3; ++index) {
        auto field = ddveditor::numberField(frames[index]);
        // Only the blur radius has a lower bound; the offsets may be negative to move the shadow
        // the other way.
        if (index == 0)
            field->setMinimum(0);
        field->setTag(index);
        field->setTarget(self());
        field->setAction(QStringLiteral("changeShadowValue:"));
        view->addSubview(field);
        m_fields[index] = field;
    }
    setView(view);
}

void DDVShadowStyleEditor::inspectObjects(const QList<ObjectPtr> &objects)
{
    // The base call comes first because showValues reads the objects back through
    // inspectedObjects().
    VRNAbstractSubPaneViewController::inspectObjects(objects);
    m_watcher->watch(objects, {shadowValuePath(0), shadowValuePath(1), shadowValuePath(2)});
    showValues();
}

void DDVShadowStyleEditor::showValues()
{
    // Objects can be inspected before loadView has made the fields; there is nothing to fill then.
    if (!m_fields[0])
        return;
    for (int index = 0; index < 3; ++index)
        ddveditor::showNumber(*m_fields[index], ddvinspected::sharedValue(inspectedObjects(),
                                                                          shadowValuePath(index)));
}

void DDVShadowStyleEditor::changeShadowValue(Object *sender)
{
    const auto *field = dynamic_cast<VRNNumberField *>(sender);
    // A tag outside 0 to 2 would read past the key table, and an emptied field has no number to
    // write, so both are ignored.
    if (!field || field->tag() < 0 || field->tag() > 2 || !field->objectValue().isValid())
        return;
    Error error;
    if (!ddvinspected::writeValue(inspectedObjects(), shadowValuePath(int(field->tag())),
                                  field->doubleValue(), &error))
        DocumentController::sharedDocumentController()->presentError(error);
    // Reads the model again even after a failed write, so the field shows the stored value and not
    // the rejected entry.
    showValues();
}
