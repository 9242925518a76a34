#pragma once

#include "AppKit/GenericEditorSystem/VRNDocumentRulerView.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"

#include <QList>
#include <QString>

class KPLDocView;
class KPLSheetView;

namespace platform {
class ScrollView;
}
class VRNMultiRulerView;

// The client of a scroll view's rulers that takes presses in them (the
// scroll view's document view, when it adopts this): a layout view starts a
// guide there.
class VRNRulerViewDelegate
{
public:
    virtual ~VRNRulerViewDelegate() = default;
    virtual void rulerViewHandleMouseDown(VRNMultiRulerView &ruler,
                                          const platform::Event &event) = 0;
};

// The ruler of a document editor. It keeps its own table of units (the four
// standard ones and the five application unit types, by identifier) and draws
// its own marks: a horizontal ruler one scale whose zero lies at the origin
// offset, a vertical ruler one scale per visible sheet of the inner document
// view, each starting at its sheet's top, with the gaps between sheets filled
// with the scroll view's background colour. Marks stay at least 5 ruler
// points apart and labels at least 40, whatever the magnification.
//
// The ruler is flipped; the rule area lies between the baseline and
// baseline + rule thickness across the ruler. The scroll view that makes the
// ruler owns it; the ruler holds the scroll view weakly.
class VRNMultiRulerView : public VRNDocumentRulerView
{
    PLATFORM_OBJECT(VRNMultiRulerView, VRNDocumentRulerView)

    enum Orientation { Horizontal = 0, Vertical = 1 };
    static constexpr double DefaultRuleThickness = 16;

    VRNMultiRulerView() = default;
    // The frame's thickness follows the rule thickness and the room reserved
    // for markers.
    VRNMultiRulerView(const std::shared_ptr<platform::ScrollView> &scrollView,
                      Orientation orientation);

    // Enters (or replaces) a unit in the class-wide table; rulers set to the
    // name afterwards use it. Both cycles must be non-empty, the step-up
    // factors above 1 and the step-down factors between 0 and 1 (exclusive),
    // else the scales could never settle: invalid-argument exception.
    static void registerUnitWithName(const QString &name, const QString &abbreviation,
                                     double unitToPointsConversionFactor,
                                     const QList<float> &stepUpCycle,
                                     const QList<float> &stepDownCycle);
    static std::optional<VRNRulerUnit> registeredUnit(const QString &name);

    Orientation orientation() const { return isHorizontal() ? Horizontal : Vertical; }
    std::shared_ptr<platform::ScrollView> scrollView() const { return m_scrollView.lock(); }

    // An unregistered name raises the invalid-argument exception
    // "Unknown measurement unit <name>" and keeps the current unit.
    void setMeasurementUnits(const QString &unitName);
    QString measurementUnits() const { return m_unit.unitName; }

    // Where the scale's zero lies, in the document view's coordinates along
    // the ruler (horizontal rulers; vertical ones start at each sheet).
    double originOffset() const { return m_originOffset; }
    void setOriginOffset(double offset);
    double ruleThickness() const { return m_ruleThickness; }
    void setRuleThickness(double thickness);
    double reservedThicknessForMarkers() const { return m_reservedThicknessForMarkers; }
    void setReservedThicknessForMarkers(double thickness);
    // Across the ruler: where the rule area begins.
    double baselineLocation() const { return m_reservedThicknessForMarkers; }
    double requiredThickness() const { return m_ruleThickness + m_reservedThicknessForMarkers; }

    // A press goes to the scroll view's document view when that is a ruler
    // delegate, else along the responder chain.
    void mouseDown(const platform::Event &event) override;

    // Drops the cached spacing; the next drawing computes it again.
    void invalidateHashMarks();

    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
    void drawHashMarksAndLabelsInRect(const platform::Rect &rect,
                                      platform::GraphicsContext &context);
    void drawHashMarksAndLabelsForSheetView(const KPLSheetView *sheet, const platform::Rect &rect,
                                            platform::GraphicsContext &context);
    void drawRulerSeparatorForSheetView(const KPLSheetView &sheet, const platform::Rect &rect,
                                        platform::GraphicsContext &context);

    // The spacing of the scale for the current magnification (made valid on
    // demand). False, with nothing cached, when one unit has no positive
    // length on the ruler (no document view, a collapsed view, a unit of 0):
    // nothing is drawn then.
    bool verifyCachedValues();
    double markDistance() const { return m_markDistance; }
    double labelDistance() const { return m_labelDistance; }
    qint64 marksToBigMark() const { return m_marksToBigMark; }
    qint64 marksToMidMark() const { return m_marksToMidMark; }
    qint64 marksToLabel() const { return m_marksToLabel; }
    double unitToRuler() const { return m_unitToRuler; }
    QString labelFormat() const { return m_labelFormat; }
    // The factor by which the spacing grows at step index k (k >= 1 from the
    // step-up cycle, k <= 0 the inverse of the step-down cycle).
    double stepForIndex(qint64 k) const;

    // The inner document view of the scroll view's document view, when that
    // view shows one.
    KPLDocView *innerDocumentView() const;

private:
    double currentUnitToRuler() const;

    VRNRulerUnit m_unit;
    bool m_cacheIsValid = false;
    double m_markDistance = 0;
    double m_labelDistance = 0;
    qint64 m_marksToBigMark = 1;
    qint64 m_marksToMidMark = 1;
    qint64 m_marksToLabel = 1;
    double m_unitToRuler = 0;
    QString m_labelFormat;

    std::weak_ptr<platform::ScrollView> m_scrollView;
    double m_originOffset = 0;
    double m_ruleThickness = DefaultRuleThickness;
    double m_reservedThicknessForMarkers = 0;
};
