#include "Interface/SearchField.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace platform {

PLATFORM_DEFINE_CLASS(SearchFieldCell, [](Class &) {})
PLATFORM_DEFINE_CLASS(SearchField, [](Class &) {})

Rect SearchFieldCell::searchTextRectForBounds(const Rect &rect) const
{
    // The line edit's text area: inside its frame, one line high at most.
    const double height = std::clamp(rect.height() - 4, 0.0, 18.0);
    return Rect(rect.minX() + 3, rect.minY() + std::floor((rect.height() - height) / 2),
                std::max(0.0, rect.width() - 6), height);
}

void SearchField::init()
{
    if (!m_cell)
        m_cell = create<SearchFieldCell>();
    TextField::init();
}

std::shared_ptr<SearchFieldCell> SearchField::searchFieldCell() const
{
    return std::dynamic_pointer_cast<SearchFieldCell>(cell());
}

QString SearchField::currentText() const
{
    if (TextView *editor = currentEditor())
        return editor->string();
    return stringValue();
}

Rect SearchField::editingFrame() const
{
    if (auto searchCell = searchFieldCell())
        return searchCell->searchTextRectForBounds(bounds());
    return TextField::editingFrame();
}

void SearchField::cellLayoutDidChange()
{
    if (TextView *editor = currentEditor())
        editor->setFrame(editingFrame());
    refresh();
    if (QWidget *edit = controlWidget())
        edit->update();
}

void SearchField::setFrame(const Rect &frame)
{
    TextField::setFrame(frame);
    if (TextView *editor = currentEditor())
        editor->setFrame(editingFrame());
    refresh();
}

void SearchField::textDidChange(TextView &view)
{
    TextField::textDidChange(view);
    // The cell's layout may follow the text.
    cellLayoutDidChange();
}

void SearchField::updateWidgetFromCell()
{
    TextField::updateWidgetFromCell();
    auto *edit = qobject_cast<QLineEdit *>(controlWidget());
    auto searchCell = searchFieldCell();
    if (!edit || !searchCell)
        return;
    // The line edit keeps its text inside the cell's text area.
    const Rect full = searchCell->SearchFieldCell::searchTextRectForBounds(bounds());
    const Rect text = searchCell->searchTextRectForBounds(bounds());
    const QMargins margins(int(std::max(0.0, text.minX() - full.minX())), 0,
                           int(std::ceil(std::max(0.0, full.maxX() - text.maxX()))), 0);
    if (edit->textMargins() != margins)
        edit->setTextMargins(margins);
}

} // namespace platform
