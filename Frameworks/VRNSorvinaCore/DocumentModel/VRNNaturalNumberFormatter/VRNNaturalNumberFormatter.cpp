#include "VRNNaturalNumberFormatter.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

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
    formatter->m_separator = separator;
    formatter->m_front = front;
    formatter->m_end = end;
    return formatter;
}

QString VRNNaturalNumberFormatter::stringForNumbers(const QList<qint64> &numbers) const
{
    QStringList parts;
    for (qint64 number : numbers)
        parts << QString::number(number);
    return m_front + parts.join(m_separator) + m_end;
}

bool VRNNaturalNumberFormatter::isEqualTo(const VRNNaturalNumberFormatter &other) const
{
    return other.m_separator == m_separator && other.m_front == m_front && other.m_end == m_end;
}

void VRNNaturalNumberFormatter::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeString(m_separator, QStringLiteral("separator"));
    coder.encodeString(m_front, QStringLiteral("frontText"));
    coder.encodeString(m_end, QStringLiteral("endText"));
}

bool VRNNaturalNumberFormatter::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_separator = coder.decodeString(QStringLiteral("separator"));
    m_front = coder.decodeString(QStringLiteral("frontText"));
    m_end = coder.decodeString(QStringLiteral("endText"));
    return !coder.hasFailed();
}
