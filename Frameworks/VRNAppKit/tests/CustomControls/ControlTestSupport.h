#pragma once

#include "ShownWindow.h"

#include "Interface/Application.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/Class.h"
#include "Runtime/Exception.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <vector>

namespace controltest {

using testsupport::shownWindow;

// A point of a view (its own coordinates) as a position in its top-level
// QWindow, where QTest delivers mouse events.
inline QPoint inWindow(const platform::View &view, const platform::Point &point)
{
    const platform::Point pixel = view.transformToWidget().transformPoint(point);
    const QPoint local(int(std::floor(pixel.x)), int(std::floor(pixel.y)));
    return view.widget()->mapTo(view.widget()->window(), local);
}

// Presses at the first point, moves through the others and releases at the
// last, each step a few milliseconds apart, so that a tracking loop started
// by the press receives the rest as queued events. Modifiers apply to all.
inline void drag(const platform::View &view, const std::vector<platform::Point> &points,
                 Qt::KeyboardModifiers modifiers = {}, int stepMs = 10)
{
    QPointer<QWindow> handle = view.widget()->window()->windowHandle();
    std::vector<QPoint> at;
    for (const auto &p : points)
        at.push_back(inWindow(view, p));
    int delay = stepMs;
    for (size_t i = 1; i < at.size(); ++i, delay += stepMs) {
        const QPoint p = at[i];
        QTimer::singleShot(delay, [handle, p] {
            if (handle)
                QTest::mouseMove(handle, p);
        });
    }
    const QPoint last = at.back();
    QTimer::singleShot(delay, [handle, last, modifiers] {
        if (handle)
            QTest::mouseRelease(handle, Qt::LeftButton, modifiers, last);
    });
    QElapsedTimer clock;
    clock.start();
    QTest::mousePress(handle, Qt::LeftButton, modifiers, at.front());
    // A view that did not track returns at once: let the rest of the gesture
    // arrive before going on.
    const qint64 left = delay + 5 - clock.elapsed();
    if (left > 0)
        QTest::qWait(int(left));
    QCoreApplication::processEvents();
}

// The view as drawn on screen, in device pixels of its widget (y down).
inline QImage grabView(const platform::View &view)
{
    const_cast<platform::View &>(view).display();
    view.widget()->repaint();
    // What the view drew, over white (a view that is not opaque leaves the
    // rest transparent).
    const QImage drawn = view.widget()->grab().toImage();
    QImage image(drawn.size(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(drawn.devicePixelRatio());
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(QPointF(0, 0), drawn);
    painter.end();
    return image;
}

// A pixel of a grab at a point in the view's coordinates.
inline QColor pixelAt(const QImage &image, const platform::View &view, const platform::Point &p)
{
    const platform::Point pixel = view.transformToWidget().transformPoint(p);
    const double dpr = image.devicePixelRatio();
    return image.pixelColor(int(pixel.x * dpr), int(pixel.y * dpr));
}

// Receives actions and records the sender's value at each.
class ActionRecorder : public platform::Object
{
    PLATFORM_OBJECT(ActionRecorder, platform::Object)

public:
    std::function<void(platform::Object *)> onAction;
    int count = 0;
    void act(platform::Object *sender)
    {
        ++count;
        if (onAction)
            onAction(sender);
    }
};

// A model object with one bindable number.
class NumberModel : public platform::Object
{
    PLATFORM_OBJECT(NumberModel, platform::Object)

public:
    double number() const { return m_number; }
    void setNumber(double value) { setValueNotifying(m_number, value, QStringLiteral("number")); }
    int writes = 0;

private:
    double m_number = 0;
};

} // namespace controltest
