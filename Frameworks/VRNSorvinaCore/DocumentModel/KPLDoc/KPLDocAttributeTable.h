#pragma once

// The table of document attributes: the value kind, the default at creation
// and the settings key that replaces it. Private to the model root.

#include "Runtime/Error.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace KPLDocAttributes {

enum class AttributeKind { Bool, Unsigned, Double };

struct AttributeRow
{
    QString attribute;
    AttributeKind kind;
    QVariant defaultValue; // invalid: the page format gives it
    QString settingsKey;
};

const QList<AttributeRow> &table();

// A value as shown in an error message.
QString describe(const QVariant &value);
bool isNumber(const QVariant &value);
// Fills the error naming the setting, its value and what it must be.
bool settingError(platform::Error *error, const QString &key, const QVariant &value,
                  const QString &expected);
// The value as the attribute stores it, or nothing with the error.
std::optional<QVariant> checkedValue(const AttributeRow &row, const QVariant &value,
                                     platform::Error *error);

} // namespace KPLDocAttributes
