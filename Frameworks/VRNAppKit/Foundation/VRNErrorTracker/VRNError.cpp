/*
 * Holds the facts of one detected problem and renders them as log text. The constructor keeps the
 * file and class as strings, a null one as an empty string, and shares ownership of the object
 * concerned, which therefore lives at least as long as the error.
 */
#include "VRNError.h"

PLATFORM_DEFINE_CLASS(VRNError, [](platform::Class &c) { c.setVersion(1); })

VRNError::VRNError(qint64 type, const char *file, qint64 line, const platform::ObjectPtr &object,
                   const platform::Class *cls, const QString &selectorName,
                   const QString &description)
    : m_fileFSpec(QString::fromUtf8(file ? file : "")), m_line(line),
      m_className(cls ? cls->name() : QString()), m_selectorName(selectorName), m_obj(object),
      m_description(description), m_type(type)
{
}

QString VRNError::description() const
{
    QString format;
    switch (m_type) {
    case ErrorLevel:
        format = QStringLiteral(
            "\nError:\n  in file:%1 class:%2 \n  selector:%3 in line:%4 \n  description:%5");
        break;
    case WarningLevel:
        format = QStringLiteral(
            "\nWarning:\n  in file:%1 class:%2 \n  selector:%3 in line:%4 \n  description:%5");
        break;
    // Level 2 and an unknown level such as 7 both end up here. Each format needs the same
    // placeholders %1 to %5, because one arg() call fills whichever was chosen.
    default:
        format = QStringLiteral(
            "\nNote:\n  in file:%1 class:%2 \n  selector:%3 in line:%4 \n  description:%5");
        break;
    }
    // Filled one argument at a time, so a "%" inside a value is never taken
    // for a placeholder.
    return format.arg(m_fileFSpec, m_className, m_selectorName, QString::number(m_line),
                      m_description);
}
