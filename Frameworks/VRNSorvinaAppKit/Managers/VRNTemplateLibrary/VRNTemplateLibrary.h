#pragma once

#include "Entities/QORFileURLEntity/QORFileURLEntity.h"

#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QList>
#include <QUrl>

// One category of the template chooser: the fixed "All" (every template) and
// "Uncategorized" (the files lying directly in the custom templates folder),
// or a user category, one for each folder below the custom templates folder
// at any depth, shown flat. Fixed categories have an identifier, user
// categories none.
struct VRNTemplateCategory
{
    QString title;
    QString identifier;
    QUrl folderURL; // empty for "All"
    QList<QORFileURLEntityPtr> templates;

    bool isUserCategory() const { return identifier.isEmpty(); }
};

// What the template chooser shows and edits: the user's custom templates
// folder read into categories, with the edits that act on the folder at once
// (new, renamed and deleted categories, renamed, deleted and moved
// templates) and keep the lists of this reading in step. The lists are read
// anew by reload(); items whose kind cannot be read are left out.
//
// Main thread.
class VRNTemplateLibrary : public platform::Object
{
    PLATFORM_OBJECT(VRNTemplateLibrary, platform::Object)

public:
    static const QString AllIdentifier;           // "All"
    static const QString UncategorizedIdentifier; // "Uncategorized"

    // Reads the custom templates folder (made when missing); false with the
    // error when it cannot be made or read.
    bool reload(platform::Error *error);
    QUrl folderURL() const { return m_folderURL; }
    // "All", "Uncategorized", then the user categories by title.
    const QList<VRNTemplateCategory> &categories() const { return m_categories; }
    int indexOfCategoryWithIdentifier(const QString &identifier) const;

    // The templates of a category that new documents of the domain can start
    // from: packages of the document or the template type whose stored
    // domain is that domain (a package that names none belongs to the
    // default domain), by display name.
    QList<QORFileURLEntityPtr> templatesOfCategory(int index, const QString &domainIdentifier,
                                                   const QString &defaultDomainIdentifier) const;
    // The domain a template package names in its metadata, or empty.
    static QString domainIdentifierOfTemplate(const QString &path);

    // A new user category "Untitled" (the given name); a folder of that name
    // fails with the file-exists error. Answers its index.
    int createCategory(const QString &name, platform::Error *error);
    bool renameCategory(int index, const QString &name, platform::Error *error);
    // Moves the user categories' folders to the trash, in order; stops at the
    // first failure.
    bool deleteCategories(const QList<int> &indexes, platform::Error *error);

    // Renames a template's file; the extension stays. A name with a folder
    // separator (or empty, "." or "..") is refused; a name that is taken
    // fails with the file-exists error and nothing is renamed.
    bool renameTemplate(const QORFileURLEntityPtr &entity, const QString &name,
                        platform::Error *error);
    bool deleteTemplates(const QList<QORFileURLEntityPtr> &entities, platform::Error *error);
    // Moves template files into a user category's folder, in order; a name
    // taken there stops the move with the file-exists error.
    bool moveTemplates(const QList<QORFileURLEntityPtr> &entities, int categoryIndex,
                       platform::Error *error);

private:
    void removeTemplateEverywhere(const QString &path);

    QUrl m_folderURL;
    QList<VRNTemplateCategory> m_categories;
};
