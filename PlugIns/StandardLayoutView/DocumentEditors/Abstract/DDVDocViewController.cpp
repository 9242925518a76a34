#include "DDVDocViewController.h"

#include "DocumentEditors/Abstract/DDVPageSequenceDocView.h"
#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"

#include "Foundation/NotificationCenter.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(DDVDocViewController, [](Class &c) {
    c.setVersion(1);
    // Abstract: no identifier, so it is never registered.
    c.setClassSide<VRNEditorViewControllerClassSide>(
        std::make_shared<VRNEditorViewControllerClassSide>());
})

DDVPageEditorClassSide::DDVPageEditorClassSide(const QString &suffix, QString titleKey,
                                               unsigned long long rank, bool needsCover)
    : VRNEditorViewControllerClassSide(QStringLiteral("org.vrn.sorvina") + suffix, QString(), rank),
      m_titleKey(std::move(titleKey)), m_needsCover(needsCover)
{
}

QString DDVPageEditorClassSide::title() const
{
    return ddvLocalizedString(m_titleKey, QStringLiteral("ViewDescr"));
}

bool DDVPageEditorClassSide::validateForRepresentedObject(const QVariant &object) const
{
    const auto document = objectFromVariant<VRNDocument>(object);
    if (!document)
        return false;
    if (!m_needsCover)
        return true;
    const auto model = document->model();
    return model && model->hasCover();
}

DDVDocViewController::DDVDocViewController() = default;

DDVDocViewController::~DDVDocViewController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
    if (const auto view = pageDocumentView())
        view->setImposingController(nullptr);
}

std::shared_ptr<DDVPageSequenceDocView> DDVDocViewController::pageDocumentView() const
{
    return std::dynamic_pointer_cast<DDVPageSequenceDocView>(documentView());
}

std::shared_ptr<DDVPageSequenceDocView> DDVDocViewController::makePageDocumentView(const Rect &)
{
    return nullptr;
}

void DDVDocViewController::loadView()
{
    VRNSvDocumentEditorViewController::loadView();
    const auto scroll = documentScrollView();
    if (!scroll)
        return;
    const Size area = scroll->contentSize();
    const auto view = makePageDocumentView(Rect(0, 0, area.width, area.height));
    if (!view)
        return;
    const auto pane = std::static_pointer_cast<DDVDocViewController>(self());
    view->setImposingController(
        std::shared_ptr<VRNImposingController>(pane, static_cast<VRNImposingController *>(this)));
    setInitialFirstResponder(view);
    scroll->setDocumentView(view);
    setDocumentView(view);

    // The zoom box and the page selector follow this view.
    const std::weak_ptr<DDVDocViewController> weakSelf = pane;
    view->setMagnificationHandler([weakSelf] {
        const auto pane = weakSelf.lock();
        const auto scroll = pane ? pane->documentScrollView() : nullptr;
        if (scroll)
            pane->setZoomBoxValue(scroll->magnification());
    });
    for (const QString &name : {VRNSorvinaDocumentViewPageLayoutDidChangeNotification,
                                VRNSorvinaDocumentViewSheetsDidChangeNotification,
                                VRNSorvinaDocumentViewCurrentEditorObjectDidChangeNotification})
        NotificationCenter::defaultCenter()->addObserver(
            name, view,
            [weakSelf](const NotificationPtr &) {
                if (const auto pane = weakSelf.lock())
                    pane->updateObjectSelector();
            },
            this);
}

DDVPageSequence DDVDocViewController::modelSequence() const
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(this->document());
    const auto model = document ? document->model() : nullptr;
    return DDVPageSequence(model.get(), sequenceParts());
}

quint64 DDVDocViewController::numberOfViewsToImposeForDocView(VRNKPLDocViewProtocol &)
{
    return quint64(modelSequence().countOfSpreads());
}

std::shared_ptr<KPXAbstractView> DDVDocViewController::viewToBeImposedForIndex(
    quint64 index, const std::shared_ptr<KPLDocView> &rootView, VRNKPLDocViewProtocol &)
{
    const auto spread = modelSequence().spreadAtIndex(qint64(index));
    return spread ? spread->createViewTreeForDocumentView(rootView, Rect()) : nullptr;
}

std::optional<Rect> DDVDocViewController::boundsOfViewToBeImposedForIndex(quint64 index,
                                                                          VRNKPLDocViewProtocol &)
{
    const auto spread = modelSequence().spreadAtIndex(qint64(index));
    if (!spread)
        return std::nullopt;
    return spread->transformedBounds();
}
