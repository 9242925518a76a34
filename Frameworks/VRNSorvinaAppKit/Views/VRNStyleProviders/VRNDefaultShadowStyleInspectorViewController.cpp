/*
 * Edits the shadow of one or several shadow fill styles through four number fields, an angle dial
 * and a shear combo box. The inspected styles are first turned into view models of their shadow
 * rasterizers; loadView then binds the controls to the selection of the inspected objects
 * controller, so that values flow from the view models to the controls. Edits in the fields and
 * the combo box come back through the action methods, which hand a key and a value to writeValue
 * and so to the static writer of the stroke inspector.
 */
#include "Views/VRNStyleProviders/VRNDefaultShadowStyleInspectorViewController.h"

#include "Views/VRNStyleProviders/VRNDefaultStrokeStyleInspectorViewController.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLShadowFillStyle/KPLShadowFillStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLShadowRasterizer.h"
#include "ViewModels/VRNKPLBackgroundRasterizerViewModel/VRNKPLShadowRasterizerViewModel.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Inspectors/VRNInspectorPane.h"
#include "AppKit/QORBinding/QORSelectionMarker.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"

#include "Documents/Document.h"
#include "Foundation/Bundle.h"
#include "Interface/Alert.h"
#include "Interface/ComboBox.h"
#include "Interface/TextField.h"

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDefaultShadowStyleInspectorViewController, [](Class &c) {
    using C = VRNDefaultShadowStyleInspectorViewController;
    // The names have to match the strings given to setAction in loadView.
    c.addAction(QStringLiteral("changeShadowValue:"), &C::changeShadowValue);
    c.addAction(QStringLiteral("changeShear:"), &C::changeShear);
})

namespace {

// The index is also the field's tag and its place in m_fields, so the order has to match the rows
// table in loadView. Tag 3, for example, reads and writes "opacity".
const char *const ShadowFieldKeys[] = {"blurRadius", "shadowOffsetX", "shadowOffsetY", "opacity"};

QString shadowInspectorString(const QString &key, const QString &fallback)
{
    const BundlePtr bundle =
        Bundle::bundleForClass(VRNDefaultShadowStyleInspectorViewController::staticClass());
    const QString text =
        bundle ? bundle->localizedStringForKey(
                     key, QString(), QStringLiteral("VRNDefaultShadowStyleInspectorViewAdditional"))
               : QString();
    // Empty text, or the key itself coming back, counts as untranslated: "OffsetX" without a
    // translation shows as "X".
    return text.isEmpty() || text == key ? fallback : text;
}

} // namespace

VRNDefaultShadowStyleInspectorViewController::VRNDefaultShadowStyleInspectorViewController() =
    default;

VRNDefaultShadowStyleInspectorViewController::~VRNDefaultShadowStyleInspectorViewController()
{
    // The dial keeps its binding in a set of its own, so clearing m_bindings alone would leave it
    // bound. It can outlive this object, as shadowAngleSlider hands out shared ownership.
    m_bindings.unbindAll();
    if (m_angle)
        m_angle->bindings().unbindAll();
}

QString VRNDefaultShadowStyleInspectorViewController::identifier() const
{
    return QStringLiteral("VRNDefaultShadowStyleInspectorViewController");
}

QList<ObjectPtr> VRNDefaultShadowStyleInspectorViewController::filteredObjectsToInspect(
    const QList<ObjectPtr> &objects)
{
    QList<ObjectPtr> result;
    for (const ObjectPtr &object : objects) {
        // Each step gives null for an object of another kind, a style without a group or a last
        // rasterizer that is no shadow. Such objects drop out, so the result may be shorter than
        // the input, or empty.
        const auto style = std::dynamic_pointer_cast<KPLShadowFillStyle>(object);
        const auto group = style ? style->rasterizerGroup() : nullptr;
        const auto shadow =
            group ? std::dynamic_pointer_cast<KPLShadowRasterizer>(group->lastRasterizer())
                  : nullptr;
        if (shadow)
            result.append(
                VRNKPLRasterizerViewModel::viewModelForRasterizer<VRNKPLShadowRasterizerViewModel>(
                    shadow));
    }
    return result;
}

void VRNDefaultShadowStyleInspectorViewController::inspectDocument(const ObjectPtr &document)
{
    VRNAbstractSubPaneViewController::inspectDocument(document);
    VRNDefaultStrokeStyleInspectorViewController::takeDocumentColors(
        inspectedDocument(), m_documentModel, m_colorManagerViewModel);
}

void VRNDefaultShadowStyleInspectorViewController::loadView()
{
    // The bindings below need a controller to watch. One made here gets the inspected objects and
    // selects them, because the bound paths start at "selection".
    if (!inspectedObjectsController()) {
        setInspectedObjectsController(create<VRNInspectedObjectsController>());
        inspectedObjectsController()->setContent(inspectedObjects());
        inspectedObjectsController()->selectAll();
    }
    const auto controller = inspectedObjectsController();
    constexpr double Height = 132;
    const double width = VRNInspectorPaneController::PaneWidth;
    auto view = create<View>(Rect(0, 0, width, Height));
    // Frames are given by their distance from the top, while y counts from the bottom: top 8 and
    // height 22 in the 132 high view give y = 132 - 8 - 22 = 102.
    const auto at = [](double x, double top, double w, double h) {
        return Rect(x, Height - top - h, w, h);
    };
    using Stroke = VRNDefaultStrokeStyleInspectorViewController;
    const struct
    {
        const char *key;
        const char *fallback;
        Rect label;
        Rect field;
    } rows[FieldCount] = {
        {"Blur", "Blur", at(8, 10, 60, 18), at(70, 8, 80, 22)},
        {"OffsetX", "X", at(8, 40, 30, 18), at(40, 38, 80, 22)},
        {"OffsetY", "Y", at(136, 40, 30, 18), at(168, 38, 80, 22)},
        {"Opacity", "Opacity", at(8, 70, 60, 18), at(70, 68, 80, 22)},
    };
    for (int index = 0; index < FieldCount; ++index) {
        view->addSubview(Stroke::label(
            rows[index].label, shadowInspectorString(QString::fromLatin1(rows[index].key),
                                                     QString::fromLatin1(rows[index].fallback))));
        auto field = create<VRNNumberField>(rows[index].field);
        // Blur and the two offsets are lengths normalised to points; opacity is a plain number
        // that ends at 1.
        if (index < 3) {
            field->setFieldStyle(1);
            field->setNormalizeToPointUnitType(true);
        } else {
            field->setUnitType(VRNUnitNumberType);
            field->setMaximum(1);
        }
        // The offsets get no lower limit, so that a shadow can fall to either side.
        if (index == 0 || index == 3)
            field->setMinimum(0);
        field->setTag(index);
        field->setTarget(self());
        field->setAction(QStringLiteral("changeShadowValue:"));
        view->addSubview(field);
        m_fields[index] = field;
        // Held weakly, so that the binding does not keep the field alive and a late update does
        // nothing.
        const std::weak_ptr<VRNNumberField> weak = field;
        m_bindings.bind(QString::fromLatin1(ShadowFieldKeys[index]), controller,
                        QStringLiteral("selection.") + QString::fromLatin1(ShadowFieldKeys[index]),
                        [weak](const QVariant &value) {
                            if (const auto shown = weak.lock())
                                Stroke::showNumber(*shown, value);
                        });
    }
    view->addSubview(
        Stroke::label(at(8, 100, 60, 18),
                      shadowInspectorString(QStringLiteral("Angle"), QStringLiteral("Angle"))));
    m_angle = create<VRNCircleSlider>(at(70, 90, 40, 40));
    m_angle->setControlSize(VRNCircleSliderCell::Size::Small);
    view->addSubview(m_angle);
    view->addSubview(
        Stroke::label(at(120, 100, 44, 18),
                      shadowInspectorString(QStringLiteral("Shear"), QStringLiteral("Shear"))));
    m_shear = create<ComboBox>(at(168, 98, 80, 24));
    m_shear->removeAllItems();
    for (const int angle : {-60, -45, -30, -20, -10, 0, 10, 20, 30, 45, 60})
        m_shear->addItemWithObjectValue(angle);
    m_shear->setNumberOfVisibleItems(11);
    m_shear->setTarget(self());
    m_shear->setAction(QStringLiteral("changeShear:"));
    view->addSubview(m_shear);
    setView(view);

    // Stands in until inspectDocument brings a document with a model and colours of its own.
    if (!m_colorManagerViewModel)
        m_colorManagerViewModel = VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
            VRNKPLColorManagerViewModel>(KPLDefaultStyleManager<KPLColorManager>());
    // The dial gets no action in this class; this binding is its link to the model.
    m_angle->bindValue(controller, QStringLiteral("selection.rotationAngle"));
    const std::weak_ptr<ComboBox> shear = m_shear;
    m_bindings.bind(QStringLiteral("shearAngle"), controller,
                    QStringLiteral("selection.shearAngle"), [shear](const QVariant &value) {
                        // A mixed or absent angle shows as empty text, not as 0, which would look
                        // like a real shear.
                        if (const auto shown = shear.lock())
                            shown->setObjectValue(value.isValid() && !qor::isSelectionMarker(value)
                                                      ? QVariant(value.toDouble())
                                                      : QVariant(QString()));
                    });
}

bool VRNDefaultShadowStyleInspectorViewController::writeValue(const QString &key,
                                                              const QVariant &value)
{
    // The keys have no dot, so the writer sets them on the inspected view models themselves, the
    // whole selection at once.
    return VRNDefaultStrokeStyleInspectorViewController::writeValueAtPathOfObjects(
        inspectedObjects(), key, value);
}

void VRNDefaultShadowStyleInspectorViewController::changeShadowValue(Object *sender)
{
    auto *field = dynamic_cast<VRNNumberField *>(sender);
    // The tag indexes ShadowFieldKeys below, hence the range check. showNumber leaves an invalid
    // value in a field for mixed values, and returning on it keeps the differing values as they
    // are.
    if (!field || field->tag() < 0 || field->tag() >= FieldCount || !field->objectValue().isValid())
        return;
    const QString key = QString::fromLatin1(ShadowFieldKeys[field->tag()]);
    writeValue(key, field->doubleValue());
    // Read back from the models, so that the field shows what they hold even when the write was
    // refused.
    VRNDefaultStrokeStyleInspectorViewController::showNumber(
        *field, inspectedObjectsController()->valueForKeyPath(QStringLiteral("selection.") + key));
}

void VRNDefaultShadowStyleInspectorViewController::changeShear(Object *sender)
{
    auto *combo = dynamic_cast<ComboBox *>(sender);
    if (!combo)
        return;
    bool ok = false;
    // Going through text treats a picked list number and typed text alike: "30" gives 30, "abc"
    // beeps and writes nothing.
    const double shear = combo->objectValue().toString().toDouble(&ok);
    if (!ok) {
        beep();
        return;
    }
    // Larger angles are pulled to the limit, so 120 is written as 89. The tangent of an angle
    // grows without bound towards 90 degrees.
    writeValue(QStringLiteral("shearAngle"), std::clamp(shear, -89.0, 89.0));
}
