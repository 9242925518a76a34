#pragma once

#include "Foundation/Coding.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>

class VRNNaturalNumberFormatter;
using VRNNaturalNumberFormatterPtr = std::shared_ptr<VRNNaturalNumberFormatter>;

// How generated numbers of several levels read (chapter 2, section 3 as
// "2.3."): a front text, the numbers joined by a separator, an end text. A
// value once made: holders may share one.
//
// Archived under "separator", "frontText" and "endText".
class VRNNaturalNumberFormatter : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNNaturalNumberFormatter, platform::Object)

    VRNNaturalNumberFormatter() = default;

    // Separator ".", no front or end text.
    static VRNNaturalNumberFormatterPtr naturalNumberFormatter();
    static VRNNaturalNumberFormatterPtr
    naturalNumberFormatterWithSeparator(const QString &separator, const QString &front,
                                        const QString &end);

    const QString &separator() const { return m_separator; }
    const QString &frontText() const { return m_front; }
    const QString &endText() const { return m_end; }

    // The front text, the numbers in decimal joined by the separator, the
    // end text.
    QString stringForNumbers(const QList<qint64> &numbers) const;

    bool isEqualTo(const VRNNaturalNumberFormatter &other) const;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    QString m_separator = QStringLiteral(".");
    QString m_front;
    QString m_end;
};
