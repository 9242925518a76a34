#pragma once

// The document's own settings kept in a print info's dictionary: print
// marks, bleeds, the cover's marks and bleeds, and the info line printed on
// sheets. Every key is its name behind the prefix "org.vrn.Sorvina.".

#include "DocumentModel/KPLDocView/VRNPrintMarksInfo.h"

#include "Documents/PrintInfo.h"
#include "Foundation/Coding.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QString>
#include <QVariantList>

extern const QString VRNPrintMarksAttributeName;               // "…printMarks"
extern const QString VRNPrintMarksMaskAttributeName;           // "…printMarksMask"
extern const QString VRNPrintMarksLineWidthAttributeName;      // "…printMarksLineWidth"
extern const QString VRNPrintMarksOffsetAttributeName;         // "…printMarksOffset"
extern const QString VRNPrintMarksLengthAttributeName;         // "…printMarksLength"
extern const QString VRNPrintBleedTopOffsetAttributeName;      // "…printMarksBleedTopOffset"
extern const QString VRNPrintBleedBottomOffsetAttributeName;   // "…printMarksBleedBottomOffset"
extern const QString VRNPrintBleedLeftOffsetAttributeName;     // "…printMarksBleedLeftOffset"
extern const QString VRNPrintBleedRightOffsetAttributeName;    // "…printMarksBleedRightOffset"
extern const QString VRNPrintCoverMarksLineWidthAttributeName; // "…printCoverMarksLineWidth"
extern const QString VRNPrintCoverMarksOffsetAttributeName;    // "…printCoverMarksOffset"
extern const QString VRNPrintCoverMarksLengthAttributeName;    // "…printCoverMarksLength"
extern const QString VRNPrintCoverBleedTopOffsetAttributeName; // "…printCoverMarksBleedTopOffset"
extern const QString VRNPrintCoverBleedBottomOffsetAttributeName;
extern const QString VRNPrintCoverBleedLeftOffsetAttributeName;
extern const QString VRNPrintCoverBleedRightOffsetAttributeName;
extern const QString VRNPrintInfoLineDescriptorData; // "…printInfoLineDescriptor"

// Token types of the document info line.
enum VRNPrintInfoLineTokenType : quint64 {
    VRNPrintInfoLineDocumentName = 0,
    VRNPrintInfoLineCreationDate = 1,
    VRNPrintInfoLineModificationDate = 2,
    VRNPrintInfoLineCreationTime = 3,
    VRNPrintInfoLineModificationTime = 4,
    VRNPrintInfoLinePageNumber = 5,
    VRNPrintInfoLineNumberOfPages = 6,
};

// One placeholder of the info line; the line is an array of tokens and
// plain strings. A type the line does not know contributes nothing and has
// an empty display name.
class VRNPrintInfoLineToken : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNPrintInfoLineToken, platform::Object)

    VRNPrintInfoLineToken() = default;
    static std::shared_ptr<VRNPrintInfoLineToken> tokenWithType(quint64 type);

    quint64 tokenType() const { return m_type; }
    void setTokenType(quint64 type) { m_type = type; }
    // The localized name of the type (string table "VRNPrintInfoLineToken").
    QString displayName() const;

    // A new token of the same type.
    std::shared_ptr<VRNPrintInfoLineToken> copy() const { return tokenWithType(m_type); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    quint64 m_type = 0;
};

namespace VRNPrintInfoAttributes {

// Archives the line (tokens and strings) into the dictionary under
// VRNPrintInfoLineDescriptorData.
void setPrintInfoLineTokenArray(platform::PrintInfo &printInfo, const QVariantList &tokens);
// The line stored in the print info; empty when none, and empty with the
// error when what is stored cannot be read.
QVariantList printInfoLineTokenArray(const platform::PrintInfo &printInfo,
                                     platform::Error *error = nullptr);

} // namespace VRNPrintInfoAttributes
