/*
 * Offers the file formats of an export and gathers the choices that go with them, in a view meant
 * for the save panel. The setters store a choice in the controller and then update the controls
 * and the panel's allowed types where these exist, so they also work before view() has been
 * called. The controls call the same setters or write into the selected format's parameter map, so
 * each format keeps its own values. Pages count from 0 in the controller and from 1 in the spin
 * boxes.
 */
#include "VRNExportAccessoryViewController.h"

#include "Interface/SavePanel.h"

#include <QFileDialog>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNExportFormat, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(VRNExportAccessoryViewController,
                      [](platform::Class &cls) { cls.setVersion(1); })

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("VRNExportAccessory", text);
}

const QString kFolderType = QStringLiteral("public.folder");

} // namespace

VRNExportAccessoryViewController::VRNExportAccessoryViewController()
{
    // The id serves as both identifier and displayed name; has is false for a format without
    // bitmap parameters.
    auto format = [](const char *id, const char *uti, QVariantMap parameters, bool has = true) {
        const QString name = QString::fromLatin1(id);
        return std::make_shared<VRNExportFormat>(name, name, std::move(parameters),
                                                 QString::fromLatin1(uti), has);
    };
    const QString Q = QStringLiteral("Quality"), A = QStringLiteral("Alpha"),
                  R = QStringLiteral("Resolution"), C = QStringLiteral("ColorModel");
    // The order matters: it is the order of the pop-up's rows, the last entry is the fallback of
    // exportFormatWithIdentifier(), and index 3, JPEG, is selected at the start. Inserting a
    // format before JPEG shifts that default. The keys matter too: a format without Quality, such
    // as GIF, gets that field disabled.
    m_formats = {
        format("BMP", "com.microsoft.bmp", {{Q, 0.8}, {A, false}, {R, 300}, {C, 1}}),
        format("GIF", "com.compuserve.gif", {{A, false}, {R, 300}, {C, 1}}),
        format("JPEG-2000", "public.jpeg-2000", {{Q, 0.8}, {A, true}, {R, 300}, {C, 1}}),
        format("JPEG", "public.jpeg", {{Q, 0.8}, {A, false}, {R, 300}, {C, 1}}),
        format("PNG", "public.png", {{A, true}, {R, 300}, {C, 1}}),
        format("TIFF", "public.tiff",
               {{A, true}, {R, 300}, {QStringLiteral("CompressionType"), 1.0}, {C, 1}}),
        format("PDF", "com.adobe.pdf", {}, false),
    };
    m_selected = m_formats[3];
}

VRNExportAccessoryViewController::~VRNExportAccessoryViewController()
{
    // The panel owns the view once it shows it; a view never shown is ours.
    if (m_view && !m_view->parent())
        delete m_view;
}

QComboBox *VRNExportAccessoryViewController::formatPopUp() const
{
    return m_formatPopUp;
}

QCheckBox *VRNExportAccessoryViewController::alphaCheckBox() const
{
    return m_alpha;
}

QCheckBox *VRNExportAccessoryViewController::separateFilesCheckBox() const
{
    return m_separate;
}

QTabWidget *VRNExportAccessoryViewController::sourceTabs() const
{
    return m_tabs;
}

// The comparison is case-sensitive, so with the formats built here "png" finds no match and gives
// PDF.
std::shared_ptr<VRNExportFormat>
VRNExportAccessoryViewController::exportFormatWithIdentifier(const QString &identifier) const
{
    for (const auto &format : m_formats)
        if (format->identifier() == identifier)
            return format;
    return m_formats.empty() ? nullptr : m_formats.back();
}

void VRNExportAccessoryViewController::setSelectedExportFormat(
    const std::shared_ptr<VRNExportFormat> &format)
{
    if (!format)
        return;
    m_selected = format;
    // With separate files the panel asks for a folder whatever the format is, so a new format
    // leaves its types alone.
    if (!m_separateFiles)
        applyAllowedTypes();
    showSelectedFormat();
}

void VRNExportAccessoryViewController::setForceSeparateFiles(bool separate)
{
    m_separateFiles = separate;
    applyAllowedTypes();
    // setChecked() emits toggled, which calls this method once more with the same value; the
    // comparison then ends the round.
    if (m_separate && m_separate->isChecked() != separate)
        m_separate->setChecked(separate);
}

void VRNExportAccessoryViewController::setNumberOfSelectedItems(unsigned count)
{
    m_selectedItems = count;
    if (!m_tabs || !m_selectionTab)
        return;
    // indexOf() gives -1 while the page is out of the tabs, so repeated calls neither add nor
    // remove it twice. removeTab() does not delete the page, which can therefore come back. If it
    // was the current tab, currentChanged sets the source to the page range.
    const int index = m_tabs->indexOf(m_selectionTab);
    if (count > 0 && index < 0)
        m_tabs->addTab(m_selectionTab, tr("Selection"));
    else if (count == 0 && index >= 0)
        m_tabs->removeTab(index);
    if (count == 0)
        m_selectionTab->hide();
}

void VRNExportAccessoryViewController::setMaximumPages(unsigned pages)
{
    m_maximumPages = pages;
    if (m_start && m_end) {
        // Ten pages give a range of 1 to 10; zero pages still give 1 to 1, as the boxes count from
        // 1.
        m_start->setRange(1, int(std::max(1u, pages)));
        m_end->setRange(1, int(std::max(1u, pages)));
    }
}

// Looks only at the colour model, not at the Alpha key: RGB (1) can keep transparency, Grey (0)
// and CMYK (2) cannot. A format without the key, such as PDF, counts as RGB, so callers must check
// hasParameters() themselves.
bool VRNExportAccessoryViewController::canExportWithAlpha() const
{
    if (!m_selected)
        return false;
    const QVariant model = m_selected->exportParameters().value(QStringLiteral("ColorModel"));
    const qint64 value = model.isValid() ? model.toLongLong() : 1;
    return value != 0 && value != 2;
}

// With 10 pages the last index is 9: page 9 passes, 12 becomes 9. A maximum of 0 sets no limit,
// and testing for it first keeps 0 - 1 from wrapping to a huge unsigned number.
unsigned VRNExportAccessoryViewController::validateStartPageNumber(unsigned page) const
{
    // A start above the end stays as typed: the export takes the pages
    // between the two either way, and a user who types the end first has
    // not finished the range yet.
    return m_maximumPages > 0 && page >= m_maximumPages ? m_maximumPages - 1 : page;
}

unsigned VRNExportAccessoryViewController::validateEndPageNumber(unsigned page) const
{
    return m_maximumPages > 0 && page >= m_maximumPages ? m_maximumPages - 1 : page;
}

void VRNExportAccessoryViewController::setStartPageNumber(unsigned page)
{
    m_startPage = validateStartPageNumber(page);
    // Shows the stored page, which may be lower than the one typed. setValue() does not emit
    // editingFinished, so this does not call the setter again.
    if (m_start)
        m_start->setValue(int(m_startPage) + 1);
}

void VRNExportAccessoryViewController::setEndPageNumber(unsigned page)
{
    m_endPage = validateEndPageNumber(page);
    if (m_end)
        m_end->setValue(int(m_endPage) + 1);
}

void VRNExportAccessoryViewController::setSavePanel(platform::SavePanel *panel)
{
    m_savePanel = panel;
    m_savePanelDialog = panel ? panel->dialog() : nullptr;
    // Applied at once, so a panel set after the choices were made starts with the right types.
    if (panel)
        applyAllowedTypes();
}

QStringList VRNExportAccessoryViewController::allowedTypes() const
{
    if (m_separateFiles)
        return {kFolderType};
    return m_selected ? QStringList{m_selected->fileUTI()} : QStringList{};
}

void VRNExportAccessoryViewController::applyAllowedTypes()
{
    // Goes through savePanel(), not m_savePanel, so nothing is called on a panel whose dialog is
    // gone.
    if (platform::SavePanel *panel = savePanel())
        panel->setAllowedContentTypes(allowedTypes());
}

QWidget *VRNExportAccessoryViewController::view()
{
    if (m_view)
        return m_view;
    m_view = new QWidget;
    auto *layout = new QVBoxLayout(m_view);
    auto *form = new QFormLayout;
    m_formatPopUp = new QComboBox;
    for (const auto &format : m_formats)
        m_formatPopUp->addItem(format->humanReadableName());
    form->addRow(tr("Format:"), m_formatPopUp);
    m_resolution = new QSpinBox;
    m_resolution->setRange(18, 2400);
    m_resolution->setSuffix(tr(" dpi"));
    form->addRow(tr("Resolution:"), m_resolution);
    // Row and stored value must stay equal (0, 1, 2), because showSelectedFormat() uses the value
    // as the row index.
    m_colorModel = new QComboBox;
    m_colorModel->addItem(tr("Grey"), 0);
    m_colorModel->addItem(tr("RGB"), 1);
    m_colorModel->addItem(tr("CMYK"), 2);
    form->addRow(tr("Colours:"), m_colorModel);
    m_quality = new QDoubleSpinBox;
    m_quality->setRange(0, 1);
    m_quality->setSingleStep(0.05);
    form->addRow(tr("Quality:"), m_quality);
    m_alpha = new QCheckBox(tr("Keep transparency"));
    form->addRow(QString(), m_alpha);
    layout->addLayout(form);

    m_tabs = new QTabWidget;
    auto *pages = new QWidget;
    auto *pagesLayout = new QFormLayout(pages);
    m_start = new QSpinBox;
    m_end = new QSpinBox;
    pagesLayout->addRow(tr("From page:"), m_start);
    pagesLayout->addRow(tr("To page:"), m_end);
    m_tabs->addTab(pages, tr("Pages"));
    // Out of the tabs the page is hidden: a shown child of the view would
    // draw over the format's row.
    m_selectionTab = new QWidget(m_view);
    m_selectionTab->hide();
    auto *selectionLayout = new QVBoxLayout(m_selectionTab);
    selectionLayout->addWidget(new QLabel(tr("The selected frames")));
    layout->addWidget(m_tabs);
    m_separate = new QCheckBox(tr("Each page into a file of its own"));
    // A view made for a later export shows the choices kept from earlier ones.
    m_separate->setChecked(m_separateFiles);
    layout->addWidget(m_separate);
    // The ranges come before the values: a new QSpinBox ends at 99 and would cut a stored page
    // index of 119, shown as 120, down to 99.
    setMaximumPages(m_maximumPages);
    setNumberOfSelectedItems(m_selectedItems);
    m_start->setValue(int(m_startPage) + 1);
    m_end->setValue(int(m_endPage) + 1);

    // The signals are connected only after the stored choices are in the controls, so filling
    // those does not run back through the setters.
    QObject::connect(m_formatPopUp, &QComboBox::activated, m_view, [this](int index) {
        if (index >= 0 && index < int(m_formats.size()))
            setSelectedExportFormat(m_formats[size_t(index)]);
    });
    // Writes a user's change into the selected format's own map. Showing the format again
    // afterwards is needed because a new colour model can enable or disable the transparency box.
    auto store = [this](const QString &key, const QVariant &value) {
        if (m_updating || !m_selected || !m_selected->hasParameters())
            return;
        m_selected->exportParameters().insert(key, value);
        showSelectedFormat();
    };
    QObject::connect(m_resolution, &QSpinBox::valueChanged, m_view,
                     [store](int v) { store(QStringLiteral("Resolution"), v); });
    QObject::connect(m_colorModel, &QComboBox::activated, m_view, [this, store](int index) {
        store(QStringLiteral("ColorModel"), m_colorModel->itemData(index));
    });
    QObject::connect(m_quality, &QDoubleSpinBox::valueChanged, m_view,
                     [store](double v) { store(QStringLiteral("Quality"), v); });
    QObject::connect(m_alpha, &QCheckBox::toggled, m_view,
                     [store](bool on) { store(QStringLiteral("Alpha"), on); });
    QObject::connect(m_separate, &QCheckBox::toggled, m_view,
                     [this](bool on) { setForceSeparateFiles(on); });
    QObject::connect(m_tabs, &QTabWidget::currentChanged, m_view, [this](int index) {
        setCurrentExportSourceType(m_tabs->widget(index) == m_selectionTab ? SourceType::Selection
                                                                           : SourceType::PageRange);
    });
    // Waits for the end of editing, so a half-typed number is not limited or stored. Box value 1
    // becomes index 0, and max() keeps the subtraction from going below zero before the cast to
    // unsigned.
    QObject::connect(m_start, &QSpinBox::editingFinished, m_view,
                     [this] { setStartPageNumber(unsigned(std::max(1, m_start->value()) - 1)); });
    QObject::connect(m_end, &QSpinBox::editingFinished, m_view,
                     [this] { setEndPageNumber(unsigned(std::max(1, m_end->value()) - 1)); });
    showSelectedFormat();
    return m_view;
}

void VRNExportAccessoryViewController::showSelectedFormat()
{
    if (!m_view || !m_selected)
        return;
    // Setting the controls emits the signals that lead to store(). Without the flag, the fallback
    // shown for a missing key could be written into the map: GIF would gain a Quality of 0.8, and
    // with it an enabled quality field.
    m_updating = true;
    const auto it = std::find(m_formats.begin(), m_formats.end(), m_selected);
    m_formatPopUp->setCurrentIndex(int(it - m_formats.begin()));
    const QVariantMap &p = m_selected->exportParameters();
    const bool bitmap = m_selected->hasParameters();
    m_resolution->setEnabled(bitmap);
    m_resolution->setValue(p.value(QStringLiteral("Resolution"), 300).toInt());
    m_colorModel->setEnabled(bitmap);
    // Values outside the three rows go to the nearest one: 5 shows CMYK, -1 shows Grey.
    m_colorModel->setCurrentIndex(
        std::clamp(p.value(QStringLiteral("ColorModel"), 1).toInt(), 0, 2));
    // The presence of the key decides here, not hasParameters(): PNG is a bitmap format but has no
    // Quality, so the field is disabled and shows 0.8.
    m_quality->setEnabled(p.contains(QStringLiteral("Quality")));
    m_quality->setValue(p.value(QStringLiteral("Quality"), 0.8).toDouble());
    // PDF passes canExportWithAlpha() for want of a colour model, so bitmap is what disables the
    // box for it.
    m_alpha->setEnabled(bitmap && canExportWithAlpha());
    m_alpha->setChecked(p.value(QStringLiteral("Alpha")).toBool());
    m_updating = false;
}
