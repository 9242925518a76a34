/*
 * Reads the custom templates folder into a flat list of categories and carries out edits on the
 * disk first, then in the lists. reload() builds everything and has to succeed before the edits
 * are used. "All" stays at index 0, which the edits rely on, and "Uncategorized" follows it. Each
 * template is listed twice, in its own category and in "All", by separate entity objects, so the
 * edits find the second entry by its path.
 */
#include "VRNTemplateLibrary.h"

#include "Managers/VRNDocumentTemplateManager/VRNDocumentTemplateManager.h"
#include "VRNSorvinaAppKit.h"

#include "Foundation/PropertyList.h"
#include "Foundation/Trash.h"
#include "Foundation/TypeIdentifier.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

PLATFORM_DEFINE_CLASS(VRNTemplateLibrary, [](platform::Class &) {})

const QString VRNTemplateLibrary::AllIdentifier = QStringLiteral("All");
const QString VRNTemplateLibrary::UncategorizedIdentifier = QStringLiteral("Uncategorized");

namespace {

// Metadata larger than this is no metadata of ours: it is not read.
constexpr qint64 MaximumMetadataSize = 1 << 20;

// A package is a folder on the disk but one item to the user, so reload() must list it as a
// template and not walk into it as a category.
bool isPackagePath(const QString &path)
{
    return platform::TypeIdentifier::conformsTo(platform::TypeIdentifier::identifierForPath(path),
                                                platform::TypePackage);
}

// The message shows the last part of the path alone, while the error keeps the full path under its
// own key.
platform::Error fileExistsError(const QString &path)
{
    return platform::Error(
        platform::PlatformErrorDomain, platform::FileWriteFileExistsError,
        {{platform::LocalizedDescriptionKey,
          QStringLiteral("The name “%1” is already taken.").arg(QFileInfo(path).fileName())},
         {platform::FilePathErrorKey, path}});
}

// A name that stays a name in its folder: not empty, no separator, not "."
// or ".."; false with the error otherwise.
bool checkPlainName(const QString &name, platform::Error *error)
{
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
        name != QLatin1String(".."))
        return true;
    platform::setError(error, platform::Error::withDescription(
                                  platform::POSIXErrorDomain, EINVAL,
                                  QStringLiteral("“%1” is not a valid name.").arg(name)));
    return false;
}

QORFileURLEntityPtr entityForPath(const QString &path)
{
    return platform::create<QORFileURLEntity>(QUrl::fromLocalFile(path));
}

// Numbers compare by value and case is ignored, so "Plan 2" comes before "plan 10". Equal names
// answer false both ways, as the sort algorithms require.
bool comesBefore(const QString &a, const QString &b)
{
    static const QCollator collator = [] {
        QCollator made;
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator.compare(a, b) < 0;
}

} // namespace

// Walks the folder tree, then builds the categories, then hands out the templates. A failure
// returns before any member changes, so the previous lists stay. After success the old indexes may
// mean other categories, and the entities are new objects.
bool VRNTemplateLibrary::reload(platform::Error *error)
{
    const QUrl folder =
        VRNDocumentTemplateManager::sharedInstance()->customTemplateDirectoryURL(error);
    if (folder.isEmpty())
        return false;
    // Cleaned because the path later serves as a lookup key: "/T/Templates/" and "/T/Templates"
    // have to be the same.
    const QString root = QDir::cleanPath(folder.toLocalFile());
    if (!QFileInfo(root).isReadable()) {
        platform::setError(error, VRNSorvinaAppKit::fileSystemError(
                                      QStringLiteral("The folder “%1” cannot be read."), root));
        return false;
    }
    m_folderURL = QUrl::fromLocalFile(root);
    VRNTemplateCategory all{QStringLiteral("All"), AllIdentifier, {}, {}};
    VRNTemplateCategory uncategorized{
        QStringLiteral("Uncategorized"), UncategorizedIdentifier, m_folderURL, {}};
    QList<VRNTemplateCategory> user;
    // Folders by path, to find an item's category.
    QHash<QString, VRNTemplateCategory *> folders;
    // Folders still to be read, taken from the front, so the walk goes level by level. Links are
    // skipped below, so it cannot run in circles.
    QStringList pending{root};
    // Kept aside until the categories are sorted and in their final place; only then can pointers
    // to them be used.
    QList<std::pair<QString, QString>> templates; // (folder, path)
    while (!pending.isEmpty()) {
        const QString current = pending.takeFirst();
        // Hidden entries do not appear, since QDir lists them only when asked with QDir::Hidden.
        const QFileInfoList entries = QDir(current).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
        for (const QFileInfo &entry : entries) {
            // Links could lead out of the folder; what cannot be read is
            // left out.
            if (entry.isSymLink() || !entry.exists() || !entry.isReadable())
                continue;
            const QString path = entry.absoluteFilePath();
            if (entry.isDir() && !isPackagePath(path)) {
                // The empty identifier is what makes this a user category. Two folders of the same
                // name at different depths both appear and differ by their URL.
                user.append({entry.fileName(), {}, QUrl::fromLocalFile(path), {}});
                pending.append(path);
            } else {
                // Files and packages of every kind land here; templatesOfCategory() sorts out the
                // kinds later.
                templates.append({current, path});
            }
        }
    }
    std::sort(user.begin(), user.end(),
              [](const auto &a, const auto &b) { return comesBefore(a.title, b.title); });
    // The fixed pair goes in front of the sorted user categories and takes no part in the sorting.
    m_categories = {all, uncategorized};
    m_categories += user;
    // The map points into m_categories, so the list must not grow or be reordered while the map is
    // in use. "All" has no folder and gets no entry; the root folder leads to "Uncategorized".
    for (VRNTemplateCategory &category : m_categories)
        if (!category.folderURL.isEmpty())
            folders.insert(QDir::cleanPath(category.folderURL.toLocalFile()), &category);
    for (const auto &[parent, path] : templates) {
        // With the root "/T", the file "/T/a" goes to "Uncategorized" and "/T/Work/b" to the
        // category "Work".
        VRNTemplateCategory *category = folders.value(parent);
        if (!category)
            continue;
        // Two objects for one file: renaming through one does not change the other, which
        // renameTemplate() has to make up for.
        category->templates.append(entityForPath(path));
        m_categories[0].templates.append(entityForPath(path));
    }
    return true;
}

// Useful for the fixed categories alone, because all user categories share the empty identifier.
int VRNTemplateLibrary::indexOfCategoryWithIdentifier(const QString &identifier) const
{
    for (int i = 0; i < m_categories.size(); ++i)
        if (m_categories[i].identifier == identifier)
            return i;
    return -1;
}

QString VRNTemplateLibrary::domainIdentifierOfTemplate(const QString &path)
{
    const QString metadata = path + QStringLiteral("/Contents/Resources/metadata.plist");
    const QFileInfo info(metadata);
    // The limit is 1048576 bytes. A larger or missing file counts as naming no domain, which puts
    // the template into the default domain.
    if (!info.isFile() || info.size() > MaximumMetadataSize)
        return {};
    platform::Error error;
    // A failed read is not reported. A result that is not a map, or that lacks the key, ends as an
    // empty string.
    return platform::PropertyList::readFile(metadata, nullptr, &error)
        .toMap()
        .value(VRNDocumentMetadataDomainIdentifierKey)
        .toString();
}

QList<QORFileURLEntityPtr>
VRNTemplateLibrary::templatesOfCategory(int index, const QString &domainIdentifier,
                                        const QString &defaultDomainIdentifier) const
{
    // An index out of range gives an empty list, so the -1 of indexOfCategoryWithIdentifier() may
    // be passed in directly.
    if (index < 0 || index >= m_categories.size())
        return {};
    QList<QORFileURLEntityPtr> shown;
    for (const QORFileURLEntityPtr &entity : m_categories[index].templates) {
        const QString path = entity->filePath();
        const QString type = platform::TypeIdentifier::identifierForPath(path);
        // Tested before the metadata is read, which saves opening files that would not be shown
        // anyway.
        if (type != SorvinaDocumentType && type != SorvinaTemplateType)
            continue;
        QString domain = domainIdentifierOfTemplate(path);
        // With the default domain "a", a package that names none is shown for "a" and for no other
        // domain.
        if (domain.isEmpty())
            domain = defaultDomainIdentifier;
        if (domain == domainIdentifier)
            shown.append(entity);
    }
    // Names that compare equal, such as "plan" and "Plan", keep the order they have in the
    // category.
    std::stable_sort(shown.begin(), shown.end(), [](const auto &a, const auto &b) {
        return comesBefore(a->displayName(), b->displayName());
    });
    return shown;
}

int VRNTemplateLibrary::createCategory(const QString &name, platform::Error *error)
{
    // This is just text so far; the disk is not touched before the name has passed the check.
    const QString path = QDir(m_folderURL.toLocalFile()).filePath(name);
    if (!checkPlainName(name, error))
        return -1;
    // exists() follows links and answers false for one whose target is gone, so links are asked
    // about separately.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        platform::setError(error, fileExistsError(path));
        return -1;
    }
    if (!QDir().mkdir(path)) {
        platform::setError(error, VRNSorvinaAppKit::fileSystemError(
                                      QStringLiteral("The folder “%1” could not be made."), path));
        return -1;
    }
    // Added at the end and not sorted in by title, so the indexes of the other categories stay
    // valid. The next reload() puts it in its sorted place, which may change the returned index.
    m_categories.append({name, {}, QUrl::fromLocalFile(path), {}});
    return int(m_categories.size()) - 1;
}

bool VRNTemplateLibrary::renameCategory(int index, const QString &name, platform::Error *error)
{
    // The fixed categories cannot be renamed. This refusal sets no error, so callers cannot count
    // on a message with every false.
    if (index < 0 || index >= m_categories.size() || !m_categories[index].isUserCategory())
        return false;
    const auto folder = entityForPath(m_categories[index].folderURL.toLocalFile());
    // The folder has its new name from here on, even if the reload that follows fails. As the
    // reload sorts by title, the category may come back at another index.
    if (!folder->renameWithName(name, error))
        return false;
    // Every path below the folder changed: the lists are read again.
    return reload(error);
}

bool VRNTemplateLibrary::deleteCategories(const QList<int> &indexes, platform::Error *error)
{
    // Paths are collected first because each removal shifts the indexes: with 2 and 3 to delete,
    // the old 3 is at 2 once the first is gone. Fixed categories and indexes out of range are
    // passed over.
    QList<QString> folders;
    for (int index : indexes)
        if (index >= 0 && index < m_categories.size() && m_categories[index].isUserCategory())
            folders.append(QDir::cleanPath(m_categories[index].folderURL.toLocalFile()));
    // Each folder leaves the disk and the lists in the same round, so after a failure the lists
    // still match what was done. Earlier folders stay in the trash.
    for (const QString &folder : folders) {
        if (!platform::moveItemToTrash(folder)) {
            platform::setError(
                error, VRNSorvinaAppKit::fileSystemError(
                           QStringLiteral("“%1” could not be moved to the trash."), folder));
            return false;
        }
        // Folders inside the deleted one are categories of their own and have to go too. The added
        // slash keeps "/T/Workshop" when "/T/Work" is deleted.
        m_categories.erase(std::remove_if(m_categories.begin(), m_categories.end(),
                                          [&](const VRNTemplateCategory &c) {
                                              const QString path =
                                                  QDir::cleanPath(c.folderURL.toLocalFile());
                                              return c.isUserCategory() &&
                                                     (path == folder ||
                                                      path.startsWith(folder + QLatin1Char('/')));
                                          }),
                           m_categories.end());
        // The categories took their own lists with them; "All" is the one list that still names
        // the files.
        auto &all = m_categories[0].templates;
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [&](const QORFileURLEntityPtr &entity) {
                                     return entity->filePath().startsWith(folder +
                                                                          QLatin1Char('/'));
                                 }),
                  all.end());
    }
    return true;
}

bool VRNTemplateLibrary::renameTemplate(const QORFileURLEntityPtr &entity, const QString &name,
                                        platform::Error *error)
{
    if (!entity)
        return false;
    // Kept because the entity answers with its new path after the rename, while the other entry
    // for the file can be found only by the old one.
    const QString oldPath = entity->filePath();
    if (!checkPlainName(name, error))
        return false;
    if (!entity->canRenameWithName(name)) {
        // The message names the whole file: "Plan.abc" renamed to "Budget" reports "Budget.abc" as
        // taken.
        const QString extension = QFileInfo(oldPath).suffix();
        platform::setError(error,
                           fileExistsError(QFileInfo(oldPath).dir().filePath(
                               extension.isEmpty() ? name : name + QLatin1Char('.') + extension)));
        return false;
    }
    // The given entity follows the rename by itself. The other entry for the file is replaced by a
    // new object, so a pointer to the former one, held elsewhere, keeps the old path.
    if (!entity->renameWithName(name, error))
        return false;
    // The same file is listed in "All" too.
    for (VRNTemplateCategory &category : m_categories)
        for (QORFileURLEntityPtr &listed : category.templates)
            if (listed != entity && listed->filePath() == oldPath)
                listed = entityForPath(entity->filePath());
    return true;
}

void VRNTemplateLibrary::removeTemplateEverywhere(const QString &path)
{
    // Compares paths and not pointers, since the entries for one file are different objects.
    for (VRNTemplateCategory &category : m_categories)
        category.templates.erase(std::remove_if(category.templates.begin(),
                                                category.templates.end(),
                                                [&](const QORFileURLEntityPtr &entity) {
                                                    return entity->filePath() == path;
                                                }),
                                 category.templates.end());
}

bool VRNTemplateLibrary::deleteTemplates(const QList<QORFileURLEntityPtr> &entities,
                                         platform::Error *error)
{
    // The list has to be the caller's own, as templatesOfCategory() returns it: the loop removes
    // entries from the category lists, and walking one of those would break it. The entities must
    // not be null.
    for (const QORFileURLEntityPtr &entity : entities) {
        const QString path = entity->filePath();
        if (!platform::moveItemToTrash(path)) {
            platform::setError(error,
                               VRNSorvinaAppKit::fileSystemError(
                                   QStringLiteral("“%1” could not be moved to the trash."), path));
            return false;
        }
        // Done for each file at once, so a later failure leaves the lists in step with the disk.
        removeTemplateEverywhere(path);
    }
    return true;
}

bool VRNTemplateLibrary::moveTemplates(const QList<QORFileURLEntityPtr> &entities,
                                       int categoryIndex, platform::Error *error)
{
    // Only user categories can receive templates; any other index is refused without an error.
    if (categoryIndex < 0 || categoryIndex >= m_categories.size() ||
        !m_categories[categoryIndex].isUserCategory())
        return false;
    const QDir destination(m_categories[categoryIndex].folderURL.toLocalFile());
    for (const QORFileURLEntityPtr &entity : entities) {
        const QString from = entity->filePath();
        const QString to = destination.filePath(QFileInfo(from).fileName());
        // A template that already lies in the destination meets its own name here and is reported
        // as taken. Templates moved before it stay moved.
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
            platform::setError(error, fileExistsError(to));
            return false;
        }
        if (!QDir().rename(from, to)) {
            platform::setError(error, VRNSorvinaAppKit::fileSystemError(
                                          QStringLiteral("“%1” could not be moved."), from));
            return false;
        }
        // The old entries go from every list, "All" included, and fresh ones with the new path are
        // added at the end. Their place does not matter much, as templatesOfCategory() sorts by
        // name.
        removeTemplateEverywhere(from);
        m_categories[categoryIndex].templates.append(entityForPath(to));
        m_categories[0].templates.append(entityForPath(to));
    }
    return true;
}
