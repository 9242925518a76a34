#pragma once

#include "Graphics/Color.h"
#include "Interface/View.h"

// A small coloured dot with a white rim: a colour tag in list cells.
class QORColorTagView : public platform::View
{
    PLATFORM_OBJECT(QORColorTagView, platform::View)

    struct EdgeInsets
    {
        double top = 1, left = 1, bottom = 1, right = 1;
    };

    QORColorTagView() = default;
    explicit QORColorTagView(const platform::Rect &frame) : platform::View(frame) {}

    // None draws nothing. Setting the colour or the insets does not redraw.
    platform::Color color() const { return m_color; }
    void setColor(const platform::Color &color) { m_color = color; }
    EdgeInsets edgeInsets() const { return m_edgeInsets; }
    void setEdgeInsets(const EdgeInsets &insets) { m_edgeInsets = insets; }
    // The dot's rectangle: the bounds less the insets.
    platform::Rect dotRect() const;

    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    platform::Color m_color;
    EdgeInsets m_edgeInsets;
};
