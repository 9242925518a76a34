#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// An installed application as a freedesktop desktop entry describes it
// (the "[Desktop Entry]" group of a .desktop file).
//
// Launching builds the program's argument list from the Exec key by the
// entry's own quoting rules and its field codes; nothing goes through a
// shell, so names and paths with shell metacharacters stay plain arguments.
class QORDesktopEntry
{
public:
    // The entry in the file; none when the file cannot be read, is not an
    // application entry, or lacks a name or an Exec line.
    static std::optional<QORDesktopEntry> fromFile(const QString &path,
                                                   const QString &desktopId = QString());

    // The desktop-file id ("org.example.Viewer.desktop").
    QString desktopId() const { return m_id; }
    QString filePath() const { return m_path; }
    // The name for the user's locale where the entry has one.
    QString name() const { return m_name; }
    QString exec() const { return m_exec; }
    QString icon() const { return m_icon; }
    QStringList mimeTypes() const { return m_mimeTypes; }
    bool noDisplay() const { return m_noDisplay; }
    bool isHidden() const { return m_hidden; }
    // The application's own version, where the entry states it
    // ("X-AppVersion"); empty otherwise.
    QString versionString() const { return m_version; }
    // Whether TryExec (when given) names a program that exists.
    bool isInstalled() const;

    // Splits the Exec value into arguments (double-quoted arguments with
    // \" \` \$ \\ escapes); none for an unbalanced quote.
    static std::optional<QStringList> splitExec(const QString &exec);
    // The program and its arguments for opening the files: %f and %u give
    // the first file (path or URL), %F and %U all of them, %i the icon as
    // "--icon <icon>", %c the name, %k the entry's path, %% a percent sign;
    // the deprecated codes vanish. Empty when Exec cannot be split.
    QStringList commandForFiles(const QList<QUrl> &files) const;

private:
    QString m_id;
    QString m_path;
    QString m_name;
    QString m_exec;
    QString m_tryExec;
    QString m_icon;
    QStringList m_mimeTypes;
    QString m_version;
    bool m_noDisplay = false;
    bool m_hidden = false;
};
