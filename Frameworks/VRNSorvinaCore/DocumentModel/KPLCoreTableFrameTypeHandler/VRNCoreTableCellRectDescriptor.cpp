/*
 * Resolves index rectangles into cell matrices once, when the descriptor is initialised, and
 * afterwards only hands out what it stored. Both factories end in initWithCellRectArray, which
 * asks the handler for one matrix per rectangle. One mutex guards all the fields, but two getter
 * calls take it separately, so an initialisation on another thread can fall between them.
 */
#include "VRNCoreTableCellRectDescriptor.h"

PLATFORM_DEFINE_CLASS(VRNCoreTableCellRectDescriptor, [](platform::Class &c) { c.setVersion(1); })

VRNCoreTableCellRectDescriptorPtr VRNCoreTableCellRectDescriptor::descriptorWithCellRectArray(
    const VRNRectArray &cellRects, const KPLRepresentationPtr &table,
    const std::shared_ptr<KPLCoreTableFrameTypeHandler> &handler)
{
    auto descriptor = platform::create<VRNCoreTableCellRectDescriptor>();
    descriptor->initWithCellRectArray(cellRects, table, handler);
    return descriptor;
}

VRNCoreTableCellRectDescriptorPtr VRNCoreTableCellRectDescriptor::descriptorWithCellRect(
    const platform::Rect &cellRect, const KPLRepresentationPtr &table,
    const std::shared_ptr<KPLCoreTableFrameTypeHandler> &handler)
{
    const auto rects = VRNRectArray::rectArray();
    rects->addRect(cellRect);
    return descriptorWithCellRectArray(*rects, table, handler);
}

void VRNCoreTableCellRectDescriptor::initWithCellRectArray(
    const VRNRectArray &cellRects, const KPLRepresentationPtr &table,
    const std::shared_ptr<KPLCoreTableFrameTypeHandler> &handler)
{
    // The lock stays held while the handler builds the matrices, and std::mutex is not recursive,
    // so cellMatrixForCellRect must not call back into this descriptor.
    std::lock_guard guard(m_lock);
    m_tableContentRepresentation = table;
    m_typeHandler = handler;
    // Cleared before the null check, so initialising again without a table or handler leaves an
    // empty list instead of the former matrices.
    m_cellMatrices.clear();
    if (!table || !handler)
        return;
    for (const platform::Rect &cellRect : cellRects.rects())
        m_cellMatrices << handler->cellMatrixForCellRect(cellRect, *table);
}

QList<std::shared_ptr<VRNObjectMatrix>> VRNCoreTableCellRectDescriptor::arrayOfCellMatrices() const
{
    std::lock_guard guard(m_lock);
    return m_cellMatrices;
}

KPLRepresentationPtr VRNCoreTableCellRectDescriptor::tableContentRepresentation() const
{
    std::lock_guard guard(m_lock);
    return m_tableContentRepresentation;
}

std::shared_ptr<KPLCoreTableFrameTypeHandler> VRNCoreTableCellRectDescriptor::typeHandler() const
{
    std::lock_guard guard(m_lock);
    return m_typeHandler;
}
