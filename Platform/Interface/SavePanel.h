#pragma once

#include "Interface/Window.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>

class QFileDialog;
class QWidget;

namespace platform {

// The panel in which the user names a file to save: a Qt file dialog (Qt's
// own, not the desktop's, so that an accessory view can sit in it), with the
// allowed types given as type identifiers.
class SavePanel
{
public:
    SavePanel();
    virtual ~SavePanel();
    SavePanel(const SavePanel &) = delete;
    SavePanel &operator=(const SavePanel &) = delete;

    void setTitle(const QString &title);
    QString title() const;
    // The accept button's title ("Save" by default).
    void setPrompt(const QString &prompt);
    void setNameFieldStringValue(const QString &name);
    QString nameFieldStringValue() const;
    // The folder shown; a panel opens in defaultDirectoryURL() until told.
    void setDirectoryURL(const QUrl &url);
    QUrl directoryURL() const;
    // The user's documents folder, else the home folder: where panels open
    // rather than in the working folder of the process, which a program
    // started from a desktop does not choose.
    static QUrl defaultDirectoryURL();

    // Type identifiers; each becomes a filter of its extensions, and a chosen
    // name gets the selected type's preferred extension when it has none of
    // that type's. Empty: every file.
    void setAllowedContentTypes(const QStringList &types);
    QStringList allowedContentTypes() const { return m_types; }
    // The type whose filter was chosen (the first by default).
    QString selectedContentType() const;
    void setSelectedContentType(const QString &type);

    // A view shown below the file list (the panel takes it as a child).
    void setAccessoryView(QWidget *view);
    QWidget *accessoryView() const { return m_accessory; }

    // Shows the panel and waits; ModalResponseOK when the user chose, else
    // ModalResponseCancel.
    virtual long runModal();
    // The chosen file.
    QUrl url() const;

    // The dialog behind the panel, for tests and for callers that place it.
    QFileDialog *dialog() const;

protected:
    // Takes the dialog's answer; false keeps the panel up.
    virtual bool acceptSelection();
    QStringList selectedPaths() const;
    QStringList m_types;
    QString m_selectedType;
    QList<QUrl> m_urls;

private:
    friend class PanelDialog;
    std::unique_ptr<QFileDialog> m_dialog;
    QPointer<QWidget> m_accessory;
};

// The panel in which the user chooses files (and folders) to open. A
// package (a folder whose extension names a package type) is chosen as one
// file.
class OpenPanel : public SavePanel
{
public:
    OpenPanel();

    void setCanChooseFiles(bool can) { m_canChooseFiles = can; }
    void setCanChooseDirectories(bool can);
    void setAllowsMultipleSelection(bool allows);

    long runModal() override;
    QList<QUrl> urls() const { return m_urls; }

protected:
    bool acceptSelection() override;

private:
    bool m_canChooseFiles = true;
    bool m_canChooseDirectories = false;
};

} // namespace platform
