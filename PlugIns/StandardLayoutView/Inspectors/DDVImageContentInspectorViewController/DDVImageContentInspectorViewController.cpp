/*
 * Shows and edits the picture settings that the selected frames share. Values are read by key from
 * the inspected objects and written back by key, after which showValues reads the model again, so
 * the controls never hold the truth themselves. The plain rows are left to the base class, while
 * the resolution, colour profile and action pop-ups are built and refreshed here. The resolution
 * goes through a small bound object, the profile through menu tags that index a list, and the
 * actions through tags that select a handler or a clipping path. A chosen clipping path is fitted
 * to the placed picture and set as the frame's shape by a command.
 */
#include "DDVImageContentInspectorViewController.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVInspectedValues/DDVInspectedValues.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "Dialogs/VRNImageEditorWindowController/VRNImageEditorWindowController.h"
#include "Dialogs/VRNTraceDialogs/VRNTraceDialogs.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetShapeCmd.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageFrameTypeHandler.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "AppKit/Colors/VRNColorProfile/VRNColorProfile.h"
#include "AppKit/Controls/VRNBlendModeMenu.h"
#include "AppKit/Controls/VRNUnitPopupButton.h"
#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Commands/ApplicationCommands.h"
#include "VRNAppKit.h"

#include "Documents/DocumentController.h"
#include "Geometry/BezierPath.h"
#include "Graphics/ImageRep.h"
#include "Graphics/PictureReading.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Runtime/Error.h"

using namespace platform;

// The pop-ups name their actions by these strings, so a string passed to setAction must match one
// registered here exactly, colon included.
PLATFORM_DEFINE_CLASS(DDVImageContentInspectorViewController, [](platform::Class &c) {
    c.addAction(QStringLiteral("traceImage:"), &DDVImageContentInspectorViewController::traceImage);
    c.addAction(QStringLiteral("adjustImage:"),
                &DDVImageContentInspectorViewController::adjustImage);
    c.addAction(QStringLiteral("performActionItem:"),
                &DDVImageContentInspectorViewController::performActionItem);
    c.addAction(QStringLiteral("changeColorProfile:"),
                &DDVImageContentInspectorViewController::changeColorProfile);
})

// The resolution the selected frames share as one observable value, for the
// resolution pop-up, which keeps it; it reaches the sub-pane weakly.
class DDVImagePaneResolution : public platform::Object
{
    PLATFORM_OBJECT(DDVImagePaneResolution, platform::Object)

    DDVImagePaneResolution() = default;
    // The pane owns this object through m_resolution, so a strong pointer back would keep both
    // alive for good.
    std::weak_ptr<platform::Object> pane;

    QVariant effectiveDPI() const
    {
        // Once the pane is gone, or before it is set, the getter gives an invalid QVariant and the
        // setter does nothing.
        const auto shown =
            std::dynamic_pointer_cast<DDVImageContentInspectorViewController>(pane.lock());
        return shown ? shown->selectedEffectiveDPI() : QVariant();
    }
    void setEffectiveDPI(const QVariant &value)
    {
        if (const auto shown =
                std::dynamic_pointer_cast<DDVImageContentInspectorViewController>(pane.lock()))
            shown->setSelectedEffectiveDPI(value);
    }
};

// The property name has to equal EffectiveDPIKey, because the pop-up is bound under that key.
PLATFORM_DEFINE_CLASS(DDVImagePaneResolution, [](platform::Class &c) {
    c.addProperty(QStringLiteral("effectiveDPI"), &DDVImagePaneResolution::effectiveDPI,
                  &DDVImagePaneResolution::setEffectiveDPI);
})

namespace {

// Gives null for an object that is not a representation controller, and also for a controller
// whose representation is not a shape.
std::shared_ptr<KPLShapeRepresentation> imagePaneFrameOf(const ObjectPtr &object)
{
    const auto *controller = dynamic_cast<const KPLRepresentationController *>(object.get());
    return controller
               ? std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation())
               : nullptr;
}

// The media proxy of the one selected frame's picture, with the frame and
// its content representation; all null unless exactly one frame is
// selected whose content has a handler.
struct DDVImagePaneClippingSource
{
    std::shared_ptr<KPLFrameRepresentation> frame;
    std::shared_ptr<KPLContentRepresentation> content;
    std::shared_ptr<VRNMediaProxy> proxy;
};

// The proxy is filled in last, so a non-null proxy implies that frame and content are set too;
// callers need to test only the proxy. It can still be null when the other two are set.
DDVImagePaneClippingSource imagePaneClippingSourceOf(const QList<ObjectPtr> &objects)
{
    DDVImagePaneClippingSource found;
    if (objects.size() != 1)
        return found;
    const auto frame =
        std::dynamic_pointer_cast<KPLFrameRepresentation>(imagePaneFrameOf(objects.first()));
    const auto representation = frame ? frame->contentRepresentation() : nullptr;
    std::shared_ptr<KPLContent> content;
    KPLContentTypeHandler *handler = nullptr;
    bool pipeable = false;
    std::shared_ptr<KPLContentPipe> pipe;
    // A representation exists only if the frame does, so this one test also guards the call
    // through frame.
    if (representation)
        frame->getContentInfo(&content, &handler, &pipeable, &pipe);
    if (!content || !handler)
        return found;
    found.frame = frame;
    found.content = representation;
    found.proxy = VRNMediaManager::mediaProxyOfContent(content.get());
    return found;
}

const QString EffectiveDPIKey = QStringLiteral("effectiveDPI");
const QString ColorProfileKey = QStringLiteral("imageColorProfile");
const QString SupportsColorProfileKey = QStringLiteral("supportsImageColorProfile");

// Output and display profiles of grey, RGB and CMYK with a description.
bool offersColorProfile(const VRNColorProfile &profile)
{
    // All three conditions must hold: an RGB profile of an input device is refused for its class,
    // and an output profile without a description is refused because the description becomes its
    // menu title.
    const quint32 space = profile.spaceType();
    const quint32 profileClass = profile.classType();
    return (space == VRNColorProfile::CMYKSpace || space == VRNColorProfile::GraySpace ||
            space == VRNColorProfile::RGBSpace) &&
           (profileClass == VRNColorProfile::OutputClass ||
            profileClass == VRNColorProfile::DisplayClass) &&
           !profile.description().isEmpty();
}

} // namespace

void DDVImageContentInspectorViewController::init()
{
    DDVContentSubPane::init();
    // Set here rather than in loadView so that dpiValues() already answers before the view exists;
    // loadView then hands the same list to the pop-up.
    m_dpiValues = {QSizeF(72, 72), QSizeF(150, 150), QSizeF(300, 300), QSizeF(600, 600)};
}

void DDVImageContentInspectorViewController::loadView()
{
    // The bounds must be read before the exposure and saturation rows below copy them. Until the
    // view is loaded, the four getters return 0.
    m_minExposure = KPLImageFrameTypeHandler::minExposure();
    m_maxExposure = KPLImageFrameTypeHandler::maxExposure();
    m_minSaturation = KPLImageFrameTypeHandler::minSaturation();
    m_maxSaturation = KPLImageFrameTypeHandler::maxSaturation();
    // The rows, then the resolution (its label on a line of its own, so the
    // pop-up has the pane's width for "150.00 dpi x 150.00 dpi"), the
    // profile and the actions.
    constexpr double OwnRows = 90;
    Row blendMode{"DDVImageContentBlendMode", "Blend mode", "imageBlendMode", {}};
    blendMode.menu = VRNBlendModeMenu::blendModeMenuAddDontChangeModeEntry(true);
    Row exposure{"DDVImageContentExposure", "Exposure", "imageExposure", {}};
    exposure.minimum = m_minExposure;
    exposure.maximum = m_maxExposure;
    Row saturation{"DDVImageContentSaturation", "Saturation", "imageSaturation", {}};
    saturation.minimum = m_minSaturation;
    saturation.maximum = m_maxSaturation;
    // The second argument, 32 + 90 = 122, is the height taken by the controls added below. The
    // highest of them, the Resolution label, starts at 40 + 60 + 3 = 103 and ends at 121, just
    // within it.
    buildView({{"DDVImageContentOpacity", "Opacity", "imageOpacity", {}},
               blendMode,
               exposure,
               saturation},
              32 + OwnRows);
    // Falls back to the given English text when the lookup yields an empty string, so no menu item
    // is left without a title.
    const auto text = [](const char *key, const QString &fallback) {
        const QString found = ddvInspectorString(QString::fromLatin1(key));
        return found.isEmpty() ? fallback : found;
    };
    view()->addSubview(
        ddveditor::label(Rect(8, 40 + 60 + 3, 130, 18), "DDVImageContentResolution", "Resolution"));
    m_dpiPopup = create<VRNDPIPopUpButton>(Rect(8, 40 + 30, 236, 24));
    m_dpiPopup->setOfferedResolutions(m_dpiValues);
    view()->addSubview(m_dpiPopup);
    view()->addSubview(
        ddveditor::label(Rect(8, 40 + 3, 130, 18), "DDVImageContentColorProfile", "Profile"));
    m_profilePopup = create<PopUpButton>(Rect(140, 40, 116, 24));
    m_profilePopup->setTarget(self());
    m_profilePopup->setAction(QStringLiteral("changeColorProfile:"));
    view()->addSubview(m_profilePopup);
    // Has to follow the creation of the pop-up: without one, the call rebuilds only the list and
    // leaves the menu unfilled.
    updateAvailableColorProfiles();
    // These three keys belong to no row given to buildView, so they are registered separately.
    addWatchedKey(EffectiveDPIKey);
    addWatchedKey(ColorProfileKey);
    addWatchedKey(SupportsColorProfileKey);
    m_actionButton = create<PopUpButton>(Rect(140, 8, 116, 24));
    // The order of these three items is relied on elsewhere: showValues enables the item at index
    // 1, and updateClippingPathItems keeps the first three and replaces whatever follows. A new
    // fixed item means changing both places.
    m_actionButton->addItemWithTitle(text("DDVImageActions", QStringLiteral("Actions")));
    m_actionButton->itemAtIndex(0)->setTag(ActionTitleTag);
    m_actionButton->addItemWithTitle(
        text("DDVImageCreateAlphaChannelBasedOutline", QStringLiteral("Trace Outline…")));
    m_actionButton->itemAtIndex(1)->setTag(TraceImageTag);
    m_actionButton->addItemWithTitle(text("DDVImageAdjustImage", QStringLiteral("Adjust Image…")));
    m_actionButton->itemAtIndex(2)->setTag(AdjustImageTag);
    m_actionButton->selectItemAtIndex(0);
    m_actionButton->setTarget(self());
    m_actionButton->setAction(QStringLiteral("performActionItem:"));
    view()->addSubview(m_actionButton);
    addMakeProportionalButton(Rect(104, 8, 30, 24));
}

void DDVImageContentInspectorViewController::inspectObjects(const QList<ObjectPtr> &objects)
{
    // Rebuilding empties the profile menu and with it the selection, so it comes before the base
    // class takes the new objects; a later showValues then searches the current list and selects
    // in the finished menu.
    updateAvailableColorProfiles();
    DDVContentSubPane::inspectObjects(objects);
}

void DDVImageContentInspectorViewController::showValues()
{
    DDVContentSubPane::showValues();
    // The pop-ups are null until loadView has made them, hence the tests here and in
    // showColorProfile.
    if (m_dpiPopup) {
        // The pop-up shows the resolution through its binding, which hears
        // of every change of the selection's.
        if (!m_resolution) {
            // Made once, on the first showing with a pop-up, and kept, so later calls do not bind
            // again.
            auto resolution = create<DDVImagePaneResolution>();
            resolution->pane = self();
            m_resolution = resolution;
            m_dpiPopup->bindSelectedObject(m_resolution, EffectiveDPIKey);
        }
        // Nothing is assigned between the two calls. The value is computed from the selection, so
        // no setter announces a change; the pair makes the binding read effectiveDPI again.
        m_resolution->willChangeValueForKey(EffectiveDPIKey);
        m_resolution->didChangeValueForKey(EffectiveDPIKey);
        m_dpiPopup->setEnabled(!inspectedObjects().isEmpty());
    }
    showColorProfile();
    if (m_actionButton) {
        m_actionButton->itemAtIndex(1)->setEnabled(canTraceImage());
        updateClippingPathItems();
    }
}

QVariant DDVImageContentInspectorViewController::selectedEffectiveDPI() const
{
    return ddvinspected::sharedValue(inspectedObjects(), EffectiveDPIKey);
}

void DDVImageContentInspectorViewController::setSelectedEffectiveDPI(const QVariant &value)
{
    // Anything that is not a size is ignored, as is a choice made with nothing selected.
    if (!value.canConvert<QSizeF>() || inspectedObjects().isEmpty())
        return;
    Error error;
    if (!ddvinspected::writeValue(inspectedObjects(), EffectiveDPIKey, value.toSizeF(), &error))
        DocumentController::sharedDocumentController()->presentError(error);
    // Runs after a failure as well, which brings the pop-up back from the refused choice to the
    // value the frames really have.
    showValues();
}

void DDVImageContentInspectorViewController::updateAvailableColorProfiles()
{
    // The list is rebuilt even without a view, so availableColorProfiles() does not depend on the
    // pop-up.
    m_availableColorProfiles.clear();
    for (const auto &profile : VRNColorProfile::arrayOfAllProfiles())
        if (profile && offersColorProfile(*profile))
            m_availableColorProfiles.append(profile);
    if (!m_profilePopup)
        return;
    m_profilePopup->removeAllItems();
    for (qsizetype i = 0; i < m_availableColorProfiles.size(); ++i) {
        m_profilePopup->addItemWithTitle(m_availableColorProfiles[i]->description());
        // The tag is the profile's index in m_availableColorProfiles, and changeColorProfile looks
        // the profile up by it. List and menu must therefore be rebuilt together.
        m_profilePopup->itemAtIndex(int(i))->setTag(long(i));
    }
}

void DDVImageContentInspectorViewController::showColorProfile()
{
    if (!m_profilePopup)
        return;
    const QVariant supported =
        ddvinspected::sharedValue(inspectedObjects(), SupportsColorProfileKey);
    // Enabled only if the selected frames agree that a profile is supported and there is at least
    // one to offer; a missing or mixed answer disables it.
    m_profilePopup->setEnabled(supported.isValid() && !ddvinspected::isMultiple(supported) &&
                               supported.toBool() && !m_availableColorProfiles.isEmpty());
    // A profile that is not offered (embedded in the picture, or of an
    // input device) and differing profiles show no item.
    const QVariant value = ddvinspected::sharedValue(inspectedObjects(), ColorProfileKey);
    const auto shown = value.isValid() && !ddvinspected::isMultiple(value)
                           ? std::dynamic_pointer_cast<VRNColorProfile>(value.value<ObjectPtr>())
                           : nullptr;
    // The index stays -1 when there is no single shared profile or no equal one in the list, and
    // selecting -1 clears the selection. Profiles are compared with isEqual, so a separate object
    // for the same profile still matches.
    int index = -1;
    for (qsizetype i = 0; shown && i < m_availableColorProfiles.size(); ++i)
        if (m_availableColorProfiles[i]->isEqual(shown.get())) {
            index = int(i);
            break;
        }
    m_profilePopup->selectItemAtIndex(index);
}

void DDVImageContentInspectorViewController::changeColorProfile(Object *sender)
{
    const auto *popup = dynamic_cast<PopUpButton *>(sender);
    const auto item = popup ? popup->selectedItem() : nullptr;
    // The range check keeps a foreign or outdated tag from indexing past the list.
    if (!item || item->tag() < 0 || item->tag() >= m_availableColorProfiles.size())
        return;
    // Held as an ObjectPtr because showColorProfile takes the value out of its QVariant as that
    // type; a variant holding the derived pointer type would not match.
    const ObjectPtr profile = m_availableColorProfiles[item->tag()];
    Error error;
    if (!ddvinspected::writeValue(inspectedObjects(), ColorProfileKey, QVariant::fromValue(profile),
                                  &error))
        DocumentController::sharedDocumentController()->presentError(error);
    showValues();
}

void DDVImageContentInspectorViewController::updateClippingPathItems()
{
    // The pop-up ends with one item per clipping path of the picture file.
    while (m_actionButton->numberOfItems() > 3)
        m_actionButton->removeItemAtIndex(m_actionButton->numberOfItems() - 1);
    const DDVImagePaneClippingSource found = imagePaneClippingSourceOf(inspectedObjects());
    // Without a proxy the count is 0, so the loop below never dereferences a null pointer.
    const qint64 paths = found.proxy ? found.proxy->numberOfClippingPaths() : 0;
    const QString format =
        ddvLocalizedString(QStringLiteral("DDVImageSetAsOutlineItem"), QStringLiteral("Inspector"),
                           QStringLiteral("Set as Outline: %1"));
    for (qint64 index = 0; index < paths; ++index) {
        // Tags start at 100, clear of the fixed tags 0 to 2: the path at index 2 gets 102, and
        // performActionItem subtracts 100 to get 2 back.
        m_actionButton->addItemWithTitle(format.arg(found.proxy->nameOfClippingPathAtIndex(index)));
        m_actionButton->itemAtIndex(m_actionButton->numberOfItems() - 1)
            ->setTag(ClippingPathTag + long(index));
    }
    // The button works as a menu of commands, so it goes back to showing its title item.
    m_actionButton->selectItemAtIndex(0);
}

bool DDVImageContentInspectorViewController::setOutlinePath(qint64 index)
{
    const DDVImagePaneClippingSource found = imagePaneClippingSourceOf(inspectedObjects());
    // The selection is looked up afresh instead of being remembered from when the menu was filled,
    // so the index is checked against the current picture's paths.
    if (!found.proxy || index < 0 || index >= found.proxy->numberOfClippingPaths())
        return false;
    BezierPath path = found.proxy->clippingPathAtIndex(index);
    if (path.isEmpty())
        return false;
    // The path, stored for a unit picture, fitted to the picture as placed.
    const Rect bounds = found.content->pathBounds();
    // Scaling comes before the shift, as the shift is measured in placed units. For bounds of 200
    // by 100, the corner (1, 1) becomes (200, 100) and then (100, 50), while (0, 0) ends at (-100,
    // -50), which centres the picture on the origin.
    path.transformUsingAffineTransform(AffineTransform::scaling(bounds.width(), bounds.height()));
    path.transformUsingAffineTransform(
        AffineTransform::translation(-bounds.width() / 2, -bounds.height() / 2));
    // The content's own transform is applied last, to the centred path, so a rotation or scale in
    // it acts about the picture's middle. Without a prefix the path stays as it is.
    if (const auto prefix = found.content->transformPrefix())
        path.transformUsingAffineTransform(prefix->transform()->transformStruct());
    const auto shape = KPLVectorShape::shapeWithBezierPath(path);
    Error error;
    // The lambda captures shape and found by reference, so it may be used only while this call
    // runs. A failure in preparing the command arrives in error and is presented below.
    const bool set = VRNAppKit::createAndProcessCommandOfClass(
        VRNSetShapeCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *failure) {
            command->setName(ddvLocalizedString(QStringLiteral("DDVImageSetAsOutline"),
                                                QStringLiteral("Inspector"),
                                                QStringLiteral("Set as Outline")));
            return std::static_pointer_cast<VRNSetShapeCmd>(command)->prepareWithShape(
                shape, {found.frame}, failure);
        },
        &error);
    if (!set)
        DocumentController::sharedDocumentController()->presentError(error);
    return set;
}

bool DDVImageContentInspectorViewController::canTraceImage() const
{
    // More than one selected frame rules tracing out, even if every picture would qualify alone.
    if (inspectedObjects().size() != 1)
        return false;
    const auto frame = imagePaneFrameOf(inspectedObjects().first());
    if (!frame)
        return false;
    std::shared_ptr<KPLContent> content;
    KPLContentTypeHandler *handler = nullptr;
    bool pipeable = false;
    std::shared_ptr<KPLContentPipe> pipe;
    frame->getContentInfo(&content, &handler, &pipeable, &pipe);
    // The cast gives null for content of another kind, and the test on images and content below
    // then leaves picture null, so the result is false.
    auto *images = dynamic_cast<KPLImageFrameTypeHandler *>(handler);
    const auto picture =
        images && content ? images->selectedImageRepresentationOfContent(content.get()) : nullptr;
    return picture && platform::hasTransparency(picture->image());
}

void DDVImageContentInspectorViewController::performActionItem(Object *)
{
    const auto item = m_actionButton->selectedItem();
    // The tag is read before the selection is reset; afterwards the selected item would be the
    // title. With no item, the title's tag stands in and none of the branches below applies.
    const long tag = item ? item->tag() : ActionTitleTag;
    m_actionButton->selectItemAtIndex(0);
    if (tag == TraceImageTag)
        traceImage(m_actionButton.get());
    else if (tag == AdjustImageTag)
        adjustImage(m_actionButton.get());
    else if (tag >= ClippingPathTag)
        setOutlinePath(tag - ClippingPathTag);
}

void DDVImageContentInspectorViewController::adjustImage(Object *sender)
{
    VRNImageEditorWindowController::sharedController()->showWindow(sender);
}

void DDVImageContentInspectorViewController::traceImage(Object *)
{
    // The check is repeated here because the action can be called without going through the menu
    // item. It also guarantees exactly one inspected object, which makes first() below valid.
    if (!canTraceImage())
        return;
    VRNTraceDialogs::showDialogCreateAlphaChannelBasedOutlineForShapeRepresentation(
        imagePaneFrameOf(inspectedObjects().first()));
}
