/*
 * Carries out the view's panel actions: text checking, the switches for text substitution, colour
 * changes and the media inspector. Text checking is offered to the active edit mode and goes no
 * further. A colour from the panel is offered to that mode too, and if it is not taken, two user
 * defaults decide where it goes: one picks shapes or text, the other picks fill, outline or
 * shadow. Shape colours are then written frame by frame through a view model that is found by key
 * path. The substitution switches live in the user defaults and not in the view, so views share
 * them.
 */
#include "DDVDocView.h"

#include "Inspectors/DDVMediaInspectorPane/DDVMediaInspectorPane.h"
#include "VRNStandardLayoutViewPlugIn.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModel/Rasterisation/KPLRasterizer.h"
#include "ViewModels/VRNKPLFillStyleViewModel/VRNKPLFillStyleViewModel.h"
#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"
#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Inspectors/VRNInspectorPanelController.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/QORAppKitExtensions/ColorPanelExtensions.h"

#include "Foundation/UserDefaults.h"
#include "Interface/ColorPanel.h"
#include "Interface/ColorWell.h"
#include "Interface/Window.h"

using namespace platform;

namespace {

// The text substitution switches (the text edit mode applies them to its
// text views).
const QString PanelsQuoteSubstitutionKey = QStringLiteral("DDVAutomaticQuoteSubstitution");
const QString PanelsLinkDetectionKey = QStringLiteral("DDVAutomaticLinkDetection");
const QString PanelsDashSubstitutionKey = QStringLiteral("DDVAutomaticDashSubstitution");
const QString PanelsTextReplacementKey = QStringLiteral("DDVAutomaticTextReplacement");

// Offers the action to the active edit mode alone (not to the responders
// behind it); true when the mode took it.
bool panelsOfferToActiveEditMode(const QString &action, Object *sender)
{
    // respondsToAction is asked first, so a mode that does not know the action is never told to
    // perform it. The false result lets changeColor go on to its own choice of destination.
    const auto mode = VRNEditModeManager::sharedEditModeManager()->activeEditMode();
    return mode && mode->respondsToAction(action) && mode->tryToPerform(action, sender);
}

// The colour a colour panel or a colour well sends.
std::optional<Color> panelsColorOfSender(Object *sender)
{
    if (auto *panel = dynamic_cast<ColorPanel *>(sender))
        return panel->color();
    if (auto *well = dynamic_cast<ColorWell *>(sender))
        return well->color();
    // A null sender fails both casts as well and ends here; changeShapeColor then leaves the
    // frames as they are.
    return std::nullopt;
}

// For each hint (fill, outline, shadow): the frame's switch for that part
// (none for the fill), and the path from the frame to the style or
// rasterizer that holds the colour, with the colour's key there.
struct PanelsColorPaths
{
    // Null means that there is no switch to set, and changeShapeColor tests for that before it
    // uses the key.
    const char *visibility;
    // Read with valueForKeyPath, so it may pass through several objects before it reaches the
    // holder.
    const char *holder;
    const char *colorKey;
};

// The stored hint is the index, so the order of the rows is part of the saved setting: 0 is the
// fill, 1 the outline, 2 the shadow. A further row also needs a wider range test in
// changeShapeColor.
const PanelsColorPaths PanelsColorPathsByHint[] = {
    {nullptr, "fillStyle", "color"},
    {"outlineVisiblyState", "lineStyle.lineStrokeStyle.rasterizerGroup.firstRasterizer",
     "colorStyle"},
    {"shadowVisiblyState", "shadowStyle.shadowFillStyle.rasterizerGroup.firstRasterizer",
     "colorStyle"},
};

// Through the view model of the holder, whose setter is an undoable
// property command.
void panelsSetColorAtPath(const ObjectPtr &frame, const PanelsColorPaths &paths,
                          const KPLColorPtr &color)
{
    // The outline and shadow paths end at a rasterizer and the fill path at a style, and each kind
    // has its own view model class.
    const ObjectPtr holder =
        objectFromVariant(frame->valueForKeyPath(QString::fromLatin1(paths.holder)));
    std::shared_ptr<VRNViewModel> viewModel;
    if (auto rasterizer = std::dynamic_pointer_cast<KPLRasterizer>(holder))
        viewModel = VRNKPLRasterizerViewModel::viewModelOfRasterizerClass(rasterizer);
    else if (auto style = std::dynamic_pointer_cast<KPLGenericStyle>(holder))
        viewModel = VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLFillStyleViewModel>(style);
    // A holder that is neither a rasterizer nor a generic style leaves viewModel null, and the
    // colour is dropped without a message.
    if (viewModel)
        viewModel->setValueForKey(toVariant(color), QString::fromLatin1(paths.colorKey));
}

} // namespace

// Called from the class definition of DDVDocView. The names of the two text checks and of
// changeColor: are also the ones offered to the edit mode, so both places must spell them alike.
void DDVDocView::addPanelActions(Class &c)
{
    c.addAction(QStringLiteral("checkTextInDocument:"), &DDVDocView::checkTextInDocument);
    c.addAction(QStringLiteral("checkTextInSelection:"), &DDVDocView::checkTextInSelection);
    c.addAction(QStringLiteral("changeColor:"), &DDVDocView::changeColor);
    c.addAction(QStringLiteral("changeShapeColor:"), &DDVDocView::changeShapeColor);
    c.addAction(QStringLiteral("changeTextColor:"), &DDVDocView::changeTextColor);
    c.addAction(QStringLiteral("showMediaInfo:"), &DDVDocView::showMediaInfo);
}

// ---- Substitutions

void DDVDocView::checkTextInDocument(Object *sender)
{
    // The result is ignored: when no mode takes the action, nothing happens and nothing is
    // reported.
    panelsOfferToActiveEditMode(QStringLiteral("checkTextInDocument:"), sender);
}

void DDVDocView::checkTextInSelection(Object *sender)
{
    panelsOfferToActiveEditMode(QStringLiteral("checkTextInSelection:"), sender);
}

// Writes to the shared defaults, so a change made through one view is what
// isAutomaticQuoteSubstitutionEnabled reads in another. The three pairs of methods after this one
// work the same way, each with its own key.
void DDVDocView::setAutomaticQuoteSubstitutionEnabled(bool enabled)
{
    UserDefaults::standardUserDefaults()->setBool(enabled, PanelsQuoteSubstitutionKey);
}

bool DDVDocView::isAutomaticQuoteSubstitutionEnabled() const
{
    return UserDefaults::standardUserDefaults()->boolForKey(PanelsQuoteSubstitutionKey);
}

void DDVDocView::setAutomaticLinkDetectionEnabled(bool enabled)
{
    UserDefaults::standardUserDefaults()->setBool(enabled, PanelsLinkDetectionKey);
}

bool DDVDocView::isAutomaticLinkDetectionEnabled() const
{
    return UserDefaults::standardUserDefaults()->boolForKey(PanelsLinkDetectionKey);
}

void DDVDocView::setAutomaticDashSubstitutionEnabled(bool enabled)
{
    UserDefaults::standardUserDefaults()->setBool(enabled, PanelsDashSubstitutionKey);
}

bool DDVDocView::isAutomaticDashSubstitutionEnabled() const
{
    return UserDefaults::standardUserDefaults()->boolForKey(PanelsDashSubstitutionKey);
}

void DDVDocView::setAutomaticTextReplacementEnabled(bool enabled)
{
    UserDefaults::standardUserDefaults()->setBool(enabled, PanelsTextReplacementKey);
}

bool DDVDocView::isAutomaticTextReplacementEnabled() const
{
    return UserDefaults::standardUserDefaults()->boolForKey(PanelsTextReplacementKey);
}

// ---- Colour panel

void DDVDocView::changeColor(Object *sender)
{
    // A colour the panel only shows (the selection's own) is no choice.
    if (auto *panel = dynamic_cast<ColorPanel *>(sender);
        panel && panel == ColorPanel::sharedColorPanel().get() &&
        qor::isUpdatingColorSelection(*panel))
        return;
    // Has to come before the stored destination is read, so that a mode with a use for the colour,
    // such as text editing, gets it and the selected frames keep theirs.
    if (panelsOfferToActiveEditMode(QStringLiteral("changeColor:"), sender))
        return;
    // The registered default is 0, so shapes take the colour until another destination is stored.
    // A value other than 0 or 1 changes nothing.
    switch (UserDefaults::standardUserDefaults()->integerForKey(DDVColorDestinationKey)) {
    case 0:
        changeShapeColor(sender);
        break;
    case 1:
        changeTextColor(sender);
        break;
    default:
        break;
    }
}

// Which part of a frame changes depends on the stored hint and not on the sender, which only
// supplies the colour. It can run straight from its own action as well as through changeColor, so
// it makes all its checks itself.
void DDVDocView::changeShapeColor(Object *sender)
{
    const auto descriptor = selectionDescriptor();
    const QList<KPXAbstractViewPtr> views =
        descriptor ? descriptor->selectedFrameViews() : QList<KPXAbstractViewPtr>();
    const std::optional<Color> chosen = panelsColorOfSender(sender);
    if (views.isEmpty() || !chosen)
        return;
    const qint64 hint =
        UserDefaults::standardUserDefaults()->integerForKey(DDVColorDestinationHintKey);
    // The value comes from the user defaults and could be any integer. A hint of 3, for instance,
    // has no row in the table and must not be used as an index.
    if (hint < 0 || hint > 2)
        return;
    const PanelsColorPaths &paths = PanelsColorPathsByHint[hint];
    const auto docView = documentView();
    const auto model = docView ? docView->documentModel() : nullptr;
    // Each frame is handled on its own: one without a representation controller, a representation
    // or a colour is skipped, and the rest are still coloured.
    for (const auto &view : views) {
        auto *controller = dynamic_cast<KPLRepresentationController *>(view->controller());
        const auto frame = controller ? controller->representation() : nullptr;
        if (!frame)
            continue;
        const KPLColorPtr color = KPLColor::createColorWithNSColor(*chosen, model);
        if (!color)
            continue;
        // The switch first: switching a shadow on gives the frame its
        // shadow style.
        if (paths.visibility)
            controller->setValueForKey(chosen->alpha() > 0, QString::fromLatin1(paths.visibility));
        // The holder is looked up only now, after the switch, so a shadow style that has just been
        // created is found. With hint 2 and an alpha of 0, shadowVisiblyState becomes false and
        // the colour is still written; with hint 0 there is no switch and only the fill's colour
        // changes.
        panelsSetColorAtPath(frame, paths, color);
    }
}

void DDVDocView::changeTextColor(Object *)
{
    // Text takes colours through the text edit mode, which the colour
    // panel's choice reaches first; the view colours no text frames.
}

// ---- Media

void DDVDocView::showMediaInfo(Object *sender)
{
    // All contextual panels are collected, and each of them is turned to the media inspector
    // further down.
    const auto &registry = VRNInspectorRegistry::sharedRegistry();
    QList<VRNInspectorPanelControllerPtr> panels;
    for (const auto &panel : registry->inspectorPanelControllers())
        if (panel->isContextual())
            panels.append(panel);
    if (panels.isEmpty()) {
        Error error;
        const auto panel = registry->createInspectorPanelController(&error);
        if (!panel) {
            // A creation that fails without an error ends quietly; only a filled-in error is
            // shown.
            if (!error.isNull())
                presentError(error);
            return;
        }
        // The search above accepts only contextual panels. Without this mark the next call would
        // not find the panel and would create another.
        panel->setIsContextual(true);
        registry->addInspectorPanelController(panel);
        panel->showWindow(nullptr);
        panels.append(panel);
    }
    // Stays null when the sender is not a frame's view, for example a menu item. The panels then
    // still turn to the media inspector, but no frame is selected in the pane.
    std::shared_ptr<KPLShapeRepresentation> frame;
    if (auto *frameView = dynamic_cast<KPLShapeRepresentationView *>(sender))
        if (auto *controller = dynamic_cast<KPLRepresentationController *>(frameView->controller()))
            frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation());
    for (const auto &panel : std::as_const(panels)) {
        panel->selectInspectorControllerWithIdentifier(DDVMediaInspectorIdentifier);
        const auto inspector = panel->inspectorControllerForIdentifier(DDVMediaInspectorIdentifier);
        const auto pane = inspector ? std::dynamic_pointer_cast<DDVMediaInspectorPane>(
                                          inspector->inspectorPaneControllerWithIdentifier(
                                              DDVMediaInspectorPaneIdentifier))
                                    : nullptr;
        // Both may be missing independently: a panel can lack the pane, and the action can come
        // without a frame.
        if (pane && frame)
            pane->selectForShapeRepresentation(frame);
    }
}
