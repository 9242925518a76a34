#include "DDVDocView.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"

#include "AppKit/GUIRegistry/VRNGUIContextMenu/VRNGUIContextMenu.h"

#include "Documents/Document.h"
#include "Interface/Menu.h"
#include "LiveLink/LiveLink.h"

using namespace platform;

namespace {

// The contents with live-link data that the selected frames show, each once,
// in the order of the selection.
QList<std::shared_ptr<KPLContent>> linkedContentsOfSelection(const DDVDocView &view)
{
    QList<std::shared_ptr<KPLContent>> contents;
    const auto selection = view.selectionDescriptor();
    if (!selection)
        return contents;
    for (const auto &frameView : selection->selectedFrameViews()) {
        const auto shapeView = std::dynamic_pointer_cast<KPLShapeRepresentationView>(frameView);
        const auto contentView = shapeView ? shapeView->contentRepresentationView() : nullptr;
        KPLContentRepresentationController *controller =
            contentView ? contentView->contentRepresentationController() : nullptr;
        const auto representation = controller ? controller->contentRepresentation() : nullptr;
        const auto content = representation ? representation->content() : nullptr;
        if (content && content->linkBackData().isValid() && !contents.contains(content))
            contents.append(content);
    }
    return contents;
}

} // namespace

void DDVDocView::linkBackEditRequest(Object *sender)
{
    const auto contents = linkedContentsOfSelection(*this);
    if (contents.isEmpty()) {
        if (const auto next = nextResponder())
            next->tryToPerform(QStringLiteral("linkBackEditRequest:"), sender);
        return;
    }
    const auto model = documentModel();
    const auto document =
        model ? std::dynamic_pointer_cast<Document>(model->baseDocument()) : nullptr;
    const QString sourceName = document ? document->displayName() : QString();
    for (const auto &content : contents)
        content->editLinkBackDataWithSourceName(sourceName);
}

bool DDVDocView::canPerformLinkBackEditingWithProposedMenuItem(MenuItem *item)
{
    const auto contents = linkedContentsOfSelection(*this);
    if (item) {
        QString title = LiveLink::editNothingMenuTitle();
        if (contents.size() == 1)
            title = LiveLink::editMenuTitleForLinkBackData(contents.first()->linkBackData());
        else if (contents.size() > 1)
            title = LiveLink::editMultipleMenuTitle();
        item->setTitle(title);
    }
    return !contents.isEmpty();
}

bool DDVDocView::validateLinkBackEditRequest(const UserInterfaceItem &item)
{
    // The context menu's entry shows exactly while a selected frame is
    // live-linked (the entry keeps its own title).
    if (dynamic_cast<const VRNGUIContextMenuElement *>(&item))
        return canPerformLinkBackEditingWithProposedMenuItem(nullptr);
    auto *menuItem = dynamic_cast<const MenuItem *>(&item);
    if (!menuItem)
        return false;
    if (canPerformLinkBackEditingWithProposedMenuItem(const_cast<MenuItem *>(menuItem)))
        return true;
    // The request would go on along the responder chain (the text edit mode
    // edits linked attachments): the item is enabled when a responder there
    // takes it, never only because this view knows the action.
    for (auto next = nextResponder(); next; next = next->nextResponder())
        if (next->respondsToAction(item.action()))
            return next->validateUserInterfaceItem(item);
    return false;
}
