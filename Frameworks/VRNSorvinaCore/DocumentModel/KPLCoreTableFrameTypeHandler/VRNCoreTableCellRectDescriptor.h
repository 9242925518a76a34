#pragma once

#include "DocumentModel/KPLCoreTableFrameTypeHandler/KPLCoreTableFrameTypeHandler.h"

#include "AppKit/GeometryContainers/VRNRectArray.h"

#include <mutex>

class VRNCoreTableCellRectDescriptor;
using VRNCoreTableCellRectDescriptorPtr = std::shared_ptr<VRNCoreTableCellRectDescriptor>;

// Index rectangles of a table turned into matrices of its cells, one
// VRNObjectMatrix per rectangle, in order (the input of commands that work
// on selected cells). Holds the table and its handler.
class VRNCoreTableCellRectDescriptor : public platform::Object
{
    PLATFORM_OBJECT(VRNCoreTableCellRectDescriptor, platform::Object)

    VRNCoreTableCellRectDescriptor() = default;

    static VRNCoreTableCellRectDescriptorPtr
    descriptorWithCellRectArray(const VRNRectArray &cellRects, const KPLRepresentationPtr &table,
                                const std::shared_ptr<KPLCoreTableFrameTypeHandler> &handler);
    static VRNCoreTableCellRectDescriptorPtr
    descriptorWithCellRect(const platform::Rect &cellRect, const KPLRepresentationPtr &table,
                           const std::shared_ptr<KPLCoreTableFrameTypeHandler> &handler);
    void initWithCellRectArray(const VRNRectArray &cellRects, const KPLRepresentationPtr &table,
                               const std::shared_ptr<KPLCoreTableFrameTypeHandler> &handler);

    // A copy, taken under the descriptor's lock.
    QList<std::shared_ptr<VRNObjectMatrix>> arrayOfCellMatrices() const;
    KPLRepresentationPtr tableContentRepresentation() const;
    std::shared_ptr<KPLCoreTableFrameTypeHandler> typeHandler() const;

private:
    mutable std::mutex m_lock;
    KPLRepresentationPtr m_tableContentRepresentation;
    std::shared_ptr<KPLCoreTableFrameTypeHandler> m_typeHandler;
    QList<std::shared_ptr<VRNObjectMatrix>> m_cellMatrices;
};
