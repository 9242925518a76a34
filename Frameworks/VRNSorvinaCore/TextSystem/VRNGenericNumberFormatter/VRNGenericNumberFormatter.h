#pragma once

#include "Foundation/Coding.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>

class VRNGenericNumberFormatter;
using VRNGenericNumberFormatterPtr = std::shared_ptr<VRNGenericNumberFormatter>;

// How a generated number reads: a front text, the values of a multi-level
// number joined by a separator, an end text. The base class writes no
// number; its subclasses do. The class names and keys are part of the
// document format: "separatorString", "frontString", "endString".
class VRNGenericNumberFormatter : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNGenericNumberFormatter, platform::Object)

    VRNGenericNumberFormatter() = default;

    const QString &separator() const { return m_separator; }
    const QString &frontText() const { return m_front; }
    const QString &endText() const { return m_end; }
    // A null string throws KPLOBJInvalArgException and keeps the old value.
    void setSeparator(const QString &separator);
    void setFrontText(const QString &front);
    void setEndText(const QString &end);

    // The text of one number, and of the values of a multi-level number,
    // first level first; a null string from the base class.
    virtual QString stringForNumber(qint64 number) const;
    virtual QString stringForNumberArray(const QList<qint64> &numbers) const;

    // A new formatter of the same class with the same three strings.
    VRNGenericNumberFormatterPtr copyFormatter() const;

    bool isEqualTo(const VRNGenericNumberFormatter &other) const;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

protected:
    QString m_separator = QStringLiteral("");
    QString m_front = QStringLiteral("");
    QString m_end = QStringLiteral("");
};
