/*
 * Builds the form for a page range and checks what was typed when it is committed. The fields
 * count pages from 1 while the stored range counts from 0, so setRange adds one on the way out and
 * commitEditing takes one off on the way in. The page count must be set before commitEditing: with
 * the initial count of 0 any range is refused as past the end.
 */
#include "Dialogs/VRNEditPDFDialog/VRNRemovePDFPagesDialog.h"

#include "VRNSorvinaAppKit.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNNumberField/VRNNumberFormatter.h"

#include "Interface/Alert.h"

#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNRemovePDFPagesDialog, [](Class &) {})

namespace {

constexpr double RemovePDFPagesWidth = 360;
constexpr double RemovePDFPagesHeight = 100;

QString removePDFPagesText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNEditPDFDialogAdditional"));
}

// Lets loadView give y from the top edge while the view's own y runs from the bottom: y 12 with
// height 24 becomes 100 - 12 - 24 = 64.
Rect removePDFPagesFrame(double x, double y, double width, double height)
{
    return Rect(x, RemovePDFPagesHeight - y - height, width, height);
}

std::shared_ptr<TextField> addRemovePDFPagesLabel(View &view, const QString &title,
                                                  const Rect &frame)
{
    auto label = create<TextField>(frame);
    label->setStringValue(title);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    view.addSubview(label);
    return label;
}

} // namespace

void VRNRemovePDFPagesDialog::loadView()
{
    setTitle(removePDFPagesText(QStringLiteral("RemovePagesTitle")));
    auto content = create<View>(Rect(0, 0, RemovePDFPagesWidth, RemovePDFPagesHeight));
    setView(content);
    auto field = [&](const Rect &frame) {
        auto made = create<VRNNumberField>(frame);
        made->numberFormatter()->setMinimumFractionDigits(0);
        made->numberFormatter()->setMaximumFractionDigits(0);
        made->setMinimum(1);
        content->addSubview(made);
        return made;
    };
    addRemovePDFPagesLabel(*content, removePDFPagesText(QStringLiteral("RemoveFrom")),
                           removePDFPagesFrame(16, 14, 90, 22));
    m_from = field(removePDFPagesFrame(110, 12, 70, 24));
    addRemovePDFPagesLabel(*content, removePDFPagesText(QStringLiteral("RemoveTo")),
                           removePDFPagesFrame(190, 14, 70, 22));
    m_to = field(removePDFPagesFrame(264, 12, 70, 24));
    m_countLabel = addRemovePDFPagesLabel(*content, {}, removePDFPagesFrame(16, 46, 330, 20));
    m_errorLabel = addRemovePDFPagesLabel(*content, {}, removePDFPagesFrame(16, 70, 330, 20));
}

void VRNRemovePDFPagesDialog::setPageCount(quint64 count)
{
    // Makes sure loadView has run, since the fields and labels used below are created there.
    view();
    m_pageCount = count;
    // Kept at 1 or more so that the maximum does not drop below the fields' minimum of 1 when the
    // count is 0.
    for (const auto &field : {m_from, m_to})
        field->setMaximum(double(std::max<quint64>(count, 1)));
    m_countLabel->setStringValue(
        removePDFPagesText(QStringLiteral("PageOfPages")).arg(qulonglong(count)));
}

void VRNRemovePDFPagesDialog::setRange(quint64 fromPage, quint64 toPage)
{
    view();
    m_fromPage = fromPage;
    m_toPage = toPage;
    m_from->setIntegerValue(long(fromPage + 1));
    m_to->setIntegerValue(long(toPage + 1));
    m_errorLabel->setStringValue({});
}

// Stores the range and returns true, or shows the reason in the error label, beeps and returns
// false with the stored range unchanged. With 5 pages, "4 to 2" is read as indexes 3 and 1,
// swapped to 1 and 3, and accepted; "1 to 5" is refused because no page would be left.
bool VRNRemovePDFPagesDialog::commitEditing()
{
    // A typed number is taken first.
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    // Raised to 1 before the subtraction, so a field holding 0 or less gives index 0 and not a
    // huge unsigned number.
    quint64 from = quint64(std::max(1L, m_from->integerValue()) - 1);
    quint64 to = quint64(std::max(1L, m_to->integerValue()) - 1);
    if (to < from)
        std::swap(from, to);
    QString refusal;
    if (to >= m_pageCount)
        refusal = removePDFPagesText(QStringLiteral("RemovePagesBeyondEnd"));
    else if (from == 0 && to + 1 == m_pageCount)
        refusal = removePDFPagesText(QStringLiteral("RemovePagesEveryPage"));
    if (!refusal.isEmpty()) {
        m_errorLabel->setStringValue(refusal);
        beep();
        return false;
    }
    // Writes the ordered range back to the fields and clears an earlier refusal.
    setRange(from, to);
    return true;
}
