// The URL descriptors of older documents: their archive, their file
// questions and their hand-over to a content's medium.

#include "MediaFixtures.h"

#include "DocumentTestSupport.h"
#include "TestPictures.h"
#include "TestSupport.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"
#include "MediaSystem/VRNURLDescriptor/VRNURLDescriptor.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/TypeIdentifier.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace mediatests;

namespace {

// A content as an older version wrote it: with its descriptor.
class LegacyContent : public KPLContent
{
    PLATFORM_OBJECT(LegacyContent, KPLContent)

public:
    // Set by sourceAfterReading before encoding; the descriptor is the one thing this class adds
    // to a present-day content.
    VRNURLDescriptorPtr descriptor;
    // The base class writes its own keys first, so the archive is an ordinary content archive with
    // one extra entry, the key under which the reader looks for the old descriptor.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        KPLContent::encodeWithCoder(coder);
        coder.encodeObject(descriptor, QStringLiteral("_contentURLDescriptor"));
    }
};

PLATFORM_DEFINE_CLASS(LegacyContent, [](platform::Class &) {})

// The source URL of the medium of a content read from an older archive
// whose descriptor holds the URL.
QUrl sourceAfterReading(const QUrl &described)
{
    // Declared first so that it is destroyed last, after the document and the contents made within
    // it.
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    registerMediaContentType(*document->model());
    // The medium is built from bytes in memory and is not told the described URL, so a source URL
    // found after reading can only have come from the descriptor.
    const auto proxy =
        VRNMediaProxy::proxyWithData(testsupport::pngOfColor(2, 2, Qt::red),
                                     QStringLiteral("old.png"), platform::TypePNG, {}, nullptr);
    const KPLContentPtr current = mediaContent(proxy);
    auto legacy = platform::create<LegacyContent>();
    // Type and attributes are taken over from a current content that already refers to the medium,
    // which leaves the descriptor as the only difference.
    legacy->setObjectType(current->objectType());
    legacy->setAttributes(current->attributes());
    legacy->descriptor = VRNURLDescriptor::URLDescriptorForURL(described);
    platform::KeyedArchiver archiver;
    // Instances are archived under the name KPLContent, so reading creates a plain KPLContent and
    // takes its normal decoding path instead of looking for this test's class.
    archiver.setClassName(QStringLiteral("KPLContent"), LegacyContent::staticClass());
    archiver.encodeObject(legacy, platform::KeyedArchiveRootObjectKey);
    platform::Error error;
    const auto read = std::dynamic_pointer_cast<KPLContent>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(archiver.encodedData(), document, &error));
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded here
    // and the null checks below carry the function to its end.
    EXPECT_NE(read, nullptr) << error.localizedDescription().toStdString();
    const auto medium = read ? VRNMediaManager::mediaProxyOfContent(read.get()) : nullptr;
    EXPECT_NE(medium, nullptr);
    return medium ? medium->sourceURL() : QUrl();
}

} // namespace

TEST(URLDescriptor, AWebAddressOfAnOlderDocumentBecomesTheMediumsSource)
{
    const QUrl web(QStringLiteral("https://example.org/pictures/old.png"));
    EXPECT_EQ(sourceAfterReading(web), web);
    // The file really exists, so the empty source expected below is not caused by a missing file.
    const QString file = testsupport::temporaryFolder() + QStringLiteral("/placed.png");
    testsupport::writeFile(file, testsupport::pngOfColor(2, 2, Qt::red));
    EXPECT_EQ(sourceAfterReading(QUrl::fromLocalFile(file)), QUrl())
        << "a file is found through the medium itself";
}

TEST(URLDescriptor, ArchiveAndFileQuestions)
{
    const QString folder = testsupport::temporaryFolder();
    const QString path = folder + QStringLiteral("/a.png");
    // The 2:1 picture is larger than the thumbnail, which makes the scaling visible further down.
    testsupport::writeFile(path, testsupport::pngOfColor(400, 200, Qt::green));
    const auto descriptor = VRNURLDescriptor::URLDescriptorForURL(QUrl::fromLocalFile(path));
    ASSERT_NE(descriptor, nullptr);
    EXPECT_TRUE(descriptor->isFileURL());
    EXPECT_EQ(descriptor->displayName(), QStringLiteral("a.png"));
    EXPECT_EQ(descriptor->currentState(), VRNURLDescriptorUnchanged);

    const QByteArray data = platform::KeyedArchiver::archivedData(descriptor);
    const auto decoded =
        std::dynamic_pointer_cast<VRNURLDescriptor>(VRNKeyedUnarchiver::unarchiveObjectWithData(
            data, platform::create<VRNDocument>(), nullptr));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->URL(), descriptor->URL());
    EXPECT_EQ(decoded->modificationDate(), descriptor->modificationDate());
    // Has to be checked before the first thumbnailImage() call, because the loading that follows
    // that call raises the version to 1.
    EXPECT_EQ(decoded->imageVersion(), 0u);
    EXPECT_TRUE(decoded->subDescriptors().isEmpty());
    // Keys beginning with '$' belong to the archive format and are filtered out. The exact list
    // also shows that the empty sub-descriptors leave no key behind.
    const QString keys = testsupport::plistlibEval(
        testsupport::saveTemporary(data, QStringLiteral("descriptor.archive")),
        QStringLiteral("classname(root), sorted(k for k in root if not k.startswith('$'))"));
    EXPECT_EQ(keys, QStringLiteral("VRNURLDescriptor ['_creationDate', '_modificationDate', "
                                   "'_url']"))
        << keys.toStdString();

    // The thumbnail: a placeholder at once, the picture a little later.
    EXPECT_EQ(decoded->thumbnailImage().size(), QSize(48, 48));
    // The version is the signal that the placeholder has been replaced. Without waiting for it,
    // the next line would still see 48 by 48; afterwards 400 by 200 has been scaled by 0.75 to 300
    // by 150.
    ASSERT_TRUE(testsupport::spinUntil([&] { return decoded->imageVersion() == 1; }));
    EXPECT_EQ(decoded->thumbnailImage().size(), QSize(300, 150));

    // Another path differs whatever the dates; a file that is gone cannot
    // be updated and keeps its date.
    auto other = descriptor->copy();
    const QString otherPath = folder + QStringLiteral("/b.png");
    testsupport::writeFile(otherPath, "b");
    other = VRNURLDescriptor::URLDescriptorForURL(QUrl::fromLocalFile(otherPath));
    // With equal dates the comparison can only be decided by the path.
    other->setModificationDate(descriptor->modificationDate());
    EXPECT_EQ(descriptor->compareWithURLDescriptor(*other), VRNURLDescriptorOtherPath);
    const QDateTime before = descriptor->modificationDate();
    QFile::remove(path);
    // The file was there when the descriptor was made, so this is the case of a file lost later:
    // the update reports failure, the old date stays, and the state goes from unchanged to
    // unknown.
    EXPECT_FALSE(descriptor->update());
    EXPECT_EQ(descriptor->modificationDate(), before);
    EXPECT_EQ(descriptor->currentState(), VRNURLDescriptorUnknown);

    const auto web =
        VRNURLDescriptor::URLDescriptorForURL(QUrl(QStringLiteral("https://example.org/x")));
    // A web address has no file to look at, so updating succeeds without one, there is no
    // thumbnail, and the display name is the whole address rather than the last path component.
    EXPECT_TRUE(web->update());
    EXPECT_TRUE(web->thumbnailImage().isNull());
    EXPECT_EQ(web->displayName(), QStringLiteral("https://example.org/x"));
}
