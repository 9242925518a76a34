/*
 * Tests the template library on real folders: listing by category and domain, renaming templates,
 * and making, renaming, trashing and filling categories. Each test starts with sampleLibrary,
 * which clears the custom template folder, fills it with small packages and loads a new library
 * from it. All tests share that one folder, so they must run one after the other. Results are
 * checked both through the library's lists and on disk.
 */
#include "Managers/VRNDocumentTemplateManager/VRNDocumentTemplateManager.h"
#include "Managers/VRNTemplateLibrary/VRNTemplateLibrary.h"
#include "VRNSorvinaAppKit.h"

#include "TestSupport.h"

#include "Foundation/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The tests also pass this one as the last argument of templatesOfCategory, the default domain to
// which templates without metadata belong.
const QString LayoutDomain = QStringLiteral("vrn.org/Sorvina/DefaultDocumentDomain");
const QString PhotoDomain = QStringLiteral("org.example.PhotoBook");

// Asking the manager for this URL also makes the folder if it is missing, so the helpers can write
// below it straight away.
QString customFolder()
{
    return QDir::cleanPath(VRNDocumentTemplateManager::sharedInstance()
                               ->customTemplateDirectoryURL(nullptr)
                               .toLocalFile());
}

// A template package naming its domain in its metadata (none: no metadata).
void makeLibraryTemplate(const QString &path, const QString &domain = {})
{
    // mkpath makes the missing parents too, so a path such as Flyers/Summer/Beach.sorvinatemplate
    // also creates its category folders.
    QDir().mkpath(path + "/Contents/Resources");
    testsupport::writeFile(path + "/Contents/Resources/content.qdk", "archive");
    if (!domain.isEmpty())
        platform::PropertyList::writeFile(
            QVariantMap{{VRNDocumentMetadataDomainIdentifierKey, domain}},
            path + "/Contents/Resources/metadata.plist", platform::PropertyListFormat::XML);
}

// A fresh custom folder: loose templates, categories at two depths, a
// template of another domain, a plain file, an unreadable folder and a link.
std::shared_ptr<VRNTemplateLibrary> sampleLibrary()
{
    const QString folder = customFolder();
    // Hidden entries are not listed, so the folder's own .localized data survives the clean-up.
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // The order matters for the link made below: remove deletes the link itself, whereas
        // removeRecursively on a link would empty the folder it points to. For a real folder
        // remove fails and the next line does the work.
        QFile::remove(folder + "/" + name);
        QDir(folder + "/" + name).removeRecursively();
    }
    makeLibraryTemplate(folder + "/Letter.sorvinatemplate");
    makeLibraryTemplate(folder + "/Flyers/Offer.sorvinatemplate", LayoutDomain);
    makeLibraryTemplate(folder + "/Flyers/Sale.sorvina", LayoutDomain);
    makeLibraryTemplate(folder + "/Flyers/Summer/Beach.sorvinatemplate", LayoutDomain);
    makeLibraryTemplate(folder + "/Flyers/Album.sorvinatemplate", PhotoDomain);
    testsupport::writeFile(folder + "/Flyers/notes.txt", "not a template");
    makeLibraryTemplate(folder + "/Locked/Secret.sorvinatemplate", LayoutDomain);
    // Permission is withdrawn only after the package has been written inside. Reloading must still
    // succeed although an ordinary user cannot list this folder.
    QFile::setPermissions(folder + "/Locked", QFileDevice::WriteOwner);
    // The expected categories contain no "Elsewhere": a link to a folder does not become a
    // category.
    QFile::link(testsupport::temporaryFolder(), folder + "/Elsewhere");
    auto library = platform::create<VRNTemplateLibrary>();
    platform::Error error;
    EXPECT_TRUE(library->reload(&error)) << error.localizedDescription().toStdString();
    // Restored so that the next test's clean-up can delete the folder's contents.
    QFile::setPermissions(folder + "/Locked",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return library;
}

QStringList titles(const QList<VRNTemplateCategory> &categories)
{
    QStringList list;
    for (const auto &category : categories)
        list << category.title;
    return list;
}

QStringList names(const QList<QORFileURLEntityPtr> &entities)
{
    QStringList list;
    for (const auto &entity : entities)
        list << QFileInfo(entity->filePath()).fileName();
    return list;
}

// Gives the index the library's methods expect, or -1 if no category has the title. Look it up
// again after a change, since an index is only a position in the current list.
int category(const VRNTemplateLibrary &library, const QString &title)
{
    const QStringList all = titles(library.categories());
    return int(all.indexOf(title));
}

} // namespace

TEST(TemplateLibrary, ListsCategoriesFlatAndTemplatesOfTheSelectedDomain)
{
    const auto library = sampleLibrary();
    // The superuser reads every folder, also one without read permission.
    const bool root = geteuid() == 0;
    QStringList expected{"All", "Uncategorized", "Flyers", "Summer"};
    // For the superuser "Locked" stands between "Flyers" and "Summer", so a nested category does
    // not directly follow its parent.
    if (root)
        expected.insert(3, "Locked");
    EXPECT_EQ(titles(library->categories()), expected);
    // Only templates lying directly in Flyers count: Beach belongs to Summer, Album to another
    // domain, and notes.txt is no template.
    EXPECT_EQ(names(library->templatesOfCategory(category(*library, "Flyers"), LayoutDomain,
                                                 LayoutDomain)),
              (QStringList{"Offer.sorvinatemplate", "Sale.sorvina"}));
    EXPECT_EQ(names(library->templatesOfCategory(category(*library, "Flyers"), PhotoDomain,
                                                 LayoutDomain)),
              QStringList{"Album.sorvinatemplate"});
    // A template without metadata belongs to the default domain.
    EXPECT_EQ(names(library->templatesOfCategory(category(*library, "Uncategorized"), LayoutDomain,
                                                 LayoutDomain)),
              QStringList{"Letter.sorvinatemplate"});
    QStringList all{"Beach.sorvinatemplate", "Letter.sorvinatemplate", "Offer.sorvinatemplate",
                    "Sale.sorvina"};
    if (root)
        all.append("Secret.sorvinatemplate");
    // Index 0 is "All", which gathers the domain's templates from every readable category, sorted
    // by file name and not by folder.
    EXPECT_EQ(names(library->templatesOfCategory(0, LayoutDomain, LayoutDomain)), all);
}

TEST(TemplateLibrary, RenamesKeepTheExtensionAndRefuseSeparatorsAndTakenNames)
{
    const auto library = sampleLibrary();
    const int flyers = category(*library, "Flyers");
    // The first entry is Offer.sorvinatemplate. The same entity serves all cases, so the one
    // rename that succeeds has to come last.
    const auto offer = library->templatesOfCategory(flyers, LayoutDomain, LayoutDomain).first();
    struct Case
    {
        const char *name;
        bool renamed;
        qint64 code;
    };
    // Names are given without extension. "Album" collides because the kept extension makes it
    // Album.sorvinatemplate, a file that exists even though its domain keeps it out of this list.
    const Case cases[] = {
        {"Sales/Offer", false, EINVAL},
        {"", false, EINVAL},
        {"..", false, EINVAL},
        {"Album", false, platform::FileWriteFileExistsError}, // Album.sorvinatemplate exists
        {"Spring Offer", true, 0},
    };
    for (const Case &c : cases) {
        // A new error for each case keeps an earlier code from showing up in the successful
        // rename, which expects 0.
        platform::Error error;
        EXPECT_EQ(library->renameTemplate(offer, QString::fromUtf8(c.name), &error), c.renamed)
            << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
    }
    EXPECT_TRUE(QFileInfo::exists(customFolder() + "/Flyers/Spring Offer.sorvinatemplate"));
    EXPECT_TRUE(QFileInfo::exists(customFolder() + "/Flyers/Album.sorvinatemplate"));
    // "All" lists the renamed file too.
    EXPECT_TRUE(names(library->templatesOfCategory(0, LayoutDomain, LayoutDomain))
                    .contains("Spring Offer.sorvinatemplate"));
}

TEST(TemplateLibrary, CategoriesAreMadeRenamedAndTrashedAndTemplatesMoved)
{
    const auto library = sampleLibrary();
    platform::Error error;
    // The result is the new category's index, or -1 with the error filled in, as the second
    // attempt with the same title shows.
    const int made = library->createCategory(QStringLiteral("Untitled"), &error);
    ASSERT_GE(made, 0) << error.localizedDescription().toStdString();
    EXPECT_TRUE(QFileInfo(customFolder() + "/Untitled").isDir());
    error = {};
    EXPECT_EQ(library->createCategory(QStringLiteral("Untitled"), &error), -1);
    EXPECT_EQ(error.code(), platform::FileWriteFileExistsError);

    ASSERT_TRUE(library->renameCategory(made, QStringLiteral("Posters"), &error));
    // The index is looked up afresh, because the new title can move the category within the list.
    const int posters = category(*library, "Posters");
    ASSERT_GE(posters, 0);
    const int flyers = category(*library, "Flyers");
    // The last of the two layout templates in Flyers is Sale.sorvina, after Offer.sorvinatemplate.
    const auto sale = library->templatesOfCategory(flyers, LayoutDomain, LayoutDomain).last();
    ASSERT_TRUE(library->moveTemplates({sale}, posters, &error))
        << error.localizedDescription().toStdString();
    EXPECT_TRUE(QFileInfo::exists(customFolder() + "/Posters/Sale.sorvina"));
    EXPECT_EQ(names(library->templatesOfCategory(posters, LayoutDomain, LayoutDomain)),
              QStringList{"Sale.sorvina"});
    EXPECT_FALSE(names(library->templatesOfCategory(flyers, LayoutDomain, LayoutDomain))
                     .contains("Sale.sorvina"));

    // A fixed category is no folder of the user's to rename or trash.
    EXPECT_FALSE(library->renameCategory(0, QStringLiteral("Mine"), nullptr));
    // The category still holds the moved template, so trashing it takes Sale.sorvina along, and
    // the final check expects it to be gone from "All" as well.
    ASSERT_TRUE(library->deleteCategories({category(*library, "Posters")}, &error))
        << error.localizedDescription().toStdString();
    EXPECT_FALSE(QFileInfo::exists(customFolder() + "/Posters"));
    EXPECT_EQ(category(*library, "Posters"), -1);
    EXPECT_FALSE(names(library->templatesOfCategory(0, LayoutDomain, LayoutDomain))
                     .contains("Sale.sorvina"));
}
