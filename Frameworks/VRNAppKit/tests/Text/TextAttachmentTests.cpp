// Text attachments of the framework: the live-link attachment's data and
// item key, and the back reference of attachment cells.

#include "AppKit/TextAttachments/VRNLinkBackTextAttachment/VRNLinkBackTextAttachment.h"
#include "AppKit/TextAttachments/VRNNSTextAttachment/VRNNSTextAttachment.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Error.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(LinkBackTextAttachment, ItemKeysAndData)
{
    auto first = create<VRNLinkBackTextAttachment>();
    auto second = create<VRNLinkBackTextAttachment>();
    const QString key = first->linkBackItemKey();
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(first->linkBackItemKey(), key);
    EXPECT_NE(second->linkBackItemKey(), key);

    // The data is the attachment's own copy.
    QVariantMap data{{"application", "org.example.drawing"}, {"content", QByteArray("shape")}};
    first->setLinkBackData(data);
    data.insert("content", QByteArray("changed"));
    EXPECT_EQ(first->linkBackData().toMap().value("content").toByteArray(), "shape");

    // Archived: the file and the data, not the key.
    first->setFileWrapper(FileWrapper::regularFile("pixels", "picture.png"));
    Error error;
    auto decoded = std::dynamic_pointer_cast<VRNLinkBackTextAttachment>(
        KeyedUnarchiver::unarchivedObject(KeyedArchiver::archivedData(first),
                                          {&VRNLinkBackTextAttachment::staticClass()}, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->linkBackData(), first->linkBackData());
    EXPECT_EQ(decoded->fileWrapper()->regularFileContents(), "pixels");
    EXPECT_NE(decoded->linkBackItemKey(), key);

    // Without data nothing is written for it.
    auto plain = std::dynamic_pointer_cast<VRNLinkBackTextAttachment>(
        KeyedUnarchiver::unarchivedObject(KeyedArchiver::archivedData(second),
                                          {&VRNLinkBackTextAttachment::staticClass()}, &error));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->linkBackData().isValid());
}

// Live-link data that holds the attachment itself (a damaged archive) would
// make the attachment own itself: the archive fails.
TEST(LinkBackTextAttachment, DataHoldingTheAttachmentFailsTheArchive)
{
    auto attachment = create<VRNLinkBackTextAttachment>();
    attachment->setLinkBackData(QVariantMap{{"self", toVariant(attachment)}});
    const QByteArray data = KeyedArchiver::archivedData(attachment);
    attachment->setLinkBackData({});
    Error error;
    EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(
        data, {&VRNLinkBackTextAttachment::staticClass()}, &error));
    EXPECT_FALSE(error.isNull());
}

namespace {

// Notes which attachment it still referred to when it went away.
struct RecordingCell : TextAttachmentCell
{
    explicit RecordingCell(TextAttachment **seenAtEnd) : seen(seenAtEnd) {}
    ~RecordingCell() override { *seen = attachment(); }
    TextAttachment **seen;
};

} // namespace

TEST(NSTextAttachment, CellsReferToTheirAttachmentOnly)
{
    TextAttachment *firstSeen = reinterpret_cast<TextAttachment *>(1);
    TextAttachment *secondSeen = reinterpret_cast<TextAttachment *>(1);
    {
        auto attachment = create<VRNNSTextAttachment>();
        EXPECT_EQ(attachment->attachmentCell()->attachment(), attachment.get());
        attachment->setAttachmentCell(std::make_unique<RecordingCell>(&firstSeen));
        EXPECT_EQ(attachment->attachmentCell()->attachment(), attachment.get());
        // Replaced: the old cell is detached before it goes.
        attachment->setAttachmentCell(std::make_unique<RecordingCell>(&secondSeen));
        EXPECT_EQ(firstSeen, nullptr);
        EXPECT_EQ(attachment->attachmentCell()->attachment(), attachment.get());
    }
    // The attachment went: its cell was detached first.
    EXPECT_EQ(secondSeen, nullptr);

    // A decoded attachment's cell refers to it.
    auto original = create<VRNNSTextAttachment>(FileWrapper::regularFile("data", "file.bin"));
    Error error;
    auto decoded = std::dynamic_pointer_cast<VRNNSTextAttachment>(KeyedUnarchiver::unarchivedObject(
        KeyedArchiver::archivedData(original), {&VRNNSTextAttachment::staticClass()}, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->attachmentCell()->attachment(), decoded.get());
}
