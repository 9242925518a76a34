#pragma once

#include "AppKit/VRNNumberField/VRNNumberFormatter.h"
#include "Interface/Control.h"

#include <QList>

// An editable combo box of zoom factors shown in percent (1.5 as "150.00 %").
// Its value is the factor. Typed text is read by the same formatter, which
// refuses factors outside 0 to 100 (10,000 %): the value then stays.
class VRNZoomComboBox : public platform::Control
{
    PLATFORM_OBJECT(VRNZoomComboBox, platform::Control)

public:
    VRNZoomComboBox() = default;
    explicit VRNZoomComboBox(const platform::Rect &frame) : platform::Control(frame) {}
    void init() override;

    // 0.25, 0.5, 0.75, 1, 1.5, 2, 4, 8 and 16.
    static QList<double> defaultZoomValues();
    std::shared_ptr<VRNNumberFormatter> numberFormatter() const { return m_formatter; }
    QStringList itemTitles() const;
    // Takes typed text as the user would; false when the formatter refuses it.
    bool takeText(const QString &text);

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    std::shared_ptr<VRNNumberFormatter> m_formatter;
    QList<double> m_values;
};
