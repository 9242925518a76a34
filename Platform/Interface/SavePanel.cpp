/*
 * Lets the user choose a path to save to or files to open, with type identifiers turned into the
 * name filters of a Qt file dialog. runModal clears m_urls and runs the dialog; the dialog's
 * accept() calls the panel's virtual acceptSelection(), which either fills m_urls and lets the
 * dialog close or returns false and keeps it up. OpenPanel has its own rules for files, folders
 * and packages, and a second way out: entering a package folder fills m_urls and ends the dialog
 * directly.
 */
#include "SavePanel.h"

#include "Foundation/TypeIdentifier.h"
#include "Interface/Alert.h"
#include "Interface/ModalLayer.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QRegularExpression>
#include <QStandardPaths>

namespace platform {

// The dialog asks its panel before it accepts, so that the panel can take a
// package folder as a file and add extensions.
class PanelDialog : public QFileDialog
{
public:
    explicit PanelDialog(SavePanel *panel) : m_panel(panel)
    {
        setOption(QFileDialog::DontUseNativeDialog, true);
    }
    // Goes to QDialog::accept and not QFileDialog::accept, so Qt's own checks, among them its
    // question before overwriting, do not run. acceptSelection has to cover them.
    void accept() override
    {
        if (m_panel->acceptSelection())
            QDialog::accept();
    }
    // Ends the dialog with what the panel chose itself.
    void acceptChosen() { QFileDialog::done(QDialog::Accepted); }

private:
    // Not owned: the panel owns the dialog and outlives it.
    SavePanel *m_panel;
};

namespace {

// A type described as Text with the extensions txt and text gives "Text (*.txt *.text)". Without
// extensions the pattern is *, and without a description the identifier is shown.
// selectedContentType compares these strings to find the type again, so a type must give the same
// one each time.
QString filterForType(const QString &type)
{
    const TypeDeclaration declaration = TypeIdentifier::declaration(type);
    QStringList patterns;
    for (const QString &extension : declaration.filenameExtensions)
        patterns << QStringLiteral("*.") + extension;
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    const QString name = declaration.description.isEmpty() ? type : declaration.description;
    return QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
}

bool hasExtensionOf(const QString &path, const QString &type)
{
    // Only the part after the last dot counts, whatever its case: a.tar.gz has the suffix gz, and
    // Photo.PNG matches png.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    for (const QString &extension : TypeIdentifier::declaration(type).filenameExtensions)
        if (extension.compare(suffix, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

SavePanel::SavePanel() : m_dialog(std::make_unique<PanelDialog>(this))
{
    m_dialog->setAcceptMode(QFileDialog::AcceptSave);
    m_dialog->setFileMode(QFileDialog::AnyFile);
    m_dialog->setWindowTitle(QStringLiteral("Save"));
    m_dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    m_dialog->setDirectoryUrl(defaultDirectoryURL());
}

QUrl SavePanel::defaultDirectoryURL()
{
    // Qt may name a documents folder that does not exist, hence the check.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QUrl::fromLocalFile(documents);
    return QUrl::fromLocalFile(QDir::homePath());
}

// Defined here because deleting the dialog needs the full QFileDialog class, which the header only
// declares.
SavePanel::~SavePanel() = default;

QFileDialog *SavePanel::dialog() const
{
    return m_dialog.get();
}

void SavePanel::setTitle(const QString &title)
{
    m_dialog->setWindowTitle(title);
}

QString SavePanel::title() const
{
    return m_dialog->windowTitle();
}

void SavePanel::setPrompt(const QString &prompt)
{
    m_dialog->setLabelText(QFileDialog::Accept, prompt);
}

void SavePanel::setNameFieldStringValue(const QString &name)
{
    m_dialog->selectFile(name);
}

QString SavePanel::nameFieldStringValue() const
{
    const QStringList files = m_dialog->selectedFiles();
    return files.isEmpty() ? QString() : QFileInfo(files.first()).fileName();
}

void SavePanel::setDirectoryURL(const QUrl &url)
{
    m_dialog->setDirectoryUrl(url);
}

QUrl SavePanel::directoryURL() const
{
    return m_dialog->directoryUrl();
}

void SavePanel::setAllowedContentTypes(const QStringList &types)
{
    // Stored first, because setSelectedContentType ignores a type that is not in m_types.
    m_types = types;
    QStringList filters;
    for (const QString &type : types)
        filters << filterForType(type);
    // Choosing among several kinds of file to open, every kind shows at
    // first; a kind of its own narrows the list.
    if (m_dialog->acceptMode() == QFileDialog::AcceptOpen && types.size() > 1) {
        // An extension shared by two types is listed once. One type with png and one with jpg and
        // jpeg give *.png *.jpg *.jpeg.
        QStringList patterns;
        for (const QString &type : types)
            for (const QString &extension : TypeIdentifier::declaration(type).filenameExtensions)
                if (!patterns.contains(QStringLiteral("*.") + extension))
                    patterns << QStringLiteral("*.") + extension;
        const QString all = QStringLiteral("%1 (%2)").arg(
            QObject::tr("All readable files"),
            patterns.isEmpty() ? QStringLiteral("*") : patterns.join(QLatin1Char(' ')));
        // This filter stands for no single type, so while it is chosen selectedContentType falls
        // back to the first type.
        filters.prepend(all);
        m_dialog->setNameFilters(filters);
        m_dialog->selectNameFilter(all);
        return;
    }
    m_dialog->setNameFilters(filters);
    if (!types.isEmpty())
        setSelectedContentType(types.first());
}

QString SavePanel::selectedContentType() const
{
    // When two types share a filter text, the first one wins.
    const QString filter = m_dialog->selectedNameFilter();
    for (const QString &type : m_types)
        if (filterForType(type) == filter)
            return type;
    return m_types.isEmpty() ? QString() : m_types.first();
}

void SavePanel::setSelectedContentType(const QString &type)
{
    if (m_types.contains(type))
        m_dialog->selectNameFilter(filterForType(type));
}

void SavePanel::setAccessoryView(QWidget *view)
{
    if (m_accessory == view)
        return;
    // Without the early return above, setting the same view again would delete it and then go on
    // using it. The QPointer is null if the view was destroyed elsewhere, and deleting null does
    // nothing.
    delete m_accessory;
    m_accessory = view;
    if (!view)
        return;
    // Qt's own dialog lays itself out in a grid: the accessory takes a row of
    // its own below everything, across all columns.
    if (auto *grid = qobject_cast<QGridLayout *>(m_dialog->layout()))
        grid->addWidget(view, grid->rowCount(), 0, 1, grid->columnCount());
    else
        view->setParent(m_dialog.get());
    // A view kept from an earlier panel (or hidden while it had no window)
    // shows with this one.
    view->setVisible(true);
}

QStringList SavePanel::selectedPaths() const
{
    return m_dialog->selectedFiles();
}

bool SavePanel::acceptSelection()
{
    const QStringList files = selectedPaths();
    if (files.isEmpty() || QFileInfo(files.first()).fileName().isEmpty())
        return false;
    QString path = files.first();
    const QString type = selectedContentType();
    if (!type.isEmpty() && !hasExtensionOf(path, type)) {
        const QString extension = TypeIdentifier::preferredFilenameExtension(type);
        if (!extension.isEmpty())
            path += QLatin1Char('.') + extension;
    }
    // Replacing what is there (a package as a whole) needs the user's word.
    const QFileInfo existing(path);
    // exists() follows links, so a link whose target is missing needs the second test.
    if (existing.exists() || existing.isSymLink()) {
        Alert alert;
        alert.setMessageText(
            QStringLiteral("\u201C%1\u201D already exists. Do you want to replace it?")
                .arg(existing.fileName()));
        alert.setInformativeText(
            QStringLiteral("A file or folder with the same name already exists in the folder %1. "
                           "Replacing it will overwrite its current contents.")
                .arg(existing.absoluteDir().dirName()));
        alert.addButtonWithTitle(QStringLiteral("Replace"));
        alert.addButtonWithTitle(QStringLiteral("Cancel"));
        // Replace was added first, so it is the first button; any other answer keeps the panel up
        // with m_urls untouched.
        if (alert.runModal() != FirstButtonReturn)
            return false;
    }
    m_urls = {QUrl::fromLocalFile(path)};
    return true;
}

long SavePanel::runModal()
{
    // A cancelled run must not leave the URLs of an earlier one.
    m_urls.clear();
    // A named object, so that it lasts until exec() has returned.
    const ModalLayerScope modalLayer(m_dialog.get());
    return m_dialog->exec() == QDialog::Accepted && !m_urls.isEmpty() ? ModalResponseOK
                                                                      : ModalResponseCancel;
}

QUrl SavePanel::url() const
{
    return m_urls.isEmpty() ? QUrl() : m_urls.first();
}

// The base constructor has already set the dialog up for saving; the first calls here replace
// that.
OpenPanel::OpenPanel()
{
    dialog()->setAcceptMode(QFileDialog::AcceptOpen);
    dialog()->setFileMode(QFileDialog::ExistingFile);
    dialog()->setWindowTitle(QStringLiteral("Open"));
    // Qt's dialog steps into folders, packages too (a double click, a typed
    // name): stepping into a package chooses it instead.
    QObject::connect(dialog(), &QFileDialog::directoryEntered, dialog(),
                     [this](const QString &path) {
                         // Folder changes while the dialog is hidden do not count as a choice.
                         if (!dialog()->isVisible() || !m_canChooseFiles)
                             return;
                         const QString type = TypeIdentifier::identifierForPath(path);
                         if (!TypeIdentifier::conformsTo(type, TypePackage))
                             return;
                         // Without allowed types, every package will do.
                         bool allowed = m_types.isEmpty();
                         for (const QString &allowedType : m_types)
                             allowed = allowed || TypeIdentifier::conformsTo(type, allowedType);
                         if (!allowed)
                             return;
                         // acceptChosen() skips acceptSelection(), so the URL must be in place
                         // first: runModal reports a cancel when m_urls is empty.
                         m_urls = {QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())};
                         // Leaves the dialog in the folder that holds the package, not inside it.
                         dialog()->setDirectory(QFileInfo(path).absolutePath());
                         static_cast<PanelDialog *>(dialog())->acceptChosen();
                     });
}

void OpenPanel::setCanChooseDirectories(bool can)
{
    m_canChooseDirectories = can;
}

void OpenPanel::setAllowsMultipleSelection(bool allows)
{
    dialog()->setFileMode(allows ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
}

// All or nothing: one path that fails keeps the panel up and leaves m_urls unchanged, as the
// results gather in a local list. A package counts as a file, so it needs m_canChooseFiles and an
// allowed type; a plain folder needs m_canChooseDirectories and skips the type check.
bool OpenPanel::acceptSelection()
{
    QList<QUrl> chosen;
    const QStringList paths = selectedPaths();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            return false;
        const QString type = TypeIdentifier::identifierForPath(path);
        const bool package = info.isDir() && TypeIdentifier::conformsTo(type, TypePackage);
        if (info.isDir() && !package) {
            if (!m_canChooseDirectories) {
                // A plain folder is opened in the panel, not chosen.
                dialog()->setDirectory(path);
                // Files selected along with the folder are not chosen either.
                return false;
            }
        } else if (!m_canChooseFiles) {
            return false;
        }
        if (!m_types.isEmpty() && !(info.isDir() && !package)) {
            bool allowed = false;
            for (const QString &allowedType : m_types)
                allowed = allowed || TypeIdentifier::conformsTo(type, allowedType);
            if (!allowed)
                return false;
        }
        chosen << QUrl::fromLocalFile(info.absoluteFilePath());
    }
    if (chosen.isEmpty())
        return false;
    m_urls = chosen;
    return true;
}

long OpenPanel::runModal()
{
    return SavePanel::runModal();
}

} // namespace platform
