// How the text system's values go into keyed archives (see
// Foundation/KeyedArchiveFormat.md): fonts, paragraph styles, tab stops and
// shadows each get an entry of their own under a coding name.

#include "Font.h"
#include "Foundation/Coding.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "ParagraphStyle.h"
#include "TextShadow.h"
#include "TextTab.h"

#include <cmath>

namespace platform {

namespace {

// Writes each map entry as a separate keyed value in the coder's current entry, so the
// property-list keys themselves become archive keys. Renaming one would stop decodeKeys() from
// finding it in existing archives.
void encodeMap(const QVariantMap &plist, KeyedArchiver &coder)
{
    for (auto it = plist.cbegin(); it != plist.cend(); ++it)
        coder.encodeValue(it.value(), it.key());
}

// Copies just the requested keys that the archive holds. A missing key stays out of the map
// instead of appearing as an empty value, which leaves it to the type's fromPropertyList() to
// judge the gap.
QVariantMap decodeKeys(KeyedUnarchiver &coder, const QStringList &keys)
{
    QVariantMap plist;
    for (const QString &key : keys)
        if (coder.containsValueForKey(key))
            plist.insert(key, coder.decodeValue(key));
    return plist;
}

// The lambda runs during static initialization, and the constant exists to trigger it; the other
// three registrations work the same way. The name and the keys are part of the archive format, so
// encode and decode have to agree on them.
const bool fontRegistered = [] {
    ValueCoding coding;
    coding.metaType = qMetaTypeId<Font>();
    coding.name = QStringLiteral("PlatformFont");
    coding.encode = [](const QVariant &value, KeyedArchiver &coder) {
        const Font font = value.value<Font>();
        coder.encodeString(font.postScriptName(), QStringLiteral("postScriptName"));
        coder.encodeString(font.familyName(), QStringLiteral("family"));
        coder.encodeString(font.styleName(), QStringLiteral("style"));
        coder.encodeDouble(font.pointSize(), QStringLiteral("size"));
    };
    coding.decode = [](KeyedUnarchiver &coder) -> QVariant {
        // Only the PostScript name and the size are read back; the family and style that encode
        // writes play no part in finding the font.
        const QString name = coder.decodeString(QStringLiteral("postScriptName"));
        const double size = coder.decodeDouble(QStringLiteral("size"));
        // Checked before the size is judged, so a failed read is not reported a second time as a
        // bad size.
        if (coder.hasFailed())
            return {};
        // A size of 0 passes, while -1, NaN or infinity fails the archive.
        if (!std::isfinite(size) || size < 0) {
            coder.failWithReason(QStringLiteral("A font of the archive has no usable size."));
            return {};
        }
        // A face that is not installed reads back as no font: the text keeps
        // its characters and the layout uses its default face.
        if (auto font = Font::withPostScriptName(name, size))
            return QVariant::fromValue(*font);
        // A default Font is a successful result, unlike the empty QVariant above, which
        // accompanies a failure.
        return QVariant::fromValue(Font());
    };
    return ValueCoding::registerCoding(std::move(coding));
}();

// Stores a paragraph style through its property list, so the style class alone decides which
// fields are written and how they are checked on reading.
const bool paragraphStyleRegistered = [] {
    ValueCoding coding;
    coding.metaType = qMetaTypeId<ParagraphStyle>();
    coding.name = QStringLiteral("PlatformParagraphStyle");
    coding.encode = [](const QVariant &value, KeyedArchiver &coder) {
        encodeMap(value.value<ParagraphStyle>().toPropertyList(), coder);
    };
    coding.decode = [](KeyedUnarchiver &coder) -> QVariant {
        // The keys to look for come from a default style's property list. A key that
        // toPropertyList() wrote just for non-default values would therefore never be read back,
        // so new keys have to appear in the default list as well.
        const QVariantMap plist = decodeKeys(coder, ParagraphStyle().toPropertyList().keys());
        bool ok = false;
        const ParagraphStyle style = ParagraphStyle::fromPropertyList(plist, &ok);
        // The style built from a malformed list is dropped and the decode fails, so a damaged
        // archive does not quietly yield altered formatting.
        if (!ok) {
            coder.failWithReason(QStringLiteral("A paragraph style of the archive is malformed."));
            return {};
        }
        return QVariant::fromValue(style);
    };
    return ValueCoding::registerCoding(std::move(coding));
}();

// Stores a tab stop as the two entries of its property list, type and location.
const bool textTabRegistered = [] {
    ValueCoding coding;
    coding.metaType = qMetaTypeId<TextTab>();
    coding.name = QStringLiteral("PlatformTextTab");
    coding.encode = [](const QVariant &value, KeyedArchiver &coder) {
        encodeMap(value.value<TextTab>().toPropertyList(), coder);
    };
    coding.decode = [](KeyedUnarchiver &coder) -> QVariant {
        bool ok = false;
        // The keys are spelled out here, unlike for paragraph styles, so a field added to the
        // tab's property list also has to be added to this list or it is ignored on reading.
        const TextTab tab = TextTab::fromPropertyList(
            decodeKeys(coder, {QStringLiteral("type"), QStringLiteral("location")}), &ok);
        // Without this check a malformed entry would pass as a left tab at 0, which is what
        // fromPropertyList() returns along with ok false.
        if (!ok) {
            coder.failWithReason(QStringLiteral("A tab stop of the archive is malformed."));
            return {};
        }
        return QVariant::fromValue(tab);
    };
    return ValueCoding::registerCoding(std::move(coding));
}();

const bool shadowRegistered = [] {
    ValueCoding coding;
    coding.metaType = qMetaTypeId<TextShadow>();
    coding.name = QStringLiteral("PlatformShadow");
    coding.encode = [](const QVariant &value, KeyedArchiver &coder) {
        const TextShadow shadow = value.value<TextShadow>();
        coder.encodeDouble(shadow.shadowOffset.width, QStringLiteral("offsetWidth"));
        coder.encodeDouble(shadow.shadowOffset.height, QStringLiteral("offsetHeight"));
        coder.encodeDouble(shadow.shadowBlurRadius, QStringLiteral("blurRadius"));
        // An invalid colour stands for the default shadow colour, so it is expressed by leaving
        // the key out. Decoding tests for the key and otherwise keeps the colour of a newly made
        // TextShadow.
        if (shadow.shadowColor.isValid())
            coder.encodeValue(QVariant::fromValue(shadow.shadowColor), QStringLiteral("color"));
    };
    coding.decode = [](KeyedUnarchiver &coder) -> QVariant {
        TextShadow shadow;
        shadow.shadowOffset.width = coder.decodeDouble(QStringLiteral("offsetWidth"));
        shadow.shadowOffset.height = coder.decodeDouble(QStringLiteral("offsetHeight"));
        shadow.shadowBlurRadius = coder.decodeDouble(QStringLiteral("blurRadius"));
        if (coder.containsValueForKey(QStringLiteral("color")))
            shadow.shadowColor = coder.decodeValue(QStringLiteral("color")).value<Color>();
        // One check after all the reads covers failed reads and unusable numbers alike. Offsets
        // may be negative but must be finite; the blur radius must also not be below zero. An
        // offset of 0 by -2 with blur 3 is accepted, and the same offset with blur -1 fails.
        if (coder.hasFailed() || !std::isfinite(shadow.shadowOffset.width) ||
            !std::isfinite(shadow.shadowOffset.height) || !std::isfinite(shadow.shadowBlurRadius) ||
            shadow.shadowBlurRadius < 0) {
            coder.failWithReason(QStringLiteral("A shadow of the archive is malformed."));
            return {};
        }
        return QVariant::fromValue(shadow);
    };
    return ValueCoding::registerCoding(std::move(coding));
}();

} // namespace

} // namespace platform
