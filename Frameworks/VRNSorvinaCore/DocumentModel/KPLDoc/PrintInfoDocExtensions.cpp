/*
 * Reads and writes the document's settings in a print info by attribute key and composes the info
 * line printed with a sheet. The named number accessors are generated by a macro and go through
 * printNumber and setPrintNumber, which fix the stored precision. printInfoLineStringForDocument
 * takes its parts from printInfoLineTokenArray, which chooses between the stored line and the
 * default, and then fills in the tokens from the model's metadata, its base document and the page
 * handed in. Nothing is kept between calls.
 */
#include "PrintInfoDocExtensions.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNPrintInfoAttributes/VRNPrintInfoAttributes.h"

#include "Documents/Document.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Log.h"

#include <QDateTime>
#include <QLocale>

namespace KPLDocExtensions {

VRNPrintMarksInfo printMarksInfo(const platform::PrintInfo &printInfo)
{
    return VRNPrintMarksInfo(printInfo);
}

bool printMarksVisible(const platform::PrintInfo &printInfo)
{
    return printInfo.value(VRNPrintMarksAttributeName).toBool();
}

void setPrintMarksVisible(platform::PrintInfo &printInfo, bool visible)
{
    printInfo.setValue(visible, VRNPrintMarksAttributeName);
}

quint64 printMarksMask(const platform::PrintInfo &printInfo)
{
    return printInfo.value(VRNPrintMarksMaskAttributeName).toULongLong();
}

void setPrintMarksMask(platform::PrintInfo &printInfo, quint64 mask)
{
    printInfo.setValue(mask, VRNPrintMarksMaskAttributeName);
}

double printNumber(const platform::PrintInfo &printInfo, const QString &key)
{
    return printInfo.value(key).toDouble();
}

void setPrintNumber(platform::PrintInfo &printInfo, const QString &key, double value)
{
    // Narrowed to single precision on the way in, so a value may not read back as it was given:
    // 0.25 returns unchanged, 0.1 returns as about 0.100000001. Compare values read back with that
    // in mind.
    printInfo.setValue(float(value), key);
}

// Defines a getter and a setter bound to one attribute key. A new setting needs a line below and
// both declarations in the header, which does not use the macro.
#define KPL_PRINT_NUMBER(getter, setter, key)                                                      \
    double getter(const platform::PrintInfo &printInfo)                                            \
    {                                                                                              \
        return printNumber(printInfo, key);                                                        \
    }                                                                                              \
    void setter(platform::PrintInfo &printInfo, double value)                                      \
    {                                                                                              \
        setPrintNumber(printInfo, key, value);                                                     \
    }

KPL_PRINT_NUMBER(printMarksLineWidth, setPrintMarksLineWidth, VRNPrintMarksLineWidthAttributeName)
KPL_PRINT_NUMBER(printMarksOffset, setPrintMarksOffset, VRNPrintMarksOffsetAttributeName)
KPL_PRINT_NUMBER(printMarksLength, setPrintMarksLength, VRNPrintMarksLengthAttributeName)
KPL_PRINT_NUMBER(printBleedTopOffset, setPrintBleedTopOffset, VRNPrintBleedTopOffsetAttributeName)
KPL_PRINT_NUMBER(printBleedBottomOffset, setPrintBleedBottomOffset,
                 VRNPrintBleedBottomOffsetAttributeName)
KPL_PRINT_NUMBER(printBleedLeftOffset, setPrintBleedLeftOffset,
                 VRNPrintBleedLeftOffsetAttributeName)
KPL_PRINT_NUMBER(printBleedRightOffset, setPrintBleedRightOffset,
                 VRNPrintBleedRightOffsetAttributeName)
KPL_PRINT_NUMBER(printCoverMarksLineWidth, setPrintCoverMarksLineWidth,
                 VRNPrintCoverMarksLineWidthAttributeName)
KPL_PRINT_NUMBER(printCoverMarksOffset, setPrintCoverMarksOffset,
                 VRNPrintCoverMarksOffsetAttributeName)
KPL_PRINT_NUMBER(printCoverMarksLength, setPrintCoverMarksLength,
                 VRNPrintCoverMarksLengthAttributeName)
KPL_PRINT_NUMBER(printCoverBleedTopOffset, setPrintCoverBleedTopOffset,
                 VRNPrintCoverBleedTopOffsetAttributeName)
KPL_PRINT_NUMBER(printCoverBleedBottomOffset, setPrintCoverBleedBottomOffset,
                 VRNPrintCoverBleedBottomOffsetAttributeName)
KPL_PRINT_NUMBER(printCoverBleedLeftOffset, setPrintCoverBleedLeftOffset,
                 VRNPrintCoverBleedLeftOffsetAttributeName)
KPL_PRINT_NUMBER(printCoverBleedRightOffset, setPrintCoverBleedRightOffset,
                 VRNPrintCoverBleedRightOffsetAttributeName)

#undef KPL_PRINT_NUMBER

QVariantList printInfoLineTokenArray(const platform::PrintInfo &printInfo)
{
    // Tests for presence, not for content: a print info without the key gets the default line,
    // while one with unreadable data goes on to the reader below and does not fall back to the
    // default.
    if (!printInfo.value(VRNPrintInfoLineDescriptorData).isValid())
        return KPLDoc::defaultPrintInfoLineTokenArray();
    platform::Error error;
    // An error is logged and not passed on, so callers get a usable list in either case and need
    // no error handling.
    const QVariantList line = VRNPrintInfoAttributes::printInfoLineTokenArray(printInfo, &error);
    if (!error.isNull())
        platform::log(QStringLiteral("The info line of the print settings cannot be read: %1")
                          .arg(error.localizedDescription()));
    return line;
}

void setPrintInfoLineTokenArray(platform::PrintInfo &printInfo, const QVariantList &tokens)
{
    VRNPrintInfoAttributes::setPrintInfoLineTokenArray(printInfo, tokens);
}

QString printInfoLineStringForDocument(const platform::PrintInfo &printInfo, const KPLDoc *model,
                                       const PrintedPage &page)
{
    const QVariantList line = printInfoLineTokenArray(printInfo);
    if (line.isEmpty())
        return {};
    // Without a model the metadata is empty, both dates are invalid and the name stays empty.
    // Those tokens then add nothing, while page number and page count are still filled in.
    const QVariantMap metadata = model ? model->documentMetadataAttributes() : QVariantMap();
    const QDateTime created = metadata.value(KPLMetadataCreationDateKey).toDateTime();
    const QDateTime modified = metadata.value(KPLMetadataModificationDateKey).toDateTime();
    QString displayName;
    // The name comes from the base document, not from the model. It stays empty when the model has
    // none or its base is not a platform document.
    if (model)
        if (const auto document =
                platform::cachedPointerCast<platform::Document>(model->baseDocument()))
            displayName = document->displayName();
    // Default-constructed, so dates and times follow the application's default locale, and the
    // same settings can give different text on another system.
    const QLocale locale;
    // An invalid date gives empty text, so a missing metadata entry leaves a gap in the line and
    // the strings around it remain.
    const auto date = [&locale](const QDateTime &when) {
        return when.isValid() ? locale.toString(when.date(), QLocale::ShortFormat) : QString();
    };
    const auto time = [&locale](const QDateTime &when) {
        return when.isValid() ? locale.toString(when.time(), QLocale::ShortFormat) : QString();
    };
    QString result;
    for (const QVariant &element : line) {
        // Strings are copied before the token conversion is tried. An element that is neither
        // string nor token is skipped and the rest of the line is still composed.
        if (element.userType() == QMetaType::QString) {
            result += element.toString();
            continue;
        }
        const auto token = platform::objectFromVariant<VRNPrintInfoLineToken>(element);
        if (!token)
            continue;
        // For example, the parts "Page ", page number, " of " and number of pages give "Page 3 of
        // 12" for a page of {3, 12}.
        switch (token->tokenType()) {
        case VRNPrintInfoLineDocumentName:
            result += displayName;
            break;
        case VRNPrintInfoLineCreationDate:
            result += date(created);
            break;
        case VRNPrintInfoLineModificationDate:
            result += date(modified);
            break;
        case VRNPrintInfoLineCreationTime:
            result += time(created);
            break;
        case VRNPrintInfoLineModificationTime:
            result += time(modified);
            break;
        case VRNPrintInfoLinePageNumber:
            // Formatted without the locale, so no group separators appear: page 1234 is written as
            // 1234.
            result += QString::number(page.currentPage);
            break;
        case VRNPrintInfoLineNumberOfPages:
            result += QString::number(page.pageCount);
            break;
        // A token type without a case here adds nothing, so a new type needs its own case to show
        // up in the line.
        default:
            break;
        }
    }
    return result;
}

} // namespace KPLDocExtensions
