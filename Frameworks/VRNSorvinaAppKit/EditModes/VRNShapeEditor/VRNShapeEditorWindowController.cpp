#include "VRNShapeEditorWindowController.h"

#include "Interface/Panel.h"
#include "VRNShapeEditorController.h"
#include "VRNShapeEditorViewController.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

#include "AppKit/Inspectors/VRNInspectorRegistry.h"

#include "Documents/ViewController.h"
#include "Foundation/UndoManager.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNShapeEditorWindowController, [](Class &c) {
    c.addAction(QStringLiteral("resetToDefaults:"),
                &VRNShapeEditorWindowController::resetToDefaults);
})

namespace {

// The strip below the editor that holds the reset button, in points.
constexpr double ButtonStripHeight = 44;
constexpr double NoSelectionWidth = 240;
constexpr double NoSelectionHeight = 80;

QString panelString(const char *key)
{
    return VRNSorvinaAppKit::localizedString(QString::fromLatin1(key),
                                             QStringLiteral("VRNShapeEditor"));
}

std::shared_ptr<ViewController> makeNoSelectionViewController()
{
    auto controller = create<ViewController>();
    auto view = create<View>(Rect(0, 0, NoSelectionWidth, NoSelectionHeight));
    auto label = create<TextField>(Rect(10, 30, NoSelectionWidth - 20, 20));
    label->setStringValue(panelString("VRNShapeEditorNoSelection"));
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    view->addSubview(label);
    controller->setView(view);
    return controller;
}

} // namespace

VRNShapeEditorWindowController::VRNShapeEditorWindowController() = default;

VRNShapeEditorWindowController::~VRNShapeEditorWindowController()
{
    if (m_inspectionObserver)
        NotificationCenter::defaultCenter()->removeObserver(m_inspectionObserver);
}

void VRNShapeEditorWindowController::loadWindow()
{
    auto panel = create<Panel>(Rect(0, 0, NoSelectionWidth, NoSelectionHeight + ButtonStripHeight),
                               TitledWindowMask | ClosableWindowMask);
    panel->setFloatingPanel(true);
    panel->setTitle(panelString("VRNShapeEditorTitle"));
    panel->setReleasedWhenClosed(false);
    auto content =
        create<View>(Rect(0, 0, NoSelectionWidth, NoSelectionHeight + ButtonStripHeight));
    m_containerView = create<View>(Rect(0, ButtonStripHeight, NoSelectionWidth, NoSelectionHeight));
    content->addSubview(m_containerView);
    m_resetButton = create<Button>(Rect(NoSelectionWidth - 110, 10, 100, 26),
                                   panelString("VRNShapeEditorReset"));
    m_resetButton->setTarget(self());
    m_resetButton->setAction(QStringLiteral("resetToDefaults:"));
    m_resetButton->setEnabled(false);
    content->addSubview(m_resetButton);
    panel->setContentView(content);
    m_noSelectionViewController = makeNoSelectionViewController();
    panel->center();
    setWindow(panel);
}

void VRNShapeEditorWindowController::windowDidLoad()
{
    WindowController::windowDidLoad();
    std::weak_ptr<VRNShapeEditorWindowController> weak =
        std::static_pointer_cast<VRNShapeEditorWindowController>(self());
    m_inspectionObserver = NotificationCenter::defaultCenter()->addObserver(
        VRNInspectionSetChangedNotification, nullptr, [weak](const NotificationPtr &notification) {
            const auto self = weak.lock();
            auto registry = std::dynamic_pointer_cast<VRNInspectorRegistry>(notification->object());
            if (!self || !registry)
                return;
            // Without a visible inspector panel the registry announces a
            // change without collecting the inspected objects: while the
            // panel is shown it has them collected (the nested notice then
            // does the work).
            if (!self->m_collecting && self->window()->isVisible() &&
                !registry->hasVisibleInspectorPanels()) {
                self->m_collecting = true;
                registry->updateInspectionSetImmediatelyAndUnconditionally();
                self->m_collecting = false;
                return;
            }
            self->updateUsingInspectorRegistry(*registry);
        });
    updateUsingInspectorRegistry(*VRNInspectorRegistry::sharedRegistry());
}

void VRNShapeEditorWindowController::showWindow(Object *sender)
{
    WindowController::showWindow(sender);
    // The selection may have changed while the panel was hidden.
    VRNInspectorRegistry::sharedRegistry()->updateInspectionSetImmediatelyAndUnconditionally();
}

void VRNShapeEditorWindowController::resetToDefaults(Object *sender)
{
    if (auto *editor = dynamic_cast<VRNShapeEditorViewController *>(m_currentViewController.get()))
        editor->resetToDefaults(sender);
}

std::shared_ptr<UndoManager> VRNShapeEditorWindowController::windowWillReturnUndoManager(Window &)
{
    return m_undoManager.lock();
}

void VRNShapeEditorWindowController::updateUsingInspectorRegistry(VRNInspectorRegistry &registry)
{
    try {
        inspectObjects(registry.inspectedObjects());
        m_undoManager = registry.undoManager();
    } catch (const std::exception &exception) {
        log(QStringLiteral("VRNShapeEditorWindowController Exception: "
                           "_updateUsingInspectorRegisty %1")
                .arg(QString::fromUtf8(exception.what())));
        inspectNothing();
        m_undoManager.reset();
    }
    updateEditorViewControllerForInspectedObjects(m_inspectedObjects);
}

void VRNShapeEditorWindowController::inspectObjects(const QList<ObjectPtr> &objects)
{
    QString creatorName;
    qint64 identifier = KPLVectorShapeNoIdentifier;
    ViewModels kept;
    for (const ObjectPtr &object : objects) {
        const auto *frameView = dynamic_cast<KPLFrameView *>(object.get());
        auto *controller =
            frameView ? dynamic_cast<KPLShapeRepresentationController *>(frameView->controller())
                      : nullptr;
        const auto representation = controller ? controller->shapeRepresentation() : nullptr;
        const auto shape = representation ? representation->shape() : nullptr;
        if (!shape || !shape->isManagedByCreator())
            continue;
        if (creatorName.isNull())
            creatorName = shape->creatorClassName();
        else if (creatorName != shape->creatorClassName())
            continue;
        if (identifier == KPLVectorShapeNoIdentifier)
            identifier = shape->shapeIdentifier();
        else if (shape->shapeIdentifier() != identifier)
            continue;
        if (const auto viewModel = controller->shapeViewModel())
            kept.append(viewModel);
    }
    m_inspectedObjects = kept;
}

void VRNShapeEditorWindowController::inspectNothing()
{
    m_inspectedObjects.clear();
}

void VRNShapeEditorWindowController::setEditorRepresentedObject(ViewController &controller,
                                                                const ViewModels &viewModels) const
{
    QVariantList list;
    for (const auto &viewModel : viewModels)
        list.append(toVariant(viewModel));
    controller.setRepresentedObject(list);
}

void VRNShapeEditorWindowController::updateEditorViewControllerForInspectedObjects(
    const ViewModels &viewModels)
{
    window(); // the container exists from here on
    std::shared_ptr<ViewController> candidate = m_noSelectionViewController;
    bool editable = false;
    if (!viewModels.isEmpty() && viewModels.first() && viewModels.first()->vectorShape()) {
        candidate = VRNShapeEditorController::editorViewControllerForShape(
            *viewModels.first()->vectorShape());
        editable = candidate != nullptr;
    }
    if (editable && candidate == m_currentViewController) {
        setEditorRepresentedObject(*candidate, viewModels);
        return;
    }
    m_resetButton->setEnabled(editable);
    if (m_currentViewController) {
        m_currentViewController->setRepresentedObject(QVariant());
        m_currentViewController->view()->removeFromSuperview();
    }
    m_currentViewController = candidate;
    // The panel takes the size of the view it shows (none: only the button
    // strip), keeping its top left corner where it is.
    Size size(NoSelectionWidth, 0);
    if (candidate) {
        setEditorRepresentedObject(*candidate, viewModels);
        const auto view = candidate->view();
        size = view->frame().size;
        view->setFrameOrigin(Point(0, 0));
        m_containerView->addSubview(view);
    }
    m_containerView->setFrameSize(size);
    const auto panel = window();
    const Rect frame = panel->frame();
    const Size content(std::max(size.width, NoSelectionWidth), size.height + ButtonStripHeight);
    panel->setContentSize(content);
    Rect resized = panel->frame();
    resized.origin = Point(frame.origin.x, frame.maxY() - resized.size.height);
    panel->setFrame(resized);
    m_resetButton->setFrameOrigin(Point(content.width - 110, 10));
}
