/*
 * Lays file entities out in a top-down grid and paints a preview, a title and a subtitle for each.
 * setEntities makes the view an observer of every entity's imageVersion, and
 * observeValueForKeyPath answers a change by marking that entity's cell for redraw. Clicks and
 * arrow keys both end in setSelectedIndex. Drawing, hit testing and scrolling take their geometry
 * from frameOfCell, so they agree on where a cell is.
 */
#include "QOREntityImageBrowserView.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"
#include "AppKit/QORThemes/QORSystemColors.h"
#include "AppKit/QORThemes/QORThemeDrawing.h"

#include "Graphics/GraphicsContext.h"
#include "Graphics/Image.h"
#include "Interface/Event.h"

#include <algorithm>
#include <cmath>

PLATFORM_DEFINE_CLASS(QOREntityImageBrowserView, [](platform::Class &) {})

namespace {
constexpr double kSpacing = 12;
}

QOREntityImageBrowserView::~QOREntityImageBrowserView()
{
    // The entities are shared and may outlive the view, so they must not keep it as an observer.
    stopObserving();
}

void QOREntityImageBrowserView::stopObserving()
{
    // One removal per list entry matches the one addObserver per entry in setEntities, also for an
    // entity listed twice.
    for (const auto &entity : m_entities)
        entity->removeObserver(this, QStringLiteral("imageVersion"));
}

void QOREntityImageBrowserView::setEntities(
    const std::vector<std::shared_ptr<QORFileURLEntity>> &entities)
{
    // This has to come before the assignment, while m_entities still holds the entities that were
    // registered.
    stopObserving();
    m_entities = entities;
    for (const auto &entity : m_entities)
        entity->addObserver(this, QStringLiteral("imageVersion"));
    // The selection is kept by position, not by entity: index 5 becomes 2 when only three entities
    // remain. No selection (-1) becomes 0, and an empty list gives -1.
    m_selected =
        m_entities.empty() ? -1 : std::min(std::max(m_selected, 0), int(m_entities.size()) - 1);
    setNeedsDisplay(true);
}

void QOREntityImageBrowserView::setSelectedIndex(int index)
{
    // An index of -1 clears the selection. One that is out of range or already selected changes
    // nothing and does not scroll.
    if (index < -1 || index >= int(m_entities.size()) || index == m_selected)
        return;
    if (m_selected >= 0)
        setNeedsDisplayInRect(frameOfCell(m_selected));
    m_selected = index;
    if (m_selected >= 0) {
        setNeedsDisplayInRect(frameOfCell(m_selected));
        scrollRectToVisible(frameOfCell(m_selected));
    }
}

void QOREntityImageBrowserView::setCellSize(double side)
{
    m_cellSize = std::clamp(side, 32.0, 512.0);
    setNeedsDisplay(true);
}

int QOREntityImageBrowserView::columns() const
{
    // The left margin comes off first, then each column takes its width and one gap: a width of
    // 500 with cells of 96 gives 488 / 108, so 4 columns. The minimum of 1 also keeps frameOfCell
    // from dividing by zero in a narrow view.
    const double width = bounds().size.width - kSpacing;
    return std::max(1, int(std::floor(width / (cellSize().width + kSpacing))));
}

platform::Rect QOREntityImageBrowserView::frameOfCell(int index) const
{
    const int perRow = columns();
    const platform::Size size = cellSize();
    const int row = index / perRow;
    const int column = index % perRow;
    // With 4 columns and 96 point cells, index 5 is row 1, column 1, at (120, 154).
    return {kSpacing + column * (size.width + kSpacing), kSpacing + row * (size.height + kSpacing),
            size.width, size.height};
}

int QOREntityImageBrowserView::indexAtPoint(const platform::Point &point) const
{
    for (int i = 0; i < int(m_entities.size()); ++i) {
        const platform::Rect cell = frameOfCell(i);
        // The right and bottom edges do not count as inside, and a point in the gap between cells
        // belongs to none.
        if (point.x >= cell.minX() && point.x < cell.maxX() && point.y >= cell.minY() &&
            point.y < cell.maxY())
            return i;
    }
    return -1;
}

void QOREntityImageBrowserView::drawRect(const platform::Rect &dirty,
                                         platform::GraphicsContext &context)
{
    context.setFillColor(qor::systemColor::controlBackground());
    context.fillRect(dirty);
    for (int i = 0; i < int(m_entities.size()); ++i) {
        const platform::Rect cell = frameOfCell(i);
        if (!cell.intersects(dirty))
            continue;
        const auto &entity = m_entities[size_t(i)];
        if (i == m_selected) {
            context.saveGState();
            context.setFillColor(qor::systemColor::selectedTextBackground().withAlpha(0.35));
            context.fillPath(platform::BezierPath::withRoundedRect(cell.insetBy(-4, -4), 6, 6));
            context.restoreGState();
        }
        const QImage preview = entity->thumbnailImage();
        if (!preview.isNull()) {
            // The smaller ratio makes the whole preview fit: 200 by 100 in a 96 point cell scales
            // by 0.48 to 96 by 48, drawn 24 points down. Small previews are enlarged the same way.
            const double scale =
                std::min(m_cellSize / preview.width(), m_cellSize / preview.height());
            const double w = preview.width() * scale, h = preview.height() * scale;
            qor::drawImageUpright(context, platform::Image::fromQImage(preview),
                                  {cell.midX() - w / 2, cell.minY() + (m_cellSize - h) / 2, w, h},
                                  true, 1.0);
        }
        qor::StringAttributes title;
        title.font = qor::systemFontOfSize(qor::smallSystemFontSize());
        title.color = qor::systemColor::controlText();
        // Each pass of the loop below drops two characters and adds an ellipsis, so the text gets
        // one shorter: "Report", "Repo…", "Rep…". It stops at one character even if that is still
        // too wide.
        QString text = entity->imageTitle();
        // The 2 points of space and the two text lines of 16 make up the 34 points that cellSize
        // adds below the preview.
        const platform::Rect textBox(cell.minX(), cell.minY() + m_cellSize + 2, cell.size.width,
                                     16);
        // Long titles are cut to the cell's width.
        while (text.size() > 1 && qor::sizeOfString(text, title.font).width > cell.size.width)
            text.chop(2), text += QChar(0x2026);
        qor::drawStringCentered(context, text, title, textBox, true);
        qor::StringAttributes subtitle = title;
        subtitle.font = qor::systemFontOfSize(qor::miniSystemFontSize());
        subtitle.color = qor::systemColor::disabledControlText();
        qor::drawStringCentered(context, entity->imageSubtitle(), subtitle, textBox.offsetBy(0, 16),
                                true);
    }
}

void QOREntityImageBrowserView::mouseDown(const platform::Event &event)
{
    const platform::Point p = convertPointFromView(event.locationInWindow(), nullptr);
    const int index = indexAtPoint(p);
    if (index >= 0)
        setSelectedIndex(index);
    if (event.clickCount() >= 2 && index >= 0 && onOpen)
        onOpen(m_entities[size_t(index)]);
}

void QOREntityImageBrowserView::keyDown(const platform::Event &event)
{
    const QString chars = event.charactersIgnoringModifiers();
    // Past this check there is at least one entity, which the index arithmetic below relies on.
    if (chars.isEmpty() || m_entities.empty()) {
        platform::View::keyDown(event);
        return;
    }
    const char16_t key = chars.at(0).unicode();
    const int count = int(m_entities.size());
    int next = m_selected;
    switch (key) {
    case platform::LeftArrowFunctionKey:
        next = std::max(0, m_selected - 1);
        break;
    case platform::RightArrowFunctionKey:
        next = std::min(count - 1, m_selected + 1);
        break;
    // Up and Down stay put when no cell lies there: with 4 columns and 10 entities, Down goes from
    // 5 to 9 but leaves 7 alone.
    case platform::UpArrowFunctionKey:
        next = m_selected - columns() >= 0 ? m_selected - columns() : m_selected;
        break;
    case platform::DownArrowFunctionKey:
        next = m_selected + columns() < count ? m_selected + columns() : m_selected;
        break;
    case u'\r':
        if (m_selected >= 0 && onOpen)
            onOpen(m_entities[size_t(m_selected)]);
        return;
    default:
        platform::View::keyDown(event);
        return;
    }
    // With nothing selected, Up leaves next at -1; this turns it into the first cell.
    setSelectedIndex(std::max(0, next));
}

void QOREntityImageBrowserView::observeValueForKeyPath(const QString &, platform::Object *object,
                                                       const platform::KeyValueChange &, void *)
{
    // Previews arrive on the main thread; redraw the one cell.
    for (int i = 0; i < int(m_entities.size()); ++i)
        if (m_entities[size_t(i)].get() == object) {
            // The loop goes on after a match, so an entity listed more than once has each of its
            // cells redrawn.
            ++m_previewRedraws;
            setNeedsDisplayInRect(frameOfCell(i));
        }
}
