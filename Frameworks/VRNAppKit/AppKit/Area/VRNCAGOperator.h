#pragma once

#include "AppKit/Area/VRNGenericAreaOperator.h"

// Combines two normalised areas: tracks whether a point of the band lies in the
// left operand, the right one and the result.
class VRNCAGOperator : public VRNGenericAreaOperator
{
public:
    void newRow() override;
    qint64 classifyEdge(const VRNEdge &edge) override;
    qint64 getState() const override;

    // Whether a point inside the given operands lies in the result.
    virtual bool newClassificationInLeft(bool inLeft, bool inRight) const;

private:
    bool m_inLeft = false;
    bool m_inRight = false;
    bool m_inResult = false;
};
