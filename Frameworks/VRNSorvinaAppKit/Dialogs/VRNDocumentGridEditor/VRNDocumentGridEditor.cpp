/*
 * Edits the cell size, subdivisions, colour type and drawing order of a document's grid, either in
 * one document or in the defaults for new ones. The static entry points build a dialog around a
 * view model, and a null one stands for the defaults. loadWindow creates the controls, updateGUI
 * fills them from whichever source applies, and writeToDocument and writeToDefaults carry the same
 * six values back. The controls must exist before the other three run, since these use the members
 * without checking them. A value added to the dialog needs a line in both branches of updateGUI
 * and in both write methods.
 */
#include "Dialogs/VRNDocumentGridEditor/VRNDocumentGridEditor.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDocumentGridEditor, [](Class &c) { c.setVersion(2); })

std::shared_ptr<VRNDocumentGridEditor> VRNDocumentGridEditor::documentGridEditor()
{
    // The null view model is what later sends updateGUI down its defaults branch.
    return createWithDocumentViewModel(nullptr);
}

std::shared_ptr<VRNDocumentGridEditor> VRNDocumentGridEditor::createWithDocumentViewModel(
    const std::shared_ptr<KPLDocController> &viewModel)
{
    return makeDialog<VRNDocumentGridEditor>(viewModel);
}

signed char VRNDocumentGridEditor::runModalWithDocumentViewModel(
    const std::shared_ptr<KPLDocController> &viewModel)
{
    return runModalDialog(createWithDocumentViewModel(viewModel));
}

void VRNDocumentGridEditor::beginSheetModalForWindow(
    const std::shared_ptr<Window> &window, const std::shared_ptr<KPLDocController> &viewModel,
    std::function<void(long)> completionHandler)
{
    // The handler is moved on to the sheet, so this function must not use it after the call.
    beginSheetDialog(createWithDocumentViewModel(viewModel), window, std::move(completionHandler));
}

QString VRNDocumentGridEditor::commandSequenceName() const
{
    return localized(QStringLiteral("DocumentGrid"));
}

void VRNDocumentGridEditor::loadWindow()
{
    auto window = makeDialogWindow(localized(QStringLiteral("Title")), 380, 260);
    // Builds a field and adds it to the window at once, so the window has to exist first. The flag
    // picks between a length with up to three decimals and a whole count from 1 to 1000.
    auto numberField = [&](const Rect &frame, bool length) {
        auto field = create<VRNNumberField>(frame);
        if (length) {
            // Shown in the page unit, kept in points.
            field->setFieldStyle(1);
            field->setNormalizeToPointUnitType(true);
            field->numberFormatter()->setMaximumFractionDigits(3);
            // The lower bound is above zero because a grid cell needs some extent. No upper bound
            // is set for lengths, unlike for counts.
            field->setMinimum(0.01);
        } else {
            field->numberFormatter()->setMaximumFractionDigits(0);
            field->setMinimum(1);
            field->setMaximum(1000);
        }
        window->contentView()->addSubview(field);
        return field;
    };
    addLabel(window, localized(QStringLiteral("Width")), fromTop(16, 20, 150, 22));
    m_horWidth = numberField(fromTop(170, 18, 90, 24), true);
    addLabel(window, localized(QStringLiteral("Subdivisions")), fromTop(16, 52, 150, 22));
    m_horSubdivisions = numberField(fromTop(170, 50, 90, 24), false);
    addLabel(window, localized(QStringLiteral("Height")), fromTop(16, 84, 150, 22));
    m_verWidth = numberField(fromTop(170, 82, 90, 24), true);
    addLabel(window, localized(QStringLiteral("Subdivisions")), fromTop(16, 116, 150, 22));
    m_verSubdivisions = numberField(fromTop(170, 114, 90, 24), false);
    addLabel(window, localized(QStringLiteral("Color")), fromTop(16, 148, 150, 22));
    m_colorPopUp = addColorPopUp(window, fromTop(170, 146, 190, 26));
    m_drawInFrontButton =
        addCheckBox(window, localized(QStringLiteral("DrawInFront")), fromTop(16, 178, 340, 22));
    setWindow(window);
}

void VRNDocumentGridEditor::updateGUI()
{
    // The pop-up is filled before either branch below selects a colour type in it.
    fillColorPopUp(*m_colorPopUp);
    if (const auto viewModel = documentViewModel()) {
        // The size passes through float here and again in writeToDocument. A size of 0.1 becomes
        // about 0.1000000015 as a double, which three decimals still show as 0.1, and narrowing
        // that double to float again gives the same float.
        m_horWidth->setDoubleValue(float(viewModel->documentGridRectWidth()));
        m_verWidth->setDoubleValue(float(viewModel->documentGridRectHeight()));
        m_horSubdivisions->setIntegerValue(long(viewModel->documentGridHorSubRects()));
        m_verSubdivisions->setIntegerValue(long(viewModel->documentGridVerSubRects()));
        m_drawInFrontButton->setState(viewModel->displayDocumentGridInFront() ? 1 : 0);
        selectColorType(*m_colorPopUp, viewModel->documentGridGUIColorType());
        return;
    }
    // Without a document the same six controls are filled from the stored defaults, under the keys
    // that writeToDefaults uses.
    m_horWidth->setDoubleValue(documentDefaultValueForKey(KPLDefaultDocGridSizeWidth).toDouble());
    m_verWidth->setDoubleValue(documentDefaultValueForKey(KPLDefaultDocGridSizeHeight).toDouble());
    m_horSubdivisions->setIntegerValue(
        long(documentDefaultValueForKey(KPLDefaultDocGridHorizontalSubRects).toLongLong()));
    m_verSubdivisions->setIntegerValue(
        long(documentDefaultValueForKey(KPLDefaultDocGridVerticalSubRects).toLongLong()));
    m_drawInFrontButton->setState(
        documentDefaultValueForKey(KPLDefaultDocGridDrawInFront).toBool() ? 1 : 0);
    selectColorType(*m_colorPopUp,
                    documentDefaultValueForKey(KPLDefaultDocGridGUIColorType).toULongLong());
}

void VRNDocumentGridEditor::writeToDocument(KPLDocController &viewModel)
{
    viewModel.setDocumentGridRectWidth(float(m_horWidth->doubleValue()));
    viewModel.setDocumentGridRectHeight(float(m_verWidth->doubleValue()));
    // The clamp comes before the unsigned cast because a negative count would wrap: -1 would turn
    // into 18446744073709551615, whereas here it becomes 0.
    viewModel.setDocumentGridHorSubRects(quint64(std::max(0L, m_horSubdivisions->integerValue())));
    viewModel.setDocumentGridVerSubRects(quint64(std::max(0L, m_verSubdivisions->integerValue())));
    // Every state other than 0 counts as on.
    viewModel.setDisplayDocumentGridInFront(m_drawInFrontButton->state() != 0);
    viewModel.setDocumentGridGUIColorType(selectedColorType(*m_colorPopUp));
}

void VRNDocumentGridEditor::writeToDefaults()
{
    setDocumentDefaultValue(float(m_horWidth->doubleValue()), KPLDefaultDocGridSizeWidth);
    setDocumentDefaultValue(float(m_verWidth->doubleValue()), KPLDefaultDocGridSizeHeight);
    // Counts, button state and colour type are all stored as signed 64-bit integers. updateGUI
    // reads them back as a signed integer, a bool and an unsigned integer, so a stored state of 1
    // comes back as true.
    setDocumentDefaultValue(qlonglong(m_horSubdivisions->integerValue()),
                            KPLDefaultDocGridHorizontalSubRects);
    setDocumentDefaultValue(qlonglong(m_verSubdivisions->integerValue()),
                            KPLDefaultDocGridVerticalSubRects);
    setDocumentDefaultValue(qlonglong(m_drawInFrontButton->state()), KPLDefaultDocGridDrawInFront);
    setDocumentDefaultValue(qlonglong(selectedColorType(*m_colorPopUp)),
                            KPLDefaultDocGridGUIColorType);
}
