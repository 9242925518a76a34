#pragma once

#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QStringList>
#include <QUrl>

#include <memory>

// Finds and makes the user's template folders and carries the templates of
// earlier versions over into them, once.
//
// Below the user's application-support folder:
//   Sorvina/Templates.localized                           the templates folder
//   Sorvina/Templates.localized/Custom Templates.localized  the user's own
//       templates; its sub-folders, at any depth, are template categories
//   .../Custom Templates.localized/Sorvina 1.x, Sorvina 2.x  carried over
// Each folder holds ".localized/<language>.strings" with the line
// "<plain name>" = "<display name>"; that file is written once and never
// rewritten.
//
// Templates of earlier versions lie in the user's own application-support
// folder, which is also where this program keeps its data on this system:
// "Sorvina/Templates" (first version), "Sorvina/Templates.localized"
// (second version) and "Sorvina/DefaultStyles.data". The legacy folder can be
// set apart for tests and for a sandboxed data folder.
//
// No state of its own: everything is on disk. Any thread.
class VRNDocumentTemplateManager : public platform::Object
{
    PLATFORM_OBJECT(VRNDocumentTemplateManager, platform::Object)

public:
    static std::shared_ptr<VRNDocumentTemplateManager> sharedInstance();

    QString localizedTemplateDirectoryName() const;
    QString localizedCustomTemplateDirectoryName() const;

    // Made when missing; empty with the error on failure.
    QUrl templateDirectoryURL(platform::Error *error) const;
    QUrl customTemplateDirectoryURL(platform::Error *error) const;

    // The migration: true when the second version's templates folder existed
    // and was processed. A failure to make a destination folder goes to the
    // error and the migration goes on; copy failures are not reported.
    bool copyOldTemplates(platform::Error *error) const;

    // Where the earlier versions kept their files (the folder that holds
    // "Sorvina"); the user's application-support folder unless set.
    QUrl legacyApplicationSupportURL() const;
    void setLegacyApplicationSupportURL(const QUrl &url) { m_legacyURL = url; }

    // Makes the localized folder for url (its extension becomes
    // "localized") with the display name; empty with the error on failure.
    static QUrl createLocalizedDirectory(const QUrl &url, const QString &displayName,
                                         platform::Error *error);
    // A file name not among names (compared without extension): the base
    // gets the copy word and a counter; the extension is kept.
    static QString uniqueFilename(const QString &name, const QStringList &names);
    // The language code of the strings files.
    static QString localizationLanguage();

private:
    QUrl m_legacyURL;
};
