/*
 * Edits strokes that repeat a decoration along the path: its scale, interval and direction, and
 * the decorating object itself. Selected styles are narrowed to the view models of their path
 * decorator rasterizers, and the number fields and the checkbox are bound to those. The decoration
 * comes from frames copied to the general pasteboard: the paste action decodes them, picks one and
 * writes it to decorationObject, and the remove action writes null to the same path.
 */
#include "DSSPathDecoratorStyleEditorViewController.h"

#include "StockStrokeStylesPlugIn.h"

#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationGrabpointController.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLPathDecoratorRasterizer.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "ViewModels/VRNKPLAdornmentRasterizerViewModel/VRNKPLPathDecoratorRasterizerViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNPasteboardObject/VRNPasteboardObject.h"

#include "Documents/Document.h"
#include "Interface/Alert.h"
#include "Interface/Pasteboard.h"

#include "Interface/Button.h"
#include "Interface/TextField.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(DSSPathDecoratorStyleEditorViewController, [](Class &c) {
    // The buttons in addOwnControls name these two actions by string, so both places must change
    // together.
    c.addAction(QStringLiteral("getFrameRepresentationFromPasteboard:"),
                &DSSPathDecoratorStyleEditorViewController::getFrameRepresentationFromPasteboard);
    c.addAction(QStringLiteral("removeFrameRepresentation:"),
                &DSSPathDecoratorStyleEditorViewController::removeFrameRepresentation);
})

QString DSSPathDecoratorStyleEditorViewController::identifier() const
{
    return QStringLiteral("DSSPathDecoratorStyleEditorViewController");
}

QList<ObjectPtr>
DSSPathDecoratorStyleEditorViewController::filteredObjectsToInspect(const QList<ObjectPtr> &objects)
{
    QList<ObjectPtr> result;
    for (const ObjectPtr &object : objects) {
        const auto style = std::dynamic_pointer_cast<KPLLineStrokeStyle>(object);
        const auto group = style ? style->rasterizerGroup() : nullptr;
        const auto decorator =
            group ? std::dynamic_pointer_cast<KPLPathDecoratorRasterizer>(group->lastRasterizer())
                  : nullptr;
        // Other styles in the selection are skipped, so the rows and the two buttons act on
        // decorator strokes alone. The lambda refers to the loop's own variable and must be run
        // before this pass ends.
        if (decorator)
            result.append(keptViewModel(decorator, [&decorator] {
                return VRNKPLRasterizerViewModel::viewModelForRasterizer<
                    VRNKPLPathDecoratorRasterizerViewModel>(decorator);
            }));
    }
    return result;
}

void DSSPathDecoratorStyleEditorViewController::addOwnControls(View &view, double top)
{
    const double height = view.frame().height();
    const double width = view.frame().width();
    view.addSubview(label(rowFrame(height, 8, top + 3, 82, 18),
                          StockStrokeStylesPlugIn::localizedString(QStringLiteral("Scale"))));
    // The keys here are used as they are, without strokePath, since the values belong to the
    // decorator and not to a stroke.
    m_scale =
        boundNumberField(rowFrame(height, 94, top + 1, 90, 22), QStringLiteral("scale"), false);
    m_scale->setMinimum(0);
    view.addSubview(m_scale);
    top += 28;
    view.addSubview(label(rowFrame(height, 8, top + 3, 82, 18),
                          StockStrokeStylesPlugIn::localizedString(QStringLiteral("Interval"))));
    m_interval =
        boundNumberField(rowFrame(height, 94, top + 1, 90, 22), QStringLiteral("interval"), true);
    // Zero is still accepted; only negative intervals are kept out of the field.
    m_interval->setMinimum(0);
    view.addSubview(m_interval);
    top += 28;
    view.addSubview(
        boundCheckbox(rowFrame(height, 8, top + 2, width - 16, 20),
                      StockStrokeStylesPlugIn::localizedString(QStringLiteral("NormalToPath")),
                      QStringLiteral("normalToPath")));
    top += 28;
    auto paste =
        create<Button>(rowFrame(height, 8, top, 160, 24),
                       StockStrokeStylesPlugIn::localizedString(QStringLiteral("PasteDecoration")));
    paste->setTarget(self());
    paste->setAction(QStringLiteral("getFrameRepresentationFromPasteboard:"));
    view.addSubview(paste);
    top += 28;
    auto remove = create<Button>(
        rowFrame(height, 8, top, 160, 24),
        StockStrokeStylesPlugIn::localizedString(QStringLiteral("RemoveDecoration")));
    remove->setTarget(self());
    remove->setAction(QStringLiteral("removeFrameRepresentation:"));
    // Fifth and last row: it starts at top + 112 and ends at top + 136. A new row needs its own
    // step of 28 before it.
    view.addSubview(remove);
}

void DSSPathDecoratorStyleEditorViewController::removeFrameRepresentation(Object *)
{
    // The path gets a variant holding a null object, so the strokes stay decorator strokes and
    // lose just their decoration.
    writeValueAtPath(QStringLiteral("decorationObject"), toVariant(ObjectPtr()));
}

void DSSPathDecoratorStyleEditorViewController::getFrameRepresentationFromPasteboard(Object *)
{
    const auto document = inspectedDocument();
    const auto pasteboard = Pasteboard::generalPasteboard();
    // The document is required because decoding below is done on its behalf. Checking the type
    // first avoids decoding when the pasteboard holds something else, such as plain text.
    if (!document || !pasteboard ||
        !pasteboard->types().contains(VRNSorvinaFrameRepresentationsPboardType)) {
        beep();
        return;
    }
    // Decoded with the document's allowed classes only: the pasteboard is
    // outside input.
    Error error;
    // The cast gives null both when decoding yields nothing and when the root is another kind of
    // object; either way frame stays null and the action ends with a beep.
    const auto copied =
        std::dynamic_pointer_cast<VRNPasteboardObject>(VRNKeyedUnarchiver::unarchiveObjectWithData(
            pasteboard->dataForType(VRNSorvinaFrameRepresentationsPboardType), document, pasteboard,
            &error));
    // The last copied frame becomes the decoration, in one step.
    ObjectPtr frame;
    // Each match replaces the one before, and objects that are not frames do not count. Copying
    // frame A, frame B and then another object therefore gives B.
    if (copied)
        for (const ObjectPtr &object : copied->objects())
            if (std::dynamic_pointer_cast<KPLFrameRepresentation>(object))
                frame = object;
    // Leaves before the write, so a failed paste keeps the present decoration.
    if (!frame) {
        beep();
        return;
    }
    // Written through the shared path like the other values, so one paste serves the whole
    // inspected selection.
    writeValueAtPath(QStringLiteral("decorationObject"), toVariant(frame));
}
