/*
 * Checks how StringsTable parses its text format and how Bundle finds information, localized
 * strings, resources and a loadable module on disk. makeSampleBundle() writes a small plug-in
 * folder, which the Bundle tests open with bundleWithPath(); asking again for the same folder
 * gives the same bundle. Lookups by identifier and by registered name are static, so tests that
 * use them choose names of their own. The main bundle follows the SORVINA_TREE environment
 * variable, which one test points at its own tree and puts back at the end.
 */
#include "Foundation/Bundle.h"
#include "Foundation/StringsTable.h"
#include "Runtime/Error.h"
#include "Runtime/Log.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace platform;

using testsupport::writeFile;

namespace {

// VRNPlugInName also has a localized text in the sample bundle and VRNPlugInVersion has none, so
// replaced and inherited values can be told apart. Tests derive variants by replacing literal
// substrings: if the identifier, the NSPrincipalClass key or the SamplePlugIn string changes here,
// those replacements find nothing and must be changed too.
const QByteArray InfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>CFBundleIdentifier</key>
	<string>org.vrn.test.Sample</string>
	<key>NSPrincipalClass</key>
	<string>SamplePlugIn</string>
	<key>VRNPlugInName</key>
	<string>Unlocalized name</string>
	<key>VRNPlugInVersion</key>
	<string>1.0</string>
</dict>
</plist>
)";

// A plug-in-like bundle without code; its identifier is made unique by the
// suffix.
QString makeSampleBundle(const QByteArray &suffix = QByteArray())
{
    const QString root = testsupport::temporaryFolder() + "/Sample.plugin";
    // replace() edits in place, so it works on a copy of the constant. With the suffix ".info1"
    // the identifier becomes "org.vrn.test.Sample.info1".
    writeFile(root + "/Info.plist",
              QByteArray(InfoPlist).replace("org.vrn.test.Sample", "org.vrn.test.Sample" + suffix));
    // One key is quoted and the other is not, as the format allows both. VRNPlugInCompany appears
    // only here, which shows that the overlay can add keys as well as replace them.
    writeFile(root + "/Resources/en.lproj/InfoPlist.strings",
              "/* localized info */\n\"VRNPlugInName\" = \"Sample\";\n"
              "VRNPlugInCompany = \"VRN\";\n");
    // The doubled backslashes are for C++; the file itself holds single ones, which the table
    // parser has to decode.
    writeFile(root + "/Resources/en.lproj/Localizable.strings",
              "// greetings\n"
              "\"HELLO\" = \"Hello, \\\"world\\\"\\n\\tindented \\\\ \\U00e9\\U20AC\";\n"
              "\"ONLY_EN\" = \"english\";\n");
    // ONLY_EN is in both tables with different text, so the answer tells which table was read.
    // ONLY_BASE is in this one alone and would turn up if the two were merged.
    writeFile(root + "/Resources/Base.lproj/Localizable.strings",
              "\"ONLY_EN\" = \"base\"; \"ONLY_BASE\" = \"base only\";");
    writeFile(root + "/Resources/alerts.strings", "\"AL_HEAD\" = \"Plug-in error\";");
    writeFile(root + "/Resources/Shapes/star.svg", "<svg/>");
    writeFile(root + "/Resources/Base.lproj/Help.html", "<p/>");
    writeFile(root + "/Resources/logo.png", "png");
    return root;
}

} // namespace

TEST(StringsTable, ParsesTheFormatWithCommentsAndEscapes)
{
    QString error;
    const auto table = StringsTable::parse(QByteArray("/* header\n comment */\n"
                                                      "\"a\" = \"one\"; // trailing\n"
                                                      "plain_key = plain.value-1;\n"
                                                      "\"quote\" = \"say \\\"hi\\\"\";\n"
                                                      "\"octal\" = \"\\101\\102\";\n"
                                                      "\"alone\";\n"
                                                      "\"a\" = \"later wins\";\n"
                                                      "\"pair\" = \"\\UD83D\\UDE00\";\n"),
                                           &error);
    ASSERT_TRUE(table) << error.toStdString();
    EXPECT_EQ(table->value("a"), "later wins");
    EXPECT_EQ(table->value("plain_key"), "plain.value-1");
    EXPECT_EQ(table->value("quote"), "say \"hi\"");
    // Octal 101 is 65 and octal 102 is 66, the codes of A and B.
    EXPECT_EQ(table->value("octal"), "AB");
    // An entry without "=" has its key as its value.
    EXPECT_EQ(table->value("alone"), "alone");
    // The two escapes are the halves of one UTF-16 surrogate pair: 0x10000 + (0x3D << 10) + 0x200
    // = 0x1F600, which takes four bytes in UTF-8.
    EXPECT_EQ(table->value("pair"), QString::fromUtf8("\xF0\x9F\x98\x80"));
    // Seven entries were read, but "a" occurs twice, which leaves six keys.
    EXPECT_EQ(table->size(), 6);

    // UTF-16 with a byte-order mark, inside braces.
    QByteArray utf16("\xFF\xFE", 2);
    const QString text = QStringLiteral("{ \"k\" = \"v\u00e9\"; }");
    // size() counts 16-bit units, hence twice as many bytes. utf16() is in the host's byte order,
    // which agrees with the FF FE mark on a little-endian machine.
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const auto braced = StringsTable::parse(utf16);
    ASSERT_TRUE(braced);
    EXPECT_EQ(braced->value("k"), QStringLiteral("v\u00e9"));
}

TEST(StringsTable, MalformedTablesAreRefusedWithTheLine)
{
    const char *cases[] = {
        "\"a\" = \"unterminated;\n",
        "\"a\" = \"b\"\n\"c\" = \"d\";", // missing ';'
        "/* never closed",
        "\"a\" = ;",
        "\"a\" = \"\\", // escape at the very end
        "\"a\" = \"\\Uzz\";",
        "{ \"a\" = \"b\";", // missing '}'
        "\"a\" = \"b\"; } extra",
        "= \"b\";",
        "\"a\" \"b\";",
        "\xFF\xFE\x41",      // odd-sized UTF-16
        "\"a\" = \"\xC3\";", // broken UTF-8
    };
    for (const char *text : cases) {
        // Fresh for each case, so a message from an earlier one cannot satisfy the check.
        QString error;
        EXPECT_FALSE(StringsTable::parse(QByteArray(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    QString error;
    StringsTable::parse(QByteArray("\"a\" = \"b\";\n\n\"c\" = oops\"d\";"), &error);
    EXPECT_TRUE(error.startsWith("line 3")) << error.toStdString();
    EXPECT_TRUE(StringsTable::parse(QByteArray()).has_value()); // empty is an empty table
}

TEST(Bundle, StringTablesFollowTheLookupAndMissingKeyRules)
{
    BundlePtr bundle = Bundle::bundleWithPath(makeSampleBundle());
    ASSERT_TRUE(bundle);
    // C3 A9 and E2 82 AC are the UTF-8 forms of U+00E9 and U+20AC, which the table writes as
    // escapes.
    EXPECT_EQ(bundle->localizedStringForKey("HELLO"),
              QString::fromUtf8("Hello, \"world\"\n\tindented \\ \xC3\xA9\xE2\x82\xAC"));
    EXPECT_EQ(bundle->localizedStringForKey("ONLY_EN"), "english"); // en before Base
    // The first table found is the table: Base's own key is not merged in.
    EXPECT_EQ(bundle->localizedStringForKey("ONLY_BASE"), "ONLY_BASE");
    EXPECT_EQ(bundle->localizedStringForKey("AL_HEAD", "", "alerts"), "Plug-in error");

    // Missing keys and tables.
    EXPECT_EQ(bundle->localizedStringForKey("MISSING"), "MISSING");
    EXPECT_EQ(bundle->localizedStringForKey("MISSING", "Fallback"), "Fallback");
    // A table that does not exist is treated like a missing key, and so is a table name that
    // climbs out with "..", as the next check shows.
    EXPECT_EQ(bundle->localizedStringForKey("AL_HEAD", "", "nosuchtable"), "AL_HEAD");
    EXPECT_EQ(bundle->localizedStringForKey("AL_HEAD", "x", "../Sample.plugin/alerts"), "x");
}

TEST(Bundle, InfoDictionaryAndItsLocalizedOverlay)
{
    // Gives each run of this test within one process, as with --gtest_repeat, an identifier of its
    // own. Other tests use the plain identifier, and the lookup by identifier below must find this
    // bundle and not one of theirs.
    static int made = 0;
    const QByteArray suffix = ".info" + QByteArray::number(++made);
    BundlePtr bundle = Bundle::bundleWithPath(makeSampleBundle(suffix));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), "org.vrn.test.Sample" + suffix);
    EXPECT_EQ(bundle->principalClassName(), "SamplePlugIn");
    const auto localized = bundle->localizedInfoDictionary();
    ASSERT_TRUE(localized);
    // Three cases: the name is in both places and the localized text wins, the company comes from
    // the table alone, and the version from Info.plist alone.
    EXPECT_EQ(localized->value("VRNPlugInName").toString(), "Sample");
    EXPECT_EQ(localized->value("VRNPlugInCompany").toString(), "VRN");
    EXPECT_EQ(localized->value("VRNPlugInVersion").toString(), "1.0");
    // The overlay must not leak into infoDictionary(), which keeps the plain value, while
    // objectForInfoDictionaryKey() prefers the localized one.
    EXPECT_EQ(bundle->infoDictionary().value("VRNPlugInName").toString(), "Unlocalized name");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("VRNPlugInName").toString(), "Sample");

    // Same folder, same bundle; and identifier lookup finds it.
    EXPECT_EQ(Bundle::bundleWithPath(bundle->bundlePath() + "/Resources/.."), bundle);
    EXPECT_EQ(Bundle::bundleWithIdentifier("org.vrn.test.Sample" + suffix), bundle);
    EXPECT_EQ(Bundle::bundleWithIdentifier("org.vrn.test.None"), nullptr);

    // Without an InfoPlist table there is no localized dictionary.
    const QString bare = testsupport::temporaryFolder() + "/Bare.plugin";
    writeFile(bare + "/Info.plist", InfoPlist);
    BundlePtr bareBundle = Bundle::bundleWithPath(bare);
    ASSERT_TRUE(bareBundle);
    EXPECT_FALSE(bareBundle->localizedInfoDictionary());
    EXPECT_EQ(bareBundle->objectForInfoDictionaryKey("VRNPlugInName").toString(),
              "Unlocalized name");
}

TEST(Bundle, ResourcesAreFoundInsideTheBundleOnly)
{
    BundlePtr bundle = Bundle::bundleWithPath(makeSampleBundle());
    ASSERT_TRUE(bundle);
    const QString resources = bundle->resourcePath();
    EXPECT_EQ(bundle->pathForResource("logo", "png"), resources + "/logo.png");
    EXPECT_EQ(bundle->pathForResource("logo.png", ""), resources + "/logo.png");
    EXPECT_EQ(bundle->pathForResource("star", "svg", "Shapes"), resources + "/Shapes/star.svg");
    // Help.html lies only in Base.lproj, so a lookup that names no folder has to search the
    // language folders as well.
    EXPECT_EQ(bundle->pathForResource("Help", "html"), resources + "/Base.lproj/Help.html");
    EXPECT_EQ(bundle->pathForResource("", "svg", "Shapes"), resources + "/Shapes/star.svg");
    EXPECT_EQ(bundle->URLForResource("logo", "png").toLocalFile(), resources + "/logo.png");
    EXPECT_TRUE(bundle->pathForResource("nothing", "png").isEmpty());
    // Info.plist does exist one level above Resources. The empty results here and in the next
    // check therefore come from refusing the step outward, in the name or in the subfolder, and
    // not from a missing file.
    EXPECT_TRUE(bundle->pathForResource("../Info", "plist").isEmpty());
    EXPECT_TRUE(bundle->pathForResource("Info", "plist", "..").isEmpty());
    EXPECT_TRUE(bundle->pathForResource("/etc/passwd", "").isEmpty());
    // alerts, then en's InfoPlist and Localizable; Base's Localizable is a
    // copy of a name found already.
    QStringList names;
    for (const QString &path : bundle->pathsForResourcesOfType("strings"))
        names << QFileInfo(path).fileName();
    // List equality includes the order, so files outside a language folder have to come first.
    EXPECT_EQ(names, QStringList({"alerts.strings", "InfoPlist.strings", "Localizable.strings"}));
}

TEST(Bundle, ABundleWithoutCodeDoesNotLoad)
{
    BundlePtr bundle = Bundle::bundleWithPath(makeSampleBundle());
    ASSERT_TRUE(bundle);
    Error error;
    // The sample names a principal class but has no module file, so there is nothing to load. That
    // is reported through error, and principalClass() is then null.
    EXPECT_FALSE(bundle->load(&error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(bundle->isLoaded());
    EXPECT_EQ(bundle->principalClass(), nullptr);

    // A module name that points out of the bundle is not followed.
    const QString sneaky = testsupport::temporaryFolder() + "/Sneaky.plugin";
    QByteArray info = InfoPlist;
    // The NSPrincipalClass key is only the place to insert at: it is written back after the new
    // executable entry.
    info.replace("<key>NSPrincipalClass</key>",
                 "<key>CFBundleExecutable</key><string>../../lib/evil</string>"
                 "<key>NSPrincipalClass</key>");
    writeFile(sneaky + "/Info.plist", info);
    EXPECT_TRUE(Bundle::bundleWithPath(sneaky)->executablePath().isEmpty());
}

TEST(Bundle, MainBundleAndBundlesOfClasses)
{
    BundlePtr main = Bundle::mainBundle();
    ASSERT_TRUE(main);
    // The test run needs SORVINA_TREE set to a tree whose Info.plist has the identifier checked
    // below. Both sides are made canonical so that symbolic links do not matter.
    EXPECT_EQ(QDir(main->bundlePath()).canonicalPath(),
              QDir(qEnvironmentVariable("SORVINA_TREE")).canonicalPath());
    EXPECT_EQ(main->bundleIdentifier(), "org.vrn.sorvina");
    EXPECT_EQ(main->builtInPlugInsPath(), main->bundlePath() + "/PlugIns");

    // A tree of our own with one framework and one plug-in folder.
    const QByteArray savedTree = qgetenv("SORVINA_TREE");
    const QString tree = testsupport::temporaryFolder();
    writeFile(tree + "/Info.plist", InfoPlist);
    writeFile(tree + "/Frameworks/QORTest/Info.plist", InfoPlist);
    writeFile(tree + "/PlugIns/Shapes.plugin/Info.plist", InfoPlist);
    qputenv("SORVINA_TREE", tree.toUtf8());
    // Makes a Class that differs from the others only in its bundle name, the one thing these
    // lookups vary. The temporary lives until the end of the full expression, so it may be
    // dereferenced within a call, but no reference to it may be kept.
    auto classOf = [](const char *bundleName) {
        return std::make_unique<Class>(QStringLiteral("Probe"), &Object::staticClass(),
                                       Class::Factory(), QString::fromUtf8(bundleName),
                                       std::type_index(typeid(void)));
    };
    // mainBundle() was already called for the earlier tree and must now answer for the new one, so
    // its result cannot be fixed at first use.
    EXPECT_EQ(Bundle::mainBundle()->bundlePath(), QDir(tree).canonicalPath());
    // A framework's folder has the bare bundle name, while a plug-in's folder adds ".plugin" to
    // it.
    EXPECT_EQ(Bundle::bundleForClass(*classOf("QORTest"))->bundlePath(),
              QDir(tree + "/Frameworks/QORTest").canonicalPath());
    EXPECT_EQ(Bundle::bundleForClass(*classOf("Shapes"))->bundlePath(),
              QDir(tree + "/PlugIns/Shapes.plugin").canonicalPath());
    // These three names match no framework or plug-in in the tree, so the main bundle answers.
    // Joined to the Frameworks folder, "../.." would lead to the parent of the tree.
    EXPECT_EQ(Bundle::bundleForClass(*classOf("Sorvina")), Bundle::mainBundle());
    EXPECT_EQ(Bundle::bundleForClass(*classOf("NoSuchFramework")), Bundle::mainBundle());
    EXPECT_EQ(Bundle::bundleForClass(*classOf("../..")), Bundle::mainBundle());
    // A bundle registered under a class's bundle name (as loading a plug-in
    // does) is that class's bundle.
    BundlePtr sample = Bundle::bundleWithPath(makeSampleBundle());
    // No folder in the tree is called SampleModule, so only the registration can lead to this
    // bundle.
    Bundle::registerBundleForName("SampleModule", sample);
    EXPECT_EQ(Bundle::bundleForClass(*classOf("SampleModule")), sample);
    qputenv("SORVINA_TREE", savedTree);
}

TEST(Bundle, LoadingAModuleAndNamingItsPrincipalClass)
{
    // Any shared library serves as a module that registers no class.
    QString library;
    // Tries usual Linux library folders and takes the first hit. Where none has the file, the test
    // is skipped and does not fail.
    for (const char *candidate :
         {"/usr/lib/x86_64-linux-gnu/libz.so.1", "/lib/x86_64-linux-gnu/libz.so.1",
          "/usr/lib/libz.so.1", "/lib/libz.so.1"})
        if (QFileInfo::exists(candidate)) {
            library = candidate;
            break;
        }
    if (library.isEmpty())
        GTEST_SKIP() << "no zlib library to serve as a module";

    const QString root = testsupport::temporaryFolder() + "/Coded.plugin";
    QByteArray info = InfoPlist;
    // The principal class is one the process knows already.
    info.replace(
        "<string>SamplePlugIn</string>",
        "<string>Bundle</string><key>CFBundleExecutable</key><string>CodedModule</string>");
    writeFile(root + "/Info.plist", info);
    // The plist says CodedModule while the file is CodedModule.so, so the bundle has to supply the
    // suffix when it looks for its module.
    ASSERT_TRUE(QFile::copy(library, root + "/CodedModule.so"));
    BundlePtr bundle = Bundle::bundleWithPath(root);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->executablePath(), QFileInfo(root + "/CodedModule.so").absoluteFilePath());
    Error error;
    ASSERT_TRUE(bundle->load(&error)) << error.localizedDescription().toStdString();
    EXPECT_TRUE(bundle->isLoaded());
    EXPECT_TRUE(bundle->load()); // once is enough
    EXPECT_EQ(bundle->principalClass(), &Bundle::staticClass());

    // A module file that is not a library fails with an error.
    const QString broken = testsupport::temporaryFolder() + "/Broken.plugin";
    writeFile(broken + "/Info.plist", info);
    // The file exists under the expected name, so the failure comes from opening it and not from
    // finding it.
    writeFile(broken + "/CodedModule.so", "not a library");
    Error loadError;
    EXPECT_FALSE(Bundle::bundleWithPath(broken)->load(&loadError));
    EXPECT_FALSE(loadError.isNull());
    // The plist still names a class the process knows, yet the result is null: a principal class
    // is given only once the module has loaded.
    EXPECT_EQ(Bundle::bundleWithPath(broken)->principalClass(), nullptr);
}
