/*
 * Implements a table cell that stores its own bounds, type and flags and treats its first
 * sub-representation as its content. Initialization clears the three fields before bounds are
 * assigned, and resizing goes through the path bounds so that the cell stays centred on its
 * origin. Copying, encoding and decoding each let the base class work first and then carry the
 * three fields, so a new field needs a place in init and in all three of them.
 */
#include "KPLTableCellRepresentation.h"

#include "Categories/GeometryExtensions.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(KPLTableCellRepresentation, [](platform::Class &c) { c.setVersion(1); })

namespace {

const QString boundsKey = QStringLiteral("bounds");
const QString cellFlagsKey = QStringLiteral("cellflags");
const QString cellTypeKey = QStringLiteral("celltype");

} // namespace

void KPLTableCellRepresentation::init()
{
    KPLContentRepresentation::init();
    m_bounds = platform::Rect();
    m_cellFlags = 0;
    m_cellType = 0;
}

void KPLTableCellRepresentation::initWithBounds(const platform::Rect &bounds)
{
    init();
    initWithContent(nullptr, nullptr, nullptr);
    // The bounds are assigned last because init resets them to an empty rectangle.
    m_bounds = bounds;
}

KPLTableCellRepresentationPtr
KPLTableCellRepresentation::tableCellRepresentationWithBounds(const platform::Rect &bounds)
{
    auto cell = std::make_shared<KPLTableCellRepresentation>();
    cell->initWithBounds(bounds);
    return cell;
}

QString KPLTableCellRepresentation::controllerClassName() const
{
    return QStringLiteral("KPLTableCellController");
}

void KPLTableCellRepresentation::setBounds(const platform::Rect &bounds, KPLTransformMode)
{
    m_bounds = bounds;
}

platform::Rect KPLTableCellRepresentation::boundsOversize() const
{
    const KPLRepresentationPtr content = cellContent();
    if (!content)
        return m_bounds;
    // The content's oversize is in its own coordinates, so its transform brings it into the cell's
    // before the union. A cell of {-50, -10, 100, 20} with content reaching {-60, -5, 120, 10}
    // gives {-60, -10, 120, 20}.
    return m_bounds.united(content->transformRect(content->boundsOversize()));
}

void KPLTableCellRepresentation::setCellSize(const platform::Size &size)
{
    if (size == cellSize())
        return;
    // Half the size on either side keeps the centre at the origin: 100 by 20 becomes {-50, -10,
    // 100, 20}.
    setPathBounds({-size.width / 2, -size.height / 2, size.width, size.height},
                  KPLTransformMode::Keep);
}

void KPLTableCellRepresentation::changeCellFlag(quint64 mask, bool state)
{
    if (mask == 0)
        return;
    if (state) {
        if (!(m_cellFlags & mask))
            m_cellFlags |= mask;
    } else if (m_cellFlags & mask) {
        m_cellFlags &= ~mask;
    }
}

KPLRepresentationPtr KPLTableCellRepresentation::cellContent() const
{
    return subRepresentationCount() > 0 ? subRepresentationAtIndex(0) : nullptr;
}

void KPLTableCellRepresentation::setCellContent(const KPLRepresentationPtr &content)
{
    // The old content goes first because cellContent reads index 0, where the new one has to end
    // up. A null argument therefore just empties the cell.
    if (subRepresentationCount() > 0)
        removeObjectFromSubRepresentationsAtIndex(0);
    if (!content)
        return;
    addSubRepresentation(content);
    // The centre is taken through the content's transform, so it is in the cell's coordinates, and
    // moving by its negative brings it to the origin. A centre at (30, -5) moves by (-30, 5).
    const platform::Point centre =
        content->transformPoint(QORGetPointOfRect(8, content->pathBounds()));
    content->translateRelativeBy(-centre, KPLTransformMode::Carry);
    content->setHasParentDependentGeometry(true);
}

platform::ObjectPtr KPLTableCellRepresentation::copyWithZone(void *zone,
                                                             QORReferenceTable &refTable,
                                                             QORCopySpec copySpec,
                                                             QORCopySpec subCopySpec)
{
    platform::ObjectPtr result =
        KPLContentRepresentation::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The fields are written only to a distinct new object. A null result, the cell itself, and
    // the results for specs 1 and 4 are returned as the base made them. The static cast relies on
    // the base copy creating an object of this class.
    if (result && result.get() != this && copySpec != 1 && copySpec != 4) {
        auto *copied = static_cast<KPLTableCellRepresentation *>(result.get());
        copied->m_bounds = m_bounds;
        copied->m_cellType = m_cellType;
        copied->m_cellFlags = m_cellFlags;
    }
    return result;
}

void KPLTableCellRepresentation::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    KPLContentRepresentation::encodeWithCoder(coder);
    coder.encodeString(platform::stringFromRect(m_bounds), boundsKey);
    // The signed cast keeps the bit pattern, and initWithCoder casts back, so even the top bit
    // survives the round trip.
    coder.encodeInt64(qint64(m_cellFlags), cellFlagsKey);
    coder.encodeInt64(qint64(m_cellType), cellTypeKey);
}

bool KPLTableCellRepresentation::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!KPLContentRepresentation::initWithCoder(coder))
        return false;
    const platform::Rect bounds = platform::rectFromString(coder.decodeString(boundsKey));
    // Infinite, NaN and negative sizes are refused before m_bounds is touched; an empty rectangle
    // passes. The reason is recorded on the coder, so the failure reaches whoever runs the
    // decoding.
    if (!std::isfinite(bounds.minX()) || !std::isfinite(bounds.minY()) ||
        !std::isfinite(bounds.size.width) || !std::isfinite(bounds.size.height) ||
        bounds.size.width < 0 || bounds.size.height < 0) {
        coder.failWithReason(QStringLiteral("A table cell's bounds are not a rectangle."));
        return false;
    }
    m_bounds = bounds;
    m_cellFlags = quint64(coder.decodeInt64(cellFlagsKey));
    m_cellType = quint64(coder.decodeInt64(cellTypeKey));
    // Asking the coder at the end also catches a failure during the two integer reads.
    return !coder.hasFailed();
}
