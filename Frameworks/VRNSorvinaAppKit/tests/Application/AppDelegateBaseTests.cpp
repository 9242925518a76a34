/*
 * Tests the application delegate from launch to quit, the making of edit modes by class name, and
 * a few helper functions of the framework. The launch tests work on the program's folder on disk
 * and first clear it, so they must not run at the same time on one user directory. A delegate
 * subclass collects errors in a list, which lets a test check them without a dialog. The status
 * follows the order of calls: 1 after creation, 2 after applicationWillFinishLaunching, 3 after
 * applicationDidFinishLaunching.
 */
#include "Application/VRNSorvinaAppDelegate/VRNSorvinaAppDelegate.h"
#include "VRNSorvinaAppKit.h"

#include "TestSupport.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "Categories/FileManagerExtensions.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

#include "Interface/Menu.h"
#include "Runtime/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Cleaning the path drops a trailing slash, so the result has single separators and can name
// either a folder or, in the failure test, a plain file.
QString programFolder()
{
    return QDir::cleanPath(QORFoundation::userApplicationSupportDirectory().toLocalFile()) +
           QStringLiteral("/Sorvina");
}

// Records what would be shown to the user instead of showing it.
class RecordingAppDelegate : public VRNSorvinaAppDelegate
{
public:
    // Holds one description per presented error in the order they came; it stays empty as long as
    // no step fails.
    QStringList presented;

protected:
    void presentError(const platform::Error &error) override
    {
        presented << error.localizedDescription();
    }
};

} // namespace

TEST(AppDelegateBase, LaunchMakesTheTemplateFoldersAndQuitSavesTheDefaultStyles)
{
    // Without this, a folder left by an earlier run would satisfy the check for the template
    // folders even if launching made nothing.
    QDir(programFolder()).removeRecursively();
    auto delegate = platform::create<RecordingAppDelegate>();
    EXPECT_EQ(delegate->status(), 1u);
    delegate->applicationWillFinishLaunching();
    EXPECT_EQ(delegate->status(), 2u);
    EXPECT_TRUE(QFileInfo(programFolder() +
                          QStringLiteral("/Templates.localized/Custom Templates.localized"))
                    .isDir());
    // Every listed edit mode is made and added.
    EXPECT_EQ(delegate->addedEditModeCount(),
              VRNSorvinaAppDelegate::frameworkEditModeClassNames().size());
    EXPECT_TRUE(delegate->presented.isEmpty()) << delegate->presented.join("\n").toStdString();
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(delegate->status(), 3u);

    // The user's default colours exist once something asked for them.
    const auto colors =
        KPLGenericStyleManager::defaultStyleManagerOfClass(KPLColorManager::staticClass());
    ASSERT_NE(colors, nullptr);
    // The count is taken before quitting and compared after the saved file is loaded, so the round
    // trip is checked by the number of styles and not by their content.
    const qint64 colorCount = colors->countOfStyles();
    const QString styles = programFolder() + QStringLiteral("/DefaultStyles.data");
    // With the old file gone, its existence after applicationWillTerminate proves that quitting
    // wrote it.
    QFile::remove(styles);
    delegate->applicationWillTerminate();
    EXPECT_TRUE(delegate->presented.isEmpty()) << delegate->presented.join("\n").toStdString();
    ASSERT_TRUE(QFileInfo::exists(styles));
    // What was saved reads back as the defaults.
    platform::Error error;
    EXPECT_TRUE(KPLDoc::loadDefaultStyles(&error)) << error.localizedDescription().toStdString();
    EXPECT_EQ(
        KPLGenericStyleManager::existingDefaultStyleManagerOfClass(KPLColorManager::staticClass())
            ->countOfStyles(),
        colorCount);
}

TEST(AppDelegateBase, AFailingStepIsPresentedAndTheNextStillRuns)
{
    // The program's folder cannot be made: a file stands in its place.
    QDir(programFolder()).removeRecursively();
    // The folder had to be removed first, since a file cannot take the name of an existing folder.
    // Creating anything below this path now fails.
    testsupport::writeFile(programFolder(), "not a folder");
    auto delegate = platform::create<RecordingAppDelegate>();
    delegate->applicationWillFinishLaunching();
    EXPECT_FALSE(delegate->presented.isEmpty());
    // The status reaches 2 as in a clean launch: a failed step is reported but does not hold up
    // the sequence.
    EXPECT_EQ(delegate->status(), 2u);
    // Quitting presents the failed save and still ends.
    const int before = delegate->presented.size();
    delegate->applicationWillTerminate();
    // Only growth is checked, so the test does not depend on how many errors quitting presents.
    EXPECT_GT(delegate->presented.size(), before);
    // The blocking file must go, or later tests could not make the program's folder at this path.
    QFile::remove(programFolder());
}

// A listed edit-mode class that cannot be made is an error that names it
// (and no mode of the list is made), never a mode silently left out.
TEST(AppDelegateBase, AnEditModeClassThatCannotBeMadeIsNamed)
{
    // Both names are valid here, which shows that the errors below come from the bad names and not
    // from the call itself.
    EXPECT_EQ(VRNSorvinaAppDelegate::editModesOfClasses(
                  {QStringLiteral("VRNHandEditMode"), QStringLiteral("VRNPipingEditMode")})
                  .size(),
              2);
    // The first list puts a valid name before a bad one; the second holds two names that both
    // fail. As the reason must then contain both, the search may not stop at the first failure.
    for (const QStringList &names :
         {QStringList{QStringLiteral("VRNHandEditMode"), QStringLiteral("VRNNoSuchEditMode")},
          QStringList{QStringLiteral("VRNNoSuchEditMode"), QStringLiteral("KPLDoc")}}) {
        try {
            VRNSorvinaAppDelegate::editModesOfClasses(names);
            // Reached only when the call returns normally; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << "no error for " << names.join(' ').toStdString();
        } catch (const platform::Exception &exception) {
            EXPECT_TRUE(exception.reason().contains(QStringLiteral("VRNNoSuchEditMode")));
            EXPECT_FALSE(exception.reason().contains(QStringLiteral("VRNHandEditMode")));
            // A class that is no edit mode cannot be made as one either.
            EXPECT_EQ(exception.reason().contains(QStringLiteral("KPLDoc")),
                      names.contains(QStringLiteral("KPLDoc")));
        }
    }
}

TEST(SorvinaAppKit, ReadableVersionsDefaultsAndPartnerConfiguration)
{
    // One trailing ".0" is dropped, and only once: "3.0" gives "3" but "3.0.0" gives "3.0". "2.10"
    // ends in a zero that belongs to 10 and stays whole, and an empty version stays empty.
    const std::pair<const char *, const char *> versions[] = {
        {"3.1", "3.1"}, {"3.0", "3"}, {"3.0.0", "3.0"}, {"2.10", "2.10"}, {"", ""}};
    for (const auto &[version, shown] : versions)
        EXPECT_EQ(VRNSorvinaAppKit::humanReadableShortVersionString(QString::fromUtf8(version)),
                  QString::fromUtf8(shown))
            << version;

    // A key that can be reset needs an entry among the defaults to go back to.
    const QVariantMap defaults = VRNSorvinaAppKit::defaultValues();
    for (const QString &key : VRNSorvinaAppKit::resetableUserDefaultsKeys())
        EXPECT_TRUE(defaults.contains(key)) << key.toStdString();

    // The "OEM" entry counts only if it is a map: a string there yields an empty configuration.
    // Keys beside it, such as "Other", do not enter the result.
    EXPECT_TRUE(VRNSorvinaAppKit::OEMConfiguration({{"OEM", "a string"}}).isEmpty());
    const QVariantMap partner{{"Name", "Partner"}, {"PlugInIdentifier", "org.example.partner"}};
    EXPECT_EQ(VRNSorvinaAppKit::OEMConfiguration({{"OEM", partner}, {"Other", 1}}), partner);
    // The test program has no configuration: no partner.
    EXPECT_EQ(VRNSorvinaAppKit::OEMPlugIn(), nullptr);
}

TEST(SorvinaAppKit, ToggleItemsAreRetitledOnlyWhenTheFlagChanges)
{
    platform::MenuItem item(QStringLiteral("Show Things"), QStringLiteral("toggle:"));
    VRNSorvinaAppKit::validateToggleItem(item, true, "Hide Things", "Show Things");
    EXPECT_EQ(item.title(), QStringLiteral("Hide Things"));
    // The tag tells the two states apart: it is 42 after a true flag and 43 after a false one.
    EXPECT_EQ(item.tag(), 42);
    // This title matches neither state, so it reveals whether the next call writes to the item.
    item.setTitle(QStringLiteral("Edited"));
    VRNSorvinaAppKit::validateToggleItem(item, true, "Hide Things", "Show Things");
    EXPECT_EQ(item.title(), QStringLiteral("Edited")); // unchanged flag: left alone
    VRNSorvinaAppKit::validateToggleItem(item, false, "Hide Things", "Show Things");
    EXPECT_EQ(item.title(), QStringLiteral("Show Things"));
    EXPECT_EQ(item.tag(), 43);
}
