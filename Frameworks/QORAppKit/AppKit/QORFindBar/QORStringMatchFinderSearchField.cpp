/*
 * Draws a status text inside a search field and reserves room for it beside the typed text. The
 * field forwards the status to its cell, which stores it and asks the field to lay out again.
 * Layout and drawing both ask drawsStatus(), so the reserved room and the drawn text appear and
 * vanish together.
 */
#include "AppKit/QORFindBar/QORStringMatchFinderSearchField.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"
#include "AppKit/QORThemes/QORSystemColors.h"
#include "Text/LayoutManager.h"

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(QORStringMatchFinderSearchFieldCell, [](Class &) {})
PLATFORM_DEFINE_CLASS(QORStringMatchFinderSearchField, [](Class &) {})

// --- cell

void QORStringMatchFinderSearchFieldCell::setStatusString(const QString &status)
{
    // An unchanged status costs no new layout, which matters because the finder may report often.
    if (status == m_statusString)
        return;
    // Stored before the field is told, as the new layout measures this string. Without a search
    // field as control view it is only stored.
    m_statusString = status;
    if (auto *field = dynamic_cast<SearchField *>(controlView()))
        field->cellLayoutDidChange();
}

std::shared_ptr<TextView> QORStringMatchFinderSearchFieldCell::fieldEditorForView(View &controlView)
{
    if (!dynamic_cast<SearchField *>(&controlView))
        return nullptr;
    if (!m_myFieldEditor)
        m_myFieldEditor = create<QORStringMatchFinderFieldEditor>();
    return m_myFieldEditor;
}

bool QORStringMatchFinderSearchFieldCell::drawsStatus() const
{
    if (m_statusString.isEmpty())
        return false;
    // The field's own text: the editor's while it edits.
    if (auto *field = dynamic_cast<SearchField *>(controlView()))
        return !field->currentText().isEmpty();
    return !stringValue().isEmpty();
}

Size QORStringMatchFinderSearchFieldCell::statusSize(const Rect &) const
{
    if (m_statusString.isEmpty())
        return Size();
    // One line: the text never wraps within the 10000 points it may take.
    Size size = qor::sizeOfString(m_statusString, LayoutManager::defaultFont());
    size.width = std::min(size.width, 10000.0);
    return size;
}

Rect QORStringMatchFinderSearchFieldCell::searchTextRectForBounds(const Rect &rect) const
{
    Rect text = SearchFieldCell::searchTextRectForBounds(rect);
    // The extra 4 is a gap of 2 on each side of the status. A text area of 200 with a status 40
    // wide shrinks to 156; one of 30 stops at 0 instead of going negative.
    if (drawsStatus())
        text.size.width = std::max(0.0, text.width() - (statusSize(rect).width + 4));
    return text;
}

Rect QORStringMatchFinderSearchFieldCell::statusStringFieldRectForBounds(const Rect &rect) const
{
    if (!drawsStatus())
        return Rect();
    // This rectangle is already narrowed, so its right edge is where the reserved room begins.
    const Rect text = searchTextRectForBounds(rect);
    const Size size = statusSize(rect);
    return Rect(text.maxX() + 2, text.minY(), size.width, size.height);
}

void QORStringMatchFinderSearchFieldCell::drawInteriorWithFrame(const Rect &cellFrame,
                                                                View &controlView,
                                                                GraphicsContext &context)
{
    SearchFieldCell::drawInteriorWithFrame(cellFrame, controlView, context);
    if (!drawsStatus())
        return;
    const Rect status = statusStringFieldRectForBounds(cellFrame);
    qor::StringAttributes attributes;
    attributes.font = LayoutManager::defaultFont();
    attributes.color = qor::systemColor::disabledControlText();
    qor::drawString(context, m_statusString, attributes, Point(status.minX(), status.minY() - 1),
                    controlView.isFlipped());
}

// --- field

void QORStringMatchFinderSearchField::init()
{
    // The cell is put in place before the base class initialises the field. A cell that is already
    // set is kept.
    if (!m_cell)
        m_cell = create<QORStringMatchFinderSearchFieldCell>();
    SearchField::init();
}

std::shared_ptr<QORStringMatchFinderSearchFieldCell>
QORStringMatchFinderSearchField::statusCell() const
{
    // Null if the field has been given another kind of cell; the status then reads as empty and
    // setting it does nothing.
    return std::dynamic_pointer_cast<QORStringMatchFinderSearchFieldCell>(cell());
}

QString QORStringMatchFinderSearchField::statusString() const
{
    auto statusCell = this->statusCell();
    return statusCell ? statusCell->statusString() : QString();
}

void QORStringMatchFinderSearchField::setStatusString(const QString &status)
{
    if (auto statusCell = this->statusCell())
        statusCell->setStatusString(status);
}
