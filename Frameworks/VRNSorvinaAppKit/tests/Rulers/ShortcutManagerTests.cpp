/*
 * Checks when the shortcut manager lets a recorder take a key combination. It first covers the
 * modifier rule for function keys, then conflicts with styles that already hold the combination,
 * in the document at hand or in the default style registry, and last conflicts with key
 * equivalents in the application's menu. The manager, the default registry and the main menu are
 * shared by the process, so the tests that swap the latter two put the old ones back.
 */
#include "RulerFixture.h"

#include "DocumentSystem/VRNSorvinaAppDocument/VRNSorvinaAppDocument.h"
#include "Managers/VRNShortcutManager/VRNShortcutManager.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLStyleManager/KPLStyleManagerRegistry.h"

#include "Managers/VRNShortcutManager/VRNShortcutRecorderControl.h"

#include "Documents/Document.h"
#include "Interface/Application.h"
#include "Interface/Event.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A recorder whose two masks are plain fields, so each table row can set them before asking the
// manager.
struct FixedRecorder : VRNShortcutRecorder
{
    quint64 required = 0;
    quint64 allowed = 0;
    quint64 requiredModifierFlags() const override { return required; }
    quint64 allowedModifierFlags() const override { return allowed; }
};

// The table below mixes two numberings of keys: 96 and 71 both mean F5, 0 and 38 both mean the
// letter A.
constexpr quint16 F5 = 96;
constexpr quint16 LetterA = 0;

QVariantMap shortcutOf(quint16 keyCode, quint64 flags)
{
    return {{VRNShortcutKeyCodeKey, keyCode}, {VRNShortcutModifierFlagsKey, flags}};
}

} // namespace

TEST(ShortcutManager, FunctionKeysNeedNoModifiers)
{
    const auto manager = VRNShortcutManager::sharedManager();
    EXPECT_EQ(manager, VRNShortcutManager::sharedManager());
    const quint64 command = CommandKeyMask;
    const quint64 shift = ShiftKeyMask;
    // To be accepted, the key must be a function key, and the flags must include the required ones
    // and hold none outside the allowed ones. In the third row Shift is not within the allowed
    // Command, so F5 is refused; in the fifth both flags are allowed and Command is present, so
    // F20 passes.
    struct Case
    {
        quint64 required, allowed, flags;
        quint16 keyCode;
        bool accepted;
    } cases[] = {
        {0, 0, 0, F5, true},                                   // F5 alone, no modifier allowed
        {0, 0, 0, LetterA, false},                             // a letter is never unconditional
        {0, command, shift, F5, false},                        // Shift is not allowed
        {command, command | shift, 0, F5, false},              // Command is required
        {command, command | shift, command | shift, 90, true}, // F20
        {0, command, 0, 122, true},                            // F1
        {0, command, 0, 121, false},                           // not a function key
        {0, 0, 0, 71, true},                                   // F5 of the X keyboard
        {0, 0, 0, 198, true},                                  // F20 of the X keyboard
        {0, 0, 0, 38, false},                                  // the letter A there
    };
    FixedRecorder recorder;
    for (const Case &c : cases) {
        recorder.required = c.required;
        recorder.allowed = c.allowed;
        EXPECT_EQ(manager->recorderShouldUnconditionallyAllowModifierFlags(recorder, c.flags,
                                                                           c.keyCode, nullptr),
                  c.accepted)
            << c.keyCode << " flags " << c.flags;
    }
}

TEST(ShortcutManager, AShortcutIsTakenOnlyWithinItsDocumentOrTheDefaults)
{
    // The cast gives null for a document of another class, which the assertions below catch before
    // either is used.
    const auto taken =
        std::dynamic_pointer_cast<VRNSorvinaAppDocument>(rulertests::untitledDocument(1));
    const auto other =
        std::dynamic_pointer_cast<VRNSorvinaAppDocument>(rulertests::untitledDocument(1));
    ASSERT_NE(taken, nullptr);
    ASSERT_NE(other, nullptr);
    const auto style =
        taken->model()->styleManagerForUsedClass(QStringLiteral("KPLColor"))->styles().first();
    // Only the first colour style of `taken` gets key code 12 with Command; `other` is left as
    // created, so the two answers below differ by document alone.
    style->setShortcutDescriptor(shortcutOf(12, CommandKeyMask));

    const auto manager = VRNShortcutManager::sharedManager();
    FixedRecorder recorder;
    Error error;
    EXPECT_FALSE(manager->recorderCanRecordShortcut(recorder, shortcutOf(12, CommandKeyMask),
                                                    taken.get(), &error));
    EXPECT_TRUE(error.localizedDescription().contains(style->name()));
    EXPECT_TRUE(manager->recorderCanRecordShortcut(recorder, shortcutOf(12, CommandKeyMask),
                                                   other.get(), nullptr));
    // A document of another kind cannot record at all.
    auto plain = create<Document>();
    EXPECT_FALSE(
        manager->recorderCanRecordShortcut(recorder, shortcutOf(13, 0), plain.get(), nullptr));

    // Without a document the application's default styles decide.
    const auto previous = KPLStyleManagerRegistry::defaultStyleManagerRegistry();
    // The registry of `taken` becomes the default one, so the style given a shortcut above is
    // found with no document passed.
    KPLStyleManagerRegistry::setDefaultStyleManagerRegistry(taken->model()->styleManagerRegistry());
    Error defaultsError;
    EXPECT_FALSE(manager->recorderCanRecordShortcut(recorder, shortcutOf(12, CommandKeyMask),
                                                    nullptr, &defaultsError));
    EXPECT_FALSE(defaultsError.localizedDescription().isEmpty());
    // The same key without Command is free, since the modifiers are compared as well as the key.
    EXPECT_TRUE(manager->recorderCanRecordShortcut(recorder, shortcutOf(12, 0), nullptr, nullptr));
    KPLStyleManagerRegistry::setDefaultStyleManagerRegistry(previous);
}

// A combination is taken by a menu item with that key equivalent, in any
// submenu: the character, case aside, with exactly the item's modifiers
// (an upper-case equivalent adds Shift).
TEST(ShortcutManager, MenuItemsTakeTheirKeyEquivalents)
{
    auto menu = create<Menu>();
    auto file = create<Menu>();
    // No mask is given, so Command applies: the table expects "s" with Command, and the upper-case
    // "S" with Command and Shift.
    file->addItemWithTitle(QStringLiteral("&Save"), QStringLiteral("save:"), QStringLiteral("s"));
    file->addItemWithTitle(QStringLiteral("Save As"), QStringLiteral("saveAs:"),
                           QStringLiteral("S"));
    const auto hide = file->addItemWithTitle(QStringLiteral("Hide Others"),
                                             QStringLiteral("hideOthers:"), QStringLiteral("h"));
    hide->setKeyEquivalentModifierMask(CommandKeyMask | AlternateKeyMask);
    menu->addItemWithTitle(QStringLiteral("File"), QString())->setSubmenu(file);
    const quint64 command = CommandKeyMask;
    struct Case
    {
        const char *characters;
        quint64 flags;
        const char *taken; // null: free
    } cases[] = {
        {"s", command, "&Save"},
        {"s", command | ShiftKeyMask, "Save As"},
        {"s", 0, nullptr},
        {"s", command | AlternateKeyMask, nullptr},
        {"h", command | AlternateKeyMask, "Hide Others"},
        {"h", command, nullptr},
        {"", command, nullptr},
    };
    for (const Case &c : cases) {
        const auto title = VRNShortcutManager::menuItemTitleWithKeyEquivalent(
            *menu, QString::fromLatin1(c.characters), c.flags);
        EXPECT_EQ(title.has_value(), c.taken != nullptr) << c.characters << " " << c.flags;
        // A mismatch was already reported above; this guard keeps an empty result or a null
        // expectation from being dereferenced.
        if (title && c.taken) {
            EXPECT_EQ(*title, QString::fromLatin1(c.taken));
        }
    }

    // The manager asks the application's menu first, also without a document.
    const auto app = Application::sharedApplication();
    const MenuPtr previous = app->mainMenu();
    app->setMainMenu(menu);
    FixedRecorder recorder;
    Error error;
    // The key code stays 39 in both calls while the characters change from "s" to "t", so it is
    // the characters that decide against the menu.
    QVariantMap save = shortcutOf(39, command);
    save.insert(VRNShortcutRecorderControl::CharactersKey, QStringLiteral("s"));
    EXPECT_FALSE(VRNShortcutManager::sharedManager()->recorderCanRecordShortcut(recorder, save,
                                                                                nullptr, &error));
    // The item's title is "&Save", but the message shows it without the ampersand.
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("“Save”")))
        << error.localizedDescription().toStdString();
    save.insert(VRNShortcutRecorderControl::CharactersKey, QStringLiteral("t"));
    EXPECT_TRUE(VRNShortcutManager::sharedManager()->recorderCanRecordShortcut(recorder, save,
                                                                               nullptr, nullptr));
    // The checks since the swap are EXPECTs, so a failed one still lets the old menu be restored
    // here.
    app->setMainMenu(previous);
}
