/*
 * Walks a range of view indices and builds one sheet for each successful call of nextObject(). If
 * the host knows a view's bounds beforehand, the sheet gets a builder that makes the view later;
 * otherwise the view is made at once and added. Print marks are asked for next, since their area
 * sets the least margins of the work area, which then goes to the sheet and its content.
 */
#include "VRNLayoutPageListSheetViewEnumerator.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLDocView/VRNImposingController.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"

#include <algorithm>

VRNLayoutPageListSheetViewEnumerator::VRNLayoutPageListSheetViewEnumerator(
    const platform::ObjectPtr &host, std::shared_ptr<KPLDocView> view, QVariantMap attributes)
    : m_host(host), m_view(std::move(view)), m_attributes(std::move(attributes))
{
    if (VRNKPLDocViewImposingProtocol *imposing = this->host())
        m_numberOfViews = imposing->numberOfViewsToImpose();
    // A given range is taken as it stands, not clipped to the number of views.
    const QVariant range = m_attributes.value(VRNImposingRange);
    m_range = range.canConvert<platform::Range>() && range.isValid()
                  ? range.value<platform::Range>()
                  : platform::Range{0, qint64(m_numberOfViews)};
}

VRNKPLDocViewImposingProtocol *VRNLayoutPageListSheetViewEnumerator::host() const
{
    return dynamic_cast<VRNKPLDocViewImposingProtocol *>(m_host.lock().get());
}

std::shared_ptr<KPLSheetView> VRNLayoutPageListSheetViewEnumerator::nextObject()
{
    // NotFound marks a pass that has not started; the first call moves to the start of the range.
    if (m_nextIndex == platform::Range::NotFound)
        m_nextIndex = m_range.location;
    // The range ends at its location plus its length.
    const qint64 end = m_range.location + m_range.length;
    VRNKPLDocViewImposingProtocol *imposing = host();
    // The end is exclusive: location 2 with length 3 gives the indices 2, 3 and 4.
    if (m_nextIndex >= end || m_nextIndex < 0 || !imposing)
        return nullptr;
    const bool percentage = m_attributes.value(VRNSheetBorderIsPercentageValue).toBool();
    const QRectF border = m_attributes.value(VRNSheetBorderAttributeName).toRectF();
    const double firstAndLast =
        m_attributes.value(VRNSheetBorderHeightForFirstAndLastSheet).toDouble();

    const quint64 index = quint64(m_nextIndex);
    // With the bounds known beforehand, the view is made when the sheet is
    // first needed; otherwise now.
    const std::optional<platform::Rect> known = imposing->boundsOfViewToBeImposedForIndex(index);
    std::shared_ptr<KPXAbstractView> imposed;
    if (!known) {
        imposed = imposing->viewToBeImposedForIndex(index, m_view);
        if (!imposed)
            return nullptr;
    }
    const platform::Rect bounds = known ? *known : imposed->pathBounds();
    auto sheet = KPLSheetView::sheetViewWithBounds(bounds, nullptr);
    if (imposed)
        sheet->addSubview(imposed);
    KPLSheetView::ContentBuilder builder;
    if (known) {
        // The builder captures weak pointers so that a sheet waiting for its content keeps neither
        // the host nor the document view alive. If either is gone, it yields null.
        const std::weak_ptr<platform::Object> host = m_host;
        const std::weak_ptr<KPLDocView> view = m_view;
        builder = [host, view, index]() -> std::shared_ptr<KPXAbstractView> {
            auto *imposingHost = dynamic_cast<VRNKPLDocViewImposingProtocol *>(host.lock().get());
            const std::shared_ptr<KPLDocView> root = view.lock();
            return imposingHost && root ? imposingHost->viewToBeImposedForIndex(index, root)
                                        : nullptr;
        };
        // The marks may depend on what the sheet shows (a cover spread gets
        // the cover's): a question about that makes the content now.
        sheet->setContentBuilder(builder, std::nullopt);
    }
    const std::optional<VRNPrintMarksInfo> marks =
        imposing->printMarksInfoForImposedObject(sheet, index);
    sheet->setPrintMarksInfo(marks);
    const platform::Rect markArea = marks ? marks->pageMarkArea() : platform::Rect();

    // First and last refer to the range, not to the document. In a range of one view the sheet is
    // both, so its top and its bottom both take the special height.
    const bool first = m_nextIndex == m_range.location;
    const bool last = m_nextIndex == end - 1;
    std::optional<platform::Rect> workArea;
    // The rectangle carries margins, so this tests the right and bottom ones. A missing border
    // reads as an empty rectangle and leaves the sheet without a work area.
    if (border.width() > 0 && border.height() > 0) {
        double left = border.x(), top = first ? firstAndLast : border.y();
        double right = border.width(), bottom = last ? firstAndLast : border.height();
        // Side margins are percentages of the width, top and bottom ones of the height, the
        // special first and last height included. For bounds of 600 by 800, a left of 10 becomes
        // 60 and a top of 10 becomes 80.
        if (percentage) {
            left = left * bounds.width() / 100;
            right = right * bounds.width() / 100;
            top = top * bounds.height() / 100;
            bottom = bottom * bounds.height() / 100;
        }
        // The result also holds four margins in the order left, top, right, bottom. Each is raised
        // to the matching mark margin if that is larger: a left of 60 against marks of 75 gives
        // 75.
        workArea =
            platform::Rect{std::max(left, markArea.minX()), std::max(top, markArea.minY()),
                           std::max(right, markArea.width()), std::max(bottom, markArea.height())};
        if (imposed)
            imposed->setWorkArea(*workArea);
        sheet->setWorkArea(*workArea);
    }
    if (known) {
        // The question about the marks may already have made the content. If not, the builder is
        // set again, now with the work area; if so, the existing subviews receive it directly.
        if (sheet->hasPendingContent())
            sheet->setContentBuilder(builder, workArea);
        else if (workArea)
            for (const KPXAbstractViewPtr &content : sheet->subviews())
                content->setWorkArea(*workArea);
    }
    // The position moves only when a sheet is returned, so after a missing view the next call
    // tries the same index again.
    ++m_nextIndex;
    return sheet;
}
