/*
 * Shows and edits the fill of the selected frames, or of the document's current frame style when
 * nothing is selected. inspectDocument picks the colour manager whose colours fill the pop-up, and
 * inspectObjects picks the objects whose values are shown. The controls write through key paths to
 * all inspected objects, and showValues reads the same paths back. One watcher follows those
 * values, a second one the list of colours. m_inspectsFrameStyle decides which visibility path
 * applies, so reading, watching and writing must all pass it on.
 */
#include "DDVShapeInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVInspectedValues/DDVInspectedValues.h"
#include "Inspectors/DDVInspectedValues/DDVKeyPathWatcher.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"

#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"

#include "Documents/DocumentController.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Runtime/Error.h"

using namespace platform;

const QString DDVShapeInspectorPaneIdentifier = QStringLiteral("DDVShapeInspectorPane");

// These names are matched as text with the ones loadView sets on the controls; a changed name has
// to change in both places.
PLATFORM_DEFINE_CLASS(DDVShapeInspectorPane, [](Class &c) {
    c.addAction(QStringLiteral("changeFillColor:"), &DDVShapeInspectorPane::changeFillColor);
    c.addAction(QStringLiteral("changeGradationAngle:"),
                &DDVShapeInspectorPane::changeGradationAngle);
    c.addAction(QStringLiteral("changeFillVisible:"), &DDVShapeInspectorPane::changeFillVisible);
})

namespace {

// The paths start at an inspected object. InteriorVisibleKey is not used alone: it goes through
// visibilityKeyPath, which also takes whether a frame style is inspected.
const QString FillColorPath = QStringLiteral("fillStyleViewModel.color");
const QString InteriorVisibleKey = QStringLiteral("interiorVisiblyState");
const QString FillIsGradationPath =
    QStringLiteral("fillStyleViewModel.colorViewModel.isGradationColor");
const QString FillAnglePath =
    QStringLiteral("fillStyleViewModel.gradationColorDrawingStyleViewModel.angle");

// Falls back to the given English text when the string table returns an empty string.
QString shapeString(const char *key, const char *fallback)
{
    const QString text = ddvInspectorString(QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

} // namespace

DDVShapeInspectorPane::DDVShapeInspectorPane() = default;

// Defined here, where DDVKeyPathWatcher is a full type, since the unique_ptr members must be able
// to delete it.
DDVShapeInspectorPane::~DDVShapeInspectorPane() = default;

void DDVShapeInspectorPane::init()
{
    VRNInspectorPaneController::init();
    setTitle(shapeString("DDVShapeInspectorTitle", "Fill"));
    m_watcher = std::make_unique<DDVKeyPathWatcher>([this] { showValues(); });
    // The order matters: showValues finds the current colour by searching the menu items, so the
    // menu has to be rebuilt first. Rebuilding also empties the pop-up, and showValues then
    // selects the right item again.
    m_colorsWatcher = std::make_unique<DDVKeyPathWatcher>([this] {
        rebuildColorMenu();
        showValues();
    });
}

QString DDVShapeInspectorPane::paneIdentifier() const
{
    return DDVShapeInspectorPaneIdentifier;
}

const Class &DDVShapeInspectorPane::inspectsClass() const
{
    return KPLFrameView::staticClass();
}

// The selection consists of frame views, but the pane works on the objects this helper returns for
// them, the frame controllers.
QList<ObjectPtr> DDVShapeInspectorPane::filteredObjectsToInspect(const QList<ObjectPtr> &objects)
{
    return ddvinspected::frameControllersOfViews(objects);
}

void DDVShapeInspectorPane::inspectObjects(const QList<ObjectPtr> &objects)
{
    QList<ObjectPtr> inspected = objects;
    // The flag depends only on the selection being empty. If the document offers no current frame
    // style, it is still true, but the inspected list stays empty and showValues disables the
    // colour pop-up and the visibility switch. The style is taken from m_documentModel, so
    // inspectDocument has to have set the right model before this runs.
    m_inspectsFrameStyle = objects.isEmpty();
    if (m_inspectsFrameStyle)
        if (const ObjectPtr style = ddvinspected::currentFrameStyleViewModel(m_documentModel))
            inspected = {style};
    VRNInspectorPaneController::inspectObjects(inspected);
    // Watches inspectedObjects() and not the argument, because with no selection the frame style
    // has taken its place. The visibility path depends on the flag set above, so the watch is set
    // up anew with each selection.
    m_watcher->watch(inspectedObjects(),
                     {FillColorPath, FillIsGradationPath, FillAnglePath,
                      ddvinspected::visibilityKeyPath(m_inspectsFrameStyle, InteriorVisibleKey)});
    showValues();
}

void DDVShapeInspectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    VRNInspectorPaneController::inspectDocument(document);
    const auto model = ddvinspected::documentModelOf(document);
    // The same model needs no new menu. The second condition covers the first call without a
    // document: both models are null and so equal, yet there is no colour view model, and the
    // default one still has to be set.
    if (model == m_documentModel && m_colorManagerViewModel)
        return;
    m_documentModel = model;
    std::shared_ptr<KPLGenericStyleManager> colors = model ? model->colorManager() : nullptr;
    // Without a document, or when its model has no colour manager, the default manager supplies
    // the colours.
    if (!colors)
        colors = KPLDefaultStyleManager<KPLColorManager>();
    setColorManagerViewModel(
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<VRNKPLColorManagerViewModel>(
            colors));
}

// Keeps the view model, its watcher and the menu in step, so a new colour manager should be set
// through here and not by assigning the field. Without a view model the watcher is stopped, and
// the menu is left empty.
void DDVShapeInspectorPane::setColorManagerViewModel(
    const std::shared_ptr<VRNKPLColorManagerViewModel> &viewModel)
{
    m_colorManagerViewModel = viewModel;
    if (viewModel)
        m_colorsWatcher->watch({viewModel}, {QStringLiteral("styleViewModels")});
    else
        m_colorsWatcher->stop();
    rebuildColorMenu();
}

void DDVShapeInspectorPane::loadView()
{
    constexpr double Height = 84;
    auto view = create<View>(Rect(0, 0, PaneWidth, Height));
    // Converts a top distance into a y from the bottom edge: the switch with top 4 and height 20
    // gets y = 84 - 4 - 20 = 60.
    const auto at = [](double x, double top, double w, double h) {
        return Rect(x, Height - top - h, w, h);
    };
    m_visible = create<Button>(
        at(8, 4, 200, 20), shapeString("DDVShapeInspectorFillVisible", "Fill"), ButtonType::Switch);
    m_visible->setTarget(self());
    m_visible->setAction(QStringLiteral("changeFillVisible:"));
    view->addSubview(m_visible);

    auto label = create<TextField>(at(8, 30, 60, 18));
    label->setStringValue(shapeString("DDVShapeInspectorFillColor", "Colour"));
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    view->addSubview(label);

    m_fillColor = create<PopUpButton>(at(70, 28, 130, 24));
    m_fillColor->setTarget(self());
    m_fillColor->setAction(QStringLiteral("changeFillColor:"));
    view->addSubview(m_fillColor);

    m_angle = create<VRNCircleSlider>(at(210, 24, 40, 40));
    m_angle->setControlSize(VRNCircleSliderCell::Size::Small);
    m_angle->setMinValue(0);
    m_angle->setMaxValue(360);
    m_angle->setTarget(self());
    m_angle->setAction(QStringLiteral("changeGradationAngle:"));
    m_angle->setToolTip(shapeString("DDVShapeInspectorGradationAngle", "Gradation angle"));
    view->addSubview(m_angle);
    setView(view);

    // The view can be loaded before a document has been inspected; the default manager's colours
    // then fill the pop-up until inspectDocument sets others.
    if (!m_colorManagerViewModel)
        setColorManagerViewModel(
            VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
                VRNKPLColorManagerViewModel>(KPLDefaultStyleManager<KPLColorManager>()));
    showValues();
}

void DDVShapeInspectorPane::rebuildColorMenu()
{
    // inspectDocument can lead here before loadView has made the pop-up.
    if (!m_fillColor)
        return;
    // The old items go first, so a rebuild replaces the colours and does not append them, and a
    // missing view model leaves an empty menu.
    m_fillColor->removeAllItems();
    if (!m_colorManagerViewModel)
        return;
    const MenuPtr menu = m_colorManagerViewModel->colorMenuWithColorsOfListType(
        VRNColorListAllColors, false, Size(12, 12));
    for (const MenuItemPtr &item : menu->itemArray())
        m_fillColor->addItem(item);
}

void DDVShapeInspectorPane::showValues()
{
    if (!m_fillColor)
        return;
    const QList<ObjectPtr> &objects = inspectedObjects();
    const QVariant color = ddvinspected::sharedValue(objects, FillColorPath);
    const ObjectPtr shared = objectFromVariant(color);
    // Stays -1, which stands for no matching item, when the frames share no colour object or the
    // menu doesn't contain it. A null shared object ends the loop before the first item.
    int index = -1;
    for (int i = 0; shared && i < m_fillColor->numberOfItems(); ++i) {
        const auto viewModel = std::dynamic_pointer_cast<VRNKPLColorViewModel>(
            objectFromVariant(m_fillColor->itemAtIndex(i)->representedObject()));
        // Compares the identity of the colour objects, not their components: two separate colours
        // that look alike do not match. With items A, B and C and shared colour B, the index
        // becomes 1.
        if (viewModel && viewModel->color() == shared) {
            index = i;
            break;
        }
    }
    m_fillColor->selectItemAtIndex(index);
    m_fillColor->setEnabled(!objects.isEmpty());
    if (ddvinspected::isMultiple(color))
        m_fillColor->setToolTip(shapeString("DDVInspectorMultipleValues", "Multiple"));
    else
        m_fillColor->setToolTip(QString());

    const QVariant visible = ddvinspected::sharedValue(
        objects, ddvinspected::visibilityKeyPath(m_inspectsFrameStyle, InteriorVisibleKey));
    m_visible->setEnabled(!objects.isEmpty());
    // Three states: -1 when the frames differ, 1 when the interior is painted, 0 when it is not. A
    // missing value converts to false and so shows as 0.
    m_visible->setState(ddvinspected::isMultiple(visible) ? -1 : visible.toBool() ? 1 : 0);

    const QVariant gradation = ddvinspected::sharedValue(objects, FillIsGradationPath);
    // The dial is usable only when the inspected objects agree that their colour is a gradation. A
    // mixture of plain and gradation colours disables it, as does a missing value, which converts
    // to false.
    m_angle->setEnabled(!ddvinspected::isMultiple(gradation) && gradation.toBool());
    const QVariant angle = ddvinspected::sharedValue(objects, FillAnglePath);
    // Differing or missing angles show as 0 because the dial has to point somewhere; the 0 is only
    // displayed here, not written to the frames.
    m_angle->setObjectValue(angle.isValid() && !ddvinspected::isMultiple(angle)
                                ? QVariant(angle.toDouble())
                                : QVariant(0.0));
}

void DDVShapeInspectorPane::changeFillColor(Object *sender)
{
    const auto *popup = dynamic_cast<PopUpButton *>(sender);
    // Each step passes null on to the next, so a wrong sender, no selected item or an item without
    // a colour view model all end at the single check below.
    const MenuItemPtr item = popup ? popup->selectedItem() : nullptr;
    const auto viewModel = item ? std::dynamic_pointer_cast<VRNKPLColorViewModel>(
                                      objectFromVariant(item->representedObject()))
                                : nullptr;
    if (!viewModel || !viewModel->color())
        return;
    Error error;
    // The colour is cast to the base Object pointer before it is wrapped, the form in which
    // showValues unwraps it with objectFromVariant.
    if (!ddvinspected::writeValue(inspectedObjects(), FillColorPath,
                                  toVariant(std::static_pointer_cast<Object>(viewModel->color())),
                                  &error))
        DocumentController::sharedDocumentController()->presentError(error);
    // Runs after a failed write too, so the pop-up returns to the colour the objects really have.
    showValues();
}

void DDVShapeInspectorPane::changeFillVisible(Object *sender)
{
    const auto *button = dynamic_cast<Button *>(sender);
    if (!button)
        return;
    Error error;
    // Uses the same path choice as showValues, so the switch writes the value it displays. Only
    // state 1 writes true; 0 and the mixed state -1 both write false.
    if (!ddvinspected::writeValue(
            inspectedObjects(),
            ddvinspected::visibilityKeyPath(m_inspectsFrameStyle, InteriorVisibleKey),
            button->state() == 1, &error))
        DocumentController::sharedDocumentController()->presentError(error);
    showValues();
}

void DDVShapeInspectorPane::changeGradationAngle(Object *sender)
{
    const auto *slider = dynamic_cast<VRNCircleSlider *>(sender);
    if (!slider)
        return;
    Error error;
    // The dial's value is written as it is, within the 0 to 360 range set in loadView. A change to
    // the angle in the model comes back to showValues through m_watcher, which includes this path.
    if (!ddvinspected::writeValue(inspectedObjects(), FillAnglePath, slider->doubleValue(), &error))
        DocumentController::sharedDocumentController()->presentError(error);
}
