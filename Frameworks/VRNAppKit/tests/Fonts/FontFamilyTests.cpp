/*
 * Follows fonts from family names to single faces: the manager turns names into sorted families, a
 * family builds descriptors from its member rows, and a container gives access by index and can be
 * filtered. Faces are looked up by PostScript name; a miss yields Range::NotFound, and an index
 * out of range yields null. Several tests read the installed fonts and need the DejaVu and Nimbus
 * families.
 */
#include "AppKit/Fonts/VRNFontDescriptor.h"
#include "AppKit/Fonts/VRNFontFamiliesContainer.h"
#include "AppKit/Fonts/VRNFontFamily.h"
#include "AppKit/Fonts/VRNFontManager.h"
#include "Runtime/Range.h"
#include "TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

using platform::Range;

namespace {

// Keeps the order of the families, so comparing the result checks the sorting as well as the
// content.
QStringList familyNames(const QList<VRNFontFamilyPtr> &families)
{
    QStringList names;
    for (const auto &family : families)
        names.append(family->fontFamilyName());
    return names;
}

TEST(FontManager, LeavesOutHiddenFamiliesAndSortsIgnoringCase)
{
    auto manager = platform::create<VRNFontManager>();
    // A leading dot, # or % hides a family, while a dot further inside does not, as Gamma.Dot
    // shows. A case-sensitive sort would put Gamma.Dot before beta.
    manager->rebuildFontFamilies({QStringLiteral("beta"), QStringLiteral(".Hidden"),
                                  QStringLiteral("#Private"), QStringLiteral("%Internal"),
                                  QStringLiteral("Alpha"), QStringLiteral("Gamma.Dot")});
    EXPECT_EQ(familyNames(manager->fontFamilies()),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"),
                           QStringLiteral("Gamma.Dot")}));
}

TEST(FontManager, SharedManagerListsInstalledFamiliesWithTheirFaces)
{
    auto manager = VRNFontManager::sharedFontManager();
    ASSERT_EQ(manager, VRNFontManager::sharedFontManager());
    const QStringList names = familyNames(manager->fontFamilies());
    // Both names are looked up with indexOf below and the result is used as an index, so a missing
    // font has to stop the test here.
    ASSERT_TRUE(names.contains(QStringLiteral("DejaVu Sans")));
    ASSERT_TRUE(names.contains(QStringLiteral("Nimbus Roman")));
    // Compares neighbours, starting at the second name. Names that differ only in case may stand
    // next to each other; exact duplicates are caught by the set below.
    for (qsizetype i = 1; i < names.size(); ++i)
        EXPECT_LE(names.at(i - 1).compare(names.at(i), Qt::CaseInsensitive), 0)
            << names.at(i - 1).toStdString() << " / " << names.at(i).toStdString();
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());

    auto family = manager->fontFamilies().at(names.indexOf(QStringLiteral("Nimbus Roman")));
    // Type 1 and OpenType copies of one face count once.
    ASSERT_EQ(family->countFontDescriptors(), 4);
    EXPECT_EQ(family->mainFontDescriptor()->postScriptFontName(),
              QStringLiteral("NimbusRoman-Regular"));
    const qint64 bold =
        family->indexOfFontDescriptorWithPostScriptFontName(QStringLiteral("NimbusRoman-Bold"));
    ASSERT_NE(bold, Range::NotFound);
    auto descriptor = family->fontDescriptorAtIndex(bold);
    EXPECT_EQ(descriptor->familyNameComplement(), QStringLiteral("Bold"));
    EXPECT_EQ(descriptor->displayName(), QStringLiteral("Nimbus Roman Bold"));
    EXPECT_EQ(descriptor->fontWeight().toInt(), 9);
    // In the lowest two trait bits 0x2 stands for bold and 0x1 for italic, so the bold italic face
    // below has 0x3. The mask hides other traits the face may carry.
    EXPECT_EQ(descriptor->fontTraits().toUInt() & 0x3u, 0x2u);
    const qint64 boldItalic = family->indexOfFontDescriptorWithPostScriptFontName(
        QStringLiteral("NimbusRoman-BoldItalic"));
    EXPECT_EQ(family->fontDescriptorAtIndex(boldItalic)->fontTraits().toUInt() & 0x3u, 0x3u);
    EXPECT_EQ(family->indexOfFontDescriptorWithPostScriptFontName(QStringLiteral("Nope")),
              Range::NotFound);

    // A condensed face listed under two family names belongs to its first.
    auto sans = manager->fontFamilies().at(names.indexOf(QStringLiteral("DejaVu Sans")));
    const qint64 condensed = sans->indexOfFontDescriptorWithPostScriptFontName(
        QStringLiteral("DejaVuSansCondensed-Bold"));
    ASSERT_NE(condensed, Range::NotFound);
    // Bit 0x40 marks a condensed face.
    EXPECT_TRUE(sans->fontDescriptorAtIndex(condensed)->fontTraits().toUInt() & 0x40u);
    // Lightest first; upright before slanted, normal width before condensed.
    EXPECT_EQ(sans->mainFontDescriptor()->postScriptFontName(),
              QStringLiteral("DejaVuSans-ExtraLight"));
    // The positions show the rank of the sort keys: weight first, then width, then slant. The
    // oblique normal face therefore precedes the upright condensed one, and the condensed oblique
    // face still precedes the bold one.
    QStringList order;
    for (const auto &descriptor : sans->fontDescriptors())
        order.append(descriptor->postScriptFontName());
    EXPECT_LT(order.indexOf(QStringLiteral("DejaVuSans")),
              order.indexOf(QStringLiteral("DejaVuSans-Oblique")));
    EXPECT_LT(order.indexOf(QStringLiteral("DejaVuSans-Oblique")),
              order.indexOf(QStringLiteral("DejaVuSansCondensed")));
    EXPECT_LT(order.indexOf(QStringLiteral("DejaVuSansCondensed-Oblique")),
              order.indexOf(QStringLiteral("DejaVuSans-Bold")));
}

TEST(FontFamily, BuildsDescriptorsFromCompleteMembersOnly)
{
    // A member row holds PostScript name, style name, weight and traits, in this order. The first
    // row lacks the traits and is dropped; the third has a fifth value, which is ignored.
    auto family = VRNFontFamily::withFontFamilyName(
        QStringLiteral("Test Sans"),
        {{QStringLiteral("TestSans-Short"), QStringLiteral("Short"), 5},
         {QStringLiteral("TestSans"), QStringLiteral("Regular"), 5, 0},
         {QStringLiteral("TestSans-Italic"), QStringLiteral("Italic"), 5, 1, QStringLiteral("x")}});
    ASSERT_EQ(family->countFontDescriptors(), 2);
    EXPECT_EQ(family->mainFontDescriptor()->displayName(), QStringLiteral("Test Sans Regular"));
    // The dropped row leaves no gap: the italic face is third in the input but has index 1.
    EXPECT_EQ(family->fontDescriptorAtIndex(1)->postScriptFontName(),
              QStringLiteral("TestSans-Italic"));
    EXPECT_EQ(family->fontDescriptorAtIndex(1)->fontTraits().toInt(), 1);
    // With two descriptors, index 2 is the first one past the end. It gives null, as a negative
    // index does.
    EXPECT_EQ(family->fontDescriptorAtIndex(2), nullptr);
    EXPECT_EQ(family->fontDescriptorAtIndex(-1), nullptr);
    EXPECT_EQ(family->indexOfFontDescriptorWithPostScriptFontName(QStringLiteral("TestSans-Short")),
              Range::NotFound);
    // A family without members is still created, but it has no main descriptor.
    EXPECT_EQ(VRNFontFamily::withFontFamilyName(QStringLiteral("Empty"), {})->mainFontDescriptor(),
              nullptr);
}

TEST(FontFamiliesContainer, FindsFacesAndFiltersWithoutTouchingTheManager)
{
    auto manager = platform::create<VRNFontManager>();
    const QStringList installed{QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Serif"),
                                QStringLiteral("DejaVu Sans")};
    manager->rebuildFontFamilies(installed);
    auto container = manager->fontFamiliesContainer();
    ASSERT_EQ(container->countFontFamilies(), 3);

    qint64 familyIndex = 0, faceIndex = 0;
    // Writes both results through the pointers. The family index refers to the sorted list DejaVu
    // Sans, DejaVu Serif, Nimbus Sans and not to the order in which the names were passed in,
    // hence 1.
    container->indexOfFontFamily(&familyIndex, &faceIndex, QStringLiteral("DejaVuSerif-Bold"));
    ASSERT_EQ(familyIndex, 1);
    EXPECT_EQ(container->fontFamilyAtIndex(familyIndex)
                  ->fontDescriptorAtIndex(faceIndex)
                  ->postScriptFontName(),
              QStringLiteral("DejaVuSerif-Bold"));

    container->indexOfFontFamily(&familyIndex, &faceIndex, QStringLiteral("NoSuchFace-Bold"));
    // A miss overwrites both outputs, so neither the 1 from the lookup before nor the old face
    // index remains.
    EXPECT_EQ(familyIndex, Range::NotFound);
    EXPECT_EQ(faceIndex, Range::NotFound);

    auto serif = container->fontFamilyAtIndex(1);
    // The family is already present. After adding it again a single removal is enough for it to
    // disappear from the container.
    container->addFontFamily(serif);
    container->removeFontFamily(serif);
    EXPECT_EQ(familyNames(container->fontFamilies()),
              (QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")}));
    // The manager keeps its three families, so removing one from the container hides it there
    // without uninstalling it for other users of the manager.
    EXPECT_EQ(manager->fontFamilies().size(), 3);
    EXPECT_EQ(manager->fontFamilies().at(1), serif);
    // The lookup covers the families left in the container, so a face of a removed family is no
    // longer found.
    container->indexOfFontFamily(&familyIndex, &faceIndex, QStringLiteral("DejaVuSerif-Bold"));
    EXPECT_EQ(familyIndex, Range::NotFound);
    EXPECT_EQ(container->fontFamilyAtIndex(5), nullptr);
}

TEST(FontDescriptor, DefaultsAndDescription)
{
    auto descriptor = platform::create<VRNFontDescriptor>();
    EXPECT_TRUE(descriptor->postScriptFontName().isEmpty());
    EXPECT_EQ(descriptor->fontWeight().toInt(), 0);
    // Without a PostScript name there is nothing to look up, so the result is an empty optional,
    // not a substitute font.
    EXPECT_FALSE(descriptor->fontOfSize(12).has_value());
    descriptor->setPostScriptFontName(QStringLiteral("DejaVuSans"));
    // The text in between is the object's address, which differs from run to run, so just the
    // start and the end are compared.
    EXPECT_TRUE(descriptor->description().startsWith(QStringLiteral("VRNFontDescriptor 0x")));
    EXPECT_TRUE(descriptor->description().endsWith(QStringLiteral(": DejaVuSans")));
}

} // namespace
