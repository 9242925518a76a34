/*
 * Edits the text style, unit and tolerance settings of dimension line strokes. Selected stroke
 * styles are narrowed to view models of their dimension rasterizers, and the controls read and
 * write these through paths built by strokePath. The text style pop-up takes its items from
 * m_textStyles, which follows the inspected document, and its shown choice from the
 * dimensionTextStyle path.
 */
#include "DSSPDimensionStrokeStyleEditorViewController.h"

#include "DSSPTextStyleMenu.h"
#include "StockStrokeStylesPlugIn.h"

#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLDimensionStrokeRasterizer.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLDimensionStrokeRasterizerViewModel.h"
#include "ViewModels/VRNKPLTextStyleManagerViewModel/VRNKPLTextStyleManagerViewModel.h"

#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(DSSPDimensionStrokeStyleEditorViewController, [](Class &c) {
    // The pop-up reaches its handler by this name, so it has to match the string given to
    // setAction.
    c.addAction(QStringLiteral("changeTextStyle:"),
                &DSSPDimensionStrokeStyleEditorViewController::changeTextStyle);
})

QList<ObjectPtr> DSSPDimensionStrokeStyleEditorViewController::filteredObjectsToInspect(
    const QList<ObjectPtr> &objects)
{
    QList<ObjectPtr> result;
    for (const ObjectPtr &object : objects) {
        const auto style = std::dynamic_pointer_cast<KPLLineStrokeStyle>(object);
        const auto group = style ? style->rasterizerGroup() : nullptr;
        // Only the last rasterizer of a group is looked at. Objects that are no line stroke style,
        // have no group or end in another rasterizer are left out, so the result can be empty.
        const auto dimension =
            group ? std::dynamic_pointer_cast<KPLDimensionStrokeRasterizer>(group->lastRasterizer())
                  : nullptr;
        if (dimension)
            result.append(keptViewModel(dimension, [&dimension] {
                return VRNKPLRasterizerViewModel::viewModelForRasterizer<
                    VRNKPLDimensionStrokeRasterizerViewModel>(dimension);
            }));
    }
    return result;
}

void DSSPDimensionStrokeStyleEditorViewController::inspectDocument(const ObjectPtr &document)
{
    VRNDefaultStrokeStyleInspectorViewController::inspectDocument(document);
    const auto styles = dssp::textStyleManagerViewModelFor(inspectedDocumentModel(), m_textStyles);
    // The helper is given the current view model and may hand it back; the menu then still fits
    // and is not rebuilt.
    if (styles == m_textStyles)
        return;
    m_textStyles = styles;
    rebuildTextStyleMenu();
}

void DSSPDimensionStrokeStyleEditorViewController::addOwnControls(View &view, double top)
{
    const double height = view.frame().height();
    view.addSubview(label(rowFrame(height, 8, top + 3, 82, 18),
                          StockStrokeStylesPlugIn::localizedString(QStringLiteral("TextStyle"))));
    // Starting at 94 with the width less 102 leaves a margin of 8 on the right: in a view 300 wide
    // it runs from 94 to 292.
    m_textStylePopUp =
        create<PopUpButton>(rowFrame(height, 94, top, view.frame().width() - 102, 24));
    m_textStylePopUp->setTarget(self());
    m_textStylePopUp->setAction(QStringLiteral("changeTextStyle:"));
    view.addSubview(m_textStylePopUp);
    top += 28;
    m_showUnit = boundCheckbox(rowFrame(height, 8, top + 2, view.frame().width() - 16, 20),
                               StockStrokeStylesPlugIn::localizedString(QStringLiteral("ShowUnit")),
                               strokePath(QStringLiteral("showUnitType")));
    view.addSubview(m_showUnit);
    top += 28;
    m_showTolerance =
        boundCheckbox(rowFrame(height, 8, top + 2, view.frame().width() - 16, 20),
                      StockStrokeStylesPlugIn::localizedString(QStringLiteral("ShowTolerance")),
                      strokePath(QStringLiteral("showDimensionTolerance")));
    view.addSubview(m_showTolerance);
    // Without a view model from an earlier inspectDocument, one for no document fills the menu for
    // now.
    if (!m_textStyles)
        m_textStyles = dssp::textStyleManagerViewModelFor(nullptr, nullptr);
    rebuildTextStyleMenu();
    // The watcher holds the pop-up weakly, so it does not keep the control alive and does nothing
    // once it is gone.
    const std::weak_ptr<PopUpButton> popup = m_textStylePopUp;
    watchPath(strokePath(QStringLiteral("dimensionTextStyle")), [popup](const QVariant &value) {
        if (const auto shown = popup.lock())
            dssp::showTextStyle(*shown, value);
    });
}

void DSSPDimensionStrokeStyleEditorViewController::rebuildTextStyleMenu()
{
    // inspectDocument can come before the controls exist; addOwnControls calls this again once the
    // pop-up is made.
    if (!m_textStylePopUp)
        return;
    dssp::fillTextStylePopup(*m_textStylePopUp, m_textStyles);
    // The items have to be in place before the current style can be shown among them.
    dssp::showTextStyle(*m_textStylePopUp,
                        sharedValueAtPath(strokePath(QStringLiteral("dimensionTextStyle"))));
}

void DSSPDimensionStrokeStyleEditorViewController::changeTextStyle(Object *)
{
    // With no pop-up or no chosen style nothing is written, and the strokes keep their text style.
    if (const ObjectPtr style =
            m_textStylePopUp ? dssp::chosenTextStyle(*m_textStylePopUp) : nullptr)
        writeValueAtPath(strokePath(QStringLiteral("dimensionTextStyle")), toVariant(style));
}
