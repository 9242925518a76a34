// How a platform::Color goes into keyed archives: an entry of its own with the
// coding name "PlatformColor" and the keys of Color::toPropertyList():
// "space" (dictionary: "kind" = ColorSpace::Kind number; "parameters" = the
// calibrated white point, black point, gamma [and matrix]; "profile" = ICC
// data; "name", "alternate", "fullTint" for a separation), "components"
// (array of numbers) and "alpha" (number). A colour without a space (and a
// pattern colour, whose drawing is code) is written with no keys and reads
// back as an invalid colour.

#include "Foundation/Coding.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/Color.h"

namespace platform {

namespace {

const bool registered = [] {
    ValueCoding coding;
    coding.metaType = qMetaTypeId<Color>();
    coding.name = QStringLiteral("PlatformColor");
    coding.encode = [](const QVariant &value, KeyedArchiver &coder) {
        const QVariantMap plist = value.value<Color>().toPropertyList();
        for (auto it = plist.cbegin(); it != plist.cend(); ++it)
            coder.encodeValue(it.value(), it.key());
    };
    coding.decode = [](KeyedUnarchiver &coder) -> QVariant {
        if (!coder.containsValueForKey(QStringLiteral("space")))
            return QVariant::fromValue(Color());
        QVariantMap plist;
        for (const char *key : {"space", "components", "alpha"})
            plist.insert(QString::fromLatin1(key), coder.decodeValue(QString::fromLatin1(key)));
        const Color color = Color::fromPropertyList(plist);
        if (!color.isValid()) {
            coder.failWithReason(QStringLiteral("A colour of the archive is malformed."));
            return QVariant();
        }
        return QVariant::fromValue(color);
    };
    return ValueCoding::registerCoding(std::move(coding));
}();

} // namespace

} // namespace platform
