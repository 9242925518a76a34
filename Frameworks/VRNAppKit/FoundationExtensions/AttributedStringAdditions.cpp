/*
 * Draws, edits and searches attributed strings. One-line drawing puts the text into a shared text
 * system, measures its first line, works out how many glyphs fit beside an ellipsis, and then
 * draws glyphs and ellipsis separately. The shared system keeps the last text until the next draw
 * replaces it. The functions that edit a text in place wrap their changes in beginEditing and
 * endEditing.
 */
#include "AttributedStringAdditions.h"

#include "Foundation/Bundle.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/Exception.h"
#include "Text/LayoutManager.h"
#include "Text/TextContainer.h"
#include "Text/TextStorage.h"

#include "Categories/StringExtensions.h"

namespace VRNAppKit {

using namespace platform;

namespace {

// The one-line drawing text system: a storage, its layout manager and a
// container of 10,000,000 square without padding. Main thread only.
struct OneLineSystem
{
    TextStoragePtr storage;
    LayoutManagerPtr layoutManager;
    TextContainerPtr container;

    static OneLineSystem &shared()
    {
        static OneLineSystem system = [] {
            OneLineSystem s;
            s.storage = create<TextStorage>();
            s.layoutManager = create<LayoutManager>();
            s.layoutManager->setBackgroundLayoutEnabled(false);
            s.storage->addLayoutManager(s.layoutManager);
            // Far wider than a line of text, so the first line ends at a line break rather than at
            // the container's edge.
            s.container = create<TextContainer>(Size(10000000, 10000000));
            // Without padding the used width is that of the text and compares directly with the
            // target rectangle.
            s.container->setLineFragmentPadding(0);
            s.layoutManager->addTextContainer(s.container);
            return s;
        }();
        return system;
    }
};

// Lays the ellipsis out in a text system of its own, because the shared one holds the text being
// measured and would lose it.
double ellipsisWidth(const AttributeDictionary &attributes)
{
    auto storage = create<TextStorage>(QORFoundation::horizontalEllipsisString(), attributes);
    auto layoutManager = create<LayoutManager>();
    layoutManager->setBackgroundLayoutEnabled(false);
    storage->addLayoutManager(layoutManager);
    auto container = create<TextContainer>(Size(10000000, 10000000));
    container->setLineFragmentPadding(0);
    layoutManager->addTextContainer(container);
    return layoutManager->lineFragmentUsedRectForGlyphAtIndex(0).width();
}

void drawEllipsis(const AttributeDictionary &attributes, const Point &origin,
                  GraphicsContext &context)
{
    auto storage = create<TextStorage>(QORFoundation::horizontalEllipsisString(), attributes);
    auto layoutManager = create<LayoutManager>();
    layoutManager->setBackgroundLayoutEnabled(false);
    storage->addLayoutManager(layoutManager);
    auto container = create<TextContainer>(Size(10000000, 10000000));
    container->setLineFragmentPadding(0);
    layoutManager->addTextContainer(container);
    layoutManager->drawGlyphsForGlyphRange(Range(0, layoutManager->numberOfGlyphs()), origin,
                                           context);
}

} // namespace

const QMap<QString, QString> &attributeNameDictionary()
{
    static const QMap<QString, QString> dictionary = [] {
        QMap<QString, QString> map;
        for (const QString &name : standardTextAttributeNames())
            map.insert(name, name); // each constant's value is its own name
        return map;
    }();
    return dictionary;
}

std::optional<QString> humanReadableAttributeNameForName(const QString &name,
                                                         const QString &subAttributeHint,
                                                         const QMap<QString, QString> &dictionary)
{
    const auto it = dictionary.constFind(name);
    if (it == dictionary.constEnd())
        return std::nullopt;
    const QString constant = it.value();
    const QString key =
        subAttributeHint.isEmpty() ? constant : constant + QLatin1Char('.') + subAttributeHint;
    const auto bundle = Bundle::bundleWithIdentifier(QStringLiteral("org.vrn.VRNAppKit"));
    if (!bundle)
        return key;
    return bundle->localizedStringForKey(key, QString(), QStringLiteral("TextAttributeNames"));
}

void drawInRectangle(const AttributedString &text, const Rect &rect, int alignment,
                     bool verticallyCentered)
{
    if (text.length() == 0)
        return;
    GraphicsContext *context = GraphicsContext::current();
    OneLineSystem &system = OneLineSystem::shared();
    system.storage->setAttributedString(text);
    LayoutManager &lm = *system.layoutManager;
    Range lineGlyphs;
    const Rect used = lm.lineFragmentUsedRectForGlyphAtIndex(0, &lineGlyphs);
    const Range lineCharacters = lm.characterRangeForGlyphRange(lineGlyphs);
    // Half the line height serves twice: as the y of the hit tests, through the middle of the
    // line, and as the offset for vertical centring.
    const double h = used.height() / 2;
    // Text after the first line counts as cut too: with a, a line break and b, the first line
    // covers two of three characters.
    const bool cut = used.width() > rect.width() || lineCharacters.max() < text.length();

    double width = used.width();
    qint64 glyphCount = lineGlyphs.length;
    bool ellipsis = false;
    double ellipsisW = 0;
    AttributeDictionary ellipsisAttributes;
    bool rightToLeft = false;
    if (cut) {
        rightToLeft = lm.bidiLevelForGlyphAtIndex(lm.numberOfGlyphs() - 1) != 0;
        // The ellipsis takes the attributes of the first line's last character, so it matches the
        // text it follows.
        ellipsisAttributes =
            text.attributesAtIndex(lineCharacters.length > 0 ? lineCharacters.max() - 1 : 0);
        ellipsisW = ellipsisWidth(ellipsisAttributes);
        // The line itself fits and only later lines are missing, so it is kept whole: 80 wide with
        // an ellipsis of 10 in 100 takes 90.
        if (used.width() <= rect.width() && used.width() + ellipsisW <= rect.width()) {
            width = used.width() + ellipsisW;
            ellipsis = true;
        } else {
            ellipsis = true;
            // In left-to-right text the probe lies where the ellipsis has to begin: 90 for a
            // rectangle 100 wide and an ellipsis of 10.
            const double probe = rightToLeft ? ellipsisW : rect.width() - ellipsisW;
            // In left-to-right text the glyph under the probe is the first one dropped, so its
            // distance from the line's start is the number kept.
            qint64 n =
                lm.glyphIndexForPoint(Point(used.minX() + probe, h), system.container.get()) -
                lineGlyphs.location;
            // Not one glyph fits beside the ellipsis, so it is given up and the glyphs are counted
            // against the full width.
            if (n <= 0) {
                n = lm.glyphIndexForPoint(Point(used.minX() + (rightToLeft ? 0 : rect.width()), h),
                                          system.container.get()) -
                    lineGlyphs.location;
                ellipsis = false;
            }
            glyphCount = std::max<qint64>(0, n);
            const qint64 next = lineGlyphs.location + glyphCount;
            // Left to right, the kept text ends where the first dropped glyph starts. With glyphs
            // 8 wide and the probe at 90, 11 are kept and end at 88, which makes 98 with an
            // ellipsis of 10.
            const double p =
                (lm.isValidGlyphIndex(next) ? lm.locationForGlyphAtIndex(next).x : used.maxX()) -
                used.minX();
            width = rightToLeft ? rect.width() - p : p;
            if (ellipsis)
                width += ellipsisW;
        }
    }
    if (glyphCount <= 0 || !context)
        return;
    // With x 10, width 100 and a drawn width of 98, right alignment starts at 12 and centring at
    // 11.
    double x = rect.minX();
    if (alignment == 1)
        x = rect.minX() + rect.width() - width;
    else if (alignment == 2)
        x = rect.minX() + rect.width() / 2 - width / 2;
    // The layout's top left corner, in this y-up space.
    const double top = verticallyCentered ? rect.midY() + h : rect.maxY();
    // Taking used.minX() off puts the line's left edge at x even when the layout starts it further
    // in.
    lm.drawGlyphsForGlyphRange(Range(lineGlyphs.location, glyphCount), Point(x - used.minX(), top),
                               *context);
    if (ellipsis)
        drawEllipsis(ellipsisAttributes, Point(rightToLeft ? x : x + width - ellipsisW, top),
                     *context);
}

std::shared_ptr<AttributedString> hyperlinkFromString(const AttributedString *text, const QUrl &url)
{
    PLATFORM_PARAMETER_ASSERT(text != nullptr);
    PLATFORM_PARAMETER_ASSERT(text->length() > 0);
    PLATFORM_PARAMETER_ASSERT(url.isValid());
    auto result = text->mutableCopy();
    const Range all(0, result->length());
    // The link is stored as a string here, whereas detectURLs stores a QUrl; code reading the
    // attribute meets both.
    result->addAttribute(LinkAttributeName, url.toString(), all);
    result->addAttribute(ForegroundColorAttributeName,
                         QVariant::fromValue(Color::deviceRGB(0, 0, 1)), all);
    result->addAttribute(UnderlineStyleAttributeName, UnderlineStyleSingle, all);
    return result;
}

qint64 characterIndexOfAttachment(const AttributedString &text, const ObjectPtr &attachment,
                                  const QList<Range> &ranges)
{
    const qint64 length = text.length();
    for (const Range &given : ranges) {
        // An empty range at 3 becomes one character long, and one at the end of the text is
        // clipped to nothing and skipped.
        const Range widened =
            given.unionWith(Range(given.location, 1)).intersection(Range(0, length));
        if (widened.length <= 0)
            continue;
        qint64 found = Range::NotFound;
        // Runs may come in pieces here: only the start of the first match is used.
        text.enumerateAttribute(AttachmentAttributeName, widened,
                                AttributedStringEnumerationLongestEffectiveRangeNotRequired,
                                [&](const QVariant &value, const Range &run, bool *stop) {
                                    if (value.isValid() && objectFromVariant(value) == attachment) {
                                        found = run.location;
                                        *stop = true;
                                    }
                                });
        if (found != Range::NotFound)
            return found;
    }
    return Range::NotFound;
}

void appendStringWithAttributes(MutableAttributedString &text, const QString &string,
                                const AttributeDictionary *attributes)
{
    const qint64 location = text.length();
    text.beginEditing();
    text.replaceCharactersInRange(Range(location, 0), string);
    // setAttributes replaces whatever the inserted characters may have taken from their
    // neighbours; an empty string has no characters to set.
    if (!string.isEmpty())
        text.setAttributes(attributes ? *attributes : AttributeDictionary(),
                           Range(location, string.size()));
    text.endEditing();
}

void removeAttributes(MutableAttributedString &text, const QStringList &names, const Range &range)
{
    text.beginEditing();
    for (const QString &name : names)
        text.removeAttribute(name, range);
    text.endEditing();
}

void detectURLs(MutableAttributedString &text, const Color *color)
{
    // Positions in this string stay valid while the loop runs, since it changes attributes and not
    // characters.
    const QString string = text.string();
    qint64 position = 0;
    const qint64 length = string.size();
    text.beginEditing();
    while (position < length) {
        while (position < length && string.at(position).isSpace())
            ++position;
        const qint64 start = position;
        while (position < length && !string.at(position).isSpace())
            ++position;
        if (position == start)
            continue;
        const QString word = string.mid(start, position - start);
        QString address;
        // The test for a scheme comes first, so a word that has one gets no second prefix. The
        // comparisons heed case.
        if (word.contains(QLatin1String("://")))
            address = word;
        else if (word.startsWith(QLatin1String("www.")))
            address = QStringLiteral("http://%1").arg(word);
        else if (word.startsWith(QLatin1String("ftp.")))
            address = QStringLiteral("ftp://%1").arg(word);
        else if (word.startsWith(QLatin1String("gopher.")))
            address = QStringLiteral("gopher://%1").arg(word);
        else if (word.startsWith(QLatin1String("mailto:")))
            address = word;
        if (address.isEmpty())
            continue;
        // Strict parsing rejects malformed words, which then stay plain text.
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid())
            continue;
        const Range range(start, position - start);
        text.addAttribute(LinkAttributeName, url, range);
        text.addAttribute(UnderlineStyleAttributeName, UnderlineStyleSingle, range);
        if (color) {
            text.addAttribute(ForegroundColorAttributeName, QVariant::fromValue(*color), range);
            text.addAttribute(CursorAttributeName, int(Qt::PointingHandCursor), range);
        }
    }
    text.endEditing();
}

} // namespace VRNAppKit
