#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"

#include "Documents/Document.h"
#include "Interface/Control.h"
#include "Interface/TextField.h"
#include "Runtime/Exception.h"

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
    m_minSize = view()->frame().size;
}

void VRNAbstractSubPaneViewController::inspectObjects(const QList<ObjectPtr> &objects)
{
    m_objects = filteredObjectsToInspect(objects);
}

void VRNAbstractSubPaneViewController::inspectDocument(const ObjectPtr &document)
{
    auto asDocument = std::dynamic_pointer_cast<Document>(document);
    if (document == std::static_pointer_cast<Object>(m_document) || (!asDocument && !m_document))
        return;
    if (m_document)
        commitEditing();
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
    auto label = create<TextField>(Rect(10, 18, 200, 24));
    label->setEditable(false);
    label->setStringValue(m_text);
    view->addSubview(label);
    setView(view);
}
