/*
 * Edits the line stroke of one or several styles and is the base for editors that add controls of
 * their own. Styles become stroke view models, the controls watch key paths below the controller's
 * "selection", and an edit goes the other way: an action method builds a path with strokePath,
 * writes it through writeValueAtPathOfObjects and mostly shows the value read back. The dash sheet
 * differs: it previews on a saved list of objects with undo switched off, then restores the old
 * dash and writes a confirmed one normally. Static helpers for labels, numbers, colours and
 * writing also serve the shadow inspector.
 */
#include "Views/VRNStyleProviders/VRNDefaultStrokeStyleInspectorViewController.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLLineEndStyle/KPLLineEndStyle.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentSystem/VRNDocument/VRNSorvinaDocument.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLStrokeRasterizerViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Inspectors/VRNInspectorPane.h"
#include "AppKit/QORBinding/QORReportingValueSetter.h"
#include "AppKit/QORBinding/QORSelectionMarker.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "AppKit/VRNStrokeDash/VRNStrokeDash.h"
#include "VRNAppKit.h"

#include "Documents/Document.h"
#include "Documents/DocumentController.h"
#include "Foundation/Bundle.h"
#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/InterfaceImage.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"

#include <QAction>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDefaultStrokeStyleInspectorViewController, [](Class &c) {
    using C = VRNDefaultStrokeStyleInspectorViewController;
    // These names are the strings handed to setAction in loadView, boundNumberField and
    // boundCheckbox; a name changed in one place must change in the other.
    c.addAction(QStringLiteral("strokeDashMenuAction:"), &C::strokeDashMenuAction);
    c.addAction(QStringLiteral("changeLineWidth:"), &C::changeLineWidth);
    c.addAction(QStringLiteral("changeStrokeColor:"), &C::changeStrokeColor);
    c.addAction(QStringLiteral("changeLineStart:"), &C::changeLineStart);
    c.addAction(QStringLiteral("changeLineEnd:"), &C::changeLineEnd);
    c.addAction(QStringLiteral("changeCorners:"), &C::changeCorners);
    c.addAction(QStringLiteral("changeEnds:"), &C::changeEnds);
    c.addAction(QStringLiteral("takeBoundNumber:"), &C::takeBoundNumber);
    c.addAction(QStringLiteral("takeBoundCheckbox:"), &C::takeBoundCheckbox);
})

namespace {

constexpr double StrokeRowHeight = 28;
constexpr double StrokeLabelWidth = 86;
const QString StrokeStringTable = QStringLiteral("VRNDefaultStrokeStyleInspectorViewAdditional");
// preparePopups makes items for the types 0 to 17, each with its type as the tag.
constexpr int LineEndTypeCount = 18;

QString strokeInspectorString(const QString &key, const QString &fallback)
{
    const BundlePtr bundle =
        Bundle::bundleForClass(VRNDefaultStrokeStyleInspectorViewController::staticClass());
    const QString text =
        bundle ? bundle->localizedStringForKey(key, QString(), StrokeStringTable) : QString();
    // A key that comes back unchanged has no entry in the table, so the fallback is used: "NoDash"
    // then shows as "Solid".
    return text.isEmpty() || text == key ? fallback : text;
}

QIcon strokeInspectorIcon(const char *imageName)
{
    const QString path = VRNAppKit::pathForImageNamed(QString::fromLatin1(imageName));
    // A missing image gives a null icon, which strokeMenuItem leaves off, so the item still
    // appears with its title.
    return path.isEmpty() ? QIcon() : interfaceIcon(path);
}

MenuItemPtr strokeMenuItem(const QString &title, long tag, const QIcon &icon)
{
    auto item = create<MenuItem>(title, QString());
    item->setTag(tag);
    if (!icon.isNull())
        item->qAction()->setIcon(icon);
    return item;
}

// A pop-up whose items' tags are the values of a key.
void showTagInPopup(PopUpButton &popup, const QVariant &value)
{
    // Index -1 selects nothing. Without this branch an invalid value would convert to 0 and pass
    // for a real choice, such as the mitre corner.
    if (qor::isSelectionMarker(value) || !value.isValid())
        popup.selectItemAtIndex(-1);
    else
        popup.selectItemWithTag(long(value.toLongLong()));
}

} // namespace

VRNDefaultStrokeStyleInspectorViewController::VRNDefaultStrokeStyleInspectorViewController() =
    default;

VRNDefaultStrokeStyleInspectorViewController::~VRNDefaultStrokeStyleInspectorViewController()
{
    // Some of these callbacks capture a bare this, so they have to go before the object does. The
    // dial's bindings are a separate set, and the dash editor holds this object as its delegate.
    m_bindings.unbindAll();
    if (m_angle)
        m_angle->bindings().unbindAll();
    if (m_dashEditor)
        m_dashEditor->setDelegate(nullptr);
}

QString VRNDefaultStrokeStyleInspectorViewController::identifier() const
{
    return QStringLiteral("VRNDefaultStrokeStyleInspectorViewController");
}

QString VRNDefaultStrokeStyleInspectorViewController::baseKeyPath() const
{
    return QStringLiteral("selection");
}

QString VRNDefaultStrokeStyleInspectorViewController::keyPathByAddingBasePathForKeyPath(
    const QString &keyPath) const
{
    // Gives the full path for bindings made directly on the controller: with the base "selection",
    // "angle" becomes "selection.angle".
    return baseKeyPath() + QStringLiteral(".%1").arg(keyPath);
}

// Makes a path that starts at the inspected object, because writeValueAtPath starts there and
// because watchPath and sharedValueAtPath put "selection." in front themselves. With the base
// "selection", the key "dash" stays "dash"; with a base of "selection.border" it becomes
// "border.dash".
QString VRNDefaultStrokeStyleInspectorViewController::strokePath(const QString &key) const
{
    const QString base = baseKeyPath();
    const QString selection = QStringLiteral("selection");
    if (base.startsWith(selection + QLatin1Char('.')))
        return base.mid(selection.size() + 1) + QLatin1Char('.') + key;
    return key;
}

QList<ObjectPtr> VRNDefaultStrokeStyleInspectorViewController::filteredObjectsToInspect(
    const QList<ObjectPtr> &objects)
{
    QList<ObjectPtr> result;
    for (const ObjectPtr &object : objects) {
        const auto style = std::dynamic_pointer_cast<KPLLineStrokeStyle>(object);
        // Styles without a group, or whose last rasterizer is not a stroke, are left out; an empty
        // result is possible.
        const auto group = style ? style->rasterizerGroup() : nullptr;
        const auto stroke =
            group ? std::dynamic_pointer_cast<KPLStrokeRasterizer>(group->lastRasterizer())
                  : nullptr;
        if (stroke)
            result.append(keptViewModel(stroke, [&stroke] {
                return VRNKPLRasterizerViewModel::viewModelForRasterizer<
                    VRNKPLStrokeRasterizerViewModel>(stroke);
            }));
    }
    return result;
}

// Returns the view model kept from the previous inspection for this model, and calls make when
// there is none. Inspecting the same style again thus goes on with the same view model instead of
// a new one.
ObjectPtr
VRNDefaultStrokeStyleInspectorViewController::keptViewModel(const ObjectPtr &model,
                                                            const std::function<ObjectPtr()> &make)
{
    ObjectPtr viewModel = m_keptViewModels.value(model.get());
    if (!viewModel)
        viewModel = make();
    // Entered for a kept view model too, since inspectObjects drops whatever is not in this map.
    m_nextViewModels.insert(model.get(), viewModel);
    return viewModel;
}

void VRNDefaultStrokeStyleInspectorViewController::inspectObjects(const QList<ObjectPtr> &objects)
{
    // What keptViewModel enters during the base call becomes the kept set through the swap. View
    // models whose models were not asked for this time leave with the old map, so the kept set
    // does not grow from one inspection to the next.
    m_nextViewModels.clear();
    VRNAbstractSubPaneViewController::inspectObjects(objects);
    m_keptViewModels.swap(m_nextViewModels);
    m_nextViewModels.clear();
}

void VRNDefaultStrokeStyleInspectorViewController::inspectDocument(const ObjectPtr &document)
{
    VRNAbstractSubPaneViewController::inspectDocument(document);
    // The menu is rebuilt just when the colours were taken anew. Before the view is loaded there
    // is no pop-up, rebuildColorMenu returns at once, and loadView fills the menu later.
    if (takeDocumentColors(inspectedDocument(), m_documentModel, m_colorManagerViewModel))
        rebuildColorMenu();
}

// Points model and colors at the document's model and its colour manager, and returns true when it
// set them. A null document, or one of another kind, gives a null model and the default colour
// manager. The caller owns both variables, which lets the shadow inspector use this with its own
// members.
bool VRNDefaultStrokeStyleInspectorViewController::takeDocumentColors(
    const ObjectPtr &inspectedDocument, std::shared_ptr<KPLDoc> &model,
    std::shared_ptr<VRNKPLColorManagerViewModel> &colors)
{
    const auto sorvinaDocument = std::dynamic_pointer_cast<VRNSorvinaDocument>(inspectedDocument);
    const std::shared_ptr<KPLDoc> documentModel =
        sorvinaDocument ? sorvinaDocument->model() : nullptr;
    // Testing colors as well lets the first call through when both models are null; colors would
    // otherwise stay null.
    if (documentModel == model && colors)
        return false;
    model = documentModel;
    KPLGenericStyleManagerPtr manager =
        documentModel ? KPLGenericStyleManagerPtr(documentModel->colorManager())
                      : KPLGenericStyleManagerPtr();
    if (!manager)
        manager = KPLDefaultStyleManager<KPLColorManager>();
    colors =
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<VRNKPLColorManagerViewModel>(
            manager);
    return true;
}

// --- building the view

Rect VRNDefaultStrokeStyleInspectorViewController::rowFrame(double viewHeight, double x, double top,
                                                            double width, double height)
{
    // Turns a distance from the top into a y that counts from the bottom: top 8 and height 22 in a
    // view 100 high give y = 100 - 8 - 22 = 70.
    return Rect(x, viewHeight - top - height, width, height);
}

std::shared_ptr<TextField> VRNDefaultStrokeStyleInspectorViewController::label(const Rect &frame,
                                                                               const QString &text)
{
    auto field = create<TextField>(frame);
    field->setStringValue(text);
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    return field;
}

void VRNDefaultStrokeStyleInspectorViewController::loadView()
{
    // The controls bind to the controller as they are made.
    if (!inspectedObjectsController()) {
        setInspectedObjectsController(create<VRNInspectedObjectsController>());
        inspectedObjectsController()->setContent(inspectedObjects());
        // The watched paths start at "selection", so the inspected objects must be selected for
        // the controls to show them.
        inspectedObjectsController()->selectAll();
    }
    const bool stroke = showsStrokeControls();
    const bool ends = stroke && showsLineEnds();
    // Width, colour, dash, corners and ends take 5 rows, line start and line end 2 more. The count
    // has to agree with the addRow calls below, as the frames are measured down from the height
    // fixed here. With 7 rows and no controls of a derived editor the height is 8 + 7 * 28 + 44 +
    // 0 + 8 = 256.
    const int rows = stroke ? (ends ? 7 : 5) : 0;
    const double angleHeight = stroke ? 44 : 0;
    const double height = 8 + rows * StrokeRowHeight + angleHeight + ownControlsHeight() + 8;
    const double width = VRNInspectorPaneController::PaneWidth;
    auto view = create<View>(Rect(0, 0, width, height));
    const double fieldX = 8 + StrokeLabelWidth;
    const double fieldWidth = width - fieldX - 8;
    double top = 8;
    // Puts the label beside a control that already has its frame, wires the action and moves top
    // down one row. A control therefore has to be created with the current top before its own
    // addRow call, and the order of the calls is the order on screen.
    const auto addRow = [&](const QString &key, const QString &fallback,
                            const std::shared_ptr<Control> &control, const QString &action) {
        view->addSubview(label(rowFrame(height, 8, top + 3, StrokeLabelWidth - 4, 18),
                               strokeInspectorString(key, fallback)));
        control->setTarget(self());
        control->setAction(action);
        view->addSubview(control);
        top += StrokeRowHeight;
    };
    if (stroke) {
        m_width = create<VRNNumberField>(rowFrame(height, fieldX, top + 1, 90, 22));
        m_width->setFieldStyle(1);
        m_width->setNormalizeToPointUnitType(true);
        m_width->setMinimum(0);
        addRow(QStringLiteral("Width"), QStringLiteral("Width"), m_width,
               QStringLiteral("changeLineWidth:"));
        m_color = create<PopUpButton>(rowFrame(height, fieldX, top, fieldWidth, 24));
        addRow(QStringLiteral("Colour"), QStringLiteral("Colour"), m_color,
               QStringLiteral("changeStrokeColor:"));
        m_dashes = create<PopUpButton>(rowFrame(height, fieldX, top, fieldWidth, 24));
        addRow(QStringLiteral("Dash"), QStringLiteral("Dash"), m_dashes,
               QStringLiteral("strokeDashMenuAction:"));
        if (ends) {
            m_lineStart = create<PopUpButton>(rowFrame(height, fieldX, top, fieldWidth, 24));
            addRow(QStringLiteral("LineStart"), QStringLiteral("Line start"), m_lineStart,
                   QStringLiteral("changeLineStart:"));
            m_lineEnd = create<PopUpButton>(rowFrame(height, fieldX, top, fieldWidth, 24));
            addRow(QStringLiteral("LineEnd"), QStringLiteral("Line end"), m_lineEnd,
                   QStringLiteral("changeLineEnd:"));
        }
        m_corners = create<PopUpButton>(rowFrame(height, fieldX, top, fieldWidth, 24));
        addRow(QStringLiteral("Corners"), QStringLiteral("Corners"), m_corners,
               QStringLiteral("changeCorners:"));
        m_ends = create<PopUpButton>(rowFrame(height, fieldX, top, fieldWidth, 24));
        addRow(QStringLiteral("Ends"), QStringLiteral("Ends"), m_ends,
               QStringLiteral("changeEnds:"));
        view->addSubview(label(
            rowFrame(height, 8, top + 12, StrokeLabelWidth - 4, 18),
            strokeInspectorString(QStringLiteral("GradationAngle"), QStringLiteral("Gradation"))));
        // The dial gets no action; bindControls ties its value straight to the view model. It
        // stands 40 high in a strip of 44, which is why top moves by angleHeight and not by a row.
        m_angle = create<VRNCircleSlider>(rowFrame(height, fieldX, top, 40, 40));
        m_angle->setControlSize(VRNCircleSliderCell::Size::Small);
        view->addSubview(m_angle);
        top += angleHeight;
    }
    setView(view);
    // inspectDocument may have set the document's colours already. The default manager steps in
    // when it has not, so that rebuildColorMenu has colours to list.
    if (!m_colorManagerViewModel)
        m_colorManagerViewModel = VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
            VRNKPLColorManagerViewModel>(KPLDefaultStyleManager<KPLColorManager>());
    if (stroke) {
        m_dashEditor = create<VRNDashEditor>();
        m_dashEditor->setDelegate(this);
        // The pop-ups are filled before the watches are made, since showing a value means finding
        // its item, and an empty pop-up has none.
        preparePopups();
        rebuildColorMenu();
        bindControls();
    }
    // top now lies below the stroke controls, or is still 8 when they are hidden. The height
    // reserved for what is added from here on is ownControlsHeight().
    addOwnControls(*view, top);
}

void VRNDefaultStrokeStyleInspectorViewController::preparePopups()
{
    // Dashes: solid, the registered dashes by their swatches, custom.
    m_dashes->removeAllItems();
    m_dashes->addItem(strokeMenuItem(
        strokeInspectorString(QStringLiteral("NoDash"), QStringLiteral("Solid")), NoDashTag, {}));
    for (const VRNStrokeDashPtr &dash : VRNStrokeDash::registeredDashes()) {
        // The registered dashes share tag 0 and are told apart by their represented object, which
        // showDash compares and strokeDashMenuAction writes.
        auto item = strokeMenuItem(QString(), 0,
                                   QIcon(QPixmap::fromImage(dash->standardDashSwatchImage())));
        item->setRepresentedObject(toVariant(dash));
        m_dashes->addItem(item);
    }
    m_dashes->addItem(strokeMenuItem(
        strokeInspectorString(QStringLiteral("CustomDash"), QStringLiteral("Custom…")),
        CustomDashTag, {}));
    // Line start and end: one item per line end type.
    for (const auto &[popup, atStart] :
         {std::pair{m_lineStart, true}, std::pair{m_lineEnd, false}}) {
        // Both pop-ups are null in an editor that shows no line ends.
        if (!popup)
            continue;
        popup->removeAllItems();
        // With the type as the tag, writeTagOfPopup can write it and showTagInPopup can find it
        // without a lookup table.
        for (int type = 0; type < LineEndTypeCount; ++type)
            popup->addItem(
                strokeMenuItem(QString(), type,
                               QIcon(QPixmap::fromImage(KPLLineEndStyle::imageForLineEndType(
                                   quint64(type), QSize(30, 10), atStart)))));
    }
    // The tags are the values stored under lineJoinStyle, not positions in the menu. Items may
    // change places, but their tags must stay: Bevel writes 2 wherever it stands.
    m_corners->removeAllItems();
    m_corners->addItem(
        strokeMenuItem(strokeInspectorString(QStringLiteral("JoinMiter"), QStringLiteral("Mitre")),
                       0, strokeInspectorIcon("OutlineCornerMiter")));
    m_corners->addItem(
        strokeMenuItem(strokeInspectorString(QStringLiteral("JoinRound"), QStringLiteral("Round")),
                       1, strokeInspectorIcon("OutlineCornerRound")));
    m_corners->addItem(
        strokeMenuItem(strokeInspectorString(QStringLiteral("JoinBevel"), QStringLiteral("Bevel")),
                       2, strokeInspectorIcon("OutlineCornerBevel")));
    // As with the corners, the tags are the stored lineCapStyle values; openDashEditor also casts
    // that value to LineCapStyle.
    m_ends->removeAllItems();
    m_ends->addItem(
        strokeMenuItem(strokeInspectorString(QStringLiteral("CapButt"), QStringLiteral("Butt")), 0,
                       strokeInspectorIcon("OutlineEndButt")));
    m_ends->addItem(
        strokeMenuItem(strokeInspectorString(QStringLiteral("CapRound"), QStringLiteral("Round")),
                       1, strokeInspectorIcon("OutlineEndRound")));
    m_ends->addItem(
        strokeMenuItem(strokeInspectorString(QStringLiteral("CapSquare"), QStringLiteral("Square")),
                       2, strokeInspectorIcon("OutlineEndSquare")));
}

void VRNDefaultStrokeStyleInspectorViewController::bindControls()
{
    if (!showsStrokeControls())
        return;
    const auto controller = inspectedObjectsController();
    if (!controller)
        return;
    // The dial binds on the controller itself and so needs the full path, where watchPath takes
    // one without "selection.". It is enabled by isGradationColor, because its angle belongs to
    // the gradation.
    m_angle->bindValue(controller, keyPathByAddingBasePathForKeyPath(QStringLiteral(
                                       "gradationColorDrawingStyleViewModel.angle")));
    m_angle->bindEnabled(controller, keyPathByAddingBasePathForKeyPath(
                                         QStringLiteral("colorViewModel.isGradationColor")));
    // The callback holds the field weakly, so the binding does not extend its life.
    const std::weak_ptr<VRNNumberField> width = m_width;
    watchPath(strokePath(QStringLiteral("lineWidth")), [width](const QVariant &value) {
        if (const auto field = width.lock())
            showNumber(*field, value);
    });
    watchPath(strokePath(QStringLiteral("colorStyle")),
              [this](const QVariant &value) { showColor(value); });
    watchPath(strokePath(QStringLiteral("dash")),
              [this](const QVariant &value) { showDash(value); });
    const auto watchTag = [this](const std::shared_ptr<PopUpButton> &popup, const QString &path) {
        if (!popup)
            return;
        const std::weak_ptr<PopUpButton> weak = popup;
        watchPath(path, [weak](const QVariant &value) {
            if (const auto shown = weak.lock())
                showTagInPopup(*shown, value);
        });
    };
    watchTag(m_lineStart, strokePath(QStringLiteral("lineStartStyleViewModel.lineEndType")));
    watchTag(m_lineEnd, strokePath(QStringLiteral("lineEndStyleViewModel.lineEndType")));
    watchTag(m_corners, strokePath(QStringLiteral("lineJoinStyle")));
    watchTag(m_ends, strokePath(QStringLiteral("lineCapStyle")));
}

void VRNDefaultStrokeStyleInspectorViewController::watchPath(
    const QString &path, std::function<void(const QVariant &)> update)
{
    const auto controller = inspectedObjectsController();
    if (!controller)
        return;
    // The counter gives each watch a name of its own (watch1, watch2 and so on), so that two
    // watches, even of the same path, do not share an entry in m_bindings.
    m_bindings.bind(QStringLiteral("watch%1").arg(++m_watchCount), controller,
                    QStringLiteral("selection.") + path, std::move(update));
}

void VRNDefaultStrokeStyleInspectorViewController::rebuildColorMenu()
{
    if (!m_color || !m_colorManagerViewModel)
        return;
    m_color->removeAllItems();
    const MenuPtr menu = m_colorManagerViewModel->colorMenuWithColorsOfListType(
        VRNColorListAllColors, false, Size(12, 12));
    for (const MenuItemPtr &item : menu->itemArray())
        m_color->addItem(item);
    // Removing the items lost the selection, and a rebuilt menu brings no change of value that
    // would restore it through the watch. The current colour is therefore read and selected again.
    showColor(sharedValueAtPath(strokePath(QStringLiteral("colorStyle"))));
}

// --- showing values

void VRNDefaultStrokeStyleInspectorViewController::showNumber(VRNNumberField &field,
                                                              const QVariant &value)
{
    // A value shown anew replaces what an open editor still shows.
    if (field.currentEditor())
        field.abortEditing();
    // Multiple values give an empty field with the "Multiple" placeholder; a missing value or
    // selection gives an empty field without one.
    const bool number = value.isValid() && !qor::isSelectionMarker(value);
    field.setPlaceholderString(
        qor::isMultipleValues(value)
            ? strokeInspectorString(QStringLiteral("MultipleValues"), QStringLiteral("Multiple"))
            : QString());
    // The invalid value also tells changeLineWidth and takeBoundNumber that there is nothing to
    // write, so ending an edit in an untouched mixed field changes no style.
    field.setObjectValue(number ? QVariant(value.toDouble()) : QVariant());
    // No number: the placeholder shows (the formatter would write 0).
    if (!number)
        if (auto *edit = qobject_cast<QLineEdit *>(field.controlWidget()))
            edit->clear();
}

void VRNDefaultStrokeStyleInspectorViewController::showColor(const QVariant &color)
{
    if (!m_color)
        return;
    // A marker or an empty value leaves shared null, the loop is skipped and index -1 clears the
    // selection. A colour missing from the menu ends the same way.
    const ObjectPtr shared = qor::isSelectionMarker(color) ? nullptr : objectFromVariant(color);
    int index = -1;
    for (int i = 0; shared && i < m_color->numberOfItems(); ++i) {
        const auto viewModel = std::dynamic_pointer_cast<VRNKPLColorViewModel>(
            objectFromVariant(m_color->itemAtIndex(i)->representedObject()));
        // Compared by identity: another colour object with the same components does not match.
        if (viewModel && viewModel->color() == shared) {
            index = i;
            break;
        }
    }
    m_color->selectItemAtIndex(index);
}

// Chooses among four cases: a selection marker shows no item, a null dash shows the solid item, a
// registered dash shows its swatch and another dash shows the custom item. Dashes are matched by
// identity, so a copy of a registered dash counts as custom.
void VRNDefaultStrokeStyleInspectorViewController::showDash(const QVariant &dash)
{
    if (!m_dashes)
        return;
    if (qor::isSelectionMarker(dash)) {
        m_dashes->selectItemAtIndex(-1);
        return;
    }
    const ObjectPtr shown = objectFromVariant(dash);
    if (!shown) {
        m_dashes->selectItemWithTag(NoDashTag);
        return;
    }
    for (int i = 0; i < m_dashes->numberOfItems(); ++i)
        if (objectFromVariant(m_dashes->itemAtIndex(i)->representedObject()) == shown) {
            m_dashes->selectItemAtIndex(i);
            return;
        }
    m_dashes->selectItemWithTag(CustomDashTag);
}

// --- reading and writing

QVariant VRNDefaultStrokeStyleInspectorViewController::sharedValueAtPath(const QString &path) const
{
    const auto controller = inspectedObjectsController();
    // Without a controller the result is a selection marker, which the show methods display as no
    // value.
    return controller ? controller->valueForKeyPath(QStringLiteral("selection.") + path)
                      : qor::noSelectionMarker();
}

bool VRNDefaultStrokeStyleInspectorViewController::writeValueAtPath(const QString &path,
                                                                    const QVariant &value)
{
    return writeValueAtPathOfObjects(inspectedObjects(), path, value);
}

// Splits the path at its last dot into an owner and a key, collects the owners from the objects
// and writes the key on them. For "lineEndStyleViewModel.lineEndType" the targets are the objects'
// lineEndStyleViewModel and the key is "lineEndType". A path without a dot, such as "dash", is
// written on the objects themselves.
bool VRNDefaultStrokeStyleInspectorViewController::writeValueAtPathOfObjects(
    const QList<ObjectPtr> &objects, const QString &path, const QVariant &value)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString prefix = dot < 0 ? QString() : path.left(dot);
    const QString key = path.mid(dot + 1);
    QList<ObjectPtr> targets;
    for (const ObjectPtr &object : objects) {
        const ObjectPtr target =
            prefix.isEmpty() ? object : objectFromVariant(object->valueForKeyPath(prefix));
        // Several objects may share one owner, which should get the value once. Objects with
        // nothing at the prefix are passed over.
        if (target && !targets.contains(target))
            targets.append(target);
    }
    if (targets.isEmpty()) {
        beep();
        return false;
    }
    Error error;
    bool done = true;
    // A reporting setter gets the targets together in one call, so it can treat them as one change
    // and return an error. The first target decides for the whole list, which is therefore
    // expected to hold objects of one kind. The plain loop reports nothing and counts as done.
    if (auto *setter = dynamic_cast<QORReportingValueSetter *>(targets.first().get()))
        done = setter->setValueForKeyOfObjects(targets, value, key, &error);
    else
        for (const ObjectPtr &target : targets)
            target->setValueForKey(value, key);
    // A refusal without an error shows no message; the caller still gets false.
    if (!done && !error.isNull())
        DocumentController::sharedDocumentController()->presentError(error);
    return done;
}

void VRNDefaultStrokeStyleInspectorViewController::changeLineWidth(Object *sender)
{
    const auto *field = dynamic_cast<VRNNumberField *>(sender);
    // An empty or mixed field has no valid value, and returning here leaves differing widths as
    // they are.
    if (!field || !field->objectValue().isValid())
        return;
    const QString path = strokePath(QStringLiteral("lineWidth"));
    writeValueAtPath(path, field->doubleValue());
    // Refilled from the model, so that a refused or adjusted width does not stay on show.
    showNumber(*m_width, sharedValueAtPath(path));
}

void VRNDefaultStrokeStyleInspectorViewController::changeStrokeColor(Object *)
{
    const MenuItemPtr item = m_color ? m_color->selectedItem() : nullptr;
    const auto viewModel = item ? std::dynamic_pointer_cast<VRNKPLColorViewModel>(
                                      objectFromVariant(item->representedObject()))
                                : nullptr;
    // A menu item that carries no colour view model ends here without a write.
    const ObjectPtr color = viewModel ? ObjectPtr(viewModel->color()) : nullptr;
    if (!color)
        return;
    const QString path = strokePath(QStringLiteral("colorStyle"));
    writeValueAtPath(path, toVariant(color));
    showColor(sharedValueAtPath(path));
}

namespace {

// Writes the tag of the chosen item at the path, then selects the item of the value read back, so
// that a refused choice does not stay selected. Choosing the round corner, for instance, writes 1
// to lineJoinStyle.
void writeTagOfPopup(VRNDefaultStrokeStyleInspectorViewController &editor, Object *sender,
                     const QString &path)
{
    auto *popup = dynamic_cast<PopUpButton *>(sender);
    const MenuItemPtr item = popup ? popup->selectedItem() : nullptr;
    if (!item)
        return;
    editor.writeValueAtPath(path, qulonglong(item->tag()));
    showTagInPopup(*popup, editor.sharedValueAtPath(path));
}

} // namespace

void VRNDefaultStrokeStyleInspectorViewController::changeLineStart(Object *sender)
{
    writeTagOfPopup(*this, sender,
                    strokePath(QStringLiteral("lineStartStyleViewModel.lineEndType")));
}

void VRNDefaultStrokeStyleInspectorViewController::changeLineEnd(Object *sender)
{
    writeTagOfPopup(*this, sender, strokePath(QStringLiteral("lineEndStyleViewModel.lineEndType")));
}

void VRNDefaultStrokeStyleInspectorViewController::changeCorners(Object *sender)
{
    writeTagOfPopup(*this, sender, strokePath(QStringLiteral("lineJoinStyle")));
}

void VRNDefaultStrokeStyleInspectorViewController::changeEnds(Object *sender)
{
    writeTagOfPopup(*this, sender, strokePath(QStringLiteral("lineCapStyle")));
}

// --- dashes

void VRNDefaultStrokeStyleInspectorViewController::strokeDashMenuAction(Object *)
{
    const MenuItemPtr item = m_dashes ? m_dashes->selectedItem() : nullptr;
    if (!item)
        return;
    const QString path = strokePath(QStringLiteral("dash"));
    // The custom item writes nothing by itself; the dash is written while the sheet is open and
    // when it ends.
    if (item->tag() == CustomDashTag) {
        openDashEditor();
        return;
    }
    // A solid line is stored as a null dash, which showDash turns back into the solid item.
    if (item->tag() == NoDashTag)
        writeValueAtPath(path, toVariant(ObjectPtr()));
    else
        writeValueAtPath(path, item->representedObject());
    showDash(sharedValueAtPath(path));
}

void VRNDefaultStrokeStyleInspectorViewController::openDashEditor()
{
    const QString path = strokePath(QStringLiteral("dash"));
    const QVariant dash = sharedValueAtPath(path);
    const WindowPtr window = isViewLoaded() ? view()->window() : nullptr;
    // Choosing the custom item has already changed the pop-up, so each refusal also puts it back
    // on the current dash. A second sheet is refused because m_oldDash and m_sheetObjects have
    // room for one session.
    if (qor::isSelectionMarker(dash) || inspectedObjects().isEmpty() || !window || !m_dashEditor ||
        m_sheetOpen) {
        beep();
        showDash(dash);
        return;
    }
    // Kept for the end of the sheet, which writes it back whether the sheet was confirmed or not.
    m_oldDash = dash;
    // The sheet edits the styles inspected now, whatever the pane shows
    // meanwhile.
    m_sheetObjects = inspectedObjects();
    // The sheet draws with the stroke's own width, cap, join and colour. Where the inspected
    // styles differ in one of these, the editor keeps the setting it had.
    const QVariant width = sharedValueAtPath(strokePath(QStringLiteral("lineWidth")));
    if (!qor::isSelectionMarker(width) && width.isValid())
        m_dashEditor->setLineWidth(width.toDouble());
    const QVariant cap = sharedValueAtPath(strokePath(QStringLiteral("lineCapStyle")));
    if (!qor::isSelectionMarker(cap) && cap.isValid())
        m_dashEditor->setLineCapStyle(LineCapStyle(cap.toInt()));
    const QVariant join = sharedValueAtPath(strokePath(QStringLiteral("lineJoinStyle")));
    if (!qor::isSelectionMarker(join) && join.isValid())
        m_dashEditor->setLineJoinStyle(LineJoinStyle(join.toInt()));
    const QVariant color = sharedValueAtPath(strokePath(QStringLiteral("colorStyle")));
    if (const auto kplColor =
            qor::isSelectionMarker(color) ? nullptr : objectFromVariant<KPLColor>(color))
        m_dashEditor->setLineColor(kplColor->NSColorObject());
    // A solid line has no dash to edit, so the sheet then starts from the default one.
    VRNStrokeDashPtr current = objectFromVariant<VRNStrokeDash>(dash);
    if (!current)
        current = VRNStrokeDash::defaultDash();
    // Raised before the sheet begins, because dashDidChange ignores edits while it is down.
    m_sheetOpen = true;
    // The sheet may end after this inspector is gone; the callback then does nothing.
    const std::weak_ptr<VRNDefaultStrokeStyleInspectorViewController> weakSelf =
        std::static_pointer_cast<VRNDefaultStrokeStyleInspectorViewController>(shared_from_this());
    m_dashEditor->beginSheetWithDash(current, window, [weakSelf, path](long code) {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        // With the flag down first, dashDidChange writes no more previews that could replace the
        // dash restored below.
        self->m_sheetOpen = false;
        // The live edits were shown without undo steps: the styles go back
        // to the dash they had, and a confirmed dash becomes one step.
        self->writeDashOutsideUndo(self->m_oldDash);
        // Other codes leave the restored dash in place. As the old dash is back before this write,
        // the recorded change runs from it to the new dash and not from the last preview. The copy
        // separates the model from the dash that the editor changes in place.
        if (code == 1 && self->m_dashEditor->dash())
            self->writeValueAtPathOfObjects(self->m_sheetObjects, path,
                                            toVariant(self->m_dashEditor->dash()->copy()));
        self->m_oldDash = QVariant();
        // Let go after both writes, which are meant for these objects and not for the present
        // selection.
        self->m_sheetObjects.clear();
        self->showDash(self->sharedValueAtPath(path));
    });
}

void VRNDefaultStrokeStyleInspectorViewController::dashDidChange(VRNDashEditor &editor)
{
    // Each edit reaches the model as a dash of its own: the editor goes on
    // changing its dash in place, and the model must hear every change.
    if (m_sheetOpen && editor.dash())
        writeDashOutsideUndo(toVariant(editor.dash()->copy()));
}

// Writes to m_sheetObjects, so it belongs between the opening of the sheet and the end of its
// callback. Once that list is cleared, the writer would find no target and beep.
void VRNDefaultStrokeStyleInspectorViewController::writeDashOutsideUndo(const QVariant &dash)
{
    const std::shared_ptr<Document> document = inspectedDocument();
    const auto undo = document ? document->undoManager() : nullptr;
    // The disabling and enabling calls have to stay paired around the write, or later edits of the
    // document would go unrecorded. The manager is fetched once, so that both calls reach the same
    // one.
    if (undo)
        undo->disableUndoRegistration();
    // An invalid old dash is written as a null object, which means a solid line.
    writeValueAtPathOfObjects(m_sheetObjects, strokePath(QStringLiteral("dash")),
                              dash.isValid() ? dash : toVariant(ObjectPtr()));
    if (undo)
        undo->enableUndoRegistration();
}

// --- bound fields of derived editors

std::shared_ptr<VRNNumberField>
VRNDefaultStrokeStyleInspectorViewController::boundNumberField(const Rect &frame,
                                                               const QString &path, bool length)
{
    // The path starts at the inspected object, without "selection.", which watchPath adds. The
    // controller must exist by now, or watchPath makes no watch and the field is not filled;
    // loadView sees to that before it calls addOwnControls.
    auto field = create<VRNNumberField>(frame);
    if (length) {
        field->setFieldStyle(1);
        field->setNormalizeToPointUnitType(true);
    } else {
        field->setUnitType(VRNUnitNumberType);
    }
    field->setTarget(self());
    field->setAction(QStringLiteral("takeBoundNumber:"));
    // The control's address leads takeBoundNumber to the path, so that one action can serve the
    // fields made here.
    m_boundPaths.insert(field.get(), path);
    const std::weak_ptr<VRNNumberField> weak = field;
    watchPath(path, [weak](const QVariant &value) {
        if (const auto shown = weak.lock())
            showNumber(*shown, value);
    });
    return field;
}

std::shared_ptr<Button>
VRNDefaultStrokeStyleInspectorViewController::boundCheckbox(const Rect &frame, const QString &title,
                                                            const QString &path)
{
    auto button = create<Button>(frame, title, ButtonType::Switch);
    button->setTarget(self());
    button->setAction(QStringLiteral("takeBoundCheckbox:"));
    m_boundPaths.insert(button.get(), path);
    const std::weak_ptr<Button> weak = button;
    watchPath(path, [weak](const QVariant &value) {
        // State -1 is the mixed state for differing values; an invalid value converts to false and
        // shows as off.
        if (const auto shown = weak.lock())
            shown->setState(qor::isMultipleValues(value) ? -1 : value.toBool() ? 1 : 0);
    });
    return button;
}

void VRNDefaultStrokeStyleInspectorViewController::takeBoundNumber(Object *sender)
{
    auto *field = dynamic_cast<VRNNumberField *>(sender);
    const QString path = m_boundPaths.value(sender);
    // A sender that was not entered in m_boundPaths has an empty path and is ignored, as is a
    // field without a valid number.
    if (!field || path.isEmpty() || !field->objectValue().isValid())
        return;
    writeValueAtPath(path, field->doubleValue());
    showNumber(*field, sharedValueAtPath(path));
}

void VRNDefaultStrokeStyleInspectorViewController::takeBoundCheckbox(Object *sender)
{
    auto *button = dynamic_cast<Button *>(sender);
    const QString path = m_boundPaths.value(sender);
    if (!button || path.isEmpty())
        return;
    // State 1 writes true; both 0 and the mixed -1 write false.
    writeValueAtPath(path, button->state() == 1);
}
