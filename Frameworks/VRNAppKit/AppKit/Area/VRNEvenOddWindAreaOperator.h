/*
 * Gives the sweep a rule based on the parity of crossings alone, whichever operand an edge comes
 * from; newRow must precede each band.
 */
#pragma once

#include "AppKit/Area/VRNGenericAreaOperator.h"

// Normalises one outline under the even-odd rule.
class VRNEvenOddWindAreaOperator : public VRNGenericAreaOperator
{
public:
    static std::unique_ptr<VRNEvenOddWindAreaOperator> createOperator()
    {
        return std::make_unique<VRNEvenOddWindAreaOperator>();
    }

    void newRow() override;
    qint64 classifyEdge(const VRNEdge &edge) override;
    qint64 getState() const override;

private:
    bool m_inside = false;
};
