#include "Managers/VRNDocumentTemplateManager/VRNDocumentTemplateManager.h"

#include "TestSupport.h"

#include "Categories/FileManagerExtensions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString supportFolder()
{
    return QDir::cleanPath(QORFoundation::userApplicationSupportDirectory().toLocalFile());
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A template package: a folder with the template extension and its archive.
void makeTemplate(const QString &path, const QByteArray &content)
{
    QDir().mkpath(path + QStringLiteral("/Contents/Resources"));
    testsupport::writeFile(path + QStringLiteral("/Contents/Resources/content.qdk"), content);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(TemplateManager, MakesLocalizedFoldersOnceAndKeepsTheirNames)
{
    const auto manager = VRNDocumentTemplateManager::sharedInstance();
    // The program's folder is a link to a folder the user keeps elsewhere (a
    // synced folder): the link is followed and what the folder holds stays.
    const QString elsewhere = testsupport::temporaryFolder();
    testsupport::writeFile(elsewhere + QStringLiteral("/DefaultStyles.data"), "mine");
    QDir().mkpath(supportFolder());
    QFile::remove(supportFolder() + QStringLiteral("/Sorvina"));
    QDir(supportFolder() + QStringLiteral("/Sorvina")).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere, supportFolder() + QStringLiteral("/Sorvina")));

    platform::Error error;
    const QUrl custom = manager->customTemplateDirectoryURL(&error);
    ASSERT_FALSE(custom.isEmpty()) << error.localizedDescription().toStdString();
    EXPECT_TRUE(QFileInfo(supportFolder() + QStringLiteral("/Sorvina")).isSymLink());
    EXPECT_EQ(readText(elsewhere + QStringLiteral("/DefaultStyles.data")), QStringLiteral("mine"));
    EXPECT_TRUE(
        QFileInfo(elsewhere + QStringLiteral("/Templates.localized/Custom Templates.localized"))
            .isDir());
    const QString customPath = QDir::cleanPath(custom.toLocalFile());
    EXPECT_EQ(customPath,
              supportFolder() +
                  QStringLiteral("/Sorvina/Templates.localized/Custom Templates.localized"));
    const QString language = VRNDocumentTemplateManager::localizationLanguage();
    const QString customStrings =
        customPath + QStringLiteral("/.localized/") + language + QStringLiteral(".strings");
    const QString templateStrings = QFileInfo(customPath).absolutePath() +
                                    QStringLiteral("/.localized/") + language +
                                    QStringLiteral(".strings");
    // The escaped blank of the folder's name is a blank in its strings line.
    EXPECT_EQ(readText(customStrings),
              QStringLiteral("\"Custom Templates\" = \"Custom Templates\";"));
    EXPECT_EQ(readText(templateStrings), QStringLiteral("\"Templates\" = \"Templates\";"));

    // Asked again: the same folder, and a strings file the user changed stays.
    testsupport::writeFile(customStrings, "\"Custom Templates\" = \"Mine\";");
    EXPECT_EQ(manager->customTemplateDirectoryURL(nullptr), custom);
    EXPECT_EQ(readText(customStrings), QStringLiteral("\"Custom Templates\" = \"Mine\";"));
}

TEST(TemplateManager, CarriesOldTemplatesOverOnce)
{
    const auto manager = VRNDocumentTemplateManager::sharedInstance();
    const QString legacy = testsupport::temporaryFolder();
    manager->setLegacyApplicationSupportURL(QUrl::fromLocalFile(legacy));
    const QString second = legacy + QStringLiteral("/Sorvina/Templates.localized");
    // Two templates of one name in two categories, one in a hidden folder,
    // and a plain file that is no template.
    makeTemplate(second + QStringLiteral("/Flyers/Offer.sorvinatemplate"), "first");
    makeTemplate(second + QStringLiteral("/Posters/Offer.sorvinatemplate"), "second");
    makeTemplate(second + QStringLiteral("/.hidden/Secret.sorvinatemplate"), "hidden");
    testsupport::writeFile(second + QStringLiteral("/Posters/notes.txt"), "notes");
    makeTemplate(legacy + QStringLiteral("/Sorvina/Templates/Letter.sorvinatemplate"), "letter");
    testsupport::writeFile(legacy + QStringLiteral("/Sorvina/DefaultStyles.data"), "styles");
    QFile::remove(supportFolder() + QStringLiteral("/Sorvina/DefaultStyles.data"));

    platform::Error error;
    EXPECT_TRUE(manager->copyOldTemplates(&error));
    EXPECT_TRUE(error.isNull());
    const QString custom =
        QDir::cleanPath(manager->customTemplateDirectoryURL(nullptr).toLocalFile());
    const QString carried = custom + QStringLiteral("/Sorvina 2.x");
    const QStringList names = entries(carried);
    ASSERT_EQ(names.size(), 2) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Offer.sorvinatemplate")));
    // The second of the same name gets a copy name and keeps its extension.
    const QString other = names.at(names.indexOf(QStringLiteral("Offer.sorvinatemplate")) ^ 1);
    EXPECT_TRUE(other.startsWith(QStringLiteral("Offer ")) && other.endsWith(".sorvinatemplate"))
        << other.toStdString();
    QStringList contents;
    for (const QString &name : names)
        contents << readText(carried + "/" + name + "/Contents/Resources/content.qdk");
    contents.sort();
    EXPECT_EQ(contents, (QStringList{"first", "second"}));
    EXPECT_EQ(entries(custom + QStringLiteral("/Sorvina 1.x")),
              QStringList{QStringLiteral("Letter.sorvinatemplate")});
    EXPECT_EQ(readText(supportFolder() + QStringLiteral("/Sorvina/DefaultStyles.data")),
              QStringLiteral("styles"));

    // Once only: a template the user removed does not come back, and new
    // legacy templates are not carried later.
    QDir(carried + "/" + names.first()).removeRecursively();
    makeTemplate(second + QStringLiteral("/Late.sorvinatemplate"), "late");
    EXPECT_TRUE(manager->copyOldTemplates(nullptr));
    EXPECT_EQ(entries(carried).size(), 1);

    // Without the second version's folder there is nothing to do.
    QDir(second).removeRecursively();
    EXPECT_FALSE(manager->copyOldTemplates(nullptr));
    manager->setLegacyApplicationSupportURL({});
}

TEST(TemplateManager, NeverCarriesTheTemplatesFolderIntoItself)
{
    // Unless set apart, the earlier version's folder is this program's own.
    const auto manager = VRNDocumentTemplateManager::sharedInstance();
    const QString custom =
        QDir::cleanPath(manager->customTemplateDirectoryURL(nullptr).toLocalFile());
    QDir(custom + QStringLiteral("/Sorvina 2.x")).removeRecursively();
    makeTemplate(custom + QStringLiteral("/Mine.sorvinatemplate"), "mine");
    manager->copyOldTemplates(nullptr);
    EXPECT_FALSE(QFileInfo::exists(custom + QStringLiteral("/Sorvina 2.x")));
}

TEST(TemplateManager, MakesFileNamesUniqueKeepingTheExtension)
{
    struct Case
    {
        QString name;
        QStringList present;
        QString expected;
    };
    const Case cases[] = {
        {"Offer.sorvinatemplate", {}, "Offer.sorvinatemplate"},
        {"Offer.sorvinatemplate", {"Other.sorvinatemplate"}, "Offer.sorvinatemplate"},
        {"Offer.sorvinatemplate", {"Offer.sorvinatemplate"}, "Offer copy.sorvinatemplate"},
        {"Offer.sorvinatemplate", {"Offer.sorvina"}, "Offer copy.sorvinatemplate"},
        {"Offer.sorvinatemplate",
         {"Offer.sorvinatemplate", "Offer copy.sorvinatemplate"},
         "Offer copy1.sorvinatemplate"},
        {"Plain", {"Plain"}, "Plain copy"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VRNDocumentTemplateManager::uniqueFilename(c.name, c.present), c.expected)
            << c.name.toStdString();
}
