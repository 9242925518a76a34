/*
 * Shows and edits the centring, print marks, bleeds and info line of a PrintInfo in a panel of Qt
 * controls. The values live in m_printInfo, and the controls only mirror them. A control's signal
 * calls a setter, which writes the value and calls didChange; that refreshes the controls and then
 * tells the listener. m_refreshing keeps the refresh from being taken for user input. Document,
 * print info and page count can be set before the view is loaded, since refreshing does nothing
 * until the controls exist.
 */
#include "VRNKPLPrintAccessoryController.h"

#include "Dialogs/VRNKPLPrintAccessoryController/VRNPrintInfoEditorViewController.h"
#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainProtocol.h"

#include "Interface/View.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// The cast is unchecked and relies on the action being registered for this class alone.
PLATFORM_DEFINE_CLASS(VRNKPLPrintAccessoryController, [](platform::Class &c) {
    c.addAction(QStringLiteral("editPrintInfoLineString:"), [](platform::Object &target,
                                                               platform::Object *sender) {
        static_cast<VRNKPLPrintAccessoryController &>(target).editPrintInfoLineString(sender);
    });
})

namespace {

QString accessoryString(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key,
                                             QStringLiteral("VRNKPLPrintAccessoryViewAdditional"));
}

// A length in points between 0 and maximumExtent, shown with two decimals. The box rounds what it
// is given, so 2.8346 shows as 2.83 while the print info keeps the exact value until the user
// edits the field.
QDoubleSpinBox *pointsField(QWidget *parent)
{
    auto *field = new QDoubleSpinBox(parent);
    field->setRange(0, VRNPrintMarksInfo::maximumExtent);
    field->setDecimals(2);
    field->setSuffix(QStringLiteral(" pt"));
    // Without this, typing 12.5 would report each partial number and write it to the print info;
    // now the value is reported once the entry is finished.
    field->setKeyboardTracking(false);
    return field;
}

} // namespace

// The list fills the line-width pop-up in loadView, and its first entry, 0.125, is also the width
// reported when none is stored. Reordering it changes that default.
VRNKPLPrintAccessoryController::VRNKPLPrintAccessoryController()
{
    for (const double width : {0.125, 0.25, 0.5})
        m_lineWidths.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("%1pt").arg(width)},
                                        {QStringLiteral("lineWidth"), width}});
}

VRNKPLPrintAccessoryController::~VRNKPLPrintAccessoryController() = default;

// The document's domain decides whether print marks may be edited. Without a document, or with a
// domain that does not offer the UI protocol, they stay locked.
std::shared_ptr<VRNKPLPrintAccessoryController>
VRNKPLPrintAccessoryController::createWithDocument(const std::shared_ptr<VRNDocument> &document)
{
    auto accessory = platform::create<VRNKPLPrintAccessoryController>();
    accessory->setTitle(accessoryString(QStringLiteral("TabTitle")));
    accessory->m_document = document;
    const auto domain =
        document
            ? std::dynamic_pointer_cast<VRNDocumentDomainUIProtocol>(document->documentDomain())
            : nullptr;
    accessory->m_allowsPrintMarksEditing =
        domain && domain->allowUserToChangePrintMarksOfDocument(*document);
    return accessory;
}

// Changes which controls are enabled, not the print info, so the listener is not called.
void VRNKPLPrintAccessoryController::setAllowsPrintMarksEditing(bool allows)
{
    m_allowsPrintMarksEditing = allows;
    refreshControls();
}

// Uses refreshControls and not didChange: showing another print info is not an edit, so the
// listener stays quiet. Null is allowed; the getters then give false, 0 or an empty string.
void VRNKPLPrintAccessoryController::setPrintInfo(
    const std::shared_ptr<platform::PrintInfo> &printInfo)
{
    m_printInfo = printInfo;
    refreshControls();
}

// Common end of every edit. The controls are refreshed first, so they already show the new state
// when the listener runs.
void VRNKPLPrintAccessoryController::didChange()
{
    refreshControls();
    if (m_changed)
        m_changed();
}

bool VRNKPLPrintAccessoryController::printHorizontallyCentered() const
{
    return m_printInfo && m_printInfo->isHorizontallyCentered();
}

// Without a print info the setters return early, so neither the controls nor the listener are
// touched.
void VRNKPLPrintAccessoryController::setPrintHorizontallyCentered(bool centered)
{
    if (!m_printInfo)
        return;
    m_printInfo->setHorizontallyCentered(centered);
    didChange();
}

bool VRNKPLPrintAccessoryController::printVerticallyCentered() const
{
    return m_printInfo && m_printInfo->isVerticallyCentered();
}

void VRNKPLPrintAccessoryController::setPrintVerticallyCentered(bool centered)
{
    if (!m_printInfo)
        return;
    m_printInfo->setVerticallyCentered(centered);
    didChange();
}

bool VRNKPLPrintAccessoryController::printMarksVisible() const
{
    return m_printInfo && KPLDocExtensions::printMarksVisible(*m_printInfo);
}

// Showing the marks turns both centrings off; hiding them does not bring the centrings back. The
// marks are written first, so the refreshes set off by the centring setters already see them. Each
// of those setters calls didChange itself, so the listener runs three times when marks are
// switched on and once when they are switched off.
void VRNKPLPrintAccessoryController::setPrintMarksVisible(bool visible)
{
    if (!m_printInfo)
        return;
    KPLDocExtensions::setPrintMarksVisible(*m_printInfo, visible);
    if (visible) {
        setPrintHorizontallyCentered(false);
        setPrintVerticallyCentered(false);
    }
    didChange();
}

// Shared by the plain numeric getters: read is one of the KPLDocExtensions functions, and a
// missing print info gives 0.
double VRNKPLPrintAccessoryController::number(double (*read)(const platform::PrintInfo &)) const
{
    return m_printInfo ? read(*m_printInfo) : 0;
}

// Counterpart of number: it writes through the given function and then reports the change. Setters
// built on it need no null check or notification of their own.
void VRNKPLPrintAccessoryController::setNumber(void (*write)(platform::PrintInfo &, double),
                                               double value)
{
    if (!m_printInfo)
        return;
    write(*m_printInfo, value);
    didChange();
}

// A stored 0 stands for no width chosen and is reported as the first entry of the list, 0.125.
// Nothing is written, so the print info keeps its 0 until a width is picked.
double VRNKPLPrintAccessoryController::printMarksLineWidth() const
{
    if (!m_printInfo)
        return 0;
    const double width = KPLDocExtensions::printMarksLineWidth(*m_printInfo);
    return width == 0 ? m_lineWidths.first().toMap().value(QStringLiteral("lineWidth")).toDouble()
                      : width;
}

void VRNKPLPrintAccessoryController::setPrintMarksLineWidth(double width)
{
    setNumber(&KPLDocExtensions::setPrintMarksLineWidth, width);
}

double VRNKPLPrintAccessoryController::printMarksOffset() const
{
    return number(&KPLDocExtensions::printMarksOffset);
}

void VRNKPLPrintAccessoryController::setPrintMarksOffset(double offset)
{
    setNumber(&KPLDocExtensions::setPrintMarksOffset, offset);
}

double VRNKPLPrintAccessoryController::printMarksLength() const
{
    return number(&KPLDocExtensions::printMarksLength);
}

void VRNKPLPrintAccessoryController::setPrintMarksLength(double length)
{
    setNumber(&KPLDocExtensions::setPrintMarksLength, length);
}

double VRNKPLPrintAccessoryController::printBleedTopOffset() const
{
    return number(&KPLDocExtensions::printBleedTopOffset);
}

void VRNKPLPrintAccessoryController::setPrintBleedTopOffset(double bleed)
{
    setNumber(&KPLDocExtensions::setPrintBleedTopOffset, bleed);
}

double VRNKPLPrintAccessoryController::printBleedBottomOffset() const
{
    return number(&KPLDocExtensions::printBleedBottomOffset);
}

void VRNKPLPrintAccessoryController::setPrintBleedBottomOffset(double bleed)
{
    setNumber(&KPLDocExtensions::setPrintBleedBottomOffset, bleed);
}

double VRNKPLPrintAccessoryController::printBleedLeftOffset() const
{
    return number(&KPLDocExtensions::printBleedLeftOffset);
}

void VRNKPLPrintAccessoryController::setPrintBleedLeftOffset(double bleed)
{
    setNumber(&KPLDocExtensions::setPrintBleedLeftOffset, bleed);
}

double VRNKPLPrintAccessoryController::printBleedRightOffset() const
{
    return number(&KPLDocExtensions::printBleedRightOffset);
}

void VRNKPLPrintAccessoryController::setPrintBleedRightOffset(double bleed)
{
    setNumber(&KPLDocExtensions::setPrintBleedRightOffset, bleed);
}

// Formats the line as it would read on page 1 of m_printedPageCount, as a sample for the panel. A
// missing document is passed on as a null model.
QString VRNKPLPrintAccessoryController::printInfoLineString() const
{
    if (!m_printInfo)
        return {};
    return KPLDocExtensions::printInfoLineStringForDocument(
        *m_printInfo, m_document ? m_document->model().get() : nullptr,
        KPLDocExtensions::PrintedPage{1, m_printedPageCount});
}

// A count below 1 is raised to 1, so the sample line does not read as page 1 of 0. Only the label
// is updated, as the print info has not changed and the listener need not know.
void VRNKPLPrintAccessoryController::setPrintedPageCount(qint64 count)
{
    m_printedPageCount = std::max<qint64>(1, count);
    if (m_infoLine)
        m_infoLine->setText(printInfoLineString());
}

// Lists the two centring settings as pairs of a localized name and ON or OFF; without a print info
// both read OFF.
QList<VRNKPLPrintAccessoryController::SummaryItem>
VRNKPLPrintAccessoryController::localizedSummaryItems() const
{
    const auto onOff = [](bool on) {
        return accessoryString(on ? QStringLiteral("ON") : QStringLiteral("OFF"));
    };
    return {{accessoryString(QStringLiteral("CenterHorizontallyItemName")),
             onOff(printHorizontallyCentered())},
            {accessoryString(QStringLiteral("CenterVerticallyItemName")),
             onOff(printVerticallyCentered())}};
}

// The keys are plain strings that the compiler cannot check, so renaming a property above means
// changing its key here too.
QStringList VRNKPLPrintAccessoryController::keyPathsForValuesAffectingPreview()
{
    return {
        QStringLiteral("printHorizontallyCentered"), QStringLiteral("printVerticallyCentered"),
        QStringLiteral("printMarksVisible"),         QStringLiteral("printMarksLineWidth"),
        QStringLiteral("printMarksOffset"),          QStringLiteral("printMarksLength"),
        QStringLiteral("printBleedTopOffset"),       QStringLiteral("printBleedBottomOffset"),
        QStringLiteral("printBleedLeftOffset"),      QStringLiteral("printBleedRightOffset"),
        QStringLiteral("printCoverMarksOffset"),     QStringLiteral("printCoverMarksLength"),
        QStringLiteral("printCoverBleedTopOffset"),  QStringLiteral("printCoverBleedBottomOffset"),
        QStringLiteral("printCoverBleedLeftOffset"), QStringLiteral("printCoverBleedRightOffset")};
}

// m_editor and m_editButton are created in loadView, so the view is loaded first when the action
// arrives before the panel was shown. The button is passed along with the print info to the
// editor.
void VRNKPLPrintAccessoryController::editPrintInfoLineString(platform::Object *)
{
    if (!isViewLoaded())
        view();
    m_editor->editPrintInfo(m_printInfo, m_editButton);
}

// The order is deliberate: build and fill the controls, then connect their signals, then refresh
// once. Filling them before connecting keeps the initial values from being written to the print
// info.
void VRNKPLPrintAccessoryController::loadView()
{
    auto root = platform::create<platform::View>(platform::Rect(0, 0, 420, 360));
    // The controls lie on a plain Qt panel that fills the view and paints
    // the window background, as a print panel's tab does.
    auto *hostLayout = new QVBoxLayout(root->widget());
    hostLayout->setContentsMargins(0, 0, 0, 0);
    auto *host = new QWidget(root->widget());
    host->setAutoFillBackground(true);
    host->setBackgroundRole(QPalette::Window);
    hostLayout->addWidget(host);
    auto *layout = new QVBoxLayout(host);

    auto *position = new QGroupBox(accessoryString(QStringLiteral("PositionTitle")), host);
    auto *positionLayout = new QVBoxLayout(position);
    m_hCentered =
        new QCheckBox(accessoryString(QStringLiteral("CenterHorizontallyItemName")), position);
    m_vCentered =
        new QCheckBox(accessoryString(QStringLiteral("CenterVerticallyItemName")), position);
    positionLayout->addWidget(m_hCentered);
    positionLayout->addWidget(m_vCentered);
    layout->addWidget(position);

    auto *marks = new QGroupBox(accessoryString(QStringLiteral("MarksTitle")), host);
    auto *form = new QFormLayout(marks);
    m_marksVisible = new QCheckBox(accessoryString(QStringLiteral("MarksVisible")), marks);
    form->addRow(m_marksVisible);
    m_lineWidth = new QComboBox(marks);
    // The first item added moves the combo box from index -1 to 0 and emits a signal. Nothing is
    // connected yet, so the stored width is not overwritten with 0.125. The width is kept as item
    // data, for findData and the change handler.
    for (const QVariant &entry : m_lineWidths)
        m_lineWidth->addItem(entry.toMap().value(QStringLiteral("name")).toString(),
                             entry.toMap().value(QStringLiteral("lineWidth")));
    form->addRow(accessoryString(QStringLiteral("LineWidth")), m_lineWidth);
    m_offset = pointsField(marks);
    form->addRow(accessoryString(QStringLiteral("Offset")), m_offset);
    m_length = pointsField(marks);
    form->addRow(accessoryString(QStringLiteral("Length")), m_length);
    // Top, bottom, left, right is the order of m_bleeds, and the setters below and the values in
    // refreshControls follow it. Changing it in one place would tie a field to the wrong edge.
    const char *bleedKeys[] = {"BleedTop", "BleedBottom", "BleedLeft", "BleedRight"};
    for (int side = 0; side < 4; ++side) {
        m_bleeds[side] = pointsField(marks);
        form->addRow(accessoryString(QString::fromLatin1(bleedKeys[side])), m_bleeds[side]);
    }
    layout->addWidget(marks);

    auto *infoRow = new QHBoxLayout;
    m_infoLine = new QLabel(host);
    m_infoLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_editButton = new QPushButton(accessoryString(QStringLiteral("EditInfoLine")), host);
    infoRow->addWidget(new QLabel(accessoryString(QStringLiteral("InfoLine")), host));
    infoRow->addWidget(m_infoLine, 1);
    infoRow->addWidget(m_editButton);
    layout->addLayout(infoRow);
    layout->addStretch(1);
    setView(root);

    m_editor = platform::create<VRNPrintInfoEditorViewController>();
    // The editor reports a changed line here, so it goes through the same refresh and notification
    // as the setters.
    m_editor->setLineChangeHandler([this] { didChange(); });

    // Wraps a handler so that it ignores signals sent while refreshControls sets the controls.
    // Without it, showing a stored 2.8346 would send back the rounded 2.83 and overwrite the exact
    // value, and each signal would start another refresh inside the running one.
    const auto guard = [this](auto apply) {
        return [this, apply](auto value) {
            if (!m_refreshing)
                apply(value);
        };
    };
    // host is the context object of these connections, so they end when the panel is destroyed.
    QObject::connect(m_hCentered, &QCheckBox::toggled, host,
                     guard([this](bool on) { setPrintHorizontallyCentered(on); }));
    QObject::connect(m_vCentered, &QCheckBox::toggled, host,
                     guard([this](bool on) { setPrintVerticallyCentered(on); }));
    QObject::connect(m_marksVisible, &QCheckBox::toggled, host,
                     guard([this](bool on) { setPrintMarksVisible(on); }));
    QObject::connect(m_lineWidth, &QComboBox::currentIndexChanged, host, guard([this](int index) {
                         setPrintMarksLineWidth(m_lineWidth->itemData(index).toDouble());
                     }));
    QObject::connect(m_offset, &QDoubleSpinBox::valueChanged, host,
                     guard([this](double value) { setPrintMarksOffset(value); }));
    QObject::connect(m_length, &QDoubleSpinBox::valueChanged, host,
                     guard([this](double value) { setPrintMarksLength(value); }));
    using Setter = void (VRNKPLPrintAccessoryController::*)(double);
    const Setter bleedSetters[] = {&VRNKPLPrintAccessoryController::setPrintBleedTopOffset,
                                   &VRNKPLPrintAccessoryController::setPrintBleedBottomOffset,
                                   &VRNKPLPrintAccessoryController::setPrintBleedLeftOffset,
                                   &VRNKPLPrintAccessoryController::setPrintBleedRightOffset};
    // Each handler captures its own setter by value, so it does not depend on side or the local
    // array after loadView returns.
    for (int side = 0; side < 4; ++side)
        QObject::connect(
            m_bleeds[side], &QDoubleSpinBox::valueChanged, host,
            guard([this, setter = bleedSetters[side]](double value) { (this->*setter)(value); }));
    // Needs no guard, because a refresh enables or disables the button but never clicks it.
    QObject::connect(m_editButton, &QPushButton::clicked, host,
                     [this] { editPrintInfoLineString(nullptr); });
    // Brings in a print info, page count or permission that was set before the view existed.
    refreshControls();
}

void VRNKPLPrintAccessoryController::refreshControls()
{
    // m_hCentered stands for the whole set of controls: it is null until loadView has run, and
    // until then there is nothing to update.
    if (!m_hCentered)
        return;
    // A plain flag and not a counter: a nested refresh would clear it early and let the remaining
    // signals through as edits.
    m_refreshing = true;
    m_hCentered->setChecked(printHorizontallyCentered());
    m_vCentered->setChecked(printVerticallyCentered());
    m_marksVisible->setChecked(printMarksVisible());
    // A width not in the list, such as 0.3, makes findData return -1 and leaves the box without a
    // selection. The guard matters here too, since the handler would read index -1 as width 0 and
    // store it.
    m_lineWidth->setCurrentIndex(m_lineWidth->findData(printMarksLineWidth()));
    m_offset->setValue(printMarksOffset());
    m_length->setValue(printMarksLength());
    const double bleeds[] = {printBleedTopOffset(), printBleedBottomOffset(),
                             printBleedLeftOffset(), printBleedRightOffset()};
    for (int side = 0; side < 4; ++side) {
        m_bleeds[side]->setValue(bleeds[side]);
        m_bleeds[side]->setEnabled(m_allowsPrintMarksEditing && m_printInfo);
    }
    // Marks, line width, offset, length, bleeds and the edit button need both the permission and a
    // print info.
    const bool editable = m_allowsPrintMarksEditing && m_printInfo;
    for (QWidget *control : std::initializer_list<QWidget *>{m_marksVisible, m_lineWidth, m_offset,
                                                             m_length, m_editButton})
        control->setEnabled(editable);
    // Centring is not tied to the print-marks permission; a print info is enough.
    m_hCentered->setEnabled(bool(m_printInfo));
    m_vCentered->setEnabled(bool(m_printInfo));
    m_infoLine->setText(printInfoLineString());
    m_refreshing = false;
}
