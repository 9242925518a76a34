/*
 * Builds decimal number text from the front text, separator and end text kept in the base, with
 * one method for a single number and one for a list.
 */
#include "VRNNaturalNumberFormatter.h"

#include <QStringList>

PLATFORM_DEFINE_CLASS(VRNNaturalNumberFormatter, [](platform::Class &c) { c.setVersion(1); })

VRNNaturalNumberFormatterPtr VRNNaturalNumberFormatter::naturalNumberFormatter()
{
    return platform::create<VRNNaturalNumberFormatter>();
}

VRNNaturalNumberFormatterPtr VRNNaturalNumberFormatter::naturalNumberFormatterWithSeparator(
    const QString &separator, const QString &front, const QString &end)
{
    auto formatter = platform::create<VRNNaturalNumberFormatter>();
    formatter->setSeparator(separator);
    formatter->setFrontText(front);
    formatter->setEndText(end);
    return formatter;
}

QString VRNNaturalNumberFormatter::stringForNumber(qint64 number) const
{
    return m_front + QString::number(number) + m_end;
}

// The separator goes only between values: 1, 4, 2 with "-", "(" and ")" give "(1-4-2)". An empty
// list gives just the front and end texts.
QString VRNNaturalNumberFormatter::stringForNumberArray(const QList<qint64> &numbers) const
{
    QStringList parts;
    for (qint64 number : numbers)
        parts << QString::number(number);
    return m_front + parts.join(m_separator) + m_end;
}
