/*
 * Checks that styles archived in an older layout still decode into the current style objects, and
 * that archives with unusable contents are refused with an error. A small writer object puts the
 * older keys into an archive by hand, and the archiver files it under the name of a real style
 * class, so decoding builds that class from the handwritten keys. The dash test reads plist files
 * from the fixtures folder instead. The damaged cases use the same writer, each with contents its
 * class must reject.
 */
#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Foundation/KeyedArchiver.h"
#include "Text/TextShadow.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Writes what a line style or shadow of the older format held: its values in
// itself, its colour under an older link.
class OlderStyleWriter : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(OlderStyleWriter, platform::Object)
    platform::ObjectPtr color;
    // The key of the colour inside the namedLinks dictionary: LineColor for line styles, Color for
    // shadows.
    QString colorLink;
    // Writes the keys that belong to one class. It has to be set before archiving, since calling
    // an empty std::function throws.
    std::function<void(platform::KeyedArchiver &)> values;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        // Each archive gets these common keys, whatever class it poses as; what tells the cases
        // apart comes from values at the end.
        coder.encodeInt64(1, QStringLiteral("version"));
        coder.encodeDictionary({{colorLink, platform::toVariant(color)}},
                               QStringLiteral("namedLinks"));
        coder.encodeString(QStringLiteral("Older"), QStringLiteral("styleName"));
        coder.encodeInt64(0, QStringLiteral("colorLabelType"));
        coder.encodeBool(false, QStringLiteral("protected"));
        coder.encodeInt64(0, QStringLiteral("styleType"));
        values(coder);
    }
    // Writing is this class's one job. The archive names another class, so decoding does not come
    // back here.
    bool initWithCoder(platform::KeyedUnarchiver &) override { return false; }
};

// Archives the writer as if it were className and decodes the bytes at once. The caller casts the
// result, so a failed decode and an object of the wrong class both show up as null.
platform::ObjectPtr decodeAs(const QString &className,
                             const std::shared_ptr<OlderStyleWriter> &writer)
{
    VRNKeyedArchiver archiver;
    // The name has to be mapped before the root object is encoded, or the archive would carry the
    // writer's own class name.
    archiver.setClassName(className, OlderStyleWriter::staticClass());
    archiver.encodeDefaultRootObject(writer);
    return VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(archiver.encodedData());
}

// One red colour serves a line style and a shadow. After decoding it must have moved from the
// direct link into a stroke or fill style, while width, blur and offset still read the same
// through the outer style.
TEST(OlderFormat, LineStylesAndShadowsGetTheirDrawingStyles)
{
    auto red = KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), nullptr);
    auto line = std::make_shared<OlderStyleWriter>();
    line->color = red;
    line->colorLink = QStringLiteral("LineColor");
    line->values = [](platform::KeyedArchiver &coder) {
        coder.encodeDouble(2.5, QStringLiteral("lineWidth"));
        coder.encodeInt64(1, QStringLiteral("lineCapStyle"));
        coder.encodeInt64(1, QStringLiteral("joinStyle"));
        coder.encodeDouble(4, QStringLiteral("miterLimit"));
        // The dash is written for completeness but not looked at here; the fixture test below
        // checks what becomes of it.
        coder.encodeArray({4, 2}, QStringLiteral("dashFormatArray"));
        coder.encodeInt32(0, QStringLiteral("usedDefaultDashStyle"));
    };
    auto decodedLine =
        std::dynamic_pointer_cast<KPLLineStyle>(decodeAs(QStringLiteral("KPLLineStyle"), line));
    ASSERT_NE(decodedLine, nullptr);
    EXPECT_EQ(decodedLine->name(), QStringLiteral("Older"));

    auto shadow = std::make_shared<OlderStyleWriter>();
    shadow->color = red;
    shadow->colorLink = QStringLiteral("Color");
    shadow->values = [](platform::KeyedArchiver &coder) {
        platform::TextShadow value;
        value.shadowOffset = {3, -4};
        value.shadowBlurRadius = 5;
        coder.encodeValue(QVariant::fromValue(value), QStringLiteral("shadowObject"));
        coder.encodeDouble(0.5, QStringLiteral("_opacity"));
        auto prefix = VRNTransformPrefix::prefix();
        prefix->rotateToAngle(20, {0, 0});
        coder.encodeObject(prefix, QStringLiteral("_transformPrefix"));
    };
    auto decodedShadow =
        std::dynamic_pointer_cast<KPLShadow>(decodeAs(QStringLiteral("KPLShadow"), shadow));
    ASSERT_NE(decodedShadow, nullptr);

    // The classes are looked up by name at run time, so one test serves builds with and without
    // them. If either is absent, only the kept links are checked.
    if (!platform::Class::named("KPLLineStrokeStyle") ||
        !platform::Class::named("KPLShadowFillStyle")) {
        // Without the drawing styles the older values are kept as read.
        EXPECT_NE(decodedLine->linkedObjectForKey(KPLLineStyleLinkLineColor), nullptr);
        EXPECT_NE(decodedShadow->linkedObjectForKey(KPLShadowLinkColor), nullptr);
        GTEST_SKIP() << "stroke and shadow fill styles are not part of this build";
    }
    ASSERT_NE(decodedLine->lineStrokeStyle(), nullptr);
    // The old link has to be gone as well as the new style present, or the colour would be held in
    // two places.
    EXPECT_EQ(decodedLine->linkedObjectForKey(KPLLineStyleLinkLineColor), nullptr);
    EXPECT_EQ(decodedLine->lineWidth(), 2.5);
    ASSERT_NE(decodedLine->strokeColorStyle(), nullptr);
    // Compared by match and not by pointer, because decoding makes a new colour object.
    EXPECT_TRUE(decodedLine->strokeColorStyle()->matchesObject(red.get()));

    ASSERT_NE(decodedShadow->shadowFillStyle(), nullptr);
    EXPECT_EQ(decodedShadow->linkedObjectForKey(KPLShadowLinkColor), nullptr);
    // The shadow's own _opacity of 0.5 is now answered by its fill style.
    EXPECT_EQ(decodedShadow->shadowFillStyle()->valueForKey(QStringLiteral("opacity")).toDouble(),
              0.5);
    EXPECT_EQ(decodedShadow->blurRadius(), 5);
    EXPECT_EQ(decodedShadow->shadowOffsetY(), -4);
    // The 9 equals the blur radius of 5 plus 4, the size of the vertical offset; its minus sign
    // does not reduce the space.
    EXPECT_EQ(decodedShadow->extraSpace(), 9);
    ASSERT_TRUE(decodedShadow->transformPrefix());
    // The tolerance allows for floating-point rounding of the angle on its way through the prefix
    // and the archive.
    EXPECT_NEAR(decodedShadow->transformPrefix()->rotationAngle(), 20, 1e-9);
}

// Archives of line styles written in the older form (see
// fixtures/make-older-line-styles.py): the dash becomes the stroke's dash.
TEST(OlderFormat, LineStyleDashesBecomeTheStrokesDash)
{
    struct Case
    {
        const char *file;
        std::vector<double> pattern; // empty: no dash
        // Phase and factor are compared only where a pattern is expected, so the zeros of the
        // no-dash case are never read.
        double phase;
        double factor;
    };
    const Case cases[] = {
        {"older-line-dash.plist", {4, 2}, 1.5, 2},
        // More than a dash can hold: the first eight lengths.
        {"older-line-long-dash.plist", {1, 2, 3, 4, 5, 6, 7, 8}, 0, 1},
        {"older-line-no-dash.plist", {}, 0, 0},
    };
    for (const Case &c : cases) {
        // The macro must expand to a string literal, as it is joined to the path at compile time.
        QFile file(
            QStringLiteral(SORVINA_SOURCE_DIR "/Frameworks/VRNSorvinaCore/tests/Styles/fixtures/") +
            QString::fromLatin1(c.file));
        // ASSERT leaves the whole test, so a fixture that cannot be opened also ends the cases
        // after it.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
        platform::Error error;
        auto style = std::dynamic_pointer_cast<KPLLineStyle>(
            VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(file.readAll(), &error));
        ASSERT_TRUE(style) << c.file << ": " << error.localizedDescription().toStdString();
        auto stroke = std::dynamic_pointer_cast<KPLLineStrokeStyle>(style->lineStrokeStyle());
        ASSERT_TRUE(stroke) << c.file;
        // Width 3 and a blue line colour are common to the three fixtures, so they are checked
        // before the cases part over the dash.
        EXPECT_EQ(style->lineWidth(), 3) << c.file;
        ASSERT_TRUE(style->strokeColorStyle()) << c.file;
        EXPECT_EQ(style->strokeColorStyle()->colorValue().drawingColor(),
                  platform::Color::deviceRGB(0, 0, 1))
            << c.file;
        EXPECT_EQ(style->linkedObjectForKey(KPLLineStyleLinkLineColor), nullptr) << c.file;
        const VRNStrokeDashPtr dash = stroke->dash();
        if (c.pattern.empty()) {
            EXPECT_EQ(dash, nullptr) << c.file;
            // The checks below dereference the dash, so a case without one ends here.
            continue;
        }
        ASSERT_TRUE(dash) << c.file;
        EXPECT_EQ(dash->dashPattern(), c.pattern) << c.file;
        EXPECT_EQ(dash->phase(), c.phase) << c.file;
        EXPECT_EQ(dash->dashFactor(), c.factor) << c.file;
    }
}

// Each case poses as a real class but holds contents that class cannot accept. Decoding must
// return null and also fill in the error, so that the caller has a reason to show.
TEST(DamagedArchives, StylesThatCannotStandAreRefusedWithAnError)
{
    auto grey = KPLColor::createColorWithNSColor(platform::Color::deviceGray(0.5), nullptr);
    struct Case
    {
        QString className;
        QString link;
        std::function<void(platform::KeyedArchiver &)> values;
    };
    const QList<Case> cases = {
        // A colour without its colour value.
        {QStringLiteral("KPLColor"), QStringLiteral("x"), [](platform::KeyedArchiver &) {}},
        // A gradation whose stops are colours.
        {QStringLiteral("KPLGradationColor"), QStringLiteral("x"),
         [grey](platform::KeyedArchiver &coder) {
             // The gradation has a colour value of its own, so the refusal has to come from the
             // downlinks, where a plain colour sits in place of a stop.
             coder.encodeValue(QVariant::fromValue(platform::Color::deviceGray(0)),
                               QStringLiteral("colorObject"));
             coder.encodeArray({platform::toVariant(grey)}, QStringLiteral("downlinks"));
         }},
        // A colour manager that lists something that is no colour.
        {QStringLiteral("KPLColorManager"), QStringLiteral("x"),
         [](platform::KeyedArchiver &coder) {
             // The shadow is a proper style object in itself; what makes the list unusable is its
             // class.
             coder.encodeArray(
                 {platform::toVariant(KPLObject::createForDocument<KPLShadow>(nullptr))},
                 QStringLiteral("downlinks"));
         }},
    };
    for (const Case &c : cases) {
        auto writer = std::make_shared<OlderStyleWriter>();
        writer->color = grey;
        writer->colorLink = c.link;
        writer->values = c.values;
        // The same steps as in decodeAs, written out because the error is wanted as well.
        VRNKeyedArchiver archiver;
        archiver.setClassName(c.className, OlderStyleWriter::staticClass());
        archiver.encodeDefaultRootObject(writer);
        platform::Error error;
        EXPECT_EQ(
            VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(archiver.encodedData(), &error),
            nullptr)
            << c.className.toStdString();
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
}

} // namespace

// Completes what the macro in the class body declares. The class needs no set-up, so the function
// is empty.
PLATFORM_DEFINE_CLASS(OlderStyleWriter, [](platform::Class &) {})
