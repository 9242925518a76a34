/*
 * Makes the text of date fields: the date is chosen by the field's subtype, stored in its
 * attribute dictionary and formatted by ICU with the pattern from its style. Setting up a field
 * stores the date, an update check compares the stored date with a fresh one, and generating text
 * formats the stored date, or the present moment for a current-date field. Creation and save dates
 * come from the document's file. If that file is missing, setup fails with an error, while an
 * update check only logs it and leaves the field unchanged.
 */
#include "VRNDateTextGenerator.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "Documents/Document.h"
#include "Runtime/Log.h"

#include <QFileInfo>

#include <cerrno>

#include <unicode/udat.h>
#include <unicode/uloc.h>

#include <memory>

const QString VRNDateTextCalendarFormatAttributeName = QStringLiteral("_calendarFormat");

PLATFORM_DEFINE_CLASS(VRNDateTextGenerator, [](platform::Class &c) {
    c.setVersion(1);
    VRNTextGenerator::registerSharedHandler<VRNDateTextGenerator>(c);
})

namespace {

// The comma expression calls staticClass() during static initialisation, so the class is
// registered before its first use.
[[maybe_unused]] const bool dateGeneratorRegistered = (VRNDateTextGenerator::staticClass(), true);

const QString DateKey = QStringLiteral("_date");

// Lets the handle close the ICU formatter on every early return; unique_ptr does not call it for a
// null pointer.
struct DateFormatCloser
{
    void operator()(UDateFormat *format) const { udat_close(format); }
};
using DateFormatHandle = std::unique_ptr<UDateFormat, DateFormatCloser>;

// Returns the bytes by value: callers must hold them in a variable while ICU reads constData(). An
// empty identifier means ICU's default locale.
QByteArray icuLocale(const QString &identifier)
{
    return identifier.isEmpty() ? QByteArray(uloc_getDefault()) : identifier.toUtf8();
}

const UChar *patternUChars(const QString &text)
{
    // Both types are 16-bit UTF-16 units. The pointer leads into the string itself and is valid
    // only while that string lives unchanged.
    return reinterpret_cast<const UChar *>(text.utf16());
}

QString fileFailure(const QString &path)
{
    return QStringLiteral("The file \"%1\" of the document cannot be read.").arg(path);
}

// The file the document model was read from or saved to; empty without one.
QString documentFilePath(const KPLObjectPtr &documentModel)
{
    auto *model = dynamic_cast<KPLDoc *>(documentModel.get());
    if (!model)
        return {};
    const auto document = std::dynamic_pointer_cast<platform::Document>(model->baseDocument());
    // A document without a local file URL counts as having no file, which callers answer with the
    // present date and not with an error.
    if (!document || !document->fileURL().isLocalFile())
        return {};
    return document->fileURL().toLocalFile();
}

// ICU formats what it can of any pattern and drops the rest silently; a
// pattern with an unknown field letter or an open quote is refused here
// rather than written half.
bool isUsablePattern(const QString &pattern)
{
    static const QString fieldLetters = QStringLiteral("GyYuUrQqMLlwWdDFgEecabBhHkKjJCmsSAzZOvVxX");
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            // A doubled quote is a literal apostrophe, inside or outside quoted text, so both
            // characters are skipped without switching the state. In "h 'o''clock' a" the quote
            // opens before the o, the pair is skipped, and the quote closes after the k: usable.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u'\'') {
                ++i;
                continue;
            }
            quoted = !quoted;
        } else if (!quoted && c.unicode() < 0x80 && c.isLetter() && !fieldLetters.contains(c)) {
            return false;
        }
    }
    // A quote still open at the end, as in "d 'of MMM", makes the pattern unusable.
    return !quoted;
}

} // namespace

// The sample date is taken once, so the menu titles of all styles show the same moment for as long
// as the generator lives.
VRNDateTextGenerator::VRNDateTextGenerator() : m_styleNameDate(QDateTime::currentDateTime()) {}

QString VRNDateTextGenerator::identifier() const
{
    return QStringLiteral("org.vrn.sorvina.attachmentHandler.date");
}

QString VRNDateTextGenerator::defaultPattern(const QString &localeIdentifier)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = icuLocale(localeIdentifier);
    // Opened only to read its pattern: no time part, and the medium date style of the locale.
    DateFormatHandle format(
        udat_open(UDAT_NONE, UDAT_MEDIUM, locale.constData(), nullptr, -1, nullptr, -1, &status));
    if (U_FAILURE(status) || !format)
        return QStringLiteral("MMM d, y");
    UChar buffer[256];
    status = U_ZERO_ERROR;
    // False asks for the standard pattern letters, the ones isUsablePattern() knows, and not
    // localised ones. A pattern longer than the buffer is reported as a failure and gives the
    // fixed pattern below.
    const int32_t length = udat_toPattern(format.get(), false, buffer, 256, &status);
    if (U_FAILURE(status) || length <= 0)
        return QStringLiteral("MMM d, y");
    return QString(reinterpret_cast<const QChar *>(buffer), length);
}

// A null string means failure, and callers test for it with isNull(). The formatter gets no time
// zone, so ICU's default zone applies whatever zone the QDateTime carries.
QString VRNDateTextGenerator::formatDate(const QDateTime &date, const QString &pattern,
                                         const QString &localeIdentifier)
{
    if (!isUsablePattern(pattern))
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = icuLocale(localeIdentifier);
    DateFormatHandle format(udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.constData(), nullptr, -1,
                                      patternUChars(pattern), int32_t(pattern.size()), &status));
    if (U_FAILURE(status) || !format)
        return {};
    const UDate when = UDate(date.toMSecsSinceEpoch());
    status = U_ZERO_ERROR;
    // The first call has no buffer and only measures, so the overflow error is the expected
    // outcome. "MMM d, y" may give "Mar 5, 2024", which needs 11 units.
    const int32_t needed = udat_format(format.get(), when, nullptr, 0, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    QString result(needed, QChar());
    // ICU functions do nothing when entered with a failed status, so the overflow from measuring
    // must be cleared first.
    status = U_ZERO_ERROR;
    // The extra unit is for the terminating null, for which QString keeps room behind its
    // characters.
    udat_format(format.get(), when, reinterpret_cast<UChar *>(result.data()), needed + 1, nullptr,
                &status);
    if (U_FAILURE(status))
        return {};
    return result;
}

QString VRNDateTextGenerator::menuTitleForStyle(const KPLGenericStylePtr &style) const
{
    const QString pattern =
        style ? style->styleAttributeForName(VRNDateTextCalendarFormatAttributeName).toString()
              : QString();
    if (pattern.isEmpty())
        return QStringLiteral("format error - no chars in format string");
    // The empty locale makes titles follow ICU's default locale, whereas field text follows the
    // language of the text around it.
    const QString title = formatDate(m_styleNameDate, pattern, {});
    return title.isNull() ? QStringLiteral("format error - %1").arg(pattern) : title;
}

void VRNDateTextGenerator::initAttachmentStyle(KPLTextAttachmentStyle &style, const KPLObjectPtr &)
{
    // The pattern is fixed in the style now, so a later change of locale does not alter it. It
    // also serves as the style's name.
    const QString pattern = defaultPattern();
    style.setStyleAttribute(VRNDateTextCalendarFormatAttributeName, pattern);
    style.setName(pattern);
}

// A valid date is returned even on failure, so callers must look at the error to tell a missing
// file from a real answer.
QDateTime VRNDateTextGenerator::dateForPrivateType(qint64 subType,
                                                   const KPLObjectPtr &documentModel,
                                                   platform::Error *error) const
{
    const QDateTime now = QDateTime::currentDateTime();
    if (subType != CreationDate && subType != SaveDate)
        return now;
    const QString path = documentFilePath(documentModel);
    if (path.isEmpty())
        return now;
    const QFileInfo info(path);
    if (!info.exists()) {
        platform::setError(
            error, platform::Error(platform::POSIXErrorDomain, ENOENT,
                                   {{platform::LocalizedDescriptionKey, fileFailure(path)}}));
        return now;
    }
    // A save date without a valid modification time falls through to the birth time, and then to
    // now.
    if (subType == SaveDate && info.lastModified().isValid())
        return info.lastModified();
    // Many file systems keep no birth time: the date is then now, which is
    // no failure.
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : now;
}

bool VRNDateTextGenerator::setupAttributesOfAttachment(const platform::ObjectPtr &attachment,
                                                       const KPLObjectPtr &documentModel,
                                                       const platform::ObjectPtr &, qint64,
                                                       platform::Error *error)
{
    auto *field = dynamic_cast<VRNTextAttachment *>(attachment.get());
    if (!field)
        return false;
    field->setIsDynamic(false);
    // A local error is used so that a failure is noticed even if the caller passed no error
    // pointer; no date is stored in that case.
    platform::Error lookupError;
    const QDateTime date =
        dateForPrivateType(field->attachmentHandlerSubType(), documentModel, &lookupError);
    if (!lookupError.isNull()) {
        platform::setError(error, lookupError);
        return false;
    }
    field->attributeDictionary().insert(DateKey, date);
    return true;
}

bool VRNDateTextGenerator::attachmentNeedsUpdate(const platform::ObjectPtr &attachment,
                                                 const platform::ObjectPtr &, qint64,
                                                 QVariantMap *attributesToChange)
{
    // Cleared before any return, so the caller finds no stale changes when the answer is false.
    if (attributesToChange)
        attributesToChange->clear();
    auto *field = dynamic_cast<VRNTextAttachment *>(attachment.get());
    if (!field)
        return false;
    const qint64 subType = field->attachmentHandlerSubType();
    // These two keep the date stored at setup.
    if (subType == TimeStamp || subType == CreationDate)
        return false;
    platform::Error lookupError;
    const QDateTime date = dateForPrivateType(subType, field->documentModel(), &lookupError);
    if (!lookupError.isNull()) {
        platform::log(lookupError.localizedDescription());
        return false;
    }
    const QDateTime stored = field->attributeDictionary().value(DateKey).toDateTime();
    // A field without a stored date is not updated. The comparison goes down to the millisecond,
    // so a current-date field nearly always differs.
    if (!stored.isValid() || stored == date)
        return false;
    // The field is not changed here; the new date is only handed to the caller.
    if (attributesToChange)
        attributesToChange->insert(DateKey, date);
    return true;
}

std::shared_ptr<platform::AttributedString> VRNDateTextGenerator::generateTextWithStyle(
    const VRNTextAttachment *attachment, const KPLGenericStyle *style, VRNTextStorage *textStorage,
    qint64 index, const KPLObjectPtr &)
{
    QString pattern =
        style ? style->styleAttributeForName(VRNDateTextCalendarFormatAttributeName).toString()
              : QString();
    if (pattern.isEmpty())
        pattern = defaultPattern();
    QDateTime date;
    // A current-date field skips its stored date and, like a field without a valid one, shows the
    // present moment through the test below.
    if (attachment && attachment->attachmentHandlerSubType() != CurrentDate)
        date = attachment->attributeDictionary().value(DateKey).toDateTime();
    if (!date.isValid())
        date = QDateTime::currentDateTime();
    const QString locale =
        textStorage ? textStorage->localeIdentifierAtCharIndex(index) : QString();
    const QString text = formatDate(date, pattern, locale);
    // The test is for null, not for empty, because null is how formatDate() reports a pattern it
    // cannot use.
    if (text.isNull()) {
        platform::log(QStringLiteral("A date field's pattern \"%1\" cannot be used.").arg(pattern));
        return nullptr;
    }
    return textOf(text);
}
