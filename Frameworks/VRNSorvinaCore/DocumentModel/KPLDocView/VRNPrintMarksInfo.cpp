/*
 * Reads printer's marks settings from a print info and turns them into page margins. Each stored
 * number goes through storedNumber, which turns missing or non-numeric entries into 0, and then
 * through a setter, where clampedMarkValue forces it into range. The margin and hash code can
 * therefore rely on finite, non-negative lengths. pageMarkArea combines the mask, the visibility
 * flag, length, offset and bleeds into four margins, which growRect can add around a rectangle.
 */
#include "VRNPrintMarksInfo.h"

#include "DocumentSystem/VRNPrintInfoAttributes/VRNPrintInfoAttributes.h"

#include "Runtime/Log.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// A value within 0..maximum; anything else is clamped into it and logged,
// naming what was wrong.
double clampedMarkValue(double value, double maximum, const char *what)
{
    if (std::isfinite(value) && value >= 0 && value <= maximum)
        return value;
    // Infinity is told apart by its sign: positive infinity becomes the maximum, negative infinity
    // 0. NaN fails the comparison with 0 and so also becomes 0. A finite -3 gives 0, and 6000
    // against a maximum of 5669 gives 5669.
    const double clamped =
        !std::isfinite(value) ? (value > 0 ? maximum : 0.0) : std::clamp(value, 0.0, maximum);
    platform::log(QStringLiteral("Print marks: %1 of %2 is out of range; %3 is used instead.")
                      .arg(QLatin1String(what))
                      .arg(value)
                      .arg(clamped));
    return clamped;
}

double storedNumber(const platform::PrintInfo &printInfo, const QString &key)
{
    const QVariant value = printInfo.value(key);
    if (!value.isValid())
        return 0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || value.typeId() == QMetaType::QString) {
        platform::log(
            QStringLiteral("Print marks: the setting %1 is no number; 0 is used.").arg(key));
        return 0;
    }
    return number;
}

} // namespace

VRNPrintMarksInfo::VRNPrintMarksInfo(const platform::PrintInfo &printInfo)
{
    m_mask = printInfo.value(VRNPrintMarksMaskAttributeName).toULongLong();
    m_visible = printInfo.value(VRNPrintMarksAttributeName).toBool();
    // The setters apply the range limits here too. A missing key stores 0, replacing the member's
    // default: without a length entry the length is 0, not 10.
    setMarksLength(storedNumber(printInfo, VRNPrintMarksLengthAttributeName));
    setMarksOffset(storedNumber(printInfo, VRNPrintMarksOffsetAttributeName));
    setMarksLineWidth(storedNumber(printInfo, VRNPrintMarksLineWidthAttributeName));
    setTopBleed(storedNumber(printInfo, VRNPrintBleedTopOffsetAttributeName));
    setBottomBleed(storedNumber(printInfo, VRNPrintBleedBottomOffsetAttributeName));
    setLeftBleed(storedNumber(printInfo, VRNPrintBleedLeftOffsetAttributeName));
    setRightBleed(storedNumber(printInfo, VRNPrintBleedRightOffsetAttributeName));
}

void VRNPrintMarksInfo::setMarksLength(double length)
{
    m_length = clampedMarkValue(length, maximumExtent, "the marks' length");
}

void VRNPrintMarksInfo::setMarksOffset(double offset)
{
    m_offset = clampedMarkValue(offset, maximumExtent, "the marks' offset");
}

void VRNPrintMarksInfo::setMarksLineWidth(double width)
{
    m_lineWidth = clampedMarkValue(width, maximumLineWidth, "the marks' line width");
}

void VRNPrintMarksInfo::setLeftBleed(double bleed)
{
    m_leftBleed = clampedMarkValue(bleed, maximumExtent, "the left bleed");
}

void VRNPrintMarksInfo::setTopBleed(double bleed)
{
    m_topBleed = clampedMarkValue(bleed, maximumExtent, "the top bleed");
}

void VRNPrintMarksInfo::setRightBleed(double bleed)
{
    m_rightBleed = clampedMarkValue(bleed, maximumExtent, "the right bleed");
}

void VRNPrintMarksInfo::setBottomBleed(double bleed)
{
    m_bottomBleed = clampedMarkValue(bleed, maximumExtent, "the bottom bleed");
}

platform::Rect VRNPrintMarksInfo::pageMarkArea() const
{
    // With an empty mask or hidden marks, length and offset play no part and only the bleeds
    // count.
    if (m_mask == 0 || !m_visible)
        return bleedArea();
    const bool lineMarks = m_mask & (VRNPrintCutMarks | VRNPrintBleedMarks);
    double extent = lineMarks ? m_length : 0.0;
    extent += m_offset;
    // Crop marks lie outside the line marks. With length 10 and offset 4, cut and crop marks
    // together give 10 + 4 + 10 = 24, and crop marks alone give 4 + 20 = 24. The info line then
    // raises the bottom to 34.
    if (m_mask & VRNPrintCropMarks)
        extent += lineMarks ? m_length : 2 * m_length;
    const double bottom = (m_mask & VRNPrintInfoLine) ? extent + m_length : extent;
    return {std::max(m_leftBleed, extent), std::max(m_topBleed, extent),
            std::max(m_rightBleed, extent), std::max(m_bottomBleed, bottom)};
}

platform::Rect VRNPrintMarksInfo::growRect(const platform::Rect &rect,
                                           const platform::Rect &margins)
{
    // The margins' width and height are the right and bottom margins, so each dimension grows by
    // both of its sides. A 100 by 200 rectangle at 0, 0 with margins of 4 becomes 108 by 208 at
    // -4, -4.
    return {rect.minX() - margins.minX(), rect.minY() - margins.minY(),
            rect.width() + margins.minX() + margins.width(),
            rect.height() + margins.minY() + margins.height()};
}

size_t qHash(const VRNPrintMarksInfo &info, size_t seed)
{
    // A member added to the class joins the defaulted equality by itself but has to be added here
    // by hand.
    return qHashMulti(seed, info.leftBleed(), info.topBleed(), info.rightBleed(),
                      info.bottomBleed(), info.marksMask(), info.marksVisible(), info.marksLength(),
                      info.marksOffset(), info.marksLineWidth());
}
