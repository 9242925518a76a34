#pragma once

#include "TextSystem/VRNGenericNumberFormatter/VRNGenericNumberFormatter.h"

class VRNNaturalNumberFormatter;
using VRNNaturalNumberFormatterPtr = std::shared_ptr<VRNNaturalNumberFormatter>;

// Numbers in decimal (chapter 2, section 3 as "2.3."): the front text, the
// values joined by the separator, the end text. New formatters use the
// separator "."; a decoded one keeps the separator it was archived with.
// Archived by its base only.
class VRNNaturalNumberFormatter : public VRNGenericNumberFormatter
{
    PLATFORM_OBJECT(VRNNaturalNumberFormatter, VRNGenericNumberFormatter)

    VRNNaturalNumberFormatter() { m_separator = QStringLiteral("."); }

    // Separator ".", no front or end text.
    static VRNNaturalNumberFormatterPtr naturalNumberFormatter();
    static VRNNaturalNumberFormatterPtr
    naturalNumberFormatterWithSeparator(const QString &separator, const QString &front,
                                        const QString &end);

    QString stringForNumber(qint64 number) const override;
    QString stringForNumberArray(const QList<qint64> &numbers) const override;
    QString stringForNumbers(const QList<qint64> &numbers) const
    {
        return stringForNumberArray(numbers);
    }
};
