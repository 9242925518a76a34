/*
 * Defines the keys under which print settings are stored and the info line made of plain strings
 * and typed tokens. The line is kept in the print settings as archived data:
 * setPrintInfoLineTokenArray writes it and printInfoLineTokenArray reads it back, with each token
 * coding itself through encodeWithCoder and initWithCoder. Reading checks what it finds and gives
 * either the whole line or an empty list.
 */
#include "VRNPrintInfoAttributes.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"

#include "VRNSorvinaCore.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

namespace {

QString key(const char *name)
{
    return QStringLiteral("org.vrn.Sorvina.") + QLatin1String(name);
}

// Written by encodeWithCoder and read by initWithCoder; changing it would make tokens in existing
// archives unreadable.
const QString TokenTypeKey = QStringLiteral("tokenType");

} // namespace

// These strings are built at program start, so static initialisers in other source files must not
// rely on them: C++ does not fix the order between files.
const QString VRNPrintMarksAttributeName = key("printMarks");
const QString VRNPrintMarksMaskAttributeName = key("printMarksMask");
const QString VRNPrintMarksLineWidthAttributeName = key("printMarksLineWidth");
const QString VRNPrintMarksOffsetAttributeName = key("printMarksOffset");
const QString VRNPrintMarksLengthAttributeName = key("printMarksLength");
const QString VRNPrintBleedTopOffsetAttributeName = key("printMarksBleedTopOffset");
const QString VRNPrintBleedBottomOffsetAttributeName = key("printMarksBleedBottomOffset");
const QString VRNPrintBleedLeftOffsetAttributeName = key("printMarksBleedLeftOffset");
const QString VRNPrintBleedRightOffsetAttributeName = key("printMarksBleedRightOffset");
const QString VRNPrintCoverMarksLineWidthAttributeName = key("printCoverMarksLineWidth");
const QString VRNPrintCoverMarksOffsetAttributeName = key("printCoverMarksOffset");
const QString VRNPrintCoverMarksLengthAttributeName = key("printCoverMarksLength");
const QString VRNPrintCoverBleedTopOffsetAttributeName = key("printCoverMarksBleedTopOffset");
const QString VRNPrintCoverBleedBottomOffsetAttributeName = key("printCoverMarksBleedBottomOffset");
const QString VRNPrintCoverBleedLeftOffsetAttributeName = key("printCoverMarksBleedLeftOffset");
const QString VRNPrintCoverBleedRightOffsetAttributeName = key("printCoverMarksBleedRightOffset");
// Both functions below use this key. If it changed, lines stored earlier would no longer be found
// and would read as empty, without an error.
const QString VRNPrintInfoLineDescriptorData = key("printInfoLineDescriptor");

PLATFORM_DEFINE_CLASS(VRNPrintInfoLineToken, [](platform::Class &c) { c.setVersion(1); })

std::shared_ptr<VRNPrintInfoLineToken> VRNPrintInfoLineToken::tokenWithType(quint64 type)
{
    // The number is not checked against the known types; displayName copes with one beyond them.
    auto token = platform::create<VRNPrintInfoLineToken>();
    token->m_type = type;
    return token;
}

QString VRNPrintInfoLineToken::displayName() const
{
    // Indexed by the type, so the order must follow the enum and the last entry must belong to
    // VRNPrintInfoLineNumberOfPages. A new type needs an entry here and a matching bound below.
    static const char *const keys[] = {
        "VRNPrintInfoLineTokenTypeDocumentName",     "VRNPrintInfoLineTokenTypeCreationDate",
        "VRNPrintInfoLineTokenTypeModificationDate", "VRNPrintInfoLineTokenTypeCreationTime",
        "VRNPrintInfoLineTokenTypeModificationTime", "VRNPrintInfoLineTokenTypePageNumber",
        "VRNPrintInfoLineTokenTypeNumberOfPages"};
    // The type is unsigned, so one upper bound is enough. A larger value gives an empty name
    // instead of reading past the array.
    if (m_type > VRNPrintInfoLineNumberOfPages)
        return {};
    return VRNSorvinaCore::localizedString(QLatin1String(keys[m_type]),
                                           QStringLiteral("VRNPrintInfoLineToken"));
}

void VRNPrintInfoLineToken::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeInt64(qint64(m_type), TokenTypeKey);
}

bool VRNPrintInfoLineToken::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // Types the line does not know are kept; they print nothing.
    const qint64 type = coder.decodeInt64(TokenTypeKey);
    // Without this test the conversion below would turn -1 into 18446744073709551615, which would
    // pass for a type that is merely unknown.
    if (type < 0) {
        coder.failWithReason(QStringLiteral("Info line token type %1 is negative.").arg(type));
        return false;
    }
    m_type = quint64(type);
    // A decoding error recorded by the coder also rejects the token, even though m_type has been
    // set by then.
    return !coder.hasFailed();
}

namespace VRNPrintInfoAttributes {

void setPrintInfoLineTokenArray(platform::PrintInfo &printInfo, const QVariantList &tokens)
{
    // Elements should be strings or tokens, because the reader refuses a line holding anything
    // else. Encoding must be finished before the data is taken.
    VRNKeyedArchiver archiver;
    archiver.encodeArray(tokens, platform::KeyedArchiveRootObjectKey);
    archiver.finishEncoding();
    printInfo.setValue(archiver.encodedData(), VRNPrintInfoLineDescriptorData);
}

QVariantList printInfoLineTokenArray(const platform::PrintInfo &printInfo, platform::Error *error)
{
    const QVariant stored = printInfo.value(VRNPrintInfoLineDescriptorData);
    // Settings without a line are not a failure: the list is empty and the error is left
    // untouched, which is how a caller can tell this from unreadable data.
    if (!stored.isValid())
        return {};
    // The line comes with documents: the plain unarchiver allows only the
    // classes named here, not the document's model classes.
    platform::KeyedUnarchiver unarchiver(stored.toByteArray());
    unarchiver.addAllowedClass(VRNPrintInfoLineToken::staticClass());
    QVariantList tokens = unarchiver.decodeArray(platform::KeyedArchiveRootObjectKey);
    unarchiver.finishDecoding();
    if (unarchiver.hasFailed()) {
        if (error)
            *error = unarchiver.error();
        return {};
    }
    // Only tokens and strings make a line.
    for (const QVariant &element : std::as_const(tokens)) {
        // The allowed classes limit what can be decoded, but not which values may stand in a line,
        // so each element is checked too. One wrong element, such as a number, rejects the whole
        // line.
        if (element.userType() != QMetaType::QString &&
            !platform::objectFromVariant<VRNPrintInfoLineToken>(element)) {
            if (error)
                *error = platform::Error::withDescription(
                    platform::PlatformErrorDomain, platform::CoderReadCorruptError,
                    QStringLiteral("The info line of the print settings holds an unknown part."));
            return {};
        }
    }
    return tokens;
}

} // namespace VRNPrintInfoAttributes
