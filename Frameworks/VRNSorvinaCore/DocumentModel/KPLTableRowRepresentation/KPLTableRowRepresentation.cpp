/*
 * Lays out, measures and resizes a strip of cells standing side by side. No separate cell list is
 * kept: the methods filter the inherited sub-representations by the cell class, so an index here
 * counts cells only. A cell's size sits in its path bounds and its place in its translation, while
 * the row's bounds are computed from the cells on request. Creating, tiling and resizing all place
 * a cell at a running left edge plus half its width.
 */
#include "KPLTableRowRepresentation.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

namespace {

// Tables are archived with their rows and cells.
[[maybe_unused]] const bool registeredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLTableRowRepresentation::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLTableCellRepresentation::staticClass());
    return true;
}();

} // namespace

PLATFORM_DEFINE_CLASS(KPLTableRowRepresentation, [](platform::Class &c) { c.setVersion(1); })

KPLTableRowRepresentationPtr
KPLTableRowRepresentation::tableRowRepresentationWithBounds(const platform::Rect &bounds,
                                                            qint64 cells)
{
    auto row = platform::create<KPLTableRowRepresentation>();
    row->initWithContent(nullptr, nullptr, nullptr);
    // Returns before the division below, so a negative count gives an empty row just as zero does.
    if (cells <= 0)
        return row;
    const double width = bounds.size.width / double(cells);
    const double height = bounds.size.height;
    for (qint64 i = 0; i < cells; ++i) {
        // The cell's rectangle is centred on its own origin, which is why the translation adds
        // half a width. Bounds with x 10 and width 300 split into 3 cells give a width of 100 and
        // centres at 60, 160 and 260.
        auto cell = KPLTableCellRepresentation::tableCellRepresentationWithBounds(
            {-width / 2, -height / 2, width, height});
        cell->translateTo({bounds.minX() + double(i) * width + width / 2, 0},
                          KPLTransformMode::Carry);
        row->addSubRepresentation(cell);
    }
    return row;
}

QString KPLTableRowRepresentation::controllerClassName() const
{
    return QStringLiteral("KPLTableRowController");
}

QList<KPLTableCellRepresentationPtr> KPLTableRowRepresentation::cells() const
{
    QList<KPLTableCellRepresentationPtr> result;
    // The unchecked cast rests on the class filter of the query.
    for (const KPLRepresentationPtr &representation :
         subRepresentationsOfClass(&KPLTableCellRepresentation::staticClass()))
        result << std::static_pointer_cast<KPLTableCellRepresentation>(representation);
    return result;
}

KPLTableCellRepresentationPtr KPLTableRowRepresentation::cellAtIndex(qint64 index) const
{
    if (index < 0 || index >= countOfCells())
        return nullptr;
    return std::static_pointer_cast<KPLTableCellRepresentation>(
        subRepresentationAtIndex(index, &KPLTableCellRepresentation::staticClass()));
}

qint64 KPLTableRowRepresentation::countOfCells() const
{
    return subRepresentationCountWithClass(&KPLTableCellRepresentation::staticClass());
}

void KPLTableRowRepresentation::insertCell(const KPLTableCellRepresentationPtr &cell, qint64 index)
{
    insertSubRepresentation(cell, index, &KPLTableCellRepresentation::staticClass());
}

void KPLTableRowRepresentation::removeCellAtIndex(qint64 index)
{
    // An index outside the cells yields null and removes nothing. Removal goes by identity because
    // the index counts cells, not all sub-representations.
    if (const KPLTableCellRepresentationPtr cell = cellAtIndex(index))
        removeSubRepresentationIdenticalTo(cell.get());
}

void KPLTableRowRepresentation::tile()
{
    const QList<KPLTableCellRepresentationPtr> all = cells();
    double total = 0;
    for (const KPLTableCellRepresentationPtr &cell : all)
        total += cell->pathBounds().size.width;
    // Starts half the total width left of the origin. Widths 100, 50 and 150 total 300, so x
    // starts at -150 and the centres come to -100, -25 and 75.
    double x = -total / 2;
    for (const KPLTableCellRepresentationPtr &cell : all) {
        const double width = cell->pathBounds().size.width;
        cell->translateTo({x + width / 2, 0}, KPLTransformMode::Carry);
        x += width;
    }
}

platform::Rect KPLTableRowRepresentation::bounds() const
{
    platform::Rect result;
    for (const KPLTableCellRepresentationPtr &cell : cells())
        result = result.united(cell->transformedBounds());
    return result;
}

platform::Rect KPLTableRowRepresentation::boundsOversize() const
{
    platform::Rect result = bounds();
    // Each cell's oversize rectangle is in the cell's own coordinates and has to go through its
    // transform before it can be united with the row's.
    for (const KPLTableCellRepresentationPtr &cell : cells())
        result = result.united(cell->transformRect(cell->boundsOversize()));
    return result;
}

double KPLTableRowRepresentation::totalWidthOfFixWidthCells() const
{
    double total = 0;
    for (const KPLTableCellRepresentationPtr &cell : cells())
        if (cell->checkCellFlag(KPLTableCellFixedWidth))
            total += cell->pathBounds().size.width;
    return total;
}

void KPLTableRowRepresentation::setBounds(const platform::Rect &newBounds, KPLTransformMode)
{
    const QList<KPLTableCellRepresentationPtr> all = cells();
    if (all.isEmpty())
        return;
    // Both measures are taken before a cell is touched, since they are computed from the cells and
    // would change during the loop below.
    const platform::Rect old = bounds();
    const double fixed = totalWidthOfFixWidthCells();
    const bool withoutDisplay =
        editFlagsForClass(KPLRepresentation::staticClass()) & KPLRepresentationEditWithoutDisplay;

    QList<platform::Rect> newCellBounds;
    if (old.size.width != 0 && old.size.height != 0) {
        // A row of fixed-width cells only has no width to spread: the cells
        // keep their widths and only the heights follow.
        const double flexible = old.size.width - fixed;
        // Only the flexible part is scaled. With an old width of 300, of which 100 is fixed, a new
        // width of 500 gives (500 - 100) / (300 - 100) = 2, so two flexible cells of 100 become
        // 200 each and the row fills 500.
        const double scaleX = flexible != 0 ? (newBounds.size.width - fixed) / flexible : 1.0;
        const double scaleY = newBounds.size.height / old.size.height;
        for (const KPLTableCellRepresentationPtr &cell : all) {
            const platform::Rect b = cell->pathBounds();
            if (cell->checkCellFlag(KPLTableCellFixedWidth))
                newCellBounds << platform::Rect{b.minX(), b.minY() * scaleY, b.size.width,
                                                b.size.height * scaleY};
            else
                newCellBounds << platform::Rect{b.minX() * scaleX, b.minY() * scaleY,
                                                b.size.width * scaleX, b.size.height * scaleY};
        }
    } else {
        // An old width or height of zero cannot be scaled, so the new width is shared out equally.
        const double width = newBounds.size.width / double(all.size());
        for (qsizetype i = 0; i < all.size(); ++i)
            newCellBounds << platform::Rect{0, 0, width, newBounds.size.height};
    }

    double x = newBounds.minX();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const KPLTableCellRepresentationPtr &cell = all.at(i);
        // Passes the row's own without-display setting on to the cell; the matching endEditing
        // closes the edit after both size and place are set.
        cell->beginEditingWithoutNeedingDisplay(withoutDisplay);
        cell->setPathBounds(newCellBounds.at(i), KPLTransformMode::Keep);
        const double width = newCellBounds.at(i).size.width;
        cell->translateTo({x + width / 2, 0}, KPLTransformMode::Carry);
        cell->endEditing();
        x += width;
    }
}
