/*
 * Shows the settings view that the inspected document's domain supplies, or a fixed line of text
 * when it supplies none. inspectDocument() takes the model from the document, looks up its domain
 * by identifier and ends in updateUI(), which asks the domain for its view and passes it to
 * setActiveEditorView() to be sized and installed. loadView() builds the fallback text before that
 * path first runs, because a missing view is replaced by it. m_model and m_currentDomain change
 * together: the model is what decides whether the domain is looked up again.
 */
#include "DDVDocumentDomainInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainProtocol.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include "AppKit/Inspectors/VRNInspectorPaneBodyView.h"

#include "Interface/TextField.h"

#include <algorithm>

using namespace platform;

const QString DDVDocumentDomainInspectorPaneIdentifier =
    QStringLiteral("DDVDocumentDomainInspectorPanes");

PLATFORM_DEFINE_CLASS(DDVDocumentDomainInspectorPane, [](Class &) {})

namespace {

constexpr double NoDomainEditorHeight = 60;

// A lookup that gives nothing, or gives the key back, counts as missing. With no entry for
// "DDVDocumentDomainInspectorTitle" the title becomes "Document Type".
QString domainPaneString(const char *key, const char *fallback)
{
    const QString name = QString::fromLatin1(key);
    const QString text = ddvInspectorString(name);
    return text.isEmpty() || text == name ? QString::fromLatin1(fallback) : text;
}

// Null both when there is no domain and when the domain does not implement the UI protocol, so
// callers need one test. The pointer is borrowed and lasts only as long as the shared pointer
// passed in.
VRNDocumentDomainUIProtocol *
userInterfaceOf(const std::shared_ptr<VRNDocumentDomainProtocol> &domain)
{
    return dynamic_cast<VRNDocumentDomainUIProtocol *>(domain.get());
}

} // namespace

DDVDocumentDomainInspectorPane::DDVDocumentDomainInspectorPane() = default;
DDVDocumentDomainInspectorPane::~DDVDocumentDomainInspectorPane() = default;

void DDVDocumentDomainInspectorPane::init()
{
    VRNInspectorPaneController::init();
    setTitle(domainPaneString("DDVDocumentDomainInspectorTitle", "Document Type"));
    m_currentDomain.reset();
    m_model.reset();
}

QString DDVDocumentDomainInspectorPane::paneIdentifier() const
{
    return DDVDocumentDomainInspectorPaneIdentifier;
}

const Class &DDVDocumentDomainInspectorPane::inspectsClass() const
{
    return KPLFrameView::staticClass();
}

void DDVDocumentDomainInspectorPane::loadView()
{
    auto view = create<View>(Rect(0, 0, PaneWidth, NoDomainEditorHeight));
    auto noEditor = create<TextField>(Rect(0, 0, PaneWidth, NoDomainEditorHeight));
    noEditor->setStringValue(domainPaneString("DDVDocumentDomainInspectorNoEditor",
                                              "This type of document has no settings of its own."));
    noEditor->setEditable(false);
    noEditor->setSelectable(false);
    noEditor->setBezeled(false);
    noEditor->setDrawsBackground(false);
    m_noEditorView = noEditor;
    // Known before the first update of the view, which runs before the
    // view counts as loaded.
    m_noEditorViewMinimumSize = noEditor->frame().size;
    view->addSubview(noEditor);
    setView(view);
    // Comes after setView(), since setActiveEditorView() works on the pane's view and returns
    // early without a loaded one.
    updateUI();
}

void DDVDocumentDomainInspectorPane::viewDidLoad()
{
    // Fills in the size only if none was recorded; the one loadView() stored is kept.
    if (m_noEditorView && m_noEditorViewMinimumSize == Size())
        m_noEditorViewMinimumSize = m_noEditorView->frame().size;
    VRNInspectorPaneController::viewDidLoad();
}

void DDVDocumentDomainInspectorPane::inspectObjects(const QList<ObjectPtr> &objects)
{
    VRNInspectorPaneController::inspectObjects(objects);
    // The objects go to the domain that is current at the time of this call.
    if (auto *domain = userInterfaceOf(m_currentDomain))
        domain->domainInspectorInspectObjects(objects);
}

void DDVDocumentDomainInspectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    VRNInspectorPaneController::inspectDocument(document);
    const auto sorvina = std::dynamic_pointer_cast<VRNDocument>(document);
    // A null document or one of another class gives a null model, which drops the previous model
    // and its domain below.
    const auto model = sorvina ? sorvina->model() : nullptr;
    // Compared by pointer, so inspecting the same model again skips the lookup and only refreshes
    // the view.
    if (model != m_model) {
        // The old domain goes before the new one is looked up.
        if (m_model)
            m_currentDomain.reset();
        m_model = model;
        if (model) {
            const QString identifier = model->documentDomainIdentifier();
            m_currentDomain =
                identifier.isEmpty()
                    ? nullptr
                    : VRNDocumentDomainServer::sharedDocumentDomainServer().domainWithIdentifier(
                          identifier);
        }
    }
    updateUI();
}

void DDVDocumentDomainInspectorPane::updateUI()
{
    std::shared_ptr<View> domainView;
    // A domain view that is null or not a View leaves domainView null, which selects the fallback
    // text.
    if (auto *domain = userInterfaceOf(m_currentDomain))
        domainView = std::dynamic_pointer_cast<View>(domain->domainInspectorView());
    setActiveEditorView(domainView);
}

void DDVDocumentDomainInspectorPane::setActiveEditorView(std::shared_ptr<View> installed)
{
    const auto paneView = isViewLoaded() ? view() : nullptr;
    if (!paneView)
        return;
    const double width = paneView->frame().width();
    Size minimum = m_noEditorViewMinimumSize;
    if (!installed || !m_currentDomain) {
        installed = m_noEditorView;
    } else if (auto *domain = userInterfaceOf(m_currentDomain)) {
        // A domain that names no size is shown at the no-editor view's.
        const QSize asked = domain->domainInspectorViewMinimumSize();
        // A size with either side at zero or less is ignored whole: 300 by 0 keeps both the width
        // and the height of the fallback.
        if (asked.isValid() && !asked.isEmpty())
            minimum = Size(asked.width(), asked.height());
    }
    // Held as a copy, because removing a view changes the list being walked.
    const std::vector<ViewPtr> subviews = paneView->subviews();
    for (const ViewPtr &sub : subviews)
        sub->removeFromSuperview();
    if (!installed)
        return;
    // The width only grows, while the height is replaced. A pane 300 wide whose domain asks for
    // 340 by 200 becomes 340 by 200; asked for 200 by 200 it becomes 300 by 200.
    const Rect frame(0, 0, std::max(width, minimum.width), minimum.height);
    paneView->setFrame(frame);
    installed->setFrame(frame);
    paneView->addSubview(installed);
    // Only the nearest enclosing body view is told of the new size, after the frames are set. A
    // pane outside such a body skips this.
    for (auto above = paneView->superview(); above; above = above->superview())
        if (auto body = std::dynamic_pointer_cast<VRNInspectorPaneBodyView>(above)) {
            body->reflectChangedBodyContentSize(frame.size);
            break;
        }
}
