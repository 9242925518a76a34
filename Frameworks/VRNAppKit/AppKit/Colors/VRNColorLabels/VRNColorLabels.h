#pragma once

#include "Graphics/Color.h"
#include "Interface/Menu.h"
#include "Interface/View.h"

#include <QImage>
#include <QVariant>

#include <functional>

// The eight label colours of styles, layers and spreads (label type 0..7;
// 0 is no label).
namespace VRNColorLabelColors {
// None for 0 and for types outside 1..7.
platform::Color getLabelColorForLabelType(qint64 type);
// White on the darker labels (4, 5, 6), black otherwise.
platform::Color letteringColorForLabelType(qint64 type);
} // namespace VRNColorLabelColors

// The fourteen interface colours of the document grid and guides.
namespace VRNGUIColor {
inline constexpr int Count = 14;
platform::Color colorForGUIColorType(int type);
QString localizedNameForGUIColorType(int type);
// A swatch of the colour with a one-point black frame.
QImage colorImageForGUIColorType(int type, const QSize &size);
// One item per type (tag = type), with swatches when the size is not empty.
platform::MenuPtr GUIColorTypeMenuWithImageSize(const QSize &size);
} // namespace VRNGUIColor

// The control in which the user picks a label type: a cross for no label,
// then seven coloured dots, 16 points per slot. Clicking or dragging picks
// the slot under the pointer; Left and Right step through the slots. Each
// change sends the action and calls valueChanged.
class VRNColorLabelWidget : public platform::View
{
    PLATFORM_OBJECT(VRNColorLabelWidget, platform::View)

    VRNColorLabelWidget() = default;
    explicit VRNColorLabelWidget(const platform::Rect &frame) : platform::View(frame) {}

    // 0..7, or invalid (nothing shown as chosen) when set to none.
    QVariant objectValue() const { return m_value; }
    // Numbers are clamped into 0..7; an invalid value stays invalid.
    void setObjectValue(const QVariant &value);
    long integerValue() const { return long(m_value.toLongLong()); }
    void setIntegerValue(long value) { setObjectValue(qlonglong(value)); }
    QString stringValue() const { return QString::number(integerValue()); }

    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    std::function<void(long labelType)> valueChanged;

    bool acceptsFirstMouse(const platform::Event *) override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void keyDown(const platform::Event &event) override;

private:
    void pick(const platform::Event &event);
    void userChose(long value);
    QVariant m_value = qlonglong(0);
    QString m_action;
    double m_lastX = -1;
};
