/*
 * Builds and runs a sheet for editing a stroke dash, working on the copy held in m_dash. Opening
 * the sheet fills the controls through reloadData. After that, a change in a control or in the
 * edit view is brought together with m_dash, and notifyDelegate passes it on while the preview
 * switch is on. setDashCount is the shared step that makes the pattern, the number fields and the
 * count buttons agree. The controls exist once loadWindow has run, so methods that may be called
 * early ask for window() first.
 */
#include "AppKit/Dialogs/VRNDashEditor/VRNDashEditor.h"

#include "Interface/Button.h"
#include "Interface/SegmentedControl.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"

#include <QLocale>

using namespace platform;

// These names must match the strings that loadWindow gives to setAction, or a control's message
// finds no method.
PLATFORM_DEFINE_CLASS(VRNDashEditor, [](Class &cls) {
    cls.addAction(QStringLiteral("ok:"), &VRNDashEditor::ok);
    cls.addAction(QStringLiteral("cancel:"), &VRNDashEditor::cancel);
    cls.addAction(QStringLiteral("dashValueAction:"), &VRNDashEditor::dashValueAction);
    cls.addAction(QStringLiteral("dashScaleCheckboxAction:"),
                  &VRNDashEditor::dashScaleCheckboxAction);
    cls.addAction(QStringLiteral("dashCountMatrixAction:"), &VRNDashEditor::dashCountMatrixAction);
})

namespace {

// Tries the user's locale first and then the C locale, because setDashCount fills the fields with
// QString::number, which writes a decimal point whatever the locale. Text that neither accepts,
// such as an empty field, counts as 0.
double parseLength(const QString &text)
{
    bool ok = false;
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? value : 0;
}

} // namespace

void VRNDashEditor::init()
{
    WindowController::init();
    m_dash = VRNStrokeDash::defaultDash();
}

// Null leaves the editor without a pattern; the methods that edit the pattern check for that.
void VRNDashEditor::setDash(const VRNStrokeDashPtr &dash)
{
    m_dash = dash ? dash->copy() : nullptr;
}

void VRNDashEditor::loadWindow()
{
    auto window = create<Window>(Rect(0, 0, 420, 300), TitledWindowMask);
    window->setContentSize({420, 300});
    window->setTitle(QStringLiteral("Dash"));
    auto content = window->contentView();
    auto self = shared_from_this();
    for (int i = 0; i < 8; ++i) {
        // Fields are 44 wide at steps of 50, so the last one spans 362 to 406 and fits the 420
        // wide content.
        auto field = create<TextField>(Rect(12 + i * 50, 256, 44, 24));
        field->setPlaceholderString(i % 2 == 0 ? QStringLiteral("Dash") : QStringLiteral("Gap"));
        field->setTarget(self);
        field->setAction(QStringLiteral("dashValueAction:"));
        content->addSubview(field);
        m_fields[size_t(i)] = field;
    }
    m_countButtons = create<SegmentedControl>(Rect(12, 220, 160, 26));
    m_countButtons->setSegmentCount(4);
    for (int i = 0; i < 4; ++i)
        m_countButtons->setLabel(QString::number(2 * i + 2), i);
    m_countButtons->setTarget(self);
    m_countButtons->setAction(QStringLiteral("dashCountMatrixAction:"));
    content->addSubview(m_countButtons);
    m_scaleCheckbox = create<Button>(Rect(190, 220, 218, 26), QStringLiteral("Scale to line width"),
                                     ButtonType::Switch);
    m_scaleCheckbox->setTarget(self);
    m_scaleCheckbox->setAction(QStringLiteral("dashScaleCheckboxAction:"));
    content->addSubview(m_scaleCheckbox);
    m_editView = create<VRNDashEditView>(Rect(12, 64, 396, 146));
    content->addSubview(m_editView);
    // Has no target or action: notifyDelegate reads its state when the next change is reported.
    m_previewCheckbox =
        create<Button>(Rect(12, 18, 150, 26), QStringLiteral("Preview"), ButtonType::Switch);
    content->addSubview(m_previewCheckbox);
    auto cancelButton = create<Button>(Rect(236, 16, 84, 30), QStringLiteral("Cancel"));
    cancelButton->setTarget(self);
    cancelButton->setAction(QStringLiteral("cancel:"));
    cancelButton->setKeyEquivalentEscape(true);
    content->addSubview(cancelButton);
    auto okButton = create<Button>(Rect(324, 16, 84, 30), QStringLiteral("OK"));
    okButton->setTarget(self);
    okButton->setAction(QStringLiteral("ok:"));
    okButton->setKeyEquivalentReturn(true);
    content->addSubview(okButton);
    setWindow(window);
}

void VRNDashEditor::windowDidLoad()
{
    if (m_previewCheckbox)
        m_previewCheckbox->setState(1);
    if (m_editView)
        m_editView->setDelegate(this);
}

std::shared_ptr<VRNDashEditView> VRNDashEditor::editView()
{
    window();
    return m_editView;
}

std::shared_ptr<TextField> VRNDashEditor::lengthField(int index)
{
    window();
    return index >= 0 && index < 8 ? m_fields[size_t(index)] : nullptr;
}

std::shared_ptr<SegmentedControl> VRNDashEditor::countButtons()
{
    window();
    return m_countButtons;
}

std::shared_ptr<Button> VRNDashEditor::scaleCheckbox()
{
    window();
    return m_scaleCheckbox;
}

std::shared_ptr<Button> VRNDashEditor::previewCheckbox()
{
    window();
    return m_previewCheckbox;
}

void VRNDashEditor::beginSheetWithDash(const VRNStrokeDashPtr &dash, const WindowPtr &window,
                                       std::function<void(long)> completionHandler)
{
    PLATFORM_PARAMETER_ASSERT(window != nullptr);
    // A null dash keeps the one the editor already holds.
    if (dash)
        setDash(dash);
    reloadData();
    window->beginSheet(this->window(), std::move(completionHandler));
    // Reports the starting dash before any edit, so that a live preview matches the sheet from the
    // beginning.
    notifyDelegate();
}

void VRNDashEditor::reloadData()
{
    window();
    m_editView->setDash(m_dash);
    m_editView->setNeedsDisplay(true);
    if (!m_dash)
        return;
    setDashCount(m_dash->count());
    m_scaleCheckbox->setState(m_dash->scalesToLineWidth() ? 1 : 0);
}

// Lengths beyond the old pattern start at 1: the pattern 3, 2 raised to four lengths becomes 3, 2,
// 1, 1. Shrinking drops the tail for good, so raising the count again brings back ones, not the
// old values.
void VRNDashEditor::setDashCount(int count)
{
    window();
    if (!m_dash)
        return;
    count = std::clamp(count, 0, 8);
    double lengths[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < m_dash->count() && i < 8; ++i)
        lengths[i] = m_dash->lengthAtIndex(i);
    // An unchanged count skips the write, which lets reloadData and dashDidChange use this method
    // as a plain refresh. A pattern of 10 lengths is cut to 8 here, because the clamp made the
    // counts differ.
    if (count != m_dash->count())
        m_dash->setDashPattern(lengths, count);
    for (int i = 0; i < 8; ++i) {
        const bool used = i < count;
        m_fields[size_t(i)]->setStringValue(used ? QString::number(float(lengths[i])) : QString());
        m_fields[size_t(i)]->setEnabled(used);
    }
    // Maps 2, 4, 6 and 8 to segments 0 to 3. An odd count selects the next even label, so 3 gives
    // (3 - 1) / 2 = 1, labelled 4; a count of 0 selects the first segment.
    m_countButtons->setSelectedSegment(std::max(0, (count - 1) / 2));
    m_editView->setNeedsDisplay(true);
}

void VRNDashEditor::notifyDelegate()
{
    if (m_delegate && m_previewCheckbox && m_previewCheckbox->state() != 0)
        m_delegate->dashDidChange(*this);
}

void VRNDashEditor::endSheet(long code)
{
    auto sheet = window();
    // Without a parent the window is not attached as a sheet, and nothing happens.
    if (auto parent = sheet->sheetParent())
        parent->endSheet(sheet, code);
}

void VRNDashEditor::ok(Object *)
{
    endSheet(1);
}

void VRNDashEditor::cancel(Object *)
{
    endSheet(0);
}

// Reads all used fields again, not just the edited one, and keeps the number of lengths as it is.
void VRNDashEditor::dashValueAction(Object *)
{
    if (!m_dash)
        return;
    const int count = m_dash->count();
    double pattern[8] = {};
    for (int i = 0; i < count && i < 8; ++i)
        pattern[i] = parseLength(m_fields[size_t(i)]->stringValue());
    m_dash->setDashPattern(pattern, count);
    notifyDelegate();
    m_editView->setNeedsDisplay(true);
}

void VRNDashEditor::dashScaleCheckboxAction(Object *)
{
    if (!m_dash)
        return;
    m_dash->setScalesToLineWidth(m_scaleCheckbox->state() != 0);
    notifyDelegate();
    m_editView->setNeedsDisplay(true);
}

void VRNDashEditor::dashCountMatrixAction(Object *)
{
    // The inverse of the mapping in setDashCount: segment 0 gives 2 lengths, segment 3 gives 8.
    setDashCount(2 * m_countButtons->selectedSegment() + 2);
    notifyDelegate();
    m_editView->setNeedsDisplay(true);
}

void VRNDashEditor::dashDidChange(VRNDashEditView &)
{
    // The count is passed back unchanged, so this just refreshes the fields from the pattern.
    if (m_dash)
        setDashCount(m_dash->count());
    notifyDelegate();
}
