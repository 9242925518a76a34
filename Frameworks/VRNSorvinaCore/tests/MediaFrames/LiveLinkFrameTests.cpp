// Live links of placed pictures with a real partner program on a private
// session bus: a picture pasted with the partner's link data is edited
// there, and what the partner sends back replaces it in its frame as one
// undoable step.

#include "MediaFrameFixtures.h"

#include "LiveLinkTestSupport.h"
#include "TestSupport.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "MediaSystem/KPLContentImportOperation/KPLContentImportOperation.h"

#include "Commands/ApplicationCommands.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Interface/Pasteboard.h"
#include "LiveLink/LiveLink.h"

#include <gtest/gtest.h>

using namespace mediaframetests;

namespace {

QImage filledPicture(int width, int height, const QColor &color)
{
    // The constructor leaves the pixels uninitialised, so the fill is what gives the picture a
    // defined colour.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The pasteboard import of the partner's picture and link data.
KPLContentPtr pastePartnerPicture(const MediaScene &scene, const QByteArray &png)
{
    // A pasteboard of its own keeps the test away from the user's clipboard and from other tests.
    const auto pasteboard = platform::Pasteboard::pasteboardWithUniqueName();
    pasteboard->setData(png, platform::TypePNG);
    // The server name has to be the one the test's LiveLinkPartner is started with, or the edit
    // would not reach it. The revision starts at 0, so that the partner's first edit can be
    // recognised by a 1.
    pasteboard->setData(
        platform::PropertyList::write(
            QVariantMap{{platform::LiveLink::ServerNameKey, QStringLiteral("org.example.Charts")},
                        {platform::LiveLink::ApplicationNameKey, QStringLiteral("Charts")},
                        {QStringLiteral("revision"), 0}},
            platform::PropertyListFormat::XML),
        platform::LiveLinkPboardType);
    const auto operation =
        KPLContentImportOperation::withPasteboard(*pasteboard, scene.document->model());
    // Filled by the success callback only; a failed import leaves it null, which the caller
    // checks.
    KPLContentPtr pasted;
    bool done = false;
    operation->setCompletionBlockWithSuccess(
        [&](KPLContentImportOperation &, const KPLContentPtr &content) {
            pasted = content;
            done = true;
        },
        [&](KPLContentImportOperation &, const platform::Error &) { done = true; });
    operation->main();
    // The completion may come after main() has returned, so the event loop is run until one of the
    // two callbacks sets done. Both callbacks refer to locals of this function, which is why it
    // waits for them before it returns.
    testsupport::spinUntil([&] { return done; });
    return pasted;
}

QColor colourAtFrameCentre(const KPLShapeRepresentationPtr &frame)
{
    const platform::Rect bounds = frame->transformedBounds();
    // The bitmap is 300 by 200 with one pixel per point, so the frame's centre must lie inside it.
    // The frame placed at (150, 100) with size 80 by 40 covers 110 to 190 across and 80 to 120
    // down, and pixel (150, 100) is read.
    return drawFrames({frame}, {300, 200}, false)
        .pixelColor(int(bounds.midX()), int(bounds.midY()));
}

KPLContentPtr contentShownBy(const KPLShapeRepresentationPtr &frame)
{
    const auto representation = frame->contentRepresentation();
    return representation ? representation->content() : nullptr;
}

} // namespace

TEST(LiveLinkFrames, PartnerEditsReplaceThePictureUndoably)
{
    if (!testsupport::usePrivateSessionBus())
        GTEST_SKIP() << "dbus-daemon cannot be started";
    MediaScene scene;
    // The test opens no undo group of its own. Grouping by event gathers what the partner's edit
    // changes in one turn of the event loop, so a single undo() can take it back.
    scene.document->undoManager()->setGroupsByEvent(true);
    QList<platform::Error> presented;
    // Copies the current hooks and replaces just the error presenter, so the other hooks keep
    // working. Errors from here and from the live link presenter below end up in the same list.
    auto hooks = VRNAppKit::commandEntryHooks();
    hooks.presentError = [&](const platform::Error &error) { presented.append(error); };
    VRNAppKit::setCommandEntryHooks(hooks);
    const auto previousPresenter = platform::LiveLink::setErrorPresenter(
        [&](const platform::Error &error) { presented.append(error); });

    testsupport::LiveLinkPartner partner(QStringLiteral("org.example.Charts"));
    ASSERT_TRUE(partner.start());
    const KPLContentPtr pasted =
        pastePartnerPicture(scene, encoded(filledPicture(40, 20, Qt::red), "PNG"));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->linkBackData().toMap().value(QStringLiteral("revision")).toInt(), 0);
    const auto frame = scene.place(pasted, 150, 100, 80, 40);
    EXPECT_TRUE(near(colourAtFrameCentre(frame), Qt::red));

    pasted->editLinkBackDataWithSourceName(QStringLiteral("Annual Report"));
    const QString request = partner.waitForLine(QStringLiteral("edit "));
    // The request reads "edit <key> <name>". Section 1 is the key; section 2 to the end keeps the
    // space in the name, giving "Annual Report" whole.
    const QString key = request.section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(request.section(QLatin1Char(' '), 2), QStringLiteral("Annual Report"));
    const auto session = pasted->linkBackSession();
    ASSERT_TRUE(session);
    // The partner's line does not show that this side is connected yet, so the test waits for that
    // before the partner sends anything.
    ASSERT_TRUE(testsupport::spinUntil([&] { return session->isConnected(); }));

    // The partner saves a new picture: the frame shows it.
    const QString edited = writeTemporary(QStringLiteral("edited.png"),
                                          encoded(filledPicture(30, 30, Qt::blue), "PNG"));
    partner.command(QStringLiteral("sendfile %1 public.png %2").arg(key, edited));
    EXPECT_EQ(partner.waitForLine(QStringLiteral("sent ")), QStringLiteral("sent %1 ok").arg(key));
    // The partner's "ok" tells only that it has sent; the frame changes later, in the event loop.
    // Contents are compared as pointers, and an emptied frame would pass this wait too, hence the
    // null check that follows.
    ASSERT_TRUE(testsupport::spinUntil([&] { return contentShownBy(frame) != pasted; }));
    const KPLContentPtr replacement = contentShownBy(frame);
    ASSERT_NE(replacement, nullptr);
    EXPECT_TRUE(near(colourAtFrameCentre(frame), Qt::blue));
    // The link data came with the edit: revision 0 became 1. The open session has moved to the new
    // content, so a further edit from the partner reaches the replacement and not the pasted
    // picture.
    EXPECT_EQ(replacement->linkBackData().toMap().value(QStringLiteral("revision")).toInt(), 1);
    EXPECT_EQ(replacement->linkBackSession(), session);
    EXPECT_EQ(pasted->linkBackSession(), nullptr);
    EXPECT_TRUE(presented.isEmpty());

    // One undo step puts the pasted picture back; redo the edited one.
    scene.document->undoManager()->undo();
    // Undo brings back the same content object, not a copy read again.
    EXPECT_EQ(contentShownBy(frame), pasted);
    EXPECT_TRUE(near(colourAtFrameCentre(frame), Qt::red));
    scene.document->undoManager()->redo();
    EXPECT_EQ(contentShownBy(frame), replacement);

    // An edit that is no picture is shown as an error and changes nothing.
    partner.command(QStringLiteral("send %1 public.png not a picture").arg(key));
    EXPECT_EQ(partner.waitForLine(QStringLiteral("sent ")), QStringLiteral("sent %1 ok").arg(key));
    // The sending succeeds even though the data cannot be read as a picture; the refusal shows up
    // as exactly one presented error, while frame and session stay as they were.
    ASSERT_TRUE(testsupport::spinUntil([&] { return presented.size() == 1; }));
    EXPECT_EQ(contentShownBy(frame), replacement);
    EXPECT_EQ(replacement->linkBackSession(), session);

    // The partner quits: the session ends.
    partner.kill();
    // The end of the partner process is noticed in the event loop, so the session goes away some
    // time after the kill.
    EXPECT_TRUE(testsupport::spinUntil([&] { return !replacement->linkBackSession(); }));
    EXPECT_EQ(contentShownBy(frame), replacement);
    // The test's presenter refers to the local list of errors, so the previous one is put back
    // before that list is gone.
    platform::LiveLink::setErrorPresenter(previousPresenter);
}
