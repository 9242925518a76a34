#pragma once

#include <QString>

// A string of one of the plug-in's own string tables; the default value when
// the table lacks the key.
QString ddvLocalizedString(const QString &key, const QString &table,
                           const QString &defaultValue = QStringLiteral("Not Translated"));

// A string of the inspectors' table ("Inspector"); empty when it lacks the key.
QString ddvInspectorString(const QString &key);
