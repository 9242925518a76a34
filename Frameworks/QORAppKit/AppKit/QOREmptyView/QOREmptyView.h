#pragma once

#include "Graphics/Color.h"
#include "Interface/View.h"
#include "Text/Font.h"

// A placeholder where a list or editor has nothing to show: a caption in a
// rounded box in the middle. With respectSubviews it shows only while it has
// no subviews.
class QOREmptyView : public platform::View
{
    PLATFORM_OBJECT(QOREmptyView, platform::View)

    enum TemplateType : unsigned {
        NoSelection = 0,
        MultiSelection = 1,
        NoData = 2,
        InvalidData = 3
    };

    QOREmptyView() = default;
    explicit QOREmptyView(const platform::Rect &frame) : platform::View(frame) {}
    void init() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    platform::Font titleFont() const { return m_titleFont; }
    void setTitleFont(const platform::Font &font) { m_titleFont = font; }
    platform::Color titleColor() const { return m_titleColor; }
    void setTitleColor(const platform::Color &color) { m_titleColor = color; }
    platform::Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const platform::Color &color) { m_backgroundColor = color; }
    bool respectSubviews() const { return m_respectSubviews; }
    void setRespectSubviews(bool on) { m_respectSubviews = on; }

    // One of the four standard captions, from the interface kit's strings
    // (the empty string when the table lacks it); another type changes
    // nothing.
    void setTemplateType(unsigned type);

    // The caption box and the caption's own rectangle, as drawn.
    platform::Rect boxRect() const;
    platform::Rect titleRect() const;
    // Whether drawRect draws anything now.
    bool showsCaption() const;

    void didAddSubview(platform::View *subview) override;
    void willRemoveSubview(platform::View *subview) override;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    QString m_title;
    platform::Font m_titleFont;
    platform::Color m_titleColor;
    platform::Color m_backgroundColor;
    bool m_respectSubviews = false;
};
