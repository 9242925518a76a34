#pragma once

#include "Runtime/Object.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QTabWidget;
class QWidget;
namespace platform {
class SavePanel;
}

// One export file format: its name, identifier, parameters (changed in
// place by the accessory's controls) and file type.
class VRNExportFormat : public platform::Object
{
    PLATFORM_OBJECT(VRNExportFormat, platform::Object)

    VRNExportFormat() = default;
    VRNExportFormat(QString identifier, QString name, QVariantMap parameters, QString fileUTI,
                    bool hasParameters)
        : m_identifier(std::move(identifier)), m_name(std::move(name)),
          m_parameters(std::move(parameters)), m_fileUTI(std::move(fileUTI)),
          m_hasParameters(hasParameters)
    {
    }
    QString identifier() const { return m_identifier; }
    QString humanReadableName() const { return m_name; }
    QString description() const override { return m_name; }
    // None (an empty map with hasParameters false) for PDF.
    QVariantMap &exportParameters() { return m_parameters; }
    const QVariantMap &exportParameters() const { return m_parameters; }
    bool hasParameters() const { return m_hasParameters; }
    QString fileUTI() const { return m_fileUTI; }

private:
    QString m_identifier;
    QString m_name;
    QVariantMap m_parameters;
    QString m_fileUTI;
    bool m_hasParameters = true;
};

// The accessory of the export save panel: the file format and its
// parameters, what to export (a page range or the selected frames) and
// whether each page goes into a file of its own. It keeps the panel's
// allowed types in step: a folder with separate files, else the format's
// type. Page numbers are zero-based indexes.
class VRNExportAccessoryViewController : public platform::Object
{
    PLATFORM_OBJECT(VRNExportAccessoryViewController, platform::Object)

    // What is exported: the tab the user chose.
    enum class SourceType : unsigned { PageRange = 0, Selection = 1 };

    VRNExportAccessoryViewController();
    ~VRNExportAccessoryViewController() override;

    // The accessory view (made on first use; the panel takes it as a child).
    QWidget *view();

    const std::vector<std::shared_ptr<VRNExportFormat>> &exportFormats() const { return m_formats; }
    // The first format with the identifier, else the last of the list.
    std::shared_ptr<VRNExportFormat> exportFormatWithIdentifier(const QString &identifier) const;
    std::shared_ptr<VRNExportFormat> selectedExportFormat() const { return m_selected; }
    void setSelectedExportFormat(const std::shared_ptr<VRNExportFormat> &format);
    bool forceSeparateFiles() const { return m_separateFiles; }
    void setForceSeparateFiles(bool separate);
    unsigned numberOfSelectedItems() const { return m_selectedItems; }
    // Offers the selection as a source only while frames are selected.
    void setNumberOfSelectedItems(unsigned count);
    unsigned maximumPages() const { return m_maximumPages; }
    void setMaximumPages(unsigned pages);
    bool canExportWithAlpha() const;
    SourceType currentExportSourceType() const { return m_sourceType; }
    void setCurrentExportSourceType(SourceType type) { m_sourceType = type; }
    unsigned startPageNumber() const { return m_startPage; }
    unsigned endPageNumber() const { return m_endPage; }
    // Validate, then store.
    void setStartPageNumber(unsigned page);
    void setEndPageNumber(unsigned page);
    unsigned validateStartPageNumber(unsigned page) const;
    unsigned validateEndPageNumber(unsigned page) const;

    // The panel is not owned: it reads as none once the panel (and with it
    // its dialog) is gone, so a controller kept across exports never reaches
    // a closed panel.
    platform::SavePanel *savePanel() const { return m_savePanelDialog ? m_savePanel : nullptr; }
    void setSavePanel(platform::SavePanel *panel);
    // What the panel accepts now.
    QStringList allowedTypes() const;

    // The view's controls, for tests.
    QComboBox *formatPopUp() const;
    QCheckBox *alphaCheckBox() const;
    QCheckBox *separateFilesCheckBox() const;
    QTabWidget *sourceTabs() const;

private:
    void applyAllowedTypes();
    void showSelectedFormat();

    std::vector<std::shared_ptr<VRNExportFormat>> m_formats;
    std::shared_ptr<VRNExportFormat> m_selected;
    SourceType m_sourceType = SourceType::PageRange;
    unsigned m_startPage = 0;
    unsigned m_endPage = 0;
    bool m_separateFiles = false;
    unsigned m_maximumPages = 0;
    unsigned m_selectedItems = 0;
    platform::SavePanel *m_savePanel = nullptr;
    QPointer<QObject> m_savePanelDialog; // the panel's dialog: gone with the panel
    bool m_updating = false;

    // The panel's dialog owns the view once it shows it and deletes it with
    // itself; every widget is held through a guarded pointer, so the
    // controller sees a view it no longer has as none and makes a new one.
    QPointer<QWidget> m_view;
    QPointer<QComboBox> m_formatPopUp;
    QPointer<QSpinBox> m_resolution;
    QPointer<QComboBox> m_colorModel;
    QPointer<QCheckBox> m_alpha;
    QPointer<QDoubleSpinBox> m_quality;
    QPointer<QTabWidget> m_tabs;
    QPointer<QWidget> m_selectionTab;
    QPointer<QSpinBox> m_start;
    QPointer<QSpinBox> m_end;
    QPointer<QCheckBox> m_separate;
};
