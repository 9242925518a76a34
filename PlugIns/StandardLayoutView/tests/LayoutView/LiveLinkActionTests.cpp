// The layout document view's live-link action in a real window: selected
// frames that show a partner application's picture are offered for editing
// there (a real partner program on a private session bus), and the picture
// the partner sends back replaces the content in every frame that shows it.

#include "LayoutViewWindow.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKit/GUIRegistry/VRNGUIContextMenu/VRNGUIContextMenu.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Geometry/BezierPath.h"
#include "Interface/Menu.h"
#include "LiveLink/LiveLink.h"
#include "LiveLinkTestSupport.h"
#include "TestPictures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A selectable frame at the point showing the content.
KPLFrameRepresentationPtr addLinkedFrame(const layoutviewtests::LayoutWindow &shown,
                                         const KPLContentPtr &content, const Point &at)
{
    // The page's lowest layer (index 0) of the document's first page container receives the frame,
    // so the layout must already hold a container when this runs; first() has nothing to return
    // otherwise.
    const auto model = shown.document->model();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    const auto layer = layout->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationForLayerIndex(0);
    // The shape's rectangle is centred on its own origin, so moving the origin to the point
    // centres the frame there: at (150, 150) it spans 120 to 180 across and 130 to 170 down.
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(at);
    auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(Rect(-30, -20, 60, 40))), prefix,
        model);
    frame->setSelectable(true);
    // Each frame gets a representation of its own, but all of them wrap the same content object.
    // The test relies on that sharing when it compares contents by pointer.
    frame->setContentRepresentation(
        KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
    layer->pageContainerLayer()->addSubRepresentation(frame);
    return frame;
}

// Selection is a state of the views, not of the frames, so each frame is first resolved to its
// views below this window's document view. A frame that has no view yet is passed over silently.
void selectFrames(const layoutviewtests::LayoutWindow &shown,
                  const QList<KPLFrameRepresentationPtr> &frames, bool selected)
{
    const auto root = shown.view()->documentView();
    for (const auto &frame : frames)
        for (const auto &view :
             KPXAbstractView::viewsOfControlledRepresentation(*frame, root.get()))
            view->setSelected(selected);
    // The descriptor is refreshed once, after every view has its new state.
    shown.view()->selectionDescriptor()->update();
}

// Null for a frame without a content representation, otherwise the content object itself, so that
// callers can test identity.
KPLContentPtr shownContent(const KPLFrameRepresentationPtr &frame)
{
    const auto representation = frame->contentRepresentation();
    return representation ? representation->content() : nullptr;
}

} // namespace

TEST(LayoutViewLiveLink, TwoFramesOfOneLinkedPictureAreEditedOnceInThePartner)
{
    if (!testsupport::usePrivateSessionBus())
        GTEST_SKIP() << "dbus-daemon cannot be started";
    ASSERT_TRUE(layoutviewtests::loadLayoutViewPlugIn());
    const auto shown = layoutviewtests::openDocument(1);
    ASSERT_TRUE(shown && shown->imposed(1));
    const auto view = shown->view();
    // The name must equal the ServerNameKey value in the picture's link data below, which ties the
    // picture to this partner.
    testsupport::LiveLinkPartner partner(QStringLiteral("org.example.Charts"));
    ASSERT_TRUE(partner.start());

    const auto model = shown->document->model();
    const auto picture =
        KPLContent::contentOfContentType(model->contentTypeForKey(KPLImageContentType),
                                         testsupport::pngOfColor(30, 20, Qt::red), TypePNG, {});
    ASSERT_TRUE(picture->isValid());
    picture->setLinkBackData(
        QVariantMap{{LiveLink::ServerNameKey, QStringLiteral("org.example.Charts")},
                    {LiveLink::ApplicationNameKey, QStringLiteral("Charts")}});
    const QList<KPLFrameRepresentationPtr> frames = {
        addLinkedFrame(*shown, picture, Point(150, 150)),
        addLinkedFrame(*shown, picture, Point(300, 150))};
    // Lets the window build views for the new frames; selectFrames would otherwise find none to
    // select.
    testsupport::spinEventLoop(20);

    // Nothing selected: nothing to edit.
    selectFrames(*shown, frames, false);
    // Validation also rewrites the item's title, so the starting title must differ from both
    // titles expected later.
    MenuItem item(QStringLiteral("Edit"), QStringLiteral("linkBackEditRequest:"));
    EXPECT_FALSE(view->validateUserInterfaceItem(item));
    EXPECT_EQ(item.title(), LiveLink::editNothingMenuTitle());
    // The context menu's entry follows the same answer.
    const auto entry = VRNGUIContextMenuElement::contextMenuElementWithIdentifier(
        QStringLiteral("DDVCTMLinkBackEdit"));
    entry->setAction(QStringLiteral("linkBackEditRequest:"));
    EXPECT_FALSE(view->validateUserInterfaceItem(*entry));

    // Both frames selected: one content, one request under the document's name.
    selectFrames(*shown, frames, true);
    EXPECT_TRUE(view->validateUserInterfaceItem(item));
    EXPECT_EQ(item.title(), QStringLiteral("Edit in Charts"));
    EXPECT_TRUE(view->validateUserInterfaceItem(*entry));
    ASSERT_TRUE(view->tryToPerform(QStringLiteral("linkBackEditRequest:"), nullptr));
    const QString request = partner.waitForLine(QStringLiteral("edit "));
    // The partner reports "edit", the key and the name, separated by spaces. Taking everything
    // from the third field on keeps a name with spaces whole: "edit k1 My Doc" gives "My Doc" here
    // and "k1" as the key below.
    EXPECT_EQ(request.section(QLatin1Char(' '), 2), shown->document->displayName());
    const QString key = request.section(QLatin1Char(' '), 1, 1);
    // A request per frame would show up as a second line, so an empty answer after the full wait
    // is the success case.
    EXPECT_TRUE(partner.waitForLine(QStringLiteral("edit "), 300).isEmpty());
    ASSERT_TRUE(picture->linkBackSession());
    ASSERT_TRUE(testsupport::spinUntil([&] { return picture->linkBackSession()->isConnected(); }));

    // The partner's new picture goes into both frames as one undo step.
    const QByteArray blue = testsupport::pngOfColor(30, 20, Qt::blue);
    // The two-argument arg() fills both places in one pass, so a percent sign in the key is not
    // taken for a placeholder.
    partner.command(QStringLiteral("sendfile %1 public.png %2")
                        .arg(key, testsupport::saveTemporary(blue, QStringLiteral("charts.png"))));
    EXPECT_EQ(partner.waitForLine(QStringLiteral("sent ")), QStringLiteral("sent %1 ok").arg(key));
    // The partner's acknowledgement does not prove that the frames have changed, hence the
    // polling. The edit arrives as a new content object, leaving the old one intact for undo.
    ASSERT_TRUE(testsupport::spinUntil([&] { return shownContent(frames.first()) != picture; }));
    const auto edited = shownContent(frames.first());
    EXPECT_EQ(shownContent(frames.last()), edited);
    // The replacement keeps link data, without which it could not be offered to the partner again.
    EXPECT_TRUE(edited->linkBackData().isValid());
    // Undo is called just once: with a separate step per frame, one of the two checks below would
    // still find the edited content.
    shown->document->undoManager()->undo();
    EXPECT_EQ(shownContent(frames.first()), picture);
    EXPECT_EQ(shownContent(frames.last()), picture);
}
