/*
 * Tracks whether a row is currently inside the outline; newRow must run before the first edge of a
 * row, or the old sum carries over.
 */
#pragma once

#include "AppKit/Area/VRNGenericAreaOperator.h"

// Normalises one outline under the non-zero winding rule.
class VRNNonZeroWindAreaOperator : public VRNGenericAreaOperator
{
public:
    static std::unique_ptr<VRNNonZeroWindAreaOperator> createOperator()
    {
        return std::make_unique<VRNNonZeroWindAreaOperator>();
    }

    void newRow() override;
    qint64 classifyEdge(const VRNEdge &edge) override;
    qint64 getState() const override;

private:
    qint64 m_count = 0;
};
