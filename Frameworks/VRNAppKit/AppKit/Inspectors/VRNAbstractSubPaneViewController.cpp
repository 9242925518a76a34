/*
 * Links one sub-pane of an inspector to the objects and the document it shows. Inspected objects
 * pass through the subclass's filter into a stored list, and from there into the array controller
 * that the controls bind to, fully selected. That controller is the one set from outside or,
 * failing that, one made when the view loads. Pending text is committed in two stages, field first
 * and controller second, and a change of document starts the same commit. The placeholder
 * sub-panes reuse all this with a fixed label as their view.
 */
#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"

#include "Documents/Document.h"
#include "Interface/Control.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"
#include "Text/TextView.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNAbstractSubPaneViewController, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNInspectorPlaceholderSubPane, [](Class &) {})

QString VRNAbstractSubPaneViewController::identifier() const
{
    throw Exception(QStringLiteral("NSInvalidArgumentException"),
                    QStringLiteral("unrecognized selector sent to instance: identifier"));
}

bool VRNAbstractSubPaneViewController::supportsMultipleSelection() const
{
    throw Exception(
        QStringLiteral("NSInvalidArgumentException"),
        QStringLiteral("unrecognized selector sent to instance: supportsMultipleSelection"));
}

void VRNAbstractSubPaneViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The size the view has on loading becomes the minimum, so later resizing doesn't change
    // minSize(). A controller set before loading is kept.
    m_minSize = view()->frame().size;
    if (!m_objectsController)
        m_objectsController = create<VRNInspectedObjectsController>();
}

void VRNAbstractSubPaneViewController::setInspectedObjectsController(
    const std::shared_ptr<VRNInspectedObjectsController> &controller)
{
    m_objectsController = controller;
}

void VRNAbstractSubPaneViewController::inspectObjects(const QList<ObjectPtr> &objects)
{
    // The list is stored even without a controller, so inspectedObjects() answers before the view
    // has loaded.
    m_objects = filteredObjectsToInspect(objects);
    if (m_objectsController) {
        m_objectsController->setContent(m_objects);
        m_objectsController->selectAll();
    }
}

bool VRNAbstractSubPaneViewController::commitEditing()
{
    // Without a loaded view no field can be in editing, so only the controller is asked.
    if (isViewLoaded()) {
        const auto root = view();
        // The field editor of the sub-pane's window, when it edits a field
        // of this sub-pane; a field elsewhere in the window is left alone.
        if (const auto window = root->window()) {
            const auto editor = std::dynamic_pointer_cast<TextView>(window->firstResponder());
            auto *field = editor ? dynamic_cast<TextField *>(editor->delegate()) : nullptr;
            // The delegate must still name this editor as its current one and lie inside this
            // view. A refusal returns before the controller commits, so the edit stays open.
            if (field && field->currentEditor() == editor.get() && field->isDescendantOf(*root) &&
                !window->endEditingFor(field))
                return false;
        }
    }
    return !m_objectsController || m_objectsController->commitEditing();
}

void VRNAbstractSubPaneViewController::inspectDocument(const ObjectPtr &document)
{
    auto asDocument = std::dynamic_pointer_cast<Document>(document);
    const auto current = m_document.lock();
    // Nothing happens for the same document, or when none follows none. A non-document arriving
    // while a document is current does go on, and clears it.
    if (document == std::static_pointer_cast<Object>(current) || (!asDocument && !current))
        return;
    // Commits while inspectedDocument() still answers the old document. The result isn't
    // consulted, so a refusal doesn't hold up the change.
    if (current)
        commitEditing();
    // The two calls must enclose the assignment for observers of the key to see the change.
    willChangeValueForKey(QStringLiteral("inspectedDocument"));
    m_document = asDocument;
    didChangeValueForKey(QStringLiteral("inspectedDocument"));
}

std::shared_ptr<VRNInspectorPlaceholderSubPane> VRNInspectorPlaceholderSubPane::multiSelection()
{
    return create<VRNInspectorPlaceholderSubPane>(
        QStringLiteral("VRNInspectorMultiSelectionViewController"),
        QStringLiteral("Multiple Selection"), true);
}

std::shared_ptr<VRNInspectorPlaceholderSubPane> VRNInspectorPlaceholderSubPane::noSelection()
{
    // The last argument is the answer of supportsMultipleSelection(): false here, true for the
    // other two placeholders.
    return create<VRNInspectorPlaceholderSubPane>(
        QStringLiteral("VRNInspectorNoSelectionViewController"), QStringLiteral("No Selection"),
        false);
}

std::shared_ptr<VRNInspectorPlaceholderSubPane> VRNInspectorPlaceholderSubPane::notApplicable()
{
    return create<VRNInspectorPlaceholderSubPane>(
        QStringLiteral("VRNInspectorNotApplicableViewController"), QStringLiteral("Not Applicable"),
        true);
}

void VRNInspectorPlaceholderSubPane::loadView()
{
    auto view = create<View>(Rect(0, 0, 220, 60));
    // Centred in the 220 by 60 view: 10 + 200 + 10 across and 18 + 24 + 18 up.
    auto label = create<TextField>(Rect(10, 18, 200, 24));
    label->setEditable(false);
    label->setStringValue(m_text);
    view->addSubview(label);
    setView(view);
}
