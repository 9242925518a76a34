/*
 * Sorts a QVariant by the type it holds, not by what it could convert to: the string "12" is
 * neither an integer nor a number here.
 */
#include "VariantTypes.h"

namespace platform {

bool isIntegerVariant(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    // An empty QVariant has no valid type and ends here too.
    default:
        return false;
    }
}

bool isNumberVariant(const QVariant &value)
{
    const int type = value.metaType().id();
    return isIntegerVariant(value) || type == QMetaType::Double || type == QMetaType::Float;
}

} // namespace platform
