/*
 * Checks that spot colours, their spaces, patterns, translation tables and colour profiles survive
 * keyed archiving, and that unsuitable archives are turned down. The simple cases go object to
 * bytes and back through roundTrip, with a list of allowed classes deciding what may be created.
 * Others drive the archiver directly, to put two objects in one archive or to write a subclass
 * under another class name. The last tests build the archive's object table by hand, to reach
 * reference layouts such as loops. The user defaults test sends the same data through a
 * synchronize and reset of the shared defaults object.
 */
#include "AppKit/Colors/UserDefaultsColorSupport.h"
#include "AppKit/Colors/VRNColorProfile/VRNColorProfile.h"
#include "AppKit/Colors/VRNSpotColor/VRNSpotColor.h"
#include "AppKit/GeometryContainers/VRNTranslationTable.h"
#include "HandMadeArchives.h"
#include "TestSupport.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/PropertyList.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <QSizeF>

using platform::Color;

namespace {

using testsupport::archiveUID;
using testsupport::handMadeArchive;

// The list has to name the classes of nested objects as well as that of the root. Color is not in
// it, yet archives with PlatformColor entries are expected to load with this list.
const QList<const platform::Class *> colorClasses = {&VRNSpotColor::staticClass(),
                                                     &VRNSpotColorSpace::staticClass(),
                                                     &VRNPatternColor::staticClass()};

// Gives null in two cases: the unarchiver refused the data, or it produced an object that is not a
// T. A caller that passes error can tell them apart, since a failed cast does not touch it.
template <typename T>
std::shared_ptr<T> roundTrip(const platform::ObjectPtr &object,
                             const QList<const platform::Class *> &allowed,
                             platform::Error *error = nullptr)
{
    const QByteArray data = platform::KeyedArchiver::archivedData(object);
    return std::dynamic_pointer_cast<T>(
        platform::KeyedUnarchiver::unarchivedObject(data, allowed, error));
}

// A space that writes a chosen alternate colour, archived under the name of
// the real class: an archive as some other writer could have made it.
class ForeignSpace : public VRNSpotColorSpace
{
    PLATFORM_OBJECT(ForeignSpace, VRNSpotColorSpace)
    Color alternate;
    // The base class writes its normal fields first, then alternate is written under altColor. The
    // order matters: the grey case below expects to read back 0.3 from alternate, not the 0 given
    // to initWithName.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        VRNSpotColorSpace::encodeWithCoder(coder);
        coder.encodeValue(QVariant::fromValue(alternate), "altColor");
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(ForeignSpace, [](platform::Class &) {})

TEST(ColorArchives, SpotColourComesBackWithItsSpaceAndPattern)
{
    auto space = VRNSpotColorSpace::colorSpaceWithName(QString::fromUtf8("Lack Grün"),
                                                       Color::deviceCMYK(0.1, 0, 0.9, 0), false);
    // The plate name and opacity are set away from what a fresh space has, so a field dropped on
    // the way shows up. A space left alone archives isOpaque as true, as the Python test expects.
    space->setPlaneName("Plate 6");
    space->setIsOpaque(false);
    auto color = VRNSpotColor::spotColorWithColorSpace(space, 0.6, 0.8);
    // The attributes mix a list of colours, a size and integers, so each kind of value has to pass
    // through the archive.
    const QVariantMap attributes{{kVRNPatternAttributeColors,
                                  QVariantList{QVariant::fromValue(Color::deviceCMYK(0, 0, 1, 0)),
                                               QVariant::fromValue(Color::white())}},
                                 {kVRNGridPatternSize, QSizeF(20, 10)},
                                 {kVRNGridPatternXSubdivisions, 4},
                                 {kVRNGridPatternYSubdivisions, 2}};
    color->setDisplayPattern(VRNPatternColor::colorWithPatternId(
        "VRNGridPattern", platform::AffineTransform::scaling(2, 2), attributes, 0.5));

    platform::Error error;
    auto back = roundTrip<VRNSpotColor>(color, colorClasses, &error);
    ASSERT_TRUE(back) << error.localizedDescription().toStdString();
    EXPECT_TRUE(back->isEqual(*color));
    EXPECT_EQ(back->spotColorSpace()->pdfCode(), space->pdfCode());
    EXPECT_EQ(back->spotColorSpace()->alternativeColor(), space->alternativeColor());
    EXPECT_FALSE(back->isPhysicallyOpaque());
    EXPECT_EQ(back->displayColor(), color->displayColor());
    ASSERT_TRUE(back->displayPattern());
    EXPECT_EQ(back->displayPattern()->patternTransform(), platform::AffineTransform::scaling(2, 2));
    ASSERT_TRUE(back->displayPattern()->cgPattern());
    // The bounds are the 20 by 10 grid size before the transform. The scaling by 2 is kept apart
    // in patternTransform; had it been applied here, the result would be 40 by 20.
    EXPECT_EQ(back->displayPattern()->cgPattern()->bounds(), platform::Rect(0, 0, 20, 10));
    // The drawing pattern puts the spot colour's display colour in the first slot of the colour
    // list, in place of the stored CMYK (0, 0, 1, 0).
    EXPECT_EQ(back->drawingPattern()
                  ->attributes()
                  .value(kVRNPatternAttributeColors)
                  .toList()[0]
                  .value<Color>(),
              back->displayColor());
}

// Both colours go through one archiver, because references can be shared only within a single
// archive. The second colour is derived from the first and so uses the same space.
TEST(ColorArchives, ColoursSharingASpaceStillShareIt)
{
    auto space = VRNSpotColorSpace::registrationColorSpaceWithName("Registration");
    auto a = VRNSpotColor::spotColorWithColorSpace(space, 1, 1);
    auto b = a->colorWithTintComponent(0.5);
    platform::KeyedArchiver archiver;
    archiver.encodeObject(a, "a");
    archiver.encodeObject(b, "b");
    const QByteArray data = archiver.encodedData();
    platform::KeyedUnarchiver unarchiver(data);
    // The allowed classes must be set before the first decodeObject call, which already creates
    // objects.
    unarchiver.setAllowedClasses(colorClasses);
    auto backA = std::dynamic_pointer_cast<VRNSpotColor>(unarchiver.decodeObject("a"));
    auto backB = std::dynamic_pointer_cast<VRNSpotColor>(unarchiver.decodeObject("b"));
    unarchiver.finishDecoding();
    ASSERT_TRUE(backA && backB);
    // This compares the pointers, not the contents: two equal copies of the space would fail.
    EXPECT_EQ(backA->spotColorSpace(), backB->spotColorSpace());
    // All is the colorant name PDF reserves for marks that print on every plate.
    EXPECT_TRUE(backA->spotColorSpace()->pdfCode().contains("/All"));
}

// An outside plist reader pins down the key names and value types in the file, which a round trip
// through our own classes would not notice changing.
TEST(ColorArchives, PythonReadsTheArchive)
{
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    auto color = VRNSpotColor::spotColorWithColorSpace(
        VRNSpotColorSpace::colorSpaceWithName("Ink", Color::deviceRGB(1, 0, 0), false), 0.25, 1);
    const QString path =
        testsupport::saveTemporary(platform::KeyedArchiver::archivedData(color), "spot.archive");
    QString err;
    // The entry helper follows a reference into the object table. The five results are compared as
    // one string, joined by spaces: class name, tint, name, allPlanes and isOpaque.
    EXPECT_EQ(testsupport::plistlibEval(path,
                                        "(classname(root), root['tint'], "
                                        "entry(root['colorSpace'])['name'], "
                                        "entry(root['colorSpace'])['allPlanes'], "
                                        "entry(root['colorSpace'])['isOpaque'])",
                                        &err),
              "VRNSpotColor 0.25 Ink False True")
        << err.toStdString();
}

TEST(ColorArchives, MalformedSpacesFailTheArchive)
{
    // More components than a spot colour can hold.
    auto wide = platform::create<VRNSpotColorSpace>();
    // The fields are set directly, with 7 as the component count. Archiving such a space goes
    // through; it is the reading side that has to report the error.
    wide->setDecodedFields("Wide", QString(), Color::deviceGray(0), false, 7, true);
    platform::Error error;
    EXPECT_FALSE(roundTrip<VRNSpotColorSpace>(wide, colorClasses, &error));
    EXPECT_FALSE(error.isNull());

    // An alternate colour outside the device spaces.
    auto foreign = platform::create<ForeignSpace>();
    foreign->initWithName("Ink", Color::deviceGray(0), false);
    foreign->alternate = Color::calibratedRGB(1, 0, 0);
    platform::KeyedArchiver archiver;
    // The name must be set before encoding. Without it the archive would name ForeignSpace, which
    // is not in colorClasses, and would be refused for its class instead of its colour.
    archiver.setClassName("VRNSpotColorSpace", ForeignSpace::staticClass());
    archiver.encodeObject(foreign, platform::KeyedArchiveRootObjectKey);
    platform::Error refused;
    EXPECT_FALSE(platform::KeyedUnarchiver::unarchivedObject(archiver.encodedData(), colorClasses,
                                                             &refused));
    EXPECT_FALSE(refused.isNull());

    // A calibrated grey alternate is taken as device grey of the same white.
    foreign->alternate = Color::calibratedGray(0.3, 0.5);
    platform::KeyedArchiver greyArchiver;
    // The class name belongs to one archiver, so the new one needs it again.
    greyArchiver.setClassName("VRNSpotColorSpace", ForeignSpace::staticClass());
    greyArchiver.encodeObject(foreign, platform::KeyedArchiveRootObjectKey);
    auto grey = std::dynamic_pointer_cast<VRNSpotColorSpace>(
        platform::KeyedUnarchiver::unarchivedObject(greyArchiver.encodedData(), colorClasses));
    ASSERT_TRUE(grey);
    // Both the white of 0.3 and the alpha of 0.5 carry over; only the colour space changes.
    EXPECT_EQ(grey->alternativeColor(), Color::deviceGray(0.3, 0.5));
    EXPECT_TRUE(grey->pdfCode().contains("/DeviceGray"));
}

TEST(ColorArchives, TablesAndProfilesKeepTheirData)
{
    // The range starts at 5 and has length 3, so the table holds 5, 6 and 7, and index 2 gives 7.
    auto table = VRNTranslationTable::tableWithIndexRange(platform::Range(5, 3));
    auto tableBack = roundTrip<VRNTranslationTable>(table, {&VRNTranslationTable::staticClass()});
    ASSERT_TRUE(tableBack);
    EXPECT_EQ(tableBack->count(), 3u);
    EXPECT_EQ(tableBack->valueAtIndex(2), 7u);

    auto profile = VRNColorProfile::profileWithLinearRGB();
    auto profileBack = roundTrip<VRNColorProfile>(profile, {&VRNColorProfile::staticClass()});
    ASSERT_TRUE(profileBack);
    EXPECT_EQ(profileBack->ref(), profile->ref());
    EXPECT_EQ(profileBack->description(), profile->description());
}

TEST(ColorsInUserDefaults, RoundTripThroughTheDefaultsFile)
{
    // The five components all differ, so a swapped or lost one breaks the comparison.
    const Color cmyk = Color::deviceCMYK(0.1, 0.2, 0.3, 0.4, 0.5);
    auto spot = VRNSpotColor::spotColorWithColorSpace(
        VRNSpotColorSpace::colorSpaceWithName("Ink", Color::deviceRGB(0, 0, 1), false), 0.5, 1);
    {
        auto defaults = platform::UserDefaults::standardUserDefaults();
        VRNAppKit::setColorForKey(*defaults, cmyk, "GuideColor");
        VRNAppKit::setObjectByArchiving(*defaults, spot, "LastSpotColor");
        // The values have to be written out before the reset below, which drops the shared object
        // that holds them.
        ASSERT_TRUE(defaults->synchronize());
    }
    // After the reset, the next call makes a new defaults object, so the checks read what was
    // stored and not what was still in memory.
    platform::UserDefaults::resetStandardUserDefaults();
    auto defaults = platform::UserDefaults::standardUserDefaults();
    EXPECT_EQ(VRNAppKit::colorForKey(*defaults, "GuideColor"), cmyk);
    EXPECT_FALSE(VRNAppKit::colorForKey(*defaults, "NeverSet").isValid());
    // The spot colour brings its space along, so both classes must be allowed. With VRNSpotColor
    // alone, as tried below, the result is null.
    auto back = std::dynamic_pointer_cast<VRNSpotColor>(
        VRNAppKit::objectByUnarchivingForKey(*defaults, "LastSpotColor", colorClasses));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*spot));
    // Classes the caller does not allow are not made.
    EXPECT_FALSE(VRNAppKit::objectByUnarchivingForKey(*defaults, "LastSpotColor",
                                                      {&VRNSpotColor::staticClass()}));
    // A colour key holding other data reads as no colour.
    defaults->setObject(QByteArray("not an archive"), "Garbage");
    EXPECT_FALSE(VRNAppKit::colorForKey(*defaults, "Garbage").isValid());

    // Objects that cannot be archived are refused and change nothing.
    try {
        // A plain Object has no coding support. The key already holds the spot colour, so the last
        // check can show that the old value outlives the failed call.
        VRNAppKit::setObjectByArchiving(*defaults, platform::create<platform::Object>(),
                                        "LastSpotColor");
        FAIL() << "no exception";
    } catch (const platform::Exception &e) {
        // Name and reason are compared word for word, so rewording either message breaks this
        // test.
        EXPECT_EQ(e.name(),
                  "Object cannot be archived cause it does not support NSCoding protocol");
        EXPECT_EQ(e.reason(), "could not set to user defaults");
    }
    EXPECT_TRUE(VRNAppKit::objectByUnarchivingForKey(*defaults, "LastSpotColor", colorClasses));
}

namespace {

const QVariantMap patternClass{{"$classname", QString("VRNPatternColor")}};
const QVariantMap colorClass{{"$classname", QString("PlatformColor")}};

// A grey colour entry as the archiver writes it, of the given class entry.
QVariantMap greyEntry(quint64 cls, double white)
{
    platform::KeyedArchiver archiver;
    archiver.encodeValue(QVariant::fromValue(Color::deviceGray(white)), "c");
    const QVariantMap archive = platform::PropertyList::read(archiver.encodedData()).toMap();
    const QVariantList objects = archive.value("$objects").toList();
    // Follows the reference stored under c in the top table to its index in the object list, and
    // takes the colour's entry from there.
    QVariantMap entry =
        objects
            .value(
                archive.value("$top").toMap().value("c").value<platform::PropertyListUID>().value)
            .toMap();
    // The class reference still points into the archive just read. It is replaced by cls, the
    // index of the colour class in the hand-made table.
    entry.insert("$class", archiveUID(cls));
    return entry;
}

} // namespace

// References count from 1 in the order of the list. In the first archive 1 is the pattern, 2 its
// class, 3 and 4 the greys and 5 the colour class, which is why greyEntry is given 5.
TEST(ColorArchives, PatternAttributesResolveEveryReferenceAndSaveAgain)
{
    // Colours inside lists and maps inside the attributes come back as
    // colours, and the pattern saves again.
    const QByteArray nested = handMadeArchive(
        {QVariantMap{
             {"$class", archiveUID(2)},
             {"identifier", QString("VRNGridPattern")},
             {"alpha", 1.0},
             {"attributes",
              QVariantMap{
                  {kVRNPatternAttributeColors, QVariantList{archiveUID(3), archiveUID(4)}},
                  {"extra", QVariantList{QVariantMap{{"deep", QVariantList{archiveUID(3)}}}}}}}},
         patternClass, greyEntry(5, 0.25), greyEntry(5, 0.75), colorClass});
    platform::Error error;
    auto pattern = std::dynamic_pointer_cast<VRNPatternColor>(
        platform::KeyedUnarchiver::unarchivedObject(nested, colorClasses, &error));
    ASSERT_TRUE(pattern) << error.localizedFailureReason().toStdString();
    const QVariantList colors = pattern->attributes().value(kVRNPatternAttributeColors).toList();
    ASSERT_EQ(colors.size(), 2);
    EXPECT_EQ(colors[1].value<Color>(), Color::deviceGray(0.75));
    // The reference to entry 3 sits in a list inside a map inside a list. The same entry is also
    // the first of the pattern colours, so one entry is resolved in two places.
    const QVariant deep =
        pattern->attributes().value("extra").toList()[0].toMap().value("deep").toList()[0];
    EXPECT_EQ(deep.value<Color>(), Color::deviceGray(0.25));
    QByteArray saved;
    EXPECT_NO_THROW(saved = platform::KeyedArchiver::archivedData(pattern));
    EXPECT_TRUE(platform::KeyedUnarchiver::unarchivedObject(saved, colorClasses));

    // A colour list that is an entry of its own would have reached the
    // attributes unresolved (and failed the next save): the archive fails.
    const QByteArray listEntry = handMadeArchive(
        {QVariantMap{{"$class", archiveUID(2)},
                     {"identifier", QString("VRNGridPattern")},
                     {"attributes", QVariantMap{{kVRNPatternAttributeColors, archiveUID(3)}}}},
         patternClass, QVariantList{archiveUID(4)}, greyEntry(5, 0.5), colorClass});
    platform::Error listError;
    EXPECT_FALSE(platform::KeyedUnarchiver::unarchivedObject(listEntry, colorClasses, &listError));
    // The code shows that the data was judged corrupt, which a null result alone would not tell.
    EXPECT_EQ(listError.code(), platform::CoderReadCorruptError);
}

// Entry 1 is the spot colour, whose pattern is entry 3, and that entry's owner attribute points
// back to 1. Objects held by shared pointers in such a loop would keep each other alive and not be
// freed.
TEST(ColorArchives, PatternsAndSpotColoursThatOwnEachOtherFailTheArchive)
{
    // A spot colour whose display pattern holds the spot colour among its
    // attributes.
    const QByteArray data = handMadeArchive(
        {QVariantMap{
             {"$class", archiveUID(2)}, {"tint", 1.0}, {"alpha", 1.0}, {"pattern", archiveUID(3)}},
         QVariantMap{{"$classname", QString("VRNSpotColor")}},
         QVariantMap{{"$class", archiveUID(4)},
                     {"identifier", QString("VRNGridPattern")},
                     {"attributes", QVariantMap{{"owner", archiveUID(1)}}}},
         patternClass});
    platform::Error error;
    EXPECT_FALSE(platform::KeyedUnarchiver::unarchivedObject(data, colorClasses, &error));
    // A null result does not say which check refused the archive, so the reason text is examined
    // for the loop.
    EXPECT_TRUE(error.localizedFailureReason().contains("own itself"))
        << error.localizedFailureReason().toStdString();
}
