#include "DDVMagnifierTool.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"

#include "Interface/Event.h"
#include "Interface/ScrollView.h"

#include <algorithm>

using namespace platform;

const QString DDVMagnifierToolIdentifier = QStringLiteral("DDVMagnifierToolIdentifier");
const QString VRNMagnifierToolStatePlus = QStringLiteral("VRNMagnifierToolStatePlus");
const QString VRNMagnifierToolStateMinus = QStringLiteral("VRNMagnifierToolStateMinus");

PLATFORM_DEFINE_CLASS(DDVMagnifierTool, [](Class &c) { c.setVersion(1); })

DDVMagnifierTool::DDVMagnifierTool() = default;

void DDVMagnifierTool::init()
{
    VRNGenericEditMode::init();
    setIdentifier(DDVMagnifierToolIdentifier);
    setSubIdentifier(VRNMagnifierToolStatePlus);
}

void DDVMagnifierTool::flagsChanged(const Event &event)
{
    setSubIdentifier((event.modifierFlags() & AlternateKeyMask) ? VRNMagnifierToolStateMinus
                                                                : VRNMagnifierToolStatePlus);
}

void DDVMagnifierTool::handleFirstClick(const Event &event)
{
    zoomAtClick(event);
}

void DDVMagnifierTool::handleMultiClick(const Event &event)
{
    zoomAtClick(event);
}

void DDVMagnifierTool::zoomAtClick(const Event &event)
{
    const auto host = std::dynamic_pointer_cast<VRNSorvinaDocumentView>(currentDocumentView());
    VRNScalingScrollView *scroll = host ? VRNAppKit::enclosingScalingScrollView(*host) : nullptr;
    const auto root = host ? host->documentView() : nullptr;
    if (!scroll || !root)
        return;
    const double factor = VRNSorvinaDocumentView::zoomInOutGradation() / 100;
    const double now = scroll->magnification();
    const double wanted = (event.modifierFlags() & AlternateKeyMask) ? now / factor : now * factor;
    scroll->setMagnificationPreserveCenter(std::clamp(wanted,
                                                      VRNScalingScrollView::MinimumMagnification,
                                                      VRNScalingScrollView::MaximumMagnification),
                                           false);
    // The clicked point of the document comes to the middle of the window.
    const Point clicked = root->transformPoint(mouseDescriptor()->mouseUpPoint);
    const auto *clip = dynamic_cast<ClipView *>(host->superview().get());
    const Rect visible = clip ? clip->documentVisibleRect() : host->visibleRect().value_or(Rect());
    host->scrollPoint(Point(clicked.x - visible.width() * 0.5, clicked.y - visible.height() * 0.5));
}
