/*
 * Shows and edits how text flows around the selected frames: the wrap mode, the inverted flow and
 * four distances. Selected views are turned into their frame controllers, and with nothing to
 * inspect the document's current frame style takes their place. inspectObjects() sets the
 * inspected objects and watches their values; showValues() then copies those values into the
 * controls, both on a change and after an edit. The control actions run the other way, each
 * passing one value and its key to write(). Inspection may start before the view is loaded, so
 * showValues() does nothing until the controls exist.
 */
#include "DDVWrapTextInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVInspectedValues/DDVInspectedValues.h"
#include "Inspectors/DDVInspectedValues/DDVKeyPathWatcher.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Documents/DocumentController.h"
#include "Interface/Button.h"
#include "Interface/SegmentedControl.h"
#include "Interface/TextField.h"
#include "Runtime/Error.h"

using namespace platform;

const QString DDVWrapTextInspectorPaneIdentifier = QStringLiteral("DDVWrapTextInspectorPane");

// These names must match the strings given to setAction() in loadView().
PLATFORM_DEFINE_CLASS(DDVWrapTextInspectorPane, [](Class &c) {
    c.addAction(QStringLiteral("changeWrapMode:"), &DDVWrapTextInspectorPane::changeWrapMode);
    c.addAction(QStringLiteral("changeInvertedFlow:"),
                &DDVWrapTextInspectorPane::changeInvertedFlow);
    c.addAction(QStringLiteral("changeDistance:"), &DDVWrapTextInspectorPane::changeDistance);
})

namespace {

// The index is the side, 0 to 3. The same order is used by the label arrays in loadView(), the
// field tags and m_distances, so all of them have to change together.
const char *const WrapDistanceKeys[] = {"topContentFlowDistance", "bottomContentFlowDistance",
                                        "leftContentFlowDistance", "rightContentFlowDistance"};

// Falls back to the English text when the lookup yields nothing, so a control is not left without
// a label.
QString wrapString(const char *key, const char *fallback)
{
    const QString text = ddvLocalizedString(
        QString::fromLatin1(key), QStringLiteral("DDVWrapTextInspectorAdditional"), QString());
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

} // namespace

DDVWrapTextInspectorPane::DDVWrapTextInspectorPane() = default;

DDVWrapTextInspectorPane::~DDVWrapTextInspectorPane() = default;

void DDVWrapTextInspectorPane::init()
{
    VRNInspectorPaneController::init();
    setTitle(wrapString("DDVTextFlowInspectorTitle", "Text Wrap"));
    // The watcher has to exist before inspectObjects(), which uses it without a check. Its
    // callback captures this, so it must not outlive the pane.
    m_watcher = std::make_unique<DDVKeyPathWatcher>([this] { showValues(); });
}

QString DDVWrapTextInspectorPane::paneIdentifier() const
{
    return DDVWrapTextInspectorPaneIdentifier;
}

const Class &DDVWrapTextInspectorPane::inspectsClass() const
{
    // The pane is chosen by frame views, but the objects it then works on are the controllers that
    // filteredObjectsToInspect() returns.
    return KPLFrameView::staticClass();
}

QList<ObjectPtr> DDVWrapTextInspectorPane::filteredObjectsToInspect(const QList<ObjectPtr> &objects)
{
    // Frames without content count: any frame has wrap settings.
    return ddvinspected::frameControllersOfViews(objects);
}

void DDVWrapTextInspectorPane::inspectObjects(const QList<ObjectPtr> &objects)
{
    QList<ObjectPtr> inspected = objects;
    // Remembers that the selection was empty, because after the substitution below the list may no
    // longer be. If there is no current frame style either, the list stays empty and showValues()
    // disables the controls.
    m_inspectsFrameStyle = objects.isEmpty();
    if (m_inspectsFrameStyle)
        if (const ObjectPtr style = ddvinspected::currentFrameStyleViewModel(m_documentModel))
            inspected = {style};
    VRNInspectorPaneController::inspectObjects(inspected);
    QStringList keys{QStringLiteral("contentFlowMode"), QStringLiteral("invertedContentFlow")};
    for (const char *key : WrapDistanceKeys)
        keys << QString::fromLatin1(key);
    // Watches inspectedObjects(), not the argument, so it must follow the base class call that
    // sets them.
    m_watcher->watch(inspectedObjects(), keys);
    showValues();
}

void DDVWrapTextInspectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    VRNInspectorPaneController::inspectDocument(document);
    const auto model = ddvinspected::documentModelOf(document);
    if (model != m_documentModel)
        m_documentModel = model;
}

void DDVWrapTextInspectorPane::loadView()
{
    constexpr double Height = 150;
    auto view = create<View>(Rect(0, 0, PaneWidth, Height));
    // Lets the layout give distances from the top edge while the view's y axis starts at the
    // bottom. The mode control, 24 high and 6 from the top, gets y = 150 - 6 - 24 = 120.
    const auto at = [](double x, double top, double w, double h) {
        return Rect(x, Height - top - h, w, h);
    };
    const auto label = [&](const Rect &frame, const QString &text) {
        auto field = create<TextField>(frame);
        field->setStringValue(text);
        field->setEditable(false);
        field->setSelectable(false);
        field->setBezeled(false);
        field->setDrawsBackground(false);
        view->addSubview(field);
        return field;
    };

    m_mode = create<SegmentedControl>(at(8, 6, 248, 24));
    m_mode->setSegmentCount(3);
    m_mode->setLabel(wrapString("DDVTextFlowNone", "No Wrap"), 0);
    m_mode->setLabel(wrapString("DDVTextFlowBox", "Box"), 1);
    m_mode->setLabel(wrapString("DDVTextFlowContour", "Contour"), 2);
    m_mode->setTarget(self());
    m_mode->setAction(QStringLiteral("changeWrapMode:"));
    view->addSubview(m_mode);

    m_invert = create<Button>(at(8, 36, 248, 20), wrapString("DDVTextFlowInvert", "Invert wrap"),
                              ButtonType::Switch);
    m_invert->setTarget(self());
    m_invert->setAction(QStringLiteral("changeInvertedFlow:"));
    view->addSubview(m_invert);

    const char *const sideNames[] = {"Top", "Bottom", "Left", "Right"};
    const char *const sideKeys[] = {"DDVTextFlowTop", "DDVTextFlowBottom", "DDVTextFlowLeft",
                                    "DDVTextFlowRight"};
    // Lays the sides out in two rows of two: even sides start at x 8, odd ones at 136, and sides 2
    // and 3 use the lower row. For side 3 the field starts at 136 + 52 = 188 and ends at 256,
    // flush with the 248 wide controls that start at 8.
    for (int side = 0; side < 4; ++side) {
        const double x = side % 2 == 0 ? 8 : 136;
        const double top = side < 2 ? 64 : 94;
        label(at(x, top + 2, 50, 18), wrapString(sideKeys[side], sideNames[side]));
        auto field = create<VRNNumberField>(at(x + 52, top, 68, 22));
        field->setFieldStyle(1);
        field->setNormalizeToPointUnitType(true);
        // changeDistance() finds the key to write from this tag.
        field->setTag(side);
        field->setTarget(self());
        field->setAction(QStringLiteral("changeDistance:"));
        view->addSubview(field);
        m_distances[side] = field;
    }
    m_styleHint = label(at(8, 124, 248, 18),
                        wrapString("DDVTextFlowDefaultsHint", "Settings for new frames"));
    m_styleHint->setHidden(true);
    setView(view);
    // Catches up with objects inspected before the view existed, when showValues() returned early.
    showValues();
}

void DDVWrapTextInspectorPane::showValues()
{
    // m_mode is the first control loadView() creates and stands for all of them here.
    if (!m_mode)
        return;
    const QList<ObjectPtr> &objects = inspectedObjects();
    const bool any = !objects.isEmpty();
    m_mode->setEnabled(any);
    m_invert->setEnabled(any);
    m_styleHint->setHidden(!(any && m_inspectsFrameStyle));

    const QVariant mode = ddvinspected::sharedValue(objects, QStringLiteral("contentFlowMode"));
    // -1 selects no segment; it remains when the objects disagree or there is no value.
    int segment = -1;
    if (mode.isValid() && !ddvinspected::isMultiple(mode)) {
        const qint64 number = mode.toLongLong();
        // Only 0 and 2 have segments of their own; any other number is shown as Box, so 1 and 3
        // look the same.
        segment = number == 0 ? 0 : number == 2 ? 2 : 1;
    }
    m_mode->setSelectedSegment(segment);

    const QVariant inverted =
        ddvinspected::sharedValue(objects, QStringLiteral("invertedContentFlow"));
    // -1 is the mixed state for objects that differ. A missing value converts to false and shows
    // as off.
    m_invert->setState(ddvinspected::isMultiple(inverted) ? -1 : inverted.toBool() ? 1 : 0);

    for (int side = 0; side < 4; ++side) {
        const QVariant value =
            ddvinspected::sharedValue(objects, QString::fromLatin1(WrapDistanceKeys[side]));
        VRNNumberField &field = *m_distances[side];
        // Distances are disabled only for No Wrap. With mixed modes the segment is -1, so they can
        // still be edited for all the objects.
        field.setEnabled(any && segment != 0);
        ddveditor::showNumber(field, value);
    }
}

void DDVWrapTextInspectorPane::write(const QVariant &value, const QString &key)
{
    Error error;
    if (!ddvinspected::writeValue(inspectedObjects(), key, value, &error))
        DocumentController::sharedDocumentController()->presentError(error);
    // Runs after a failure too, so the controls return to what the objects actually hold.
    showValues();
}

void DDVWrapTextInspectorPane::changeWrapMode(Object *sender)
{
    const auto *control = dynamic_cast<SegmentedControl *>(sender);
    // A sender that is not a segmented control gives -1 and is ignored, as is a control with no
    // segment selected.
    const int segment = control ? control->selectedSegment() : -1;
    if (segment < 0 || segment > 2)
        return;
    // The segment number is itself the stored mode, matching how showValues() maps 0, 1 and 2
    // back.
    write(qint64(segment), QStringLiteral("contentFlowMode"));
}

void DDVWrapTextInspectorPane::changeInvertedFlow(Object *sender)
{
    const auto *button = dynamic_cast<Button *>(sender);
    // Only state 1 writes true; off and mixed both write false.
    if (button)
        write(button->state() == 1, QStringLiteral("invertedContentFlow"));
}

void DDVWrapTextInspectorPane::changeDistance(Object *sender)
{
    auto *field = dynamic_cast<VRNNumberField *>(sender);
    // The tag is checked because it indexes the four keys below. A field without a valid value
    // writes nothing, so clearing it does not set the distance to 0.
    if (!field || field->tag() < 0 || field->tag() > 3 || !field->objectValue().isValid())
        return;
    write(field->doubleValue(), QString::fromLatin1(WrapDistanceKeys[field->tag()]));
}
