#pragma once

#include "Documents/PrintInfo.h"
#include "Geometry/Rect.h"

#include <QtGlobal>

// Marks mask bits.
enum VRNPrintMarksMask : quint64 {
    VRNPrintCutMarks = 0x1,
    VRNPrintBleedMarks = 0x2,
    VRNPrintCropMarks = 0x4,
    VRNPrintColorBars = 0x8,
    VRNPrintGreyBars = 0x10, // either bar bit draws both rows
    VRNPrintInfoLine = 0x20,
    VRNPrintAllMarks = 0x3F,
};

// Which printer's marks a sheet carries around its page and how far the
// printed area reaches beyond the page: the marks mask, whether marks are
// printed at all, the marks' length, offset and line width, and the four
// bleeds, all in points.
//
// Rectangles used as four margins (bleedArea, pageMarkArea) hold
// left = x, top = y (the minimum-y side), right = width and
// bottom = height (the maximum-y side, where the info line goes).
class VRNPrintMarksInfo
{
public:
    // Invisible, no marks, length 10, offset 4, line width 0.25, bleeds 4.
    VRNPrintMarksInfo() = default;
    // The document's (not the cover's) settings of the print info; a missing
    // key reads as 0 (NO). Values that are not finite, negative or beyond
    // maximumExtent are clamped, with one logged warning per value.
    explicit VRNPrintMarksInfo(const platform::PrintInfo &printInfo);

    // Longest length, offset or bleed accepted, in points (two metres).
    static constexpr double maximumExtent = 5669.0;
    // Widest mark line accepted, in points.
    static constexpr double maximumLineWidth = 72.0;

    quint64 marksMask() const { return m_mask; }
    void setMarksMask(quint64 mask) { m_mask = mask; }
    bool marksVisible() const { return m_visible; }
    void setMarksVisible(bool visible) { m_visible = visible; }
    double marksLength() const { return m_length; }
    void setMarksLength(double length);
    double marksOffset() const { return m_offset; }
    void setMarksOffset(double offset);
    double marksLineWidth() const { return m_lineWidth; }
    void setMarksLineWidth(double width);
    double leftBleed() const { return m_leftBleed; }
    void setLeftBleed(double bleed);
    double topBleed() const { return m_topBleed; }
    void setTopBleed(double bleed);
    double rightBleed() const { return m_rightBleed; }
    void setRightBleed(double bleed);
    double bottomBleed() const { return m_bottomBleed; }
    void setBottomBleed(double bleed);

    // The bleeds as margins.
    platform::Rect bleedArea() const
    {
        return {m_leftBleed, m_topBleed, m_rightBleed, m_bottomBleed};
    }
    // The margins that bleed, marks and info line need on each side: the
    // bleeds when no mark is printed; otherwise on each side the larger of
    // the bleed and the marks' extent (cut or bleed marks L + O, crop marks
    // 2L + O, colour bars and the info line O alone), the info line adding L
    // at the bottom.
    platform::Rect pageMarkArea() const;
    // A rectangle grown by the margins (left and top move its origin).
    static platform::Rect growRect(const platform::Rect &rect, const platform::Rect &margins);

    friend bool operator==(const VRNPrintMarksInfo &, const VRNPrintMarksInfo &) = default;

private:
    quint64 m_mask = 0;
    bool m_visible = false;
    double m_length = 10.0;
    double m_offset = 4.0;
    double m_lineWidth = 0.25;
    double m_leftBleed = 4.0;
    double m_topBleed = 4.0;
    double m_rightBleed = 4.0;
    double m_bottomBleed = 4.0;
};

// Hashes exactly the values that equality compares.
size_t qHash(const VRNPrintMarksInfo &info, size_t seed = 0);
