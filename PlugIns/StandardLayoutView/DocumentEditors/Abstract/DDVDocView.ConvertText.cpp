/*
 * Turns selected text frames into vector shape frames built from the outlines of their glyphs,
 * either as one shape per text frame or as one shape per glyph with a group around them. Both
 * actions first run a modal dialog, then go through the selection, pass over frames that don't
 * qualify, collect the glyphs and swap the text frame for shapes by means of commands. The dialog
 * hands its result over in members: whether it was confirmed, and the state of the radio cells
 * that decide between text colours and default styles. Both must be read after the modal run has
 * ended.
 */
#include "DDVDocView.h"

#include "DocumentEditors/Abstract/DDVGroupFramesCmd.h"
#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/DDVTextEditMode/DDVTextEditMode.Private.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentRepresentationControllerUndoables/KPLContentRepresentationControllerUndoables.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/KPLDocUndoables.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNReplaceSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKitExtensions/BezierPathGlyphs.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Geometry/AffineTransform.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "Text/GlyphOutline.h"
#include "Text/LayoutManager.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"

using namespace platform;

namespace {

// Tag of the confirming push button; the cancel button has 0. The radio tag below has the same
// value without a clash, because push buttons are read in the close action and radio cells in the
// convert actions.
constexpr long ConvertTextConfirmTag = 1;
// Also the index of the cell's title in the dialog's titles array: 0 picks the text colours, 1 the
// default styles.
constexpr long ConvertTextDefaultStylesTag = 1;
// Outline and interior visible.
constexpr quint64 ConvertTextFrameFlags = 4 | 8;

// Dialog texts and command names are looked up under the same name as the menu titles, which lets
// a command carry the key of the menu entry that started it.
QString convertTextString(const char *key)
{
    return ddvLocalizedString(QString::fromLatin1(key), QStringLiteral("ContextMenu"), QString());
}

// Goes from a view through its controller to the model object. A null view, a missing controller
// and a controller of another kind all end in null, so callers need a single test.
KPLRepresentationPtr convertTextRepresentationOf(const KPXAbstractViewPtr &view)
{
    auto *controller =
        view ? dynamic_cast<KPLRepresentationController *>(view->controller()) : nullptr;
    return controller ? controller->representation() : nullptr;
}

// A text frame of the selection that may be converted: it sits in a
// container and its text flows through no other frame.
struct ConvertTextCandidate
{
    KPXAbstractViewPtr view;
    // Gives every new shape its placement and is the frame that gets replaced or removed.
    std::shared_ptr<KPLShapeRepresentation> frame;
    // Parent of the text frame; its content is where the new shapes are put.
    KPLContentRepresentationPtr container;
};

// The one place that decides what can be converted. The menu test and both actions use it, and the
// actions ask again for each frame because a selection may mix text frames with others. Each check
// rules out one case: not a shape frame, not text, linked to other frames, or not placed inside a
// content view.
std::optional<ConvertTextCandidate> convertTextCandidate(const KPXAbstractViewPtr &view)
{
    const auto frame =
        std::dynamic_pointer_cast<KPLShapeRepresentation>(convertTextRepresentationOf(view));
    // A frame without a type handler is turned away here too, since the cast of a null pointer
    // gives null.
    if (!frame || !dynamic_cast<KPLTextFrameTypeHandler *>(frame->contentTypeHandler()))
        return std::nullopt;
    const auto content = frame->contentRepresentation();
    // A neighbour on one side is enough to fail, so the first and last frames of a chain are ruled
    // out like those in the middle.
    if (!content || content->prevInPipe() || content->nextInPipe())
        return std::nullopt;
    const KPXAbstractViewPtr superview = view->superview();
    // The superview is tested twice: here for the kind of view, below for the kind of model object
    // behind it. A frame without a superview fails at this point.
    if (!dynamic_cast<KPLContentRepresentationView *>(superview.get()))
        return std::nullopt;
    auto container =
        std::dynamic_pointer_cast<KPLContentRepresentation>(convertTextRepresentationOf(superview));
    if (!container)
        return std::nullopt;
    return ConvertTextCandidate{view, frame, container};
}

// Pairs an outline with its character, so that the conversion into single shapes can style each
// glyph by itself. The conversion into one shape uses only the paths.
struct ConvertTextGlyph
{
    BezierPath path; // in the text frame's own coordinates
    // Position in the text, not among the glyphs. The two can drift apart: a ligature shows
    // several characters with one glyph.
    qint64 characterIndex = 0;
};

// The drawn glyphs of the frame's first column, in the frame's own
// coordinates, with the character each one shows.
QList<ConvertTextGlyph> convertTextGlyphsOf(const KPXAbstractViewPtr &frameView,
                                            TextStorage **storage)
{
    // Returned empty, with the caller's storage pointer untouched, when the frame has no column,
    // layout manager, text storage or container. Callers therefore start that pointer at null.
    QList<ConvertTextGlyph> glyphs;
    const auto column = ddvtext::initialTextContainerViewOfFrameView(*frameView);
    LayoutManager *manager = column ? column->textLayoutManager() : nullptr;
    if (!manager || !manager->textStorage() || manager->textContainers().empty())
        return glyphs;
    // Handed out before any glyph is looked at, so it is set even if the list stays empty. The
    // pointer is borrowed from the layout manager; the caller doesn't own it.
    if (storage)
        *storage = manager->textStorage();
    TextContainer *container = manager->textContainers().front().get();
    const Range range = manager->glyphRangeForTextContainer(container);
    // Text container coordinates to the column view's, then to the frame's.
    AffineTransform toFrame =
        AffineTransform::translation(column->pathBounds().origin.x, column->pathBounds().origin.y);
    // Appended, so it acts after the translation. With path bounds starting at (2, 3), the
    // container point (5, 7) becomes (7, 10) in the column view, and only that point is carried on
    // into the frame.
    toFrame.append(column->toViewTransform(frameView.get()));
    for (qint64 g = range.location; g < range.max(); ++g) {
        const quint32 glyph = manager->glyphAtIndex(g);
        // A null glyph stands for a character that draws nothing of its own, so there is no
        // outline to fetch.
        if (glyph == NullGlyph)
            continue;
        BezierPath outline = glyphOutline(manager->fontForGlyphAtIndex(g), glyph);
        // Emptiness is asked first, so bounds are taken only of a path that has elements.
        if (outline.isEmpty() || outline.bounds().width() <= 0)
            continue; // a space
        // Outlines are y up about the glyph origin.
        const Point origin = manager->drawingOriginForGlyphAtIndex(g);
        // The scale is set after the translation but acts on the outline first. For a glyph origin
        // of (100, 50), the outline point (3, 8) is flipped to (3, -8) and then moved to (103,
        // 42), above the baseline where y grows downwards. In the other order the origin would be
        // flipped as well.
        AffineTransform place;
        place.translate(origin.x, origin.y);
        place.scale(1, -1);
        outline.transformUsingAffineTransform(place);
        outline.transformUsingAffineTransform(toFrame);
        glyphs.append({outline, manager->characterIndexForGlyphAtIndex(g)});
    }
    return glyphs;
}

// A shape frame of the outline standing where the outline lies in the text
// frame's coordinates: the outline centred on the origin, the text frame's
// placement moved to that centre.
KPLFrameRepresentationPtr convertTextShapeFrame(const BezierPath &outline,
                                                const KPLShapeRepresentation &textFrame,
                                                const KPLObjectPtr &model)
{
    const Rect bounds = outline.bounds();
    const Point centre(bounds.midX(), bounds.midY());
    // For bounds from 20 to 60 across and 10 to 30 down, the centre is (40, 20) and the shape runs
    // from -20 to 20 and from -10 to 10. The shift applies to a transformed copy; the caller's
    // outline stays as it is.
    const auto shape = KPLVectorShape::shapeWithBezierPath(
        outline.transformed(AffineTransform::translation(-centre.x, -centre.y)));
    // Copied because the prefix is moved below: changing the text frame's own would shift the text
    // frame, and when each glyph gets a frame, all later glyphs with it.
    const auto prefix = textFrame.transformPrefix() ? textFrame.transformPrefix()->copy()
                                                    : VRNTransformPrefix::prefix();
    // The centre is mapped by the text frame's own prefix, not by the copy being changed. If that
    // prefix only shifts by (100, 200), the centre (40, 20) lands at (140, 220). Without a prefix
    // there is nothing to map and the centre is used directly.
    if (textFrame.transformPrefix())
        prefix->translateTo(textFrame.transformPrefix()->transformPoint(centre));
    else
        prefix->translateTo(centre);
    auto frame = KPLFrameRepresentation::graphicsFrameRepresentationOfShape(shape, prefix, model);
    // Added to the flags the new frame already has, so that none of those are lost.
    if (frame)
        frame->setRepresentationFlags(frame->representationFlags() | ConvertTextFrameFlags);
    return frame;
}

// Fill and line are set independently of each other. Where the model has no manager or no matching
// style, the frame keeps the style it was created with, and the same goes for both if the text
// can't be read.
void convertTextApplyTextStyles(KPLShapeRepresentation &frame, const KPLDoc *model,
                                TextStorage *storage, qint64 characterIndex)
{
    auto *text = dynamic_cast<VRNTextStorage *>(storage);
    // The index has to lie within the text. Empty text fails even for index 0, because 0 >= 0.
    if (!model || !text || characterIndex < 0 || characterIndex >= text->length())
        return;
    const AttributeDictionary attributes = text->realAttributesAtIndex(characterIndex, nullptr);
    if (const auto fills = model->fillStyleManager())
        if (const auto fill = fills->fillStyleForTextAttributes(attributes))
            frame.setFillStyle(fill);
    if (const auto lines = model->lineStyleManager())
        if (const auto line = lines->lineStyleForTextAttributes(attributes))
            frame.setLineStyle(line);
}

} // namespace

// The first two names match actions in the context menu table. The third is no menu entry: the
// dialog's two buttons send it.
void DDVDocView::addConvertTextActions(Class &c)
{
    c.addAction(QStringLiteral("convertSelectedTextFramesToVector:"),
                &DDVDocView::convertSelectedTextFramesToVector);
    c.addAction(QStringLiteral("convertSelectedTextFramesToGroupedSingleVectorShapes:"),
                &DDVDocView::convertSelectedTextFramesToGroupedSingleVectorShapes);
    c.addAction(QStringLiteral("convertTextCloseDialogAction:"),
                &DDVDocView::convertTextCloseDialogAction);
}

// One convertible frame is enough, because the actions skip those that don't qualify.
bool DDVDocView::canSelectedTextFramesConvertToVector() const
{
    const auto descriptor = selectionDescriptor();
    if (!descriptor)
        return false;
    for (const auto &view : descriptor->selectedFrameViews())
        if (convertTextCandidate(view))
            return true;
    return false;
}

// Builds the window on the first call and reuses it afterwards. The radio cells are filled in and
// preset only then, so a later call shows the choice made last time. Returns true only if the
// dialog was closed with the confirming button.
bool DDVDocView::showConvertTextParameterWindow()
{
    if (!m_convertTextWindow) {
        constexpr double width = 380, height = 130;
        auto window = create<Window>(Rect(0, 0, width, height), TitledWindowMask);
        window->setContentSize({width, height});
        window->setTitle(convertTextString("DDVConvertTextTitle"));
        const auto self = shared_from_this();
        const QString titles[2] = {convertTextString("DDVConvertTextTextColours"),
                                   convertTextString("DDVConvertTextDefaultStyles")};
        // Each cell in its own row; the cells exclude each other.
        for (long tag : {ConvertTextDefaultStylesTag, 0L}) {
            // Distance from the upper edge, turned into a y measured from below: 130 - 16 - 24 =
            // 90 for the default styles and 130 - 44 - 24 = 62 for the text colours. Both stay
            // clear of the push buttons, which reach from 16 to 46.
            const double top = tag == ConvertTextDefaultStylesTag ? 16 : 44;
            auto cell = create<Button>(Rect(16, height - top - 24, width - 32, 24), titles[tag],
                                       ButtonType::Radio);
            cell->setTag(tag);
            cell->setState(tag == ConvertTextDefaultStylesTag ? 1 : 0);
            window->contentView()->addSubview(cell);
            m_convertTextMatrix.append(cell);
        }
        // Cancel spans 188 to 272 and Convert 280 to 364, which leaves 8 between them and the
        // margin of 16 at the right edge.
        auto cancel = create<Button>(Rect(width - 192, 16, 84, 30), convertTextString("DDVCancel"));
        cancel->setTag(0);
        cancel->setKeyEquivalentEscape(true);
        auto ok = create<Button>(Rect(width - 100, 16, 84, 30), convertTextString("DDVConvert"));
        ok->setTag(ConvertTextConfirmTag);
        ok->setKeyEquivalentReturn(true);
        for (const auto &button : {cancel, ok}) {
            button->setTarget(self);
            button->setAction(QStringLiteral("convertTextCloseDialogAction:"));
            window->contentView()->addSubview(button);
        }
        m_convertTextWindow = window;
    }
    // Cleared before each run, so that a confirmation from an earlier run can't count for this
    // one.
    m_convertTextConfirmed = false;
    // Blocks until the close action stops the modal run; only then does the flag hold the answer.
    Application::sharedApplication()->runModalForWindow(m_convertTextWindow);
    return m_convertTextConfirmed;
}

// Serves both buttons and tells them apart by tag. A sender that isn't a control counts as cancel.
void DDVDocView::convertTextCloseDialogAction(Object *sender)
{
    const auto *button = dynamic_cast<const Control *>(sender);
    const long tag = button ? button->tag() : 0;
    // Ends any editing in the window first. If that is refused, confirming leaves the dialog open,
    // while cancelling closes it all the same.
    const bool editingEnded = m_convertTextWindow->makeFirstResponder(nullptr);
    if (!editingEnded && tag == ConvertTextConfirmTag)
        return;
    m_convertTextWindow->orderOut(nullptr);
    // Written before the modal run is stopped, since showConvertTextParameterWindow returns this
    // flag as soon as the run is over.
    m_convertTextConfirmed = tag == ConvertTextConfirmTag;
    Application::sharedApplication()->stopModal();
}

// Gives each text frame one combined shape in its place. Every frame is handled by a command of
// its own, so a failure ends the loop but doesn't take back the frames converted before it.
void DDVDocView::convertSelectedTextFramesToVector(Object *)
{
    const auto descriptor = selectionDescriptor();
    // The descriptor is tested first, so the dialog doesn't come up when there is no selection to
    // work on.
    if (!descriptor || !showConvertTextParameterWindow())
        return;
    bool useTextStyles = true;
    // The cell that is switched on decides: tag 1 turns text styles off, tag 0 leaves them on.
    for (const auto &cell : std::as_const(m_convertTextMatrix))
        if (cell->state() != 0)
            useTextStyles = cell->tag() != ConvertTextDefaultStylesTag;
    for (const auto &view : descriptor->selectedFrameViews()) {
        const auto candidate = convertTextCandidate(view);
        if (!candidate)
            continue;
        TextStorage *storage = nullptr;
        BezierPath outline;
        // The paths already share the text frame's coordinates, so they can be joined without
        // further placement.
        for (const ConvertTextGlyph &glyph : convertTextGlyphsOf(view, &storage))
            outline.appendPath(glyph.path);
        // Nothing to draw, for instance only spaces: the text frame is left alone.
        if (outline.isEmpty() || outline.bounds().width() <= 0)
            continue;
        const auto model = std::dynamic_pointer_cast<KPLDoc>(candidate->frame->documentModel());
        const auto frame = convertTextShapeFrame(outline, *candidate->frame, model);
        if (!frame)
            continue;
        // A single shape has one fill and one line, so the first character's styles stand for the
        // whole text, even where the text changes colour further on.
        if (useTextStyles)
            convertTextApplyTextStyles(*frame, model.get(), storage, 0);
        const VRNRepresentationContainer container(candidate->container->content());
        // Looked up afresh for each frame, so the shape goes to the position the text frame has in
        // its container at that moment.
        const qint64 index = container.indexOf(candidate->frame.get());
        Error error;
        const bool done = VRNAppKit::createAndProcessCommandOfClass(
            VRNReplaceSubRepresentationCmd::staticClass(),
            [&](const VRNCommandPtr &command, Error *e) {
                command->setName(convertTextString("DDVCTMConvertTextToVector"));
                return std::static_pointer_cast<VRNReplaceSubRepresentationCmd>(command)
                    ->prepareWithDestination(candidate->container->content(), index, frame, e);
            },
            &error);
        if (!done) {
            if (!error.isNull())
                presentError(error);
            return;
        }
    }
}

// Gives every drawn glyph its own shape frame, removes the text frame and groups the shapes. Each
// text frame has its own sequence: a failure stops the loop, and text frames finished earlier stay
// converted.
void DDVDocView::convertSelectedTextFramesToGroupedSingleVectorShapes(Object *)
{
    const auto descriptor = selectionDescriptor();
    if (!descriptor || !showConvertTextParameterWindow())
        return;
    bool useTextStyles = true;
    for (const auto &cell : std::as_const(m_convertTextMatrix))
        if (cell->state() != 0)
            useTextStyles = cell->tag() != ConvertTextDefaultStylesTag;
    const auto docView = documentView();
    const auto model =
        docView ? std::dynamic_pointer_cast<KPLDoc>(docView->documentModel()) : nullptr;
    const auto document =
        model ? std::dynamic_pointer_cast<VRNDocument>(model->baseDocument()) : nullptr;
    const auto groupType = model ? model->contentTypeForKey(KPLGroupContentType) : nullptr;
    // The commands below need the document as their target, and the grouping needs the group type.
    // Without either, nothing is changed.
    if (!document || !groupType)
        return;
    const QString name = convertTextString("DDVCTMConvertTextToSingleVectorShapes");
    for (const auto &view : descriptor->selectedFrameViews()) {
        const auto candidate = convertTextCandidate(view);
        if (!candidate)
            continue;
        TextStorage *storage = nullptr;
        const QList<ConvertTextGlyph> glyphs = convertTextGlyphsOf(view, &storage);
        if (glyphs.isEmpty())
            continue; // nothing drawn: the text frame stays
        QList<std::shared_ptr<KPLShapeRepresentation>> added;
        // One sequence per text frame, one undo step: the glyph frames, the
        // text frame's removal and the grouping stand or fall together (no
        // stray glyph frames). The grouping is a command of the sequence:
        // registered on the undo manager by itself it would be taken back
        // after the sequence, when the frames the sequence removes again
        // still sit in the group, and they would stay behind.
        Error error;
        const bool done = VRNAppKit::processCommandSequenceWithBlock(
            [&](const VRNCommandSequencePtr &sequence, Error *e) {
                if (sequence)
                    sequence->setName(name);
                for (const ConvertTextGlyph &glyph : glyphs) {
                    const auto frame = convertTextShapeFrame(glyph.path, *candidate->frame, model);
                    // A glyph that yields no frame is passed over, so there may be fewer frames
                    // than glyphs. The later steps go by the frames added.
                    if (!frame)
                        continue;
                    // Styled by the glyph's own character, so text in several colours keeps them,
                    // unlike in the conversion to one shape.
                    if (useTextStyles)
                        convertTextApplyTextStyles(*frame, model.get(), storage,
                                                   glyph.characterIndex);
                    // The new frame becomes part of the document before a command puts it into the
                    // container. Returning false here or below makes the whole sequence fail.
                    if (!KPLDocUndoables::mergeObject(*model, frame, e))
                        return false;
                    auto add = VRNAppKit::createCommand<VRNAddSubRepresentationCmd>();
                    add->setTarget(document);
                    if (!add->prepareWithDestination(candidate->container->content(), frame, e) ||
                        !VRNAppKit::processCommand(add, e))
                        return false;
                    added.append(frame);
                }
                // Without a single replacement the text frame must not be removed, so the sequence
                // ends here as a success with nothing changed.
                if (added.isEmpty())
                    return true;
                if (!VRNRemoveSubRepresentationCmd::processRemovalOf(candidate->frame, true, e))
                    return false;
                if (added.size() < 2)
                    return true; // one glyph: no group around it
                // Runs last, because it groups frames that must already sit in the container.
                auto group = VRNAppKit::createCommand<DDVGroupFramesCmd>();
                group->setTarget(document);
                return group->prepareWithContent(candidate->container->content(), added, groupType,
                                                 model, e) &&
                       VRNAppKit::processCommand(group, e);
            },
            &error);
        if (!done) {
            if (!error.isNull())
                presentError(error);
            return;
        }
    }
}
