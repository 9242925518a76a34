/*
 * Exercises the framework's text helpers one by one: readable attribute names, key equivalent
 * strings, copy names, link detection, attachment search, hyperlinks and one-line drawing. Most
 * checks compare returned values or attributes read back at a character index. The third test
 * builds up one string that later checks reuse, so its steps depend on their order. The drawing
 * test has no returned value to compare, so it renders into a bitmap and measures which columns
 * carry ink.
 */
#include "FoundationExtensions/AttributedStringAdditions.h"
#include "FoundationExtensions/StringAdditions.h"
#include "Graphics/CairoContext.h"
#include "Graphics/Color.h"
#include "Runtime/Exception.h"
#include "Text/Font.h"
#include "Text/TextAttachment.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(TextAdditions, HumanReadableAttributeNames)
{
    // The exact size is pinned, so adding or removing a table entry means changing this number
    // too.
    EXPECT_EQ(VRNAppKit::attributeNameDictionary().size(), 25);
    EXPECT_FALSE(
        VRNAppKit::humanReadableAttributeNameForName(QStringLiteral("NoSuchAttribute"), {}));
    EXPECT_EQ(VRNAppKit::humanReadableAttributeNameForName(FontAttributeName, {}),
              QStringLiteral("Font"));
    // The hint picks a more specific entry for the same attribute. Below, the failed lookup shows
    // the combined key, which joins attribute name and hint with a dot.
    EXPECT_EQ(
        VRNAppKit::humanReadableAttributeNameForName(FontAttributeName, QStringLiteral("size")),
        QStringLiteral("Font Size"));
    // A hinted key the table lacks comes back unchanged.
    EXPECT_EQ(
        VRNAppKit::humanReadableAttributeNameForName(KernAttributeName, QStringLiteral("bogus")),
        QStringLiteral("KernAttributeName.bogus"));
}

TEST(TextAdditions, KeyEquivalentsAndCopyNames)
{
    using namespace VRNAppKit;
    EXPECT_EQ(stringForKeyEquivalent(QStringLiteral("s"),
                                     KeyEquivalentCommandModifier | KeyEquivalentShiftModifier),
              QString::fromUtf8("\u2318\u21e7s"));
    // The symbols come out in a fixed order, command, option, control, shift and then the key,
    // whatever order the flags are combined in here.
    EXPECT_EQ(stringForKeyEquivalent(QStringLiteral("k"), KeyEquivalentShiftModifier |
                                                              KeyEquivalentControlModifier |
                                                              KeyEquivalentOptionModifier |
                                                              KeyEquivalentCommandModifier),
              QString::fromUtf8("\u2318\u2325^\u21e7k"));
    // Surrounding spaces are trimmed before the suffix is added. The second argument lists the
    // names already taken.
    EXPECT_EQ(uniqueCopyStringWithString(QStringLiteral("  Style  "), {}),
              QStringLiteral("Style copy"));
    EXPECT_EQ(uniqueCopyStringWithString(QStringLiteral("Style"), {QStringLiteral("Style copy")}),
              QStringLiteral("Style copy1"));
    // A name that already ends in the suffix does not get a second one. "Style copy" and "Style
    // copy1" are taken, so the number goes up to 2.
    EXPECT_EQ(
        uniqueCopyStringWithString(QStringLiteral("Style copy"),
                                   {QStringLiteral("Style copy"), QStringLiteral("Style copy1")}),
        QStringLiteral("Style copy2"));
}

TEST(TextAdditions, LinksAttachmentsAndAppending)
{
    auto text = create<MutableAttributedString>(
        QStringLiteral("see www.example.org or WWW.example.org x-mailto:a mailto:b@c.d"));
    const Color red = Color::deviceRGB(1, 0, 0);
    VRNAppKit::detectURLs(*text, &red);
    // The search is case-sensitive, so it finds the lower-case address and not the one in
    // capitals.
    const qint64 www = text->string().indexOf(QStringLiteral("www."));
    // The link gets a scheme that the text itself does not contain.
    EXPECT_EQ(text->attribute(LinkAttributeName, www).toUrl(),
              QUrl(QStringLiteral("http://www.example.org")));
    EXPECT_EQ(text->attribute(ForegroundColorAttributeName, www).value<Color>(), red);
    EXPECT_FALSE(text->attribute(LinkAttributeName, text->string().indexOf(QStringLiteral("WWW.")))
                     .isValid());
    EXPECT_FALSE(
        text->attribute(LinkAttributeName, text->string().indexOf(QStringLiteral("x-mailto")))
            .isValid());
    EXPECT_TRUE(
        text->attribute(LinkAttributeName, text->string().indexOf(QStringLiteral("mailto:b")))
            .isValid());

    auto plain = create<MutableAttributedString>(QStringLiteral("ab"),
                                                 AttributeDictionary{{QStringLiteral("k"), 1}});
    // Null attributes mean none at all: the new "c" at index 2 must not inherit "k" from the "b"
    // before it.
    VRNAppKit::appendStringWithAttributes(*plain, QStringLiteral("cd"), nullptr);
    EXPECT_TRUE(plain->attributesAtIndex(2).isEmpty());
    EXPECT_FALSE(plain->attributesAtIndex(1).isEmpty());

    auto attachment = create<TextAttachment>();
    // The literal is split after \xFFFC because "c" and "d" are hexadecimal digits and would
    // otherwise be read as part of the escape. The attachment character is at index 2.
    auto withAttachment = create<MutableAttributedString>(QStringLiteral("ab\xFFFC"
                                                                         "cd"));
    withAttachment->addAttribute(AttachmentAttributeName, toVariant(attachment), Range(2, 1));
    // The first range misses the attachment. The second is empty but starts at index 2, and that
    // is enough for it to be found.
    EXPECT_EQ(VRNAppKit::characterIndexOfAttachment(*withAttachment, attachment,
                                                    {Range(0, 1), Range(2, 0)}),
              2);
    // The search goes by the attachment object itself: another one is not found, even though the
    // range covers the whole string.
    EXPECT_EQ(VRNAppKit::characterIndexOfAttachment(*withAttachment, create<TextAttachment>(),
                                                    {Range(0, 5)}),
              Range::NotFound);

    const auto link =
        VRNAppKit::hyperlinkFromString(plain.get(), QUrl(QStringLiteral("https://example.org/")));
    // The string is "abcd" by now, and index 3 lies in the appended part without attributes, so
    // the link must cover the whole text.
    EXPECT_EQ(link->attribute(LinkAttributeName, 3).toString(),
              QStringLiteral("https://example.org/"));
    EXPECT_EQ(link->attribute(UnderlineStyleAttributeName, 0).toInt(), 1);
    EXPECT_EQ(link->attribute(QStringLiteral("k"), 0).toInt(), 1); // added, not replaced
    EXPECT_THROW(VRNAppKit::hyperlinkFromString(nullptr, QUrl(QStringLiteral("https://x"))),
                 AssertionFailure);
    EXPECT_THROW(VRNAppKit::hyperlinkFromString(plain.get(), QUrl()), AssertionFailure);
}

TEST(TextAdditions, OneLineDrawingCutsWithAnEllipsis)
{
    const Font font = *Font::withPostScriptName(QStringLiteral("NimbusSans-Regular"), 20);
    // Draws the string on a white bitmap and returns the first and last columns with a dark pixel.
    // A blank image gives -1 for both, which fails the lower bounds checked below.
    auto draw = [&](const QString &string, const Rect &rect, int alignment) {
        auto context = CairoContext::forBitmap(300, 60, 1.0);
        context->setFillColor(Color::white());
        context->fillRect(Rect(0, 0, 300, 60));
        GraphicsContext::setCurrent(context.get());
        VRNAppKit::drawWithFont(string, &font, nullptr, alignment, true, rect);
        // The current context is set from a raw pointer, so it is reset before the owning variable
        // goes out of scope.
        GraphicsContext::setCurrent(nullptr);
        // The inked columns: first and last.
        const QImage image = context->image();
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                    // One dark pixel is enough to count the column.
                    break;
                }
        return std::pair(first, last);
    };
    const auto fits = draw(QStringLiteral("Short"), Rect(10, 10, 280, 40), 0);
    EXPECT_GE(fits.first, 10);
    EXPECT_LT(fits.second, 80);
    // Alignment 1 moves the ink to the right edge, at 10 + 280 = 290; alignment 0 above keeps it
    // at the left.
    const auto right = draw(QStringLiteral("Short"), Rect(10, 10, 280, 40), 1);
    EXPECT_GT(right.first, 200);
    EXPECT_LE(right.second, 290);
    // Too long: cut inside the rectangle, ending in the ellipsis.
    const auto cut = draw(QStringLiteral("A rather long line of text that cannot fit"),
                          Rect(10, 10, 150, 40), 0);
    EXPECT_GE(cut.first, 10);
    // The right edge is 10 + 150 = 160. The lower limit of 120 makes sure the cut text still uses
    // most of the width.
    EXPECT_LE(cut.second, 160);
    EXPECT_GT(cut.second, 120);
}
