#pragma once

#include "AppKit/Fonts/VRNFontDescriptor.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class VRNFontFamily;
using VRNFontFamilyPtr = std::shared_ptr<VRNFontFamily>;

// An installed font family with one descriptor per face, in the order the
// font manager lists the faces.
class VRNFontFamily : public platform::Object
{
    PLATFORM_OBJECT(VRNFontFamily, platform::Object)

    VRNFontFamily();

    // The family with its installed faces.
    static VRNFontFamilyPtr withFontFamilyName(const QString &name);
    // The family with the given members; each member is an array of
    // PostScript name, style name, weight and traits, and a shorter one is
    // skipped.
    static VRNFontFamilyPtr withFontFamilyName(const QString &name,
                                               const QList<QVariantList> &members);

    const QString &fontFamilyName() const { return m_fontFamilyName; }
    QList<VRNFontDescriptorPtr> fontDescriptors() const { return m_fontDescriptors; }

    qint64 countFontDescriptors() const { return m_fontDescriptors.size(); }
    // The first descriptor; null without descriptors.
    VRNFontDescriptorPtr mainFontDescriptor() const;
    // Null for an index out of range.
    VRNFontDescriptorPtr fontDescriptorAtIndex(qint64 index) const;
    // platform::Range::NotFound when no descriptor has that name.
    qint64 indexOfFontDescriptorWithPostScriptFontName(const QString &name) const;

    // Case-insensitive by family name: -1, 0 or 1.
    int compareFamilyName(const VRNFontFamily &other) const;

    QString description() const override;

private:
    QList<VRNFontDescriptorPtr> m_fontDescriptors;
    QString m_fontFamilyName;
};
