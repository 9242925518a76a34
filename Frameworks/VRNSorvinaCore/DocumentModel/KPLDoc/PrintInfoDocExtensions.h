#pragma once

// The document's settings in a print info's dictionary (print marks, bleeds,
// the cover's marks and bleeds, the info line), read and written by name,
// and the info line composed for a sheet. Numbers are stored at single
// precision, as the dictionary keeps them; a missing key reads as 0 (NO).

#include "DocumentModel/KPLDocView/VRNPrintMarksInfo.h"

#include "Documents/PrintInfo.h"

#include <QVariantList>

class KPLDoc;

namespace KPLDocExtensions {

VRNPrintMarksInfo printMarksInfo(const platform::PrintInfo &printInfo);

bool printMarksVisible(const platform::PrintInfo &printInfo);
void setPrintMarksVisible(platform::PrintInfo &printInfo, bool visible);
quint64 printMarksMask(const platform::PrintInfo &printInfo);
void setPrintMarksMask(platform::PrintInfo &printInfo, quint64 mask);

// The numbers by key; the named accessors below are these with their key.
double printNumber(const platform::PrintInfo &printInfo, const QString &key);
void setPrintNumber(platform::PrintInfo &printInfo, const QString &key, double value);

double printMarksLineWidth(const platform::PrintInfo &printInfo);
void setPrintMarksLineWidth(platform::PrintInfo &printInfo, double value);
double printMarksOffset(const platform::PrintInfo &printInfo);
void setPrintMarksOffset(platform::PrintInfo &printInfo, double value);
double printMarksLength(const platform::PrintInfo &printInfo);
void setPrintMarksLength(platform::PrintInfo &printInfo, double value);
double printBleedTopOffset(const platform::PrintInfo &printInfo);
void setPrintBleedTopOffset(platform::PrintInfo &printInfo, double value);
double printBleedBottomOffset(const platform::PrintInfo &printInfo);
void setPrintBleedBottomOffset(platform::PrintInfo &printInfo, double value);
double printBleedLeftOffset(const platform::PrintInfo &printInfo);
void setPrintBleedLeftOffset(platform::PrintInfo &printInfo, double value);
double printBleedRightOffset(const platform::PrintInfo &printInfo);
void setPrintBleedRightOffset(platform::PrintInfo &printInfo, double value);
double printCoverMarksLineWidth(const platform::PrintInfo &printInfo);
void setPrintCoverMarksLineWidth(platform::PrintInfo &printInfo, double value);
double printCoverMarksOffset(const platform::PrintInfo &printInfo);
void setPrintCoverMarksOffset(platform::PrintInfo &printInfo, double value);
double printCoverMarksLength(const platform::PrintInfo &printInfo);
void setPrintCoverMarksLength(platform::PrintInfo &printInfo, double value);
double printCoverBleedTopOffset(const platform::PrintInfo &printInfo);
void setPrintCoverBleedTopOffset(platform::PrintInfo &printInfo, double value);
double printCoverBleedBottomOffset(const platform::PrintInfo &printInfo);
void setPrintCoverBleedBottomOffset(platform::PrintInfo &printInfo, double value);
double printCoverBleedLeftOffset(const platform::PrintInfo &printInfo);
void setPrintCoverBleedLeftOffset(platform::PrintInfo &printInfo, double value);
double printCoverBleedRightOffset(const platform::PrintInfo &printInfo);
void setPrintCoverBleedRightOffset(platform::PrintInfo &printInfo, double value);

// The info line: tokens and strings. The document's default line when the
// print info has none; empty (with a logged warning) when what is stored is
// no line: damaged data, or parts other than tokens and strings.
QVariantList printInfoLineTokenArray(const platform::PrintInfo &printInfo);
void setPrintInfoLineTokenArray(platform::PrintInfo &printInfo, const QVariantList &tokens);

// The page a sheet is printed as and how many there are; outside printing
// page 1 of 1.
struct PrintedPage
{
    qint64 currentPage = 1;
    qint64 pageCount = 1;
};

// The info line for the document: strings as they stand, tokens replaced by
// the document's display name, its content creation and modification dates
// (short date) and times (short time), the page number and the page count.
// Null when the line is empty.
QString printInfoLineStringForDocument(const platform::PrintInfo &printInfo, const KPLDoc *model,
                                       const PrintedPage &page = {});

} // namespace KPLDocExtensions
