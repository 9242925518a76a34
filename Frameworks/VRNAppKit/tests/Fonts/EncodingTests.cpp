/*
 * Checks that a change to the list of enabled text encodings reaches the user defaults, the
 * notification and the pop-ups that show the list. The encoding manager and the stored Encodings
 * value are shared by the whole process, so the fixture reverts both before and after each test. A
 * change starts in the manager's check box rows, is written to the defaults in row order, goes out
 * as an EncodingsListChanged notice and ends with refilled cells. The tests call
 * setupEncodingsList before they use the rows. The last test follows the same data through a real
 * combo box and the action chain.
 */
#include "AppKit/Encodings/VRNEncodingManager.h"
#include "AppKit/Encodings/VRNEncodingPopUpButtonCell.h"
#include "AppKit/EncodingsPanel/VRNSelectEncodingsPanel.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Window.h"
#include "Text/StringEncodings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSet>

#include <gtest/gtest.h>

#include <unicode/ucnv.h>

using platform::StringEncodings;

namespace {

constexpr std::uint32_t utf16 = 10, utf8 = 4, macRoman = 30, windowsLatin1 = 12, shiftJIS = 8;
// The top bit is set in both, so they do not fit a signed 32-bit integer; the tests read such
// values back with toUInt() for that reason.
constexpr std::uint32_t macJapanese = 0x80000001, gb18030 = 0x80000632;
constexpr std::uint32_t latin2 = 9; // not among the defaults
// The title ends in the single ellipsis character, not three dots, and is compared as a whole
// string.
const QString customize = QStringLiteral("Customize Encodings List…");

class Encodings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shared instance would still carry the list an earlier test enabled, so reverting
        // here makes the start independent of the order in which the tests run.
        manager = VRNEncodingManager::sharedInstance();
        manager->revertToDefault();
    }
    // Reverting removes the stored value from the user defaults as well, so nothing written by a
    // test is left for the next one to read.
    void TearDown() override { manager->revertToDefault(); }

    // Returns the encodings in display order. Separators are skipped, and so is the customize
    // entry, which is recognised by its action. An Automatic entry has no action and therefore
    // counts: it shows up in the result as NoEncoding.
    static QList<std::uint32_t> encodingsOf(const VRNEncodingPopUpButtonCell &cell)
    {
        QList<std::uint32_t> result;
        for (const auto &item : cell.items())
            if (!item.separator && item.action.isEmpty())
                result.append(item.representedObject.toUInt());
        return result;
    }

    VRNEncodingManagerPtr manager;
};

TEST_F(Encodings, DefaultListAndStoredList)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // The default list is represented by the absence of a stored value, not by a stored copy. This
    // holds here because SetUp has just reverted.
    EXPECT_FALSE(defaults->objectForKey(QStringLiteral("Encodings")).isValid());
    QList<std::uint32_t> expected{utf16,    utf8,        macRoman,    windowsLatin1, macJapanese,
                                  shiftJIS, 0x80000002u, 0x80000003u, 0x80000019u,   gb18030};
    // The default C string encoding depends on the environment. It is expected at the end, and
    // just when the ten fixed entries do not hold it already, so the list has no duplicate.
    if (!expected.contains(StringEncodings::defaultCStringEncoding()))
        expected.append(StringEncodings::defaultCStringEncoding());
    EXPECT_EQ(manager->enabledEncodings(), expected);
    for (std::uint32_t encoding : expected)
        EXPECT_FALSE(StringEncodings::localizedName(encoding).isEmpty()) << encoding;

    // A fresh manager reads what the list wrote; a stored value that is no
    // list counts as absent.
    manager->setupEncodingsList();
    manager->clearAll();
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("Encodings")).toList().size(), 0);
    // An absent value would also give a list of size 0 in the check above. This line tells the two
    // apart: a stored empty list stays empty, while an absent one would bring the defaults back.
    EXPECT_TRUE(platform::create<VRNEncodingManager>()->enabledEncodings().isEmpty());
    defaults->setObject(QStringLiteral("garbage"), QStringLiteral("Encodings"));
    EXPECT_EQ(platform::create<VRNEncodingManager>()->enabledEncodings(), expected);
    // Stored entries are filtered one by one. Of 9, "x", -1 and 4, the text and the negative
    // number are dropped and the other two keep their order.
    defaults->setObject(QVariantList{latin2, QStringLiteral("x"), -1, utf8},
                        QStringLiteral("Encodings"));
    EXPECT_EQ(platform::create<VRNEncodingManager>()->enabledEncodings(),
              (QList<std::uint32_t>{latin2, utf8}));
}

TEST_F(Encodings, CompareOrdersUnicodeFirstThenByGroupAndValue)
{
    // The inputs use another numbering than the constants at the top: UTF-16 is 0x0100 here and 10
    // there. The result is compared for equality, so it has to be exactly -1, 0 or 1.
    struct Case
    {
        std::uint32_t a, b;
        int expected;
    } cases[] = {
        {0x0100, 0x0100, 0},  {0x08000100, 0x0100, 1}, // both Unicode: by value
        {0x08000100, 0, -1},                           // Unicode before Mac Roman although larger
        {0x0600, 0x0100, 1},                           // ASCII after UTF-16
        {0x0201, 0x0500, -1},                          // one Western group: by value
        {0x0A01, 0x0201, 1},                           // Japanese group after Western group
        {0x0A01, 0x0920, 1},                           // Shift JIS after EUC-JP, both Japanese
        {0x0202, 0x0A01, 1},                           // Central European (29) after Japanese (1)
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VRNEncodingManager::encodingCompare(c.a, c.b), c.expected) << c.a << " " << c.b;
        // Swapping the arguments must flip the sign, which a sort relies on. For 0x0600 against
        // 0x0100 the result is 1, so the swapped call has to give -1; equal values give 0 both
        // ways.
        EXPECT_EQ(VRNEncodingManager::encodingCompare(c.b, c.a), -c.expected) << c.a << " " << c.b;
    }

    const auto &all = VRNEncodingManager::allAvailableStringEncodings();
    ASSERT_GE(all.size(), 7);
    EXPECT_EQ(all.mid(0, 3), (QList<std::uint32_t>{utf16, utf8, 0x8c000100u}));
    // A set drops duplicates, so equal sizes mean that no encoding is listed twice.
    EXPECT_EQ(QSet<std::uint32_t>(all.begin(), all.end()).size(), all.size());
    // Becomes true at the first encoding outside the Unicode family and stays true. In an order
    // such as UTF-16, Mac Roman, UTF-8 the third entry would fail the check.
    bool seenOther = false;
    for (std::uint32_t encoding : all) {
        // The family is looked up by core encoding, so the listed string encoding has to be
        // converted first.
        const std::uint32_t core = StringEncodings::coreEncodingFromStringEncoding(encoding);
        const bool unicode =
            StringEncodings::mostCompatibleClassicEncoding(core) == StringEncodings::UnicodeFamily;
        EXPECT_FALSE(unicode && seenOther) << encoding;
        seenOther = seenOther || !unicode;
        // Every listed encoding really converts text.
        UErrorCode status = U_ZERO_ERROR;
        // Sixteen bytes are ample for one letter, even with a byte order mark: UTF-32 needs 4
        // bytes for the mark and 4 for the letter.
        char out[16];
        const UChar text[] = {u'A', 0};
        // The Latin-1 name is a temporary that lives until the end of this statement, long enough
        // for the call. The status is passed on to the conversion below, and ICU functions return
        // at once when it already holds an error.
        UConverter *converter =
            ucnv_open(StringEncodings::converterName(encoding).toLatin1().constData(), &status);
        ASSERT_TRUE(converter) << encoding;
        EXPECT_GT(ucnv_fromUChars(converter, out, sizeof out, text, 1, &status), 0);
        EXPECT_TRUE(U_SUCCESS(status)) << encoding;
        // ucnv_open hands ownership to the caller, so the converter is closed in each round.
        ucnv_close(converter);
    }
}

TEST_F(Encodings, CellsShowSelectedEncodingAndAutomaticEntry)
{
    VRNEncodingPopUpButtonCell cell;
    // Latin 2 is not enabled and there is no default entry, so the cell appends it to its own
    // items in order to show it as selected. The manager's list stays as it was.
    manager->setupPopUpCell(cell, latin2, false);
    QList<std::uint32_t> expected = manager->enabledEncodings();
    expected.append(latin2);
    EXPECT_EQ(encodingsOf(cell), expected);
    EXPECT_EQ(cell.selectedEncoding(), latin2);
    // With ten enabled encodings Latin 2 sits at index 10, the separator at 11 and the customize
    // entry at 12, which makes 13 items, two more than there are encodings.
    EXPECT_EQ(cell.indexOfSelectedItem(), expected.size() - 1);
    EXPECT_FALSE(manager->enabledEncodings().contains(latin2));
    ASSERT_EQ(cell.numberOfItems(), expected.size() + 2);
    EXPECT_TRUE(cell.items().at(expected.size()).separator);
    EXPECT_EQ(cell.items().last().title, customize);
    EXPECT_EQ(cell.items().last().action, QStringLiteral("showPanel:"));

    // The last argument asks for the Automatic entry, which goes to index 0 with tag -1 and is the
    // selection that stands for NoEncoding.
    manager->setupPopUpCell(cell, VRNEncodingManager::NoEncoding, true);
    EXPECT_EQ(cell.items().first().title, QStringLiteral("Automatic"));
    EXPECT_EQ(cell.items().first().tag, -1);
    EXPECT_EQ(cell.indexOfSelectedItem(), 0);
    EXPECT_EQ(cell.selectedEncoding(), VRNEncodingManager::NoEncoding);
    // With a default entry an encoding that is not enabled is not added.
    manager->setupPopUpCell(cell, latin2, true);
    EXPECT_FALSE(encodingsOf(cell).contains(latin2));
    // The selection falls back to Automatic because Latin 2 has no entry to select.
    EXPECT_EQ(cell.indexOfSelectedItem(), 0);

    // The last entry and anything beyond is never selected.
    cell.selectItemAtIndex(2);
    EXPECT_EQ(cell.indexOfSelectedItem(), 2);
    // Entry 2 was selected just before, so a refused index has to leave 2 in place and not reset
    // or clamp the selection.
    cell.selectItemAtIndex(cell.numberOfItems() - 1);
    cell.selectItemAtIndex(cell.numberOfItems() + 3);
    EXPECT_EQ(cell.indexOfSelectedItem(), 2);
}

TEST_F(Encodings, PanelActionsRefillEveryCell)
{
    // No setupPopUpCell call follows for this cell: it has its entries from creation on and is
    // refilled when the list changes.
    auto plain = platform::create<VRNEncodingPopUpButtonCell>();
    // Items passed to the constructor stay in front of the encodings through every refill in this
    // test; the tag -1 is used to recognise this one afterwards.
    VRNEncodingPopUpButtonCell::Item automatic;
    automatic.title = QStringLiteral("Automatic");
    automatic.tag = -1;
    auto withAutomatic = platform::create<VRNEncodingPopUpButtonCell>(
        QList<VRNEncodingPopUpButtonCell::Item>{automatic});
    EXPECT_EQ(withAutomatic->items().first().tag, -1);
    EXPECT_EQ(plain->items().first().representedObject.toUInt(), utf16);
    int notices = 0;
    // The lambda holds a reference to the local counter, which is why the token is kept and given
    // back to removeObserver at the end.
    auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        QStringLiteral("EncodingsListChanged"), nullptr,
        [&](const platform::NotificationPtr &) { ++notices; });

    // Builds one row per available encoding and ticks the enabled ones. This is preparation, not a
    // change, so no notice is expected from it.
    manager->setupEncodingsList();
    const auto &boxes = manager->encodingMatrix();
    ASSERT_EQ(boxes.size(), VRNEncodingManager::allAvailableStringEncodings().size());
    qsizetype latin2Row = -1, shiftJISRow = -1;
    for (qsizetype row = 0; row < boxes.size(); ++row) {
        EXPECT_EQ(boxes.at(row).on, manager->enabledEncodings().contains(boxes.at(row).encoding));
        // Keeps the row found earlier when the current one does not match. The value -1 means not
        // found and is ruled out below before it serves as a row number.
        latin2Row = boxes.at(row).encoding == latin2 ? row : latin2Row;
        shiftJISRow = boxes.at(row).encoding == shiftJIS ? row : shiftJISRow;
    }
    ASSERT_GE(latin2Row, 0);
    ASSERT_GE(shiftJISRow, 0);
    EXPECT_EQ(notices, 0);

    // Turning Latin 2 on and Shift JIS off: stored in row order, cells keep
    // their selected encoding even when it is no longer enabled.
    plain->selectItemAtIndex(encodingsOf(*plain).indexOf(shiftJIS));
    manager->setCheckBoxState(latin2Row, true);
    manager->setCheckBoxState(shiftJISRow, false);
    // Two boxes have changed, but the listeners hear of them in one notice.
    manager->encodingListChanged();
    EXPECT_EQ(notices, 1);
    const QVariantList stored = platform::UserDefaults::standardUserDefaults()
                                    ->objectForKey(QStringLiteral("Encodings"))
                                    .toList();
    QList<std::uint32_t> storedNumbers;
    for (const QVariant &value : stored)
        storedNumbers.append(value.toUInt());
    EXPECT_EQ(storedNumbers, manager->enabledEncodings());
    EXPECT_TRUE(storedNumbers.contains(latin2));
    EXPECT_FALSE(storedNumbers.contains(shiftJIS));
    EXPECT_EQ(plain->selectedEncoding(), shiftJIS);
    // Shift JIS has left the enabled list, so the refill appends it after the enabled encodings,
    // as it does with any selected encoding that is not enabled.
    EXPECT_EQ(encodingsOf(*plain).last(), shiftJIS);
    EXPECT_TRUE(encodingsOf(*withAutomatic).contains(latin2));
    EXPECT_EQ(withAutomatic->items().first().tag, -1);

    // Clearing all leaves the Automatic cell with its entry, and a cell
    // showing no encoding with the customize entry only.
    auto empty = platform::create<VRNEncodingPopUpButtonCell>();
    // Clearing the selection matters: a cell with a selected encoding would keep that entry when
    // the list becomes empty, as the plain cell does.
    empty->selectItemAtIndex(-1);
    manager->clearAll();
    EXPECT_EQ(notices, 2);
    ASSERT_EQ(empty->numberOfItems(), 1);
    EXPECT_EQ(empty->items().first().title, customize);
    empty->selectItemAtIndex(-1);
    // Index 0 is the customize entry here because it is the sole item, so the call is refused and
    // the selection stays at -1.
    empty->selectItemAtIndex(0);
    EXPECT_EQ(empty->indexOfSelectedItem(), -1);
    EXPECT_EQ(encodingsOf(*withAutomatic), (QList<std::uint32_t>{VRNEncodingManager::NoEncoding}));
    EXPECT_EQ(encodingsOf(*plain), (QList<std::uint32_t>{shiftJIS}));
    for (const auto &box : manager->encodingMatrix())
        EXPECT_FALSE(box.on);

    manager->selectAll();
    EXPECT_EQ(manager->enabledEncodings(), VRNEncodingManager::allAvailableStringEncodings());
    for (const auto &box : manager->encodingMatrix())
        EXPECT_TRUE(box.on);

    manager->revertToDefault();
    // The notices add up as one for the check boxes and one each for clearAll, selectAll and
    // revertToDefault.
    EXPECT_EQ(notices, 4);
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()
                     ->objectForKey(QStringLiteral("Encodings"))
                     .isValid());
    EXPECT_FALSE(encodingsOf(*withAutomatic).contains(latin2));
    // Shift JIS is enabled again, so it is found in the list and not appended a second time.
    EXPECT_EQ(encodingsOf(*plain).size(), manager->enabledEncodings().size());
    EXPECT_EQ(plain->selectedEncoding(), shiftJIS);
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

} // namespace

namespace {

// Stands in as the application's delegate, where actions without a target arrive, and records what
// reaches it.
class PanelOpener : public platform::Object
{
    PLATFORM_OBJECT(PanelOpener, platform::Object)
    void showPanel(platform::Object *) { ++shown; }
    // The cast relies on the sender being a control. The pop-up sends itself, and its object value
    // is the chosen encoding.
    void encodingChosen(platform::Object *sender)
    {
        chosen.append(static_cast<platform::Control *>(sender)->objectValue().toUInt());
    }
    int shown = 0;
    QList<std::uint32_t> chosen;
};
// Actions are found by their registered name, so the strings must match those given to setAction,
// colon included.
PLATFORM_DEFINE_CLASS(PanelOpener, [](platform::Class &cls) {
    cls.addAction("showPanel:", &PanelOpener::showPanel);
    cls.addAction("encodingChosen:", &PanelOpener::encodingChosen);
})

} // namespace

// The pop-up on screen: the cell's entries in the desktop's pop-up, the
// chosen encoding as the value; the list entry opens the encodings list and
// keeps the selection.
TEST_F(Encodings, PopUpButtonShowsTheCellAndReportsTheChoice)
{
    auto app = platform::Application::sharedApplication();
    auto opener = platform::create<PanelOpener>();
    app->setDelegateObject(opener);
    auto window = platform::create<platform::Window>(platform::Rect(0, 0, 300, 80),
                                                     platform::TitledWindowMask);
    auto popUp = platform::create<VRNEncodingPopUpButton>(platform::Rect(10, 10, 250, 26));
    // No target is set, so the action travels along the chain until the delegate answers it.
    popUp->setAction("encodingChosen:");
    window->contentView()->addSubview(popUp);
    window->makeKeyAndOrderFront(nullptr);
    QCoreApplication::processEvents();

    auto *combo = qobject_cast<QComboBox *>(popUp->controlWidget());
    ASSERT_TRUE(combo);
    auto &cell = popUp->encodingCell();
    ASSERT_EQ(combo->count(), cell.numberOfItems());
    EXPECT_EQ(combo->itemText(combo->count() - 1), customize);
    EXPECT_EQ(combo->itemText(1), cell.items().at(1).title);

    // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so the
    // signal is emitted by hand to act as a click.
    Q_EMIT combo->activated(1);
    EXPECT_EQ(cell.indexOfSelectedItem(), 1);
    ASSERT_EQ(opener->chosen.size(), 1);
    EXPECT_EQ(opener->chosen[0], cell.selectedEncoding());

    // The list entry opens the encodings list, whatever answers the action
    // chain.
    Q_EMIT combo->activated(combo->count() - 1);
    const auto panel = VRNSelectEncodingsPanel::sharedPanel();
    EXPECT_TRUE(panel->window()->isVisible());
    // The delegate could answer showPanel:, yet it must not be asked: the shared panel is opened
    // directly.
    EXPECT_EQ(opener->shown, 0);
    EXPECT_EQ(cell.indexOfSelectedItem(), 1);
    EXPECT_EQ(combo->currentIndex(), 1);

    // A change of the encodings list refills the pop-up, keeping the choice.
    const std::uint32_t kept = cell.selectedEncoding();
    manager->setupEncodingsList();
    // Called straight on the cell, since setupEncodingsList sends no notice that would trigger the
    // refill.
    cell.encodingsListChanged();
    EXPECT_EQ(cell.selectedEncoding(), kept);
    EXPECT_EQ(combo->count(), cell.numberOfItems());
    // The application object outlives this test while the opener is local, so it is detached; the
    // shared panel is closed for the same reason.
    app->setDelegateObject(nullptr);
    panel->window()->close();
    window->close();
}
