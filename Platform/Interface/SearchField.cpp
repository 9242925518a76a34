/*
 * Ties a text field's text area to its cell and keeps a list of recent searches. Layout runs from
 * the cell's text rectangle to both the field editor's frame and the line edit's margins, so that
 * text sits in the same area whether or not it is being edited. Changes to the recent list pass
 * through setRecentSearches(), which cleans the list and saves it if an autosave name is set.
 */
#include "Interface/SearchField.h"

#include "Foundation/UserDefaults.h"
#include "Interface/TextField.h"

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
    // Centres the area vertically, rounding the offset down. A rectangle of 100 by 30 at the
    // origin gives x 3, y 6, 94 by 18; sizes too small for the insets give 0, not a negative size.
    return Rect(rect.minX() + 3, rect.minY() + std::floor((rect.height() - height) / 2),
                std::max(0.0, rect.width() - 6), height);
}

void SearchField::init()
{
    // Set before the base class's init() runs, and only if no cell is there yet.
    if (!m_cell)
        m_cell = create<SearchFieldCell>();
    TextField::init();
}

std::shared_ptr<SearchFieldCell> SearchField::searchFieldCell() const
{
    // Null when the field's cell is of another kind; callers check for that.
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
    // The cell may draw differently while the margins stay equal, so a repaint is requested in any
    // case.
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

void SearchField::textDidEndEditing(TextView &view, TextMovement movement)
{
    // Return enters a search: it is kept before the action goes.
    if (movement == TextMovement::Return)
        addRecentSearch(view.string());
    TextField::textDidEndEditing(view, movement);
}

QString SearchField::recentsDefaultsKey(const QString &name)
{
    return QStringLiteral("Search Field Recents ") + name;
}

void SearchField::setRecentSearches(const QStringList &searches)
{
    // Built apart from the argument, since setMaximumRecents() passes m_recentSearches itself.
    // With a maximum of 3, the input a, b, a, c, d keeps a, b, c.
    QStringList kept;
    for (const QString &search : searches) {
        if (qint64(kept.size()) >= m_maximumRecents)
            break;
        if (!search.isEmpty() && !kept.contains(search))
            kept << search;
    }
    m_recentSearches = kept;
    saveRecentSearches();
}

void SearchField::addRecentSearch(const QString &search)
{
    if (search.isEmpty())
        return;
    QStringList searches = m_recentSearches;
    // Adding c to a, b, c gives c, a, b. When the list is full, the last entry is dropped by
    // setRecentSearches().
    searches.removeAll(search);
    searches.prepend(search);
    setRecentSearches(searches);
}

void SearchField::setMaximumRecents(qint64 maximum)
{
    m_maximumRecents = std::max<qint64>(0, maximum);
    if (qint64(m_recentSearches.size()) > m_maximumRecents)
        setRecentSearches(m_recentSearches);
}

void SearchField::setRecentsAutosaveName(const QString &name)
{
    // Set first, because both branches below save under the new name.
    m_recentsAutosaveName = name;
    if (name.isEmpty())
        return;
    auto defaults = UserDefaults::standardUserDefaults();
    const QString key = recentsDefaultsKey(name);
    // Tests whether a value exists, so a stored empty list still replaces the field's own. Loading
    // also writes the list back, cleaned and cut to this field's maximum.
    if (defaults->objectForKey(key).isValid())
        setRecentSearches(defaults->stringArrayForKey(key));
    else
        saveRecentSearches();
}

void SearchField::saveRecentSearches() const
{
    if (m_recentsAutosaveName.isEmpty())
        return;
    QVariantList list;
    for (const QString &search : m_recentSearches)
        list << search;
    UserDefaults::standardUserDefaults()->setObject(list,
                                                    recentsDefaultsKey(m_recentsAutosaveName));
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
    // Set only on a real change, to spare the line edit needless updates.
    if (edit->textMargins() != margins)
        edit->setTextMargins(margins);
}

} // namespace platform
