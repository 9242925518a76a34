#pragma once

#include "AppKit/QORStringDrawing/QORStringDrawing.h"

#include "Interface/View.h"

#include <mutex>

// A translucent rounded label that sizes itself around a one-line string,
// keeping its centre: an overlay message. The string may be set from any
// thread; everything else runs on the main thread.
class QORFloatingStringView : public platform::View
{
    PLATFORM_OBJECT(QORFloatingStringView, platform::View)

    QORFloatingStringView() = default;
    explicit QORFloatingStringView(const platform::Rect &frame) : platform::View(frame) {}
    void init() override;

    platform::Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const platform::Color &color) { m_backgroundColor = color; }
    QString string() const;
    // Stores the string, then resizes the view around it and redraws.
    void setString(const QString &string);

    // The frame keeps its centre and becomes the string's size plus 4 on
    // the left and right and 1 at the top and bottom.
    void sizeToFit();
    bool isOpaque() const override { return false; }
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    platform::Size stringSize() const;

    platform::Color m_backgroundColor;
    qor::StringAttributes m_textAttributes;
    mutable std::recursive_mutex m_lock;
    QString m_string;
};
