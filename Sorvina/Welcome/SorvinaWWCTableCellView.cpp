/*
 * Lays out a two-line table row, the name above the path, and recolours both lines to suit the
 * row's background.
 */
#include "Welcome/SorvinaWWCTableCellView.h"

#include "Shell/SorvinaFlippedView.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(SorvinaWWCTableCellView, [](Class &) {})

void SorvinaWWCTableCellView::init()
{
    TableCellView::init();
    const double width = frame().size.width;
    auto name = SorvinaFlippedView::label(Rect(8, 3, width - 16, 20), QString());
    auto path = SorvinaFlippedView::label(Rect(8, 23, width - 16, 18), QString());
    addSubview(name);
    addSubview(path);
    setTextField(name);
    // The member is a weak pointer, so it does not keep the label alive once this method returns.
    m_pathTextField = path;
}

void SorvinaWWCTableCellView::setBackgroundStyle(BackgroundStyle style)
{
    TableCellView::setBackgroundStyle(style);
    // Without a live label, as before init has run, just the base class's styling applies.
    if (const auto path = pathTextField())
        path->setTextColor(style == BackgroundStyle::Dark ? textColorForBackgroundStyle(style)
                                                          : Color::deviceGray(0.45));
}
