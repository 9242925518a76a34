/*
 * Walks view trees, places overlays beside a view, works out the rows a context menu acts on, and
 * stores colours in user defaults. Adding and removing an overlay call hooks before and after the
 * change when the overlay is a QOROverlayView. Tables and outlines share one row rule, and an
 * outline's items are looked up from its result. Colours are stored as a binary property list, and
 * reading checks the type at both layers.
 */
#include "ViewExtensions.h"

#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"
#include "Interface/OutlineView.h"
#include "Interface/TableView.h"
#include "Runtime/IndexSet.h"

PLATFORM_DEFINE_CLASS(QOROverlayView, [](platform::Class &) {})

namespace qor {

namespace {

void collect(const platform::View &view, const platform::Class *cls,
             std::vector<platform::ViewPtr> &out)
{
    for (const platform::ViewPtr &sub : view.subviews()) {
        // The class decides what is collected, not where the walk goes: a matching view inside a
        // non-matching one is still found.
        if (!cls || sub->objectClass().isSubclassOf(*cls))
            out.push_back(sub);
        collect(*sub, cls, out);
    }
}

} // namespace

std::vector<platform::ViewPtr> descendantsKindOfClass(const platform::View &view,
                                                      const platform::Class *cls)
{
    std::vector<platform::ViewPtr> out;
    collect(view, cls, out);
    return out;
}

void addOverlayView(platform::View &view, const std::shared_ptr<platform::View> &overlay,
                    platform::WindowOrderingMode mode)
{
    // A view without a superview has no place for a sibling, so nothing happens then and no hook
    // is called.
    auto super = view.superview();
    if (!overlay || !super)
        return;
    auto *hooks = dynamic_cast<QOROverlayView *>(overlay.get());
    if (hooks)
        hooks->viewWillBecomeOverlay();
    super->addSubview(overlay,
                      mode == platform::WindowOrderingMode::Above
                          ? platform::WindowOrderingMode::Above
                          : platform::WindowOrderingMode::Below,
                      &view);
    if (hooks)
        hooks->viewDidBecomeOverlay();
}

void removeOverlayView(const std::shared_ptr<platform::View> &overlay)
{
    if (!overlay)
        return;
    auto *hooks = dynamic_cast<QOROverlayView *>(overlay.get());
    if (hooks)
        hooks->viewWillResignOverlay();
    overlay->removeFromSuperview();
    if (hooks)
        hooks->viewDidResignOverlay();
}

namespace {

std::vector<int> rowsToProcess(const platform::IndexSet &selected, int clicked)
{
    // With rows 2 and 5 selected, a click on 7 gives {7}; a click on 5, or a negative clicked row,
    // gives {2, 5}.
    if (clicked >= 0 && !selected.contains(clicked))
        return {clicked};
    std::vector<int> rows;
    // The selection may have gaps, so each index in its span is tested; a negative first index
    // ends the loop at once.
    for (qint64 i = selected.firstIndex(); i >= 0 && i <= selected.lastIndex(); ++i)
        if (selected.contains(i))
            rows.push_back(int(i));
    return rows;
}

} // namespace

std::vector<int> indexesToProcessForContextMenu(const platform::TableView &table)
{
    return rowsToProcess(table.selectedRowIndexes(), table.clickedRow());
}

std::vector<int> indexesToProcessForContextMenu(const platform::OutlineView &outline)
{
    return rowsToProcess(outline.selectedRowIndexes(), outline.clickedRow());
}

std::vector<platform::ObjectPtr> itemsToProcessForContextMenu(const platform::OutlineView &outline)
{
    std::vector<platform::ObjectPtr> items;
    // Rows without an item are skipped, so the list can be shorter than the rows.
    for (int row : indexesToProcessForContextMenu(outline))
        if (auto item = outline.itemAtRow(row))
            items.push_back(std::move(item));
    return items;
}

void setColorForKey(platform::UserDefaults &defaults, const platform::Color &color,
                    const QString &key)
{
    defaults.setObject(
        platform::PropertyList::write(color.toPropertyList(), platform::PropertyListFormat::Binary),
        key);
}

platform::Color colorForKey(const platform::UserDefaults &defaults, const QString &key)
{
    const QVariant value = defaults.objectForKey(key);
    // A missing key gives an invalid value, which fails this test too and yields a default Color.
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    const QVariant plist = platform::PropertyList::read(value.toByteArray());
    if (plist.typeId() != QMetaType::QVariantMap)
        return {};
    return platform::Color::fromPropertyList(plist.toMap());
}

} // namespace qor
