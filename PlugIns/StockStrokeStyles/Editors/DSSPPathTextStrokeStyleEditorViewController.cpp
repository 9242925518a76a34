/*
 * Edits the text set along a path and the text style it uses, for the selected line strokes.
 * Selected styles become view models of their rasterizer groups; the inherited stroke rows reach
 * the stroke inside through the base key path, while this editor's two rows read and write
 * pathTextRasterizerViewModel directly. Values flow from the model to the controls through
 * watchPath and back through the actions and writeValueAtPath. The list behind the style pop-up
 * belongs to the document, so it is looked up again whenever another document is inspected.
 */
#include "DSSPPathTextStrokeStyleEditorViewController.h"

#include "DSSPTextStyleMenu.h"
#include "StockStrokeStylesPlugIn.h"

#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "ViewModels/VRNKPLRasterizerGroupViewModel/VRNKPLRasterizerGroupViewModel.h"
#include "ViewModels/VRNKPLTextStyleManagerViewModel/VRNKPLTextStyleManagerViewModel.h"

#include "AppKit/QORBinding/QORSelectionMarker.h"

#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(DSSPPathTextStrokeStyleEditorViewController, [](Class &c) {
    using C = DSSPPathTextStrokeStyleEditorViewController;
    // Controls name their action by string, so these names must match the ones passed to setAction
    // in addOwnControls.
    c.addAction(QStringLiteral("changeText:"), &C::changeText);
    c.addAction(QStringLiteral("changeTextStyle:"), &C::changeTextStyle);
})

namespace {

const QString PathTextStringPath = QStringLiteral("pathTextRasterizerViewModel.textString");
const QString PathTextStylePath = QStringLiteral("pathTextRasterizerViewModel.textStyle");

} // namespace

QString DSSPPathTextStrokeStyleEditorViewController::baseKeyPath() const
{
    // The inspected objects are group view models, not strokes, so the inherited rows need this
    // extra step to reach the stroke.
    return QStringLiteral("selection.strokeRasterizerViewModel");
}

QList<ObjectPtr> DSSPPathTextStrokeStyleEditorViewController::filteredObjectsToInspect(
    const QList<ObjectPtr> &objects)
{
    QList<ObjectPtr> result;
    for (const ObjectPtr &object : objects) {
        const auto style = std::dynamic_pointer_cast<KPLLineStrokeStyle>(object);
        const KPLRasterizerGroupPtr group = style ? style->rasterizerGroup() : nullptr;
        // Styles without a group are left out, so the result can be shorter than the selection.
        // The lambda holds the loop's group by reference and must therefore run before this pass
        // of the loop ends.
        if (group)
            result.append(keptViewModel(group, [&group] {
                return VRNKPLRasterizerViewModel::viewModelForRasterizer<
                    VRNKPLPathTextRasterizerGroupViewModel>(group);
            }));
    }
    return result;
}

void DSSPPathTextStrokeStyleEditorViewController::inspectDocument(const ObjectPtr &document)
{
    VRNDefaultStrokeStyleInspectorViewController::inspectDocument(document);
    const auto styles = dssp::textStyleManagerViewModelFor(inspectedDocumentModel(), m_textStyles);
    // The lookup hands back the current view model when the manager is the same, so equal pointers
    // mean that the menu still fits and its items can stay.
    if (styles == m_textStyles)
        return;
    m_textStyles = styles;
    rebuildTextStyleMenu();
}

void DSSPPathTextStrokeStyleEditorViewController::addOwnControls(View &view, double top)
{
    const double height = view.frame().height();
    const double width = view.frame().width();
    view.addSubview(label(rowFrame(height, 8, top + 3, 82, 18),
                          StockStrokeStylesPlugIn::localizedString(QStringLiteral("Text"))));
    m_text = create<TextField>(rowFrame(height, 94, top + 1, width - 102, 22));
    m_text->setTarget(self());
    m_text->setAction(QStringLiteral("changeText:"));
    // The delegate call brings each keystroke to controlTextDidChange; the action above goes
    // straight to changeText.
    m_text->setDelegate(this);
    view.addSubview(m_text);
    top += 28;
    view.addSubview(label(rowFrame(height, 8, top + 3, 82, 18),
                          StockStrokeStylesPlugIn::localizedString(QStringLiteral("TextStyle"))));
    m_textStylePopUp = create<PopUpButton>(rowFrame(height, 94, top, width - 102, 24));
    m_textStylePopUp->setTarget(self());
    m_textStylePopUp->setAction(QStringLiteral("changeTextStyle:"));
    view.addSubview(m_textStylePopUp);
    // Controls can be built before any document was inspected; the menu then lists the
    // application's styles.
    if (!m_textStyles)
        m_textStyles = dssp::textStyleManagerViewModelFor(nullptr, nullptr);
    rebuildTextStyleMenu();
    // The watchers hold weak pointers, so they neither keep the controls alive nor touch one that
    // is gone.
    const std::weak_ptr<TextField> text = m_text;
    watchPath(PathTextStringPath, [text](const QVariant &value) {
        const auto shown = text.lock();
        // What the user is typing stays as typed.
        if (!shown || shown->currentEditor())
            return;
        shown->setPlaceholderString(
            qor::isMultipleValues(value)
                ? StockStrokeStylesPlugIn::localizedString(QStringLiteral("MultipleValues"))
                : QString());
        // A marker stands for no single text, so the field is emptied, which also lets the
        // placeholder show.
        shown->setStringValue(qor::isSelectionMarker(value) ? QString() : value.toString());
    });
    const std::weak_ptr<PopUpButton> popup = m_textStylePopUp;
    watchPath(PathTextStylePath, [popup](const QVariant &value) {
        if (const auto shown = popup.lock())
            dssp::showTextStyle(*shown, value);
    });
}

void DSSPPathTextStrokeStyleEditorViewController::rebuildTextStyleMenu()
{
    // inspectDocument can get here before addOwnControls has made the pop-up; addOwnControls then
    // fills it itself.
    if (!m_textStylePopUp)
        return;
    dssp::fillTextStylePopup(*m_textStylePopUp, m_textStyles);
    // Refilling drops the old items and the selection with them, so the shared style has to be
    // selected again.
    dssp::showTextStyle(*m_textStylePopUp, sharedValueAtPath(PathTextStylePath));
}

void DSSPPathTextStrokeStyleEditorViewController::changeText(Object *sender)
{
    const auto *field = dynamic_cast<TextField *>(sender);
    if (!field)
        return;
    const QString text = field->stringValue();
    const QVariant shared = sharedValueAtPath(PathTextStringPath);
    // Typing has already written the text by the time the field's action arrives. With "Road" both
    // in the field and in the model, nothing is written a second time.
    if (!qor::isSelectionMarker(shared) && shared.toString() == text)
        return;
    writeValueAtPath(PathTextStringPath, text);
}

void DSSPPathTextStrokeStyleEditorViewController::controlTextDidChange(Control &control, TextView &)
{
    // The text on the page follows every keystroke.
    if (&control == m_text.get())
        changeText(&control);
}

void DSSPPathTextStrokeStyleEditorViewController::changeTextStyle(Object *)
{
    // Without a chosen style nothing is written, so the strokes keep the text style they have.
    if (const ObjectPtr style =
            m_textStylePopUp ? dssp::chosenTextStyle(*m_textStylePopUp) : nullptr)
        writeValueAtPath(PathTextStylePath, toVariant(style));
}
