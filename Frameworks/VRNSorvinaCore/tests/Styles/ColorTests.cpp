/*
 * Tests document colours from single values up to the colour manager and its archives. Process
 * colours hold their own components, while spot colours refer to an ink space that several colours
 * can share, so a change of name or opacity shows in all of them. The manager starts with a fixed
 * list of standard colours and adds further ones when a lookup asks for a value it does not hold.
 * The index-based checks rely on the order of that starting list. Archive tests compare a decoded
 * manager with its source and check that a missing registration colour is put back.
 */
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLSpotColor/KPLRegistrationColor.h"
#include "DocumentModel/KPLSpotColor/KPLSpotColor.h"
#include "DocumentModel/KPLSpotColor/VRNCTOpaqueSpotColorsOnly.h"
#include "DocumentModel/KPLSpotColor/VRNNoSpotColorsColorTransformer.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/Colors/VRNSpotColor/VRNSpotColor.h"
#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

namespace {

KPLColorComponents components(std::initializer_list<double> values)
{
    // Alpha is the last value given, after the colour channels. Slots that are not listed stay as
    // KPLColorComponents creates them, and the caller must not pass more values than it has slots.
    KPLColorComponents result;
    int i = 0;
    for (double v : values)
        result[i++] = v;
    return result;
}

std::shared_ptr<KPLColorManager> newManager()
{
    // No document is needed: a new manager already holds its standard colours.
    return KPLObject::createForDocument<KPLColorManager>(nullptr);
}

TEST(Color, NewColourIsOpaqueRGBBlackNamedByItsStyleName)
{
    auto color = KPLObject::createForDocument<KPLColor>(nullptr);
    EXPECT_EQ(color->colorSpaceModel(), KPLColorSpaceModelRGB);
    KPLColorComponents c;
    color->getColorComponents(&c);
    EXPECT_EQ(c, components({0, 0, 0, 1}));
    EXPECT_EQ(color->colorFlags(), 0u);
    EXPECT_FALSE(color->overprints());
    color->setName(QStringLiteral("Ink"));
    EXPECT_EQ(color->name(), QStringLiteral("Ink"));
    EXPECT_TRUE(color->isOpaque());
    EXPECT_TRUE(color->isStandardColor());
    // A colour without a value is refused with an exception, as is a null output pointer on the
    // next line, so neither mistake passes unnoticed.
    EXPECT_THROW(color->setNSColorObject(platform::Color()), platform::Exception);
    EXPECT_THROW(color->getColorComponents(nullptr), platform::Exception);
}

TEST(Color, GeneratedNamesFollowTheComponents)
{
    // Four CMYK channels followed by alpha. The name shows them as percentages: 0.5 becomes C=50,
    // 0.25 becomes K=25 and the alpha of 1 becomes A=100.
    auto color = KPLColor::createColor(platform::ColorSpace::deviceCMYK(),
                                       components({0.5, 0, 0, 0.25, 1}), nullptr);
    EXPECT_EQ(color->name(), QStringLiteral("C=50 M=0 Y=0 K=25 A=100"));
    color->setSecondComponent(0.1);
    EXPECT_EQ(color->name(), QStringLiteral("C=50 M=10 Y=0 K=25 A=100"));
    color->setAlphaComponent(0.5);
    EXPECT_EQ(color->name(), QStringLiteral("C=50 M=10 Y=0 K=25 A=50"));
    // The generated name has to be switched off before a name of one's own is set, so that the
    // name no longer follows the components.
    color->setColorNameDefinedByColor(false);
    color->setName(QStringLiteral("Mine"));
    EXPECT_EQ(color->name(), QStringLiteral("Mine"));

    auto grey = KPLColor::createColorWithNSColor(platform::Color::deviceGray(0.3), nullptr);
    EXPECT_EQ(grey->name(), QStringLiteral("W=30 A=100"));
    // Indexes start at zero. A grey colour has its white value at 0 and alpha at 1, so 2 is the
    // first index not available.
    EXPECT_TRUE(grey->componentAvailable(1));
    EXPECT_FALSE(grey->componentAvailable(2));
}

TEST(Color, SettingAModelConvertsToItsGenericSpace)
{
    auto color = KPLColor::createColorWithNSColor(platform::Color::deviceCMYK(0, 0, 0, 1), nullptr);
    color->setColorSpaceModel(KPLColorSpaceModelRGB);
    EXPECT_EQ(color->colorSpace(), platform::ColorSpace::sRGB());
    // There is no generic space to convert to for an indexed model, so the request is ignored and
    // the colour remains RGB.
    color->setColorSpaceModel(KPLColorSpaceModelIndexed);
    EXPECT_EQ(color->colorSpaceModel(), KPLColorSpaceModelRGB);
    color->setColorSpaceModel(KPLColorSpaceModelGray);
    EXPECT_EQ(color->colorSpaceModel(), KPLColorSpaceModelGray);
    // Conversion from CMYK through RGB to grey need not end at exactly 0, so the test only asks
    // for a dark value.
    EXPECT_LT(color->firstComponent(), 0.3) << "black stays dark";
}

TEST(ColorManager, NewDocumentListHoldsTheStandardColours)
{
    auto manager = newManager();
    const QList<KPLColorPtr> colors = manager->colorArrayOfListType(KPLColorListAll);
    // The loop and the checks below use fixed indexes, so a list of another length ends the test.
    ASSERT_EQ(colors.size(), 7);
    const QStringList names = {QStringLiteral("Transparent"), QStringLiteral("White"),
                               QStringLiteral("Black"),       QStringLiteral("Registration"),
                               QStringLiteral("Cyan"),        QStringLiteral("Magenta"),
                               QStringLiteral("Yellow")};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(colors[i]->name(), names[i]);
    EXPECT_TRUE(colors[0]->isProtected() && colors[2]->isProtected() && colors[3]->isProtected());
    EXPECT_FALSE(colors[1]->isProtected());
    EXPECT_EQ(manager->currentStyle(), colors[2]);
    EXPECT_TRUE(colors[3]->isRegistrationColor());
    EXPECT_EQ(manager->findRegistrationColor(), colors[3]);
    EXPECT_TRUE(colors[0]->isTransparent());
    // The seven colours without the registration colour. That one has a list type of its own and
    // is not counted among the spot colours either.
    EXPECT_EQ(manager->colorArrayOfListType(KPLColorListProcessColors).size(), 6);
    EXPECT_EQ(manager->colorArrayOfListType(KPLColorListRegistrationColors).size(), 1);
    EXPECT_EQ(manager->colorArrayOfListType(KPLColorListSpotColors).size(), 0);
    // An empty predicate means that nothing is filtered out for the full list.
    EXPECT_FALSE(bool(manager->filterPredicateForListType(KPLColorListAll)));
}

TEST(ColorManager, LookupsAnswerOnlyColoursOfEqualValue)
{
    auto manager = newManager();
    const qint64 before = manager->countOfStyles();
    EXPECT_EQ(manager->standardColor(1)->name(), QStringLiteral("Black"));
    EXPECT_EQ(manager->countOfStyles(), before);
    // Standard colour 7 is not in the starting list, so the first request adds it and the count
    // grows by one. The second request finds that colour and adds nothing.
    auto rgbWhite = manager->standardColor(7);
    EXPECT_EQ(manager->countOfStyles(), before + 1);
    EXPECT_EQ(manager->standardColor(7), rgbWhite);
    EXPECT_EQ(manager->countOfStyles(), before + 1);

    // Ordering alone says equal for two spaces with as many components; the
    // look-up must still not answer a colour of another value.
    auto red = manager->colorWithNSColor(platform::Color::deviceRGB(1, 0, 0));
    EXPECT_NE(red, rgbWhite);
    // Both are RGB with alpha, and this comparison does not look further, so 0 must not be read as
    // "same colour".
    EXPECT_EQ(rgbWhite->valueCompareWith(red.get()), 0);
    KPLColorComponents c;
    red->getColorComponents(&c);
    EXPECT_EQ(c, components({1, 0, 0, 1}));
    EXPECT_EQ(manager->colorWithNSColor(platform::Color::deviceRGB(1, 0, 0)), red);
    EXPECT_EQ(manager->findColorWithNSColor(platform::Color::deviceRGB(1, 0, 0)), red);
    // The find variant never adds a colour: an unknown value gives null, where colorWithNSColor
    // would create an entry.
    EXPECT_EQ(manager->findColorWithNSColor(platform::Color::deviceRGB(0, 1, 0)), nullptr);

    auto grey = KPLColor::createColorWithNSColor(platform::Color::deviceGray(0.5), nullptr);
    // Grey has two components with alpha and RGB has four, so grey sorts first.
    EXPECT_EQ(grey->valueCompareWith(red.get()), -1) << "fewer components first";
    red->setHint(QStringLiteral("plug-in"));
    EXPECT_EQ(manager->colorWithHint(QStringLiteral("plug-in")), red);
    red->setHint(QString());
    EXPECT_EQ(manager->colorWithHint(QStringLiteral("plug-in")), nullptr);
}

TEST(SpotColor, NamesLiveInTheSharedInkSpace)
{
    auto space = VRNSpotColorSpace::colorSpaceWithName(
        QStringLiteral("Gold"), platform::Color::deviceCMYK(0, 0.2, 0.8, 0.1), false);
    // Two colour objects on one ink: the second argument is the tint, full here and half on the
    // next line.
    auto full = KPLSpotColor::spotColorWithSpotColorSpace(space, 1, 1, nullptr);
    auto tint = KPLSpotColor::spotColorWithSpotColorSpace(space, 0.5, 1, nullptr);
    EXPECT_EQ(KPLSpotColor::spotColorWithSpotColorSpace(nullptr, 1, 1, nullptr), nullptr);
    EXPECT_EQ(full->name(), QStringLiteral("Gold"));
    full->setName(QStringLiteral("Antique Gold"));
    // The name was set through the other colour object. It is stored in the ink space, so both
    // objects report it.
    EXPECT_EQ(tint->name(), QStringLiteral("Antique Gold"));
    EXPECT_EQ(tint->colorDescription(), QStringLiteral("Antique Gold"));
    // A null name is refused before anything is changed, and the ink keeps its previous name.
    EXPECT_THROW(full->setName(QString()), platform::Exception);
    EXPECT_EQ(full->name(), QStringLiteral("Antique Gold"));
    EXPECT_TRUE(full->isSpotColor());
    // Sharing an ink is not enough for equality, as the tints 1 and 0.5 differ. A separately
    // created object with the same ink and tint is equal.
    EXPECT_FALSE(full->isEqual(tint.get()));
    EXPECT_TRUE(
        full->isEqual(KPLSpotColor::spotColorWithSpotColorSpace(space, 1, 1, nullptr).get()));

    // A spot colour object wrapping a process colour.
    auto plain = KPLObject::createForDocument<KPLSpotColor>(nullptr);
    EXPECT_TRUE(plain->name().isNull());
    EXPECT_TRUE(plain->planeName().isNull());
    EXPECT_TRUE(plain->isPhysicallyOpaque());
    // There is no ink space in which a name could be stored, so setting one throws.
    EXPECT_THROW(plain->setName(QStringLiteral("x")), platform::Exception);

    auto manager = newManager();
    manager->addStyle(full);
    EXPECT_EQ(manager->colorArrayOfListType(KPLColorListSpotColors).size(), 1);
    EXPECT_EQ(manager->colorArrayOfListType(KPLColorListProcessColors).size(), 6);
}

TEST(SpotColor, RegistrationColoursAreAllEqualAndTransformersHideInks)
{
    auto manager = newManager();
    auto a = KPLRegistrationColor::registrationColorForColorManager(manager.get());
    auto b = KPLRegistrationColor::registrationColorForColorManager(manager.get());
    // Gives b another tint before the comparison. For ordinary spot colours this would make them
    // unequal, but registration colours are equal whatever their tint.
    b->setSpotColorObject(b->colorValue().spot->colorWithTintComponent(0.3));
    EXPECT_TRUE(a->isEqual(b.get()));
    auto space = VRNSpotColorSpace::colorSpaceWithName(
        QStringLiteral("Blue"), platform::Color::deviceCMYK(1, 0.5, 0, 0), false);
    auto spot = KPLSpotColor::spotColorWithSpotColorSpace(space, 1, 1, nullptr);
    EXPECT_FALSE(a->isEqual(spot.get()));
    // Tested in both directions, because the two classes may compare in different ways and
    // equality has to be symmetric.
    EXPECT_FALSE(spot->isEqual(a.get()));
    EXPECT_EQ(KPLRegistrationColor::registrationColorForColorManager(nullptr), nullptr);

    const auto opaqueOnly = platform::ValueTransformer::valueTransformerForName(
        QStringLiteral("VRNCTOpaqueSpotColorsOnly"));
    const auto noSpots = platform::ValueTransformer::valueTransformerForName(
        QStringLiteral("VRNNoSpotColorsColorTransformer"));
    ASSERT_TRUE(opaqueOnly && noSpots);
    const QVariant opaqueInk = platform::toVariant(spot->colorValue().spot);
    const QVariant process = QVariant::fromValue(platform::Color::deviceRGB(1, 0, 0));
    const platform::Color clear = platform::Color::deviceCMYK(0, 0, 0, 0, 0);
    EXPECT_EQ(opaqueInk, opaqueOnly->transformedValue(opaqueInk));
    EXPECT_EQ(process, opaqueOnly->transformedValue(process));
    EXPECT_EQ(noSpots->transformedValue(opaqueInk).value<platform::Color>(), clear);
    // Opacity is read when the value is transformed, not when opaqueInk was made: the same variant
    // passed unchanged above and now turns into clear. The checks for the opaque ink must
    // therefore stay before this line.
    spot->setIsPhysicallyOpaque(false);
    EXPECT_EQ(opaqueOnly->transformedValue(opaqueInk).value<platform::Color>(), clear);
    EXPECT_EQ(process, noSpots->transformedValue(process));
}

TEST(ColorManager, ArchivesKeepColoursAndAddAMissingRegistrationColour)
{
    auto manager = newManager();
    auto space = VRNSpotColorSpace::colorSpaceWithName(
        QStringLiteral("Gold"), platform::Color::deviceCMYK(0, 0.2, 0.8, 0), false);
    // Brings the list to eight entries, with a tint of 0.4 that has to survive the archive.
    manager->addStyle(KPLSpotColor::spotColorWithSpotColorSpace(space, 0.4, 1, nullptr));
    manager->styles().at(1)->setColorLabelType(2);
    platform::Error error;
    auto decoded = std::dynamic_pointer_cast<KPLColorManager>(
        VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(
            VRNKeyedArchiver::archivedDefaultDataWithRootObject(manager), &error));
    ASSERT_NE(decoded, nullptr) << error.localizedDescription().toStdString();
    // The loop indexes both lists with the same i, so their lengths must agree first.
    ASSERT_EQ(decoded->countOfStyles(), manager->countOfStyles());
    for (qint64 i = 0; i < manager->countOfStyles(); ++i) {
        auto original = std::static_pointer_cast<KPLColor>(manager->styles().at(i));
        auto copy = std::static_pointer_cast<KPLColor>(decoded->styles().at(i));
        // Compares the class objects themselves, so a spot or registration colour that came back
        // as a plain colour would be noticed.
        EXPECT_EQ(&copy->objectClass(), &original->objectClass());
        EXPECT_EQ(copy->name(), original->name());
        EXPECT_TRUE(copy->matchesObject(original.get())) << original->name().toStdString();
        EXPECT_EQ(copy->isProtected(), original->isProtected());
        EXPECT_EQ(copy->colorLabelType(), original->colorLabelType());
    }
    EXPECT_EQ(decoded->indexOfCurrentStyle(), 2);
    ASSERT_NE(decoded->registrationColorSpace(), nullptr);

    // A list written before registration colours existed.
    platform::IndexSet registration(3);
    // Index 3 is the registration colour in the starting list. The colour space is cleared as
    // well, so that the archive has no trace of registration.
    manager->removeStylesAtIndexes(registration);
    manager->setRegistrationColorSpace(nullptr);
    auto older = std::dynamic_pointer_cast<KPLColorManager>(
        VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(
            VRNKeyedArchiver::archivedDefaultDataWithRootObject(manager), &error));
    ASSERT_NE(older, nullptr);
    // Eight colours, less the one removed, plus the one added while decoding.
    ASSERT_EQ(older->countOfStyles(), 8);
    EXPECT_TRUE(older->styles().at(2)->isKindOf(KPLRegistrationColor::staticClass()));
    EXPECT_TRUE(older->styles().at(2)->isProtected());
    EXPECT_EQ(older->styles().at(3)->name(), QStringLiteral("Black"));
    // The new colour goes in at index 2, where Black was, and Black moves to 3. The current style
    // has to move with it, because an index left at 2 would select the registration colour.
    EXPECT_EQ(older->currentStyle()->name(), QStringLiteral("Black"));
}

} // namespace
