/*
 * Offers a list of zoom factors and free text, both leading to userChangedValue(). The combo box's
 * signals go either to the listed factor or through takeText(), which lets the formatter parse the
 * text, and refresh() then brings the widget back in line with the stored value.
 */
#include "AppKit/VRNZoomComboBox/VRNZoomComboBox.h"

#include <QComboBox>
#include <QLineEdit>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNZoomComboBox, [](Class &cls) { cls.setVersion(1); })

QList<double> VRNZoomComboBox::defaultZoomValues()
{
    return {0.25, 0.5, 0.75, 1, 1.5, 2, 4, 8, 16};
}

void VRNZoomComboBox::init()
{
    // The formatter and the factors are ready before Control::init(), because itemTitles() uses
    // the formatter unchecked.
    m_formatter = create<VRNNumberFormatter>();
    m_formatter->setNumberStyle(VRNNumberFormatter::PercentStyle);
    m_formatter->setMinimumFractionDigits(2);
    m_formatter->setMaximumFractionDigits(2);
    m_formatter->setMinimum(0.0);
    m_formatter->setMaximum(100.0);
    m_values = defaultZoomValues();
    Control::init();
    storeValue(1.0);
    refresh();
}

QStringList VRNZoomComboBox::itemTitles() const
{
    QStringList titles;
    for (double value : m_values)
        titles << m_formatter->stringForValue(value);
    return titles;
}

QWidget *VRNZoomComboBox::makeWidget(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is what is taken: Qt would complete "40" to the listed
    // "400.00 %" as the user types, and Return would then pick that item.
    box->setCompleter(nullptr);
    QObject::connect(box, &QComboBox::activated, box, [this](int index) {
        if (index >= 0 && index < m_values.size())
            userChangedValue(m_values[index], true);
        refresh();
    });
    // Qt emits this on Return and also when the field loses focus.
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box,
                     [this, box] { takeText(box->currentText()); });
    return box;
}

bool VRNZoomComboBox::takeText(const QString &text)
{
    // Blank text bypasses the formatter and is taken as factor 0.
    double value = 0;
    const bool ok =
        text.trimmed().isEmpty() || (m_formatter && m_formatter->getValueForString(text, &value));
    if (ok)
        userChangedValue(value, true);
    // Runs after a refusal too, so rejected text gives way to the stored value.
    refresh();
    return ok;
}

void VRNZoomComboBox::updateWidgetFromCell()
{
    auto *box = qobject_cast<QComboBox *>(controlWidget());
    if (!box || !m_formatter)
        return;
    const QStringList titles = itemTitles();
    // The factors are set once, in init(), so a differing count means the list has not been filled
    // yet.
    if (box->count() != titles.size()) {
        box->clear();
        box->addItems(titles);
    }
    // Sets text rather than an index, as a factor such as 1.1 is not in the list.
    box->setEditText(m_formatter->stringForValue(doubleValue()));
}
