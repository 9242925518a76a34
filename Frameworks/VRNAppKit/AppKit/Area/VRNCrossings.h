#pragma once

#include "AppKit/Area/VRNCurve.h"

#include <QString>

#include <memory>
#include <vector>

class VRNPathIteratorProtocol;

// Accumulates, for one rectangle, the vertical stretches over which outline
// pieces pass wholly to its left; an outline entering the rectangle stops the
// accumulation. The variants combine the stretches by their winding rule.
class VRNCrossings
{
public:
    VRNCrossings(double xlo, double ylo, double xhi, double yhi);
    virtual ~VRNCrossings();

    template <class T>
    static std::unique_ptr<T> createWithXlo(double xlo, double ylo, double xhi, double yhi)
    {
        return std::make_unique<T>(xlo, ylo, xhi, yhi);
    }

    // Even-odd accumulation of the pieces of an area, in area order; null as
    // soon as a piece enters the rectangle. A broken piece (an internal error
    // of the curve arithmetic) is logged and also answers null.
    static std::unique_ptr<VRNCrossings> findCrossingsForCurves(const VRNCurveList &curves,
                                                                double xlo, double ylo, double xhi,
                                                                double yhi);
    // Accumulation of an outline under the iterator's winding rule; null when
    // the outline enters the rectangle (or, logged, on an internal error).
    static std::unique_ptr<VRNCrossings>
    findCrossingsForPathIterator(VRNPathIteratorProtocol &iterator, double xlo, double ylo,
                                 double xhi, double yhi);

    double xLo() const { return m_xlo; }
    double yLo() const { return m_ylo; }
    double xHi() const { return m_xhi; }
    double yHi() const { return m_yhi; }

    // Records a stretch passing left of the rectangle; ignored when
    // ystart >= yend.
    virtual void recordYStart(double ystart, double yend, qint64 direction);
    // Whether the recorded stretches cover [ystart, yend] under the rule.
    virtual bool coversYStart(double ystart, double yend) const;
    bool isEmpty() const { return m_limit == 0; }
    QString description() const;

    // The valid (lo, hi) pairs, in ascending order.
    std::vector<double> ranges() const;

    // Each answers true when the segment enters the rectangle.
    bool accumulateLine(double x0, double y0, double x1, double y1);
    bool accumulateLine(double x0, double y0, double x1, double y1, qint64 direction);
    bool accumulateCubic(double x0, double y0, const double *coords);

protected:
    // Number of valid entries of m_yRanges (always even); entries beyond are
    // stale.
    qint64 m_limit = 0;
    std::vector<double> m_yRanges;

private:
    double m_xlo, m_ylo, m_xhi, m_yhi;
    VRNCurveList m_tmpArray;
};
