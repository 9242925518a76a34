/*
 * Checks print marks, the print settings that feed them, the sheets made by imposition, and hit
 * testing across neighbouring sheets. Values travel from a print info through the KPLDocExtensions
 * accessors into VRNPrintMarksInfo, whose page mark area gives the margin on each side. In the
 * imposition tests a small host supplies page sizes and marks, and the default constraint turns
 * them into sheets whose work areas are compared with hand-computed numbers. A work area, like a
 * mark area, is a Rect whose four numbers are margins: x is left, y is top, width is right and
 * height is bottom.
 */
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLDocView/VRNImposeConstraintServer.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLDocView/VRNPrintMarksInfo.h"
#include "DocumentSystem/VRNArchivedPrintInfo/VRNArchivedPrintInfo.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNPrintInfoAttributes/VRNPrintInfoAttributes.h"

#include "Documents/Document.h"
#include "Foundation/KeyedArchiver.h"
#include "Runtime/Range.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One row of the mark area table. The single bleed value goes to all four sides through marksWith,
// although the field is named for the left one.
struct MarkAreaCase
{
    quint64 mask;
    bool visible;
    double leftBleed;
    platform::Rect expected; // left, top, right, bottom
};

// Builds marks with length L = 10 and offset O = 4. Expected areas are sums of these: 2L + O is
// 24, and one more L at the bottom gives 34. Changing either number means recalculating the tables
// and the imposition test that uses 63.
VRNPrintMarksInfo marksWith(quint64 mask, bool visible, double bleed)
{
    VRNPrintMarksInfo info;
    info.setMarksMask(mask);
    info.setMarksVisible(visible);
    info.setMarksLength(10);
    info.setMarksOffset(4);
    // The braced list deduces one pointer-to-member type, so the loop compiles only while the four
    // setters keep identical signatures.
    for (auto setter : {&VRNPrintMarksInfo::setLeftBleed, &VRNPrintMarksInfo::setTopBleed,
                        &VRNPrintMarksInfo::setRightBleed, &VRNPrintMarksInfo::setBottomBleed})
        (info.*setter)(bleed);
    return info;
}

} // namespace

TEST(PrintMarks, MarkAreaPerMask)
{
    // The mask is a set of bits, and the widest mark present decides each side. Bits 0x1 and 0x4
    // together do not add up to 14 + 24; with all of 63 set, the sides stay at the 24 that 0x4
    // needs alone. The bleed acts as a minimum: 20 beats 14 in the last row.
    const MarkAreaCase cases[] = {
        {63, true, 0, {24, 24, 24, 34}},   // every mark: L + O + L, the info line adds L below
        {0x1, true, 0, {14, 14, 14, 14}},  // cut marks alone: L + O
        {0x4, true, 0, {24, 24, 24, 24}},  // crop marks alone: 2L + O
        {0x18, true, 0, {4, 4, 4, 4}},     // colour bars: the offset only
        {0x20, true, 0, {4, 4, 4, 14}},    // info line: the offset, and L at the bottom
        {63, false, 3, {3, 3, 3, 3}},      // invisible: the bleeds
        {0, true, 3, {3, 3, 3, 3}},        // no mark: the bleeds
        {0x1, true, 20, {20, 20, 20, 20}}, // a larger bleed wins
    };
    for (const MarkAreaCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " visible " << c.visible);
        EXPECT_EQ(marksWith(c.mask, c.visible, c.leftBleed).pageMarkArea(), c.expected);
    }
    // A fresh info: no marks, bleeds of 4.
    EXPECT_EQ(VRNPrintMarksInfo().pageMarkArea(), platform::Rect(4, 4, 4, 4));
    // One differing bleed makes two infos unequal, and their hashes follow.
    VRNPrintMarksInfo a = marksWith(63, true, 0), b = a;
    // Equality and hash are compared while the two are still copies. After the change only
    // inequality is asserted, because different values may legally share a hash.
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.setRightBleed(1);
    EXPECT_NE(a, b);
}

// Settings can hold numbers that are out of range, not a number, or not numeric at all. The marks
// info built from them must still have finite, bounded values.
TEST(PrintMarks, DamagedSettingsAreClamped)
{
    platform::PrintInfo printInfo;
    KPLDocExtensions::setPrintMarksVisible(printInfo, true);
    KPLDocExtensions::setPrintMarksMask(printInfo, 63);
    KPLDocExtensions::setPrintMarksLength(printInfo, 1e9);
    KPLDocExtensions::setPrintMarksLineWidth(printInfo, 1e9);
    KPLDocExtensions::setPrintMarksOffset(printInfo, std::numeric_limits<double>::quiet_NaN());
    KPLDocExtensions::setPrintBleedLeftOffset(printInfo, -5);
    // Text under a numeric key bypasses the typed setter. It reads as 0, not as the 4 that a fresh
    // marks info has for its bleeds.
    printInfo.setValue(QStringLiteral("wide"), VRNPrintBleedTopOffsetAttributeName);
    const VRNPrintMarksInfo marks(printInfo);
    EXPECT_EQ(marks.marksLength(), VRNPrintMarksInfo::maximumExtent);
    EXPECT_EQ(marks.marksLineWidth(), VRNPrintMarksInfo::maximumLineWidth);
    // NaN compares false with everything, so a clamp made only of less-than and greater-than tests
    // would let it through. This expectation fails if that happens.
    EXPECT_EQ(marks.marksOffset(), 0.0);
    EXPECT_EQ(marks.leftBleed(), 0.0);
    EXPECT_EQ(marks.topBleed(), 0.0);
    const platform::Rect area = marks.pageMarkArea();
    // The bound follows from mask 63: the bottom is L + O + L + L, and the offset has become 0,
    // which leaves three times the clamped length. The right side has one L less.
    EXPECT_TRUE(std::isfinite(area.width()) &&
                area.height() <= 3 * VRNPrintMarksInfo::maximumExtent);
}

TEST(PrintInfoSettings, RoundTripAndDefaults)
{
    platform::PrintInfo empty;
    // The getters give false or 0 for absent settings. This differs from a default-constructed
    // VRNPrintMarksInfo, which starts with bleeds of 4.
    EXPECT_FALSE(KPLDocExtensions::printMarksVisible(empty));
    EXPECT_EQ(KPLDocExtensions::printMarksMask(empty), 0u);
    EXPECT_EQ(KPLDocExtensions::printMarksLength(empty), 0.0);
    EXPECT_EQ(KPLDocExtensions::printCoverBleedRightOffset(empty), 0.0);
    // Without a line, the document's default line.
    EXPECT_EQ(KPLDocExtensions::printInfoLineTokenArray(empty).size(), 5);

    using Getter = double (*)(const platform::PrintInfo &);
    using Setter = void (*)(platform::PrintInfo &, double);
    // Pairs each getter with its setter, the document's settings first and then the cover's. A new
    // numeric setting needs only a row here to be covered by both the direct and the archived
    // round trip.
    const std::pair<Getter, Setter> numbers[] = {
        {KPLDocExtensions::printMarksLineWidth, KPLDocExtensions::setPrintMarksLineWidth},
        {KPLDocExtensions::printMarksOffset, KPLDocExtensions::setPrintMarksOffset},
        {KPLDocExtensions::printMarksLength, KPLDocExtensions::setPrintMarksLength},
        {KPLDocExtensions::printBleedTopOffset, KPLDocExtensions::setPrintBleedTopOffset},
        {KPLDocExtensions::printBleedBottomOffset, KPLDocExtensions::setPrintBleedBottomOffset},
        {KPLDocExtensions::printBleedLeftOffset, KPLDocExtensions::setPrintBleedLeftOffset},
        {KPLDocExtensions::printBleedRightOffset, KPLDocExtensions::setPrintBleedRightOffset},
        {KPLDocExtensions::printCoverMarksLineWidth, KPLDocExtensions::setPrintCoverMarksLineWidth},
        {KPLDocExtensions::printCoverMarksOffset, KPLDocExtensions::setPrintCoverMarksOffset},
        {KPLDocExtensions::printCoverMarksLength, KPLDocExtensions::setPrintCoverMarksLength},
        {KPLDocExtensions::printCoverBleedTopOffset, KPLDocExtensions::setPrintCoverBleedTopOffset},
        {KPLDocExtensions::printCoverBleedBottomOffset,
         KPLDocExtensions::setPrintCoverBleedBottomOffset},
        {KPLDocExtensions::printCoverBleedLeftOffset,
         KPLDocExtensions::setPrintCoverBleedLeftOffset},
        {KPLDocExtensions::printCoverBleedRightOffset,
         KPLDocExtensions::setPrintCoverBleedRightOffset},
    };
    // Every setter writes a value of its own; every getter reads its own
    // back (the cover's never the document's and the other way round).
    platform::PrintInfo printInfo;
    // All values are written before the first is read. If two settings shared a key, the later
    // write would replace the earlier one and the earlier row would fail. The values 1.5, 2.5 and
    // so on are exact in binary, so plain equality works.
    for (size_t i = 0; i < std::size(numbers); ++i)
        numbers[i].second(printInfo, 1.5 + double(i));
    for (size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_EQ(numbers[i].first(printInfo), 1.5 + double(i)) << "setting " << i;
    KPLDocExtensions::setPrintMarksMask(printInfo, 63);
    KPLDocExtensions::setPrintMarksVisible(printInfo, true);
    EXPECT_EQ(KPLDocExtensions::printMarksMask(printInfo), 63u);

    // Through the settings' archive, read back by an independent reader.
    const QVariantList line = {
        platform::toVariant(VRNPrintInfoLineToken::tokenWithType(VRNPrintInfoLinePageNumber)),
        QStringLiteral(" of "),
        platform::toVariant(VRNPrintInfoLineToken::tokenWithType(VRNPrintInfoLineNumberOfPages))};
    KPLDocExtensions::setPrintInfoLineTokenArray(printInfo, line);
    const QString path =
        testsupport::saveTemporary(printInfo.value(VRNPrintInfoLineDescriptorData).toByteArray(),
                                   QStringLiteral("line.plist"));
    // The expected text 5 is the stored number of the page number token, the first element of the
    // line. This pins the key name and the number in the archive, which a round trip through our
    // own reader and writer would not notice changing.
    QString failure;
    EXPECT_EQ(
        testsupport::plistlibEval(path, QStringLiteral("deref(root[0])['tokenType']"), &failure),
        QStringLiteral("5"))
        << failure.toStdString();
    // No document is needed, because this line has only page tokens and plain text; both numbers
    // come from the pair {3, 12}.
    EXPECT_EQ(KPLDocExtensions::printInfoLineStringForDocument(printInfo, nullptr, {3, 12}),
              QStringLiteral("3 of 12"));

    // The settings travel with the print settings' archive, unchanged.
    platform::Error error;
    const std::optional<platform::PrintInfo> reread = VRNArchivedPrintInfo::printInfoFromData(
        VRNArchivedPrintInfo::archivedData(printInfo), &error);
    // Must be an ASSERT: the lines below dereference the optional.
    ASSERT_TRUE(reread.has_value()) << error.localizedDescription().toStdString();
    for (size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_EQ(numbers[i].first(*reread), 1.5 + double(i)) << "setting " << i;
    // Also covers the mask and the visibility, which are not in the numeric table.
    EXPECT_EQ(VRNPrintMarksInfo(*reread), VRNPrintMarksInfo(printInfo));
    EXPECT_EQ(KPLDocExtensions::printInfoLineStringForDocument(*reread, nullptr, {3, 12}),
              QStringLiteral("3 of 12"));
}

TEST(PrintInfoSettings, InfoLineReadsAsComposed)
{
    auto document = platform::create<platform::Document>();
    document->setDisplayName(QStringLiteral("Book"));
    auto model = platform::create<KPLDoc>();
    model->setBaseDocument(document);
    platform::PrintInfo printInfo;
    KPLDoc::applyDefaultsToPrintInfo(printInfo);
    EXPECT_EQ(KPLDocExtensions::printInfoLineStringForDocument(printInfo, model.get(), {3, 12}),
              QStringLiteral("Book-3/12"));
    // Outside printing, page 1 of 1.
    EXPECT_EQ(KPLDocExtensions::printInfoLineStringForDocument(printInfo, model.get()),
              QStringLiteral("Book-1/1"));
    // A type beyond the known ones prints nothing and has no name.
    const auto unknown = VRNPrintInfoLineToken::tokenWithType(9);
    EXPECT_TRUE(unknown->displayName().isEmpty());
    EXPECT_FALSE(VRNPrintInfoLineToken::tokenWithType(5)->displayName().isEmpty());
    // The brackets show that only the unknown token vanishes; the strings around it still print.
    KPLDocExtensions::setPrintInfoLineTokenArray(
        printInfo, {QStringLiteral("["), platform::toVariant(unknown), QStringLiteral("]")});
    EXPECT_EQ(KPLDocExtensions::printInfoLineStringForDocument(printInfo, model.get()),
              QStringLiteral("[]"));
    // An empty line prints nothing.
    KPLDocExtensions::setPrintInfoLineTokenArray(printInfo, {});
    // An explicitly empty line stays empty and does not fall back to the five default elements
    // that a missing line gets. The result must be a null string, which is stricter than an empty
    // one.
    EXPECT_TRUE(KPLDocExtensions::printInfoLineStringForDocument(printInfo, model.get()).isNull());
}

TEST(PrintInfoSettings, ForeignObjectsInTheInfoLineAreRefused)
{
    // A line holding an object of another archivable class: the settings
    // come from documents, so only strings and tokens are read.
    platform::PrintInfo printInfo;
    // The archive is built by hand and stored under the raw key, so the foreign object reaches the
    // reader without passing through the line's setter.
    VRNKeyedArchiver archiver;
    archiver.encodeArray({QStringLiteral("x"), platform::toVariant(platform::create<KPLDoc>())},
                         platform::KeyedArchiveRootObjectKey);
    archiver.finishEncoding();
    printInfo.setValue(archiver.encodedData(), VRNPrintInfoLineDescriptorData);
    // One foreign object refuses the whole line: the valid string "x" is lost as well, and the
    // default line does not take its place.
    EXPECT_TRUE(KPLDocExtensions::printInfoLineTokenArray(printInfo).isEmpty());
    EXPECT_TRUE(KPLDocExtensions::printInfoLineStringForDocument(printInfo, nullptr).isNull());
}

namespace {

// A host that imposes plain views of its sizes, with its marks.
class ImposingHost : public platform::Object, public VRNKPLDocViewImposingProtocol
{
    PLATFORM_OBJECT(ImposingHost, platform::Object)
public:
    QList<platform::Size> sizes;
    std::optional<VRNPrintMarksInfo> marks;
    quint64 numberOfViewsToImpose() override { return quint64(sizes.size()); }
    std::shared_ptr<KPXAbstractView> viewToBeImposedForIndex(quint64 index,
                                                             const KPLDocViewPtr &) override
    {
        // QList::value returns a default-constructed size for an index past the end, where
        // operator[] would be invalid.
        const platform::Size size = sizes.value(qsizetype(index));
        return KPXAbstractView::viewWithBounds({0, 0, size.width, size.height}, nullptr);
    }
    std::optional<VRNPrintMarksInfo> printMarksInfoForImposedObject(const KPLSheetViewPtr &,
                                                                    quint64) override
    {
        // The sheet and the index are ignored, so every sheet of one run gets the same marks.
        return marks;
    }
};

PLATFORM_DEFINE_CLASS(ImposingHost, [](platform::Class &) {})

QList<KPLSheetViewPtr> imposeAll(const std::shared_ptr<ImposingHost> &host,
                                 const QVariantMap &attributes)
{
    const auto constraint =
        VRNImposeConstraintServer::sharedImposeConstraintServer()->defaultImposeConstraint();
    const VRNSheetViewEnumerator next =
        constraint->sheetViewEnumeratorForDocumentView(host, nullptr, attributes);
    QList<KPLSheetViewPtr> sheets;
    // The enumerator keeps its own position: each call gives the next sheet, and a null pointer
    // ends the run.
    while (KPLSheetViewPtr sheet = next())
        sheets.append(sheet);
    return sheets;
}

} // namespace

TEST(Imposition, SheetsOfTheRangeWithBorders)
{
    auto host = platform::create<ImposingHost>();
    host->sizes = {{595, 842}, {595, 842}, {300, 400}, {595, 842}};
    host->marks = VRNPrintMarksInfo();
    host->marks->setLeftBleed(0);

    // The stacked pages of the print imposing controller.
    const QList<KPLSheetViewPtr> all =
        imposeAll(host, VRNPrintImposingController::defaultImposingAttributes());
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[2]->pathBounds(), platform::Rect(0, 0, 300, 400));
    // The margins are shares of the page: 595 / 2 = 297.5 at the left and right, 842 / 2 = 421
    // above the first page, and 842 * 0.04 = 33.68 as the gap below it.
    const platform::Rect first = all[0]->workArea();
    EXPECT_DOUBLE_EQ(first.minX(), 297.5);
    EXPECT_DOUBLE_EQ(first.width(), 297.5);
    EXPECT_DOUBLE_EQ(first.minY(), 421); // half a page above the first
    EXPECT_NEAR(first.height(), 33.68, 1e-9);
    EXPECT_DOUBLE_EQ(all[3]->workArea().height(), 421); // and below the last
    // The imposed view inside the sheet carries the same work area as the sheet itself.
    EXPECT_EQ(all[0]->subviews().first()->workArea(), first);

    // A range that starts after 0 imposes its own views, ending at its end.
    QVariantMap attributes = VRNPrintImposingController::defaultImposingAttributes();
    // The range is a start and a length, so {2, 2} selects the views at index 2 and 3.
    attributes.insert(VRNImposingRange, QVariant::fromValue(platform::Range{2, 2}));
    const QList<KPLSheetViewPtr> range = imposeAll(host, attributes);
    ASSERT_EQ(range.size(), 2);
    EXPECT_EQ(range[0]->pathBounds().size, platform::Size(300, 400));
    // Half of this page's own height, 400 / 2. Being first is judged within the range, not among
    // all the host's views.
    EXPECT_DOUBLE_EQ(range[0]->workArea().minY(), 200);   // first of the range
    EXPECT_DOUBLE_EQ(range[1]->workArea().height(), 421); // last of the range

    // A mark area larger than the border wins; an empty border sets no work
    // area beyond the marks.
    host->sizes = {{100, 100}};
    host->marks = marksWith(63, true, 0);
    // Assigning a new map also drops the range from above, which would start beyond the single
    // view left. The border of 1 counts here as a length, not a share of the page; a share would
    // give 100 and beat the marks' 24.
    attributes = {{VRNSheetBorderAttributeName, QRectF(1, 1, 1, 1)}};
    EXPECT_EQ(imposeAll(host, attributes).first()->workArea(), platform::Rect(24, 24, 24, 34));
    const KPLSheetViewPtr plain = imposeAll(host, {}).first();
    EXPECT_FALSE(plain->subviews().first()->isWorkAreaValid());
    EXPECT_EQ(plain->workArea(), platform::Rect(24, 24, 24, 34));
}

TEST(Imposition, ConstraintRegistry)
{
    // The server is shared by the whole process, so whatever a test registers must be unregistered
    // again or later tests will see it.
    const auto server = VRNImposeConstraintServer::sharedImposeConstraintServer();
    const auto byDefault = server->defaultImposeConstraint();
    EXPECT_TRUE(server->displayConstraints().contains(byDefault));
    EXPECT_FALSE(server->printConstraints().contains(byDefault));
    EXPECT_EQ(byDefault->name(), QStringLiteral("no name impose constraint"));
    const auto printing = VRNImposeConstraint::imposeConstraint(7, server, 1);
    server->registerImposeConstraint(printing);
    // Registering twice keeps a single entry, so the one unregister call below is enough to remove
    // it.
    server->registerImposeConstraint(printing);
    EXPECT_EQ(server->printConstraints().count(printing), 1);
    // The server gives no sheets for identifiers other than 0.
    EXPECT_EQ(printing->sheetViewEnumeratorForDocumentView(nullptr, nullptr, {})(), nullptr);
    server->unregisterImposeConstraint(printing.get());
    EXPECT_FALSE(server->printConstraints().contains(printing));
    // Without a server the name falls back to a fixed text. The enumerator can still be called and
    // ends at once, even for identifier 0.
    const auto orphan = VRNImposeConstraint::imposeConstraint(0, nullptr, 2);
    EXPECT_EQ(orphan->name(), QStringLiteral("undefined impose constraint name!"));
    EXPECT_EQ(orphan->sheetViewEnumeratorForDocumentView(nullptr, nullptr, {})(), nullptr);
}

// The left paper spans x 0 to 100 and its work area reaches 150; the right paper spans 120 to 220.
// The content is 140 wide, so it overhangs the left paper and also covers the tested x of 130.
TEST(PositionDescriptor, GrazedSheetsLeaveTheHitViews)
{
    // Two sheets side by side: the left one's work area reaches over the
    // right one.
    const KPLDocViewPtr view = KPLDocView::createForSystemView(nullptr, nullptr);
    QList<KPLSheetViewPtr> sheets;
    QList<KPXAbstractViewPtr> contents;
    for (int i = 0; i < 2; ++i) {
        auto sheet = KPLSheetView::sheetViewWithBounds({0, 0, 100, 100}, nullptr);
        sheet->setPrintMarksInfo(std::nullopt);
        sheet->setWorkArea({0, 0, i == 0 ? 50.0 : 0.0, 0});
        auto content = KPXAbstractView::viewWithBounds({0, 0, 140, 100}, nullptr);
        sheet->addSubview(content);
        sheets.append(sheet);
        contents.append(content);
    }
    view->replaceSheets(sheets);
    view->setDocumentSize({1000, 1000});
    for (int i = 0; i < 2; ++i) {
        platform::AffineTransform place;
        place.translate(120.0 * i, 0);
        sheets[i]->setTransform(place);
        // Has to follow setTransform, so that the sheet's mapping to the document reflects the new
        // place before points are looked up.
        sheets[i]->recalcToDocTransform();
    }
    // Inside the left sheet's work area and the right sheet, outside the
    // left paper: the left sheet and its content are dropped.
    auto descriptor = view->createPosDescriptorForPoint({130, 50}, KPLSearchFlagsSelection);
    // The hit views run from the outermost to the innermost: document view, sheet, content.
    EXPECT_EQ(descriptor->viewArray(), (QList<KPXAbstractViewPtr>{view, sheets[1], contents[1]}));
    ASSERT_EQ(descriptor->relPosArray().size(), 3);
    // Positions run parallel to the views, each in its own view's coordinates: 130 - 120 = 10 in
    // the right sheet's content.
    EXPECT_EQ(descriptor->relPosArray()[2], platform::Point(10, 50));
    EXPECT_EQ(descriptor->sheetViewWithRelPos(), sheets[1]);
    // On the left paper, both sheets' views stay where they are hit.
    descriptor->updateForPoint({90, 50}, KPLSearchFlagsSelection);
    EXPECT_EQ(descriptor->sheetViewWithRelPos(), sheets[0]);
    EXPECT_EQ(descriptor->previousViewOf(sheets[0].get()), view);
    // The search for a previous view wraps around: before the first entry comes the last.
    EXPECT_EQ(descriptor->previousViewOf(view.get()), descriptor->viewArray().last());
}
