/*
 * Keeps the paragraph formatting of a text style as one platform::ParagraphStyle value stored
 * under a single attribute, with the locale held beside it in its own field. Getters unpack a copy
 * of that value. The single-property setters go through modify, which records edit flags, changes
 * a copy, writes it back and announces the key. The first flag of an edit also takes a snapshot of
 * the old value, which oldNSParagraphStyle hands out until processEditing drops it. The rest
 * covers comparing, naming, archiving and replacing styles, and a manager that starts out with one
 * paragraph style as its current one.
 */
#include "KPLTextParagraphStyle.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Text/TextAttributes.h"

#include <QHash>
#include <QLocale>

const QString KPLTextParagraphStyleAttributeName =
    QStringLiteral("KPLTextParagraphStyleAttributeName");
// The string has no trailing "Name", unlike the constant, so code that posts or observes this
// notification should use the constant and not retype the text.
const QString KPLTextParagraphStyleDidChangeNotificationName =
    QStringLiteral("KPLTextParagraphStyleDidChangeNotification");
const QString KPLTextParagraphTextStyleLinkName = QStringLiteral("KPLTextParagraphTextStyle");

namespace {
// Publishes the properties by key, so that generic code can read, set and observe them. The keys
// of the properties that are set through modify must stay the same as the strings passed to
// modify, because those strings are also the keys announced on a change.
void setUpParagraphStyleClass(platform::Class &c)
{
    c.setVersion(1);
    c.addProperty(QStringLiteral("minimumLineHeight"), &KPLTextParagraphStyle::minimumLineHeight,
                  &KPLTextParagraphStyle::setMinimumLineHeight);
    c.addProperty(QStringLiteral("maximumLineHeight"), &KPLTextParagraphStyle::maximumLineHeight,
                  &KPLTextParagraphStyle::setMaximumLineHeight);
    c.addProperty(QStringLiteral("lineHeightType"), &KPLTextParagraphStyle::lineHeightType,
                  &KPLTextParagraphStyle::setLineHeightType);
    // Registered without a setter: whether the heights can be edited is worked out from the style
    // and cannot be set by key.
    c.addProperty(QStringLiteral("canEditLineHeight"), &KPLTextParagraphStyle::canEditLineHeight);
    c.addProperty(QStringLiteral("canEditMaximumLineHeight"),
                  &KPLTextParagraphStyle::canEditMaximumLineHeight);
    const QStringList heights = {QStringLiteral("minimumLineHeight"),
                                 QStringLiteral("maximumLineHeight")};
    // lineHeightType has no storage of its own but is computed from the two heights, so a change
    // of either height has to count as a change of the type. Without this an observer of the type
    // would miss an edit made through a height.
    c.addKeyPathsAffecting(QStringLiteral("lineHeightType"), heights);
    c.addKeyPathsAffecting(QStringLiteral("canEditLineHeight"),
                           heights + QStringList{QStringLiteral("lineHeightType")});
    c.addKeyPathsAffecting(QStringLiteral("canEditMaximumLineHeight"),
                           heights + QStringList{QStringLiteral("lineHeightType")});
    // What inspectors set through property commands.
    using S = KPLTextParagraphStyle;
    c.addProperty(QStringLiteral("paragraphAlignment"), &S::paragraphAlignment,
                  &S::setParagraphAlignment);
    c.addProperty(QStringLiteral("firstLineHeadIndent"), &S::firstLineHeadIndent,
                  &S::setFirstLineHeadIndent);
    c.addProperty(QStringLiteral("headIndent"), &S::headIndent, &S::setHeadIndent);
    c.addProperty(QStringLiteral("tailIndent"), &S::tailIndent, &S::setTailIndent);
    c.addProperty(QStringLiteral("lineSpacing"), &S::lineSpacing, &S::setLineSpacing);
    c.addProperty(QStringLiteral("paragraphSpacingBefore"), &S::paragraphSpacingBefore,
                  &S::setParagraphSpacingBefore);
    c.addProperty(QStringLiteral("paragraphSpacing"), &S::paragraphSpacing,
                  &S::setParagraphSpacing);
    c.addProperty(QStringLiteral("lineHeightMultiple"), &S::lineHeightMultiple,
                  &S::setLineHeightMultiple);
    c.addProperty(QStringLiteral("baseWritingDirection"), &S::baseWritingDirection,
                  &S::setBaseWritingDirection);
    c.addProperty(QStringLiteral("textStyle"), &S::textStyle, &S::setTextStyle);
    // The locale is a field of its own and not part of the paragraph style value, so it does not
    // pass through modify. The accessor therefore brackets the assignment with the change
    // announcements itself.
    c.addProperty(QStringLiteral("textLocaleString"),
                  platform::PropertyAccessor{
                      [](const platform::Object &object) {
                          return QVariant(static_cast<const S &>(object).textLocaleString());
                      },
                      [](platform::Object &object, const QVariant &value) {
                          auto &style = static_cast<S &>(object);
                          style.willChangeValueForKey(QStringLiteral("textLocaleString"));
                          style.setTextLocaleString(value.toString());
                          style.didChangeValueForKey(QStringLiteral("textLocaleString"));
                      }});
    // The tabs cross the key interface as a list of variants, one per tab, because callers by key
    // handle only QVariant.
    c.addProperty(QStringLiteral("tabStops"),
                  platform::PropertyAccessor{[](const platform::Object &object) {
                                                 QVariantList tabs;
                                                 for (const platform::TextTab &tab :
                                                      static_cast<const S &>(object).tabStops())
                                                     tabs.append(QVariant::fromValue(tab));
                                                 return QVariant(tabs);
                                             },
                                             [](platform::Object &object, const QVariant &value) {
                                                 // Elements that are not tabs are dropped silently,
                                                 // and a value that is no list gives an empty list,
                                                 // which clears the tabs. There is no announcement
                                                 // here because setTabStops already makes it through
                                                 // modify.
                                                 QList<platform::TextTab> tabs;
                                                 for (const QVariant &tab : value.toList())
                                                     if (tab.canConvert<platform::TextTab>())
                                                         tabs.append(
                                                             tab.value<platform::TextTab>());
                                                 static_cast<S &>(object).setTabStops(tabs);
                                             }});
}
} // namespace

PLATFORM_DEFINE_CLASS(KPLTextParagraphStyle, setUpParagraphStyleClass)
PLATFORM_DEFINE_CLASS(KPLTextParagraphStyleRepresentation,
                      [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLTextParagraphStyleManager, [](platform::Class &c) { c.setVersion(1); })

void KPLTextParagraphStyle::initForDocument(const KPLObjectPtr &document)
{
    // The base class goes first, since the name and the attribute set below are meant to replace
    // what it leaves behind.
    KPLGenericStyle::initForDocument(document);
    setName(localized(QStringLiteral("DefaultTextParagraphStyleName"), QStringLiteral("KPLStyle")));
    platform::ParagraphStyle value;
    value.alignment = platform::TextAlignment::Left;
    value.baseWritingDirection = platform::WritingDirection::LeftToRight;
    // A value is present from the start, which matters to the setters that do nothing when the
    // style has none. It is stored directly and not through modify, so setting up the defaults
    // records no edit flag there.
    setAttribute(platform::ParagraphStyleAttributeName, QVariant::fromValue(value));
    m_textLocale.clear();
    m_oldParagraphStyle.reset();
}

std::shared_ptr<KPLTextParagraphStyle>
KPLTextParagraphStyle::textParagraphStyleWithAttributesFromDictionary(const QVariantMap &attributes,
                                                                      const KPLObjectPtr &document)
{
    // When the dictionary has no usable paragraph style, the new style keeps the value
    // createForDocument gave it; no error is reported.
    auto style = createForDocument<KPLTextParagraphStyle>(document);
    const QVariant value = attributes.value(platform::ParagraphStyleAttributeName);
    if (value.canConvert<platform::ParagraphStyle>())
        style->setParagraphStyle(value.value<platform::ParagraphStyle>());
    style->setStyleType(0);
    return style;
}

// Builds a name from the alignment and nine numbers in fixed order with two decimals. Tabs and
// writing direction are left out, so styles that differ only in those get the same name, as do
// styles whose numbers agree after rounding.
QString KPLTextParagraphStyle::styleNameForParagraphStyle(const platform::ParagraphStyle &style)
{
    // Indexed by the numeric value of the alignment. The digits inside the keys are deliberately
    // out of sequence here: value 1 uses the key with 3 and value 2 the key with 2, so sorting the
    // table would swap names.
    static const char *const names[] = {
        "KPLDocDefaultTextParagraph1StyleName", "KPLDocDefaultTextParagraph3StyleName",
        "KPLDocDefaultTextParagraph2StyleName", "KPLDocDefaultTextParagraph4StyleName",
        "KPLDocDefaultTextParagraph5StyleName"};
    const int alignment = int(style.alignment);
    // An alignment outside 0 to 4 gives an empty word instead of reading past the table; the name
    // then begins with the space.
    const QString alignmentName =
        alignment >= 0 && alignment < 5
            ? localized(QString::fromLatin1(names[alignment]), QStringLiteral("KPLDoc"))
            : QString();
    // Only a negative tail indent counts; a positive one is treated as zero. The sign is put back
    // in the list below, so a stored -36 appears as "-36.00".
    const double tail = style.tailIndent < 0 ? -style.tailIndent : 0;
    QStringList numbers;
    for (double v : {style.firstLineHeadIndent, style.headIndent, -tail,
                     style.paragraphSpacingBefore, style.paragraphSpacing, style.lineSpacing,
                     style.lineHeightMultiple, style.minimumLineHeight, style.maximumLineHeight})
        numbers << QString::number(v, 'f', 2);
    return alignmentName + QLatin1Char(' ') + numbers.join(QLatin1Char(' '));
}

QStringList KPLTextParagraphStyle::supportedTextAttributeNames()
{
    return {platform::ParagraphStyleAttributeName};
}

void KPLTextParagraphStyle::removeAllTextParagraphStyleAttributes(QVariantMap &attributes)
{
    attributes.remove(platform::ParagraphStyleAttributeName);
}

// Empty when the attribute is absent or holds another type, which lets modify tell "no value" from
// a value with default settings.
std::optional<platform::ParagraphStyle> KPLTextParagraphStyle::paragraphStyle() const
{
    const QVariant value = attribute(platform::ParagraphStyleAttributeName);
    if (!value.canConvert<platform::ParagraphStyle>())
        return std::nullopt;
    return value.value<platform::ParagraphStyle>();
}

// Replaces the whole value at once. The flag recording and key announcements belong to modify, so
// a caller that changes a single property should use that property's setter.
void KPLTextParagraphStyle::setParagraphStyle(const platform::ParagraphStyle &style)
{
    setStyleAttribute(platform::ParagraphStyleAttributeName, QVariant::fromValue(style));
}

// Returns a copy, with default settings when the style has no value. Changing the copy does not
// touch the style until it is handed to setParagraphStyle.
platform::ParagraphStyle KPLTextParagraphStyle::mutableParagraphStyle() const
{
    return paragraphStyle().value_or(platform::ParagraphStyle());
}

platform::ParagraphStyle KPLTextParagraphStyle::oldNSParagraphStyle() const
{
    // The snapshot counts only while one of the masked edit flags is set for this class; otherwise
    // the present value is also the old one.
    if ((editFlagsForClass(staticClass()) & 0x1FFE) && m_oldParagraphStyle)
        return *m_oldParagraphStyle;
    return mutableParagraphStyle();
}

namespace {

// The edit flags a setter records: the properties it may change.
quint64 editFlagsOfProperty(const QString &property)
{
    using S = KPLTextParagraphStyle;
    // Built once, at the first call. A property missing from the table yields 0, and modify then
    // records no flag and takes no snapshot, so a new setter needs an entry here.
    static const QHash<QString, quint64> flags = {
        {QStringLiteral("paragraphAlignment"), S::AlignmentFlag},
        {QStringLiteral("baseWritingDirection"), S::WritingDirectionFlag},
        {QStringLiteral("firstLineHeadIndent"), S::FirstLineHeadIndentFlag},
        {QStringLiteral("headIndent"), S::HeadIndentFlag},
        {QStringLiteral("lineHeightMultiple"), S::LineHeightMultipleFlag},
        {QStringLiteral("lineSpacing"), S::LineSpacingFlag},
        {QStringLiteral("tailIndent"), S::TailIndentFlag},
        {QStringLiteral("paragraphSpacing"), S::ParagraphSpacingFlag},
        {QStringLiteral("paragraphSpacingBefore"), S::ParagraphSpacingBeforeFlag},
        {QStringLiteral("maximumLineHeight"), S::MaximumLineHeightFlag},
        // Setting the minimum can fix the maximum too, and the type sets both.
        {QStringLiteral("minimumLineHeight"), S::MinimumLineHeightFlag | S::MaximumLineHeightFlag},
        {QStringLiteral("lineHeightType"), S::MinimumLineHeightFlag | S::MaximumLineHeightFlag},
        {QStringLiteral("tabStops"), S::TabStopsFlag},
    };
    return flags.value(property);
}

} // namespace

// The common path of the property setters. With needsValue set, a style without a paragraph style
// is left alone; otherwise the change is applied to a default value, which gives the style one.
void KPLTextParagraphStyle::modify(const char *property, bool needsValue,
                                   const std::function<void(platform::ParagraphStyle &)> &change)
{
    // Returning here comes before flags and announcements, so a refused change leaves no trace of
    // an edit.
    std::optional<platform::ParagraphStyle> value = paragraphStyle();
    if (!value && needsValue)
        return;
    // Recorded before the change, so that the first flag of an edit keeps
    // the paragraph style as it was (oldNSParagraphStyle).
    if (const quint64 flags = editFlagsOfProperty(QString::fromLatin1(property)))
        addEditFlag(flags, staticClass());
    // The change works on a copy, so the style still shows its old value when
    // willChangeValueForKey runs and the new one by didChangeValueForKey. Observers rely on that
    // order to see both.
    platform::ParagraphStyle copy = value.value_or(platform::ParagraphStyle());
    change(copy);
    const QString key = QString::fromLatin1(property);
    willChangeValueForKey(key);
    setParagraphStyle(copy);
    didChangeValueForKey(key);
}

int KPLTextParagraphStyle::paragraphAlignment() const
{
    return int(mutableParagraphStyle().alignment);
}
void KPLTextParagraphStyle::setParagraphAlignment(int alignment)
{
    modify("paragraphAlignment", false,
           [&](auto &s) { s.alignment = platform::TextAlignment(alignment); });
}
double KPLTextParagraphStyle::firstLineHeadIndent() const
{
    return mutableParagraphStyle().firstLineHeadIndent;
}
void KPLTextParagraphStyle::setFirstLineHeadIndent(double v)
{
    modify("firstLineHeadIndent", false, [&](auto &s) { s.firstLineHeadIndent = v; });
}
double KPLTextParagraphStyle::headIndent() const
{
    return mutableParagraphStyle().headIndent;
}
void KPLTextParagraphStyle::setHeadIndent(double v)
{
    modify("headIndent", false, [&](auto &s) { s.headIndent = v; });
}
double KPLTextParagraphStyle::tailIndent() const
{
    // The sign is turned round for callers: a stored -36 reads as 36. setTailIndent does the
    // reverse.
    return -mutableParagraphStyle().tailIndent;
}
void KPLTextParagraphStyle::setTailIndent(double v)
{
    // Takes the distance as a positive number and stores it negated, so 36 becomes -36. Zero and
    // negative input are stored as 0.
    modify("tailIndent", false, [&](auto &s) { s.tailIndent = v > 0 ? -v : 0; });
}
double KPLTextParagraphStyle::lineSpacing() const
{
    return mutableParagraphStyle().lineSpacing;
}
void KPLTextParagraphStyle::setLineSpacing(double v)
{
    modify("lineSpacing", false, [&](auto &s) { s.lineSpacing = v; });
}
double KPLTextParagraphStyle::paragraphSpacingBefore() const
{
    return mutableParagraphStyle().paragraphSpacingBefore;
}
void KPLTextParagraphStyle::setParagraphSpacingBefore(double v)
{
    modify("paragraphSpacingBefore", false, [&](auto &s) { s.paragraphSpacingBefore = v; });
}
double KPLTextParagraphStyle::paragraphSpacing() const
{
    return mutableParagraphStyle().paragraphSpacing;
}
void KPLTextParagraphStyle::setParagraphSpacing(double v)
{
    modify("paragraphSpacing", false, [&](auto &s) { s.paragraphSpacing = v; });
}
double KPLTextParagraphStyle::lineHeightMultiple() const
{
    return mutableParagraphStyle().lineHeightMultiple;
}
void KPLTextParagraphStyle::setLineHeightMultiple(double v)
{
    // Unlike the indents and spacings, this is skipped when the style has no paragraph style
    // value; the writing direction, line heights and tabs behave the same way.
    modify("lineHeightMultiple", true, [&](auto &s) { s.lineHeightMultiple = v; });
}
int KPLTextParagraphStyle::baseWritingDirection() const
{
    return int(mutableParagraphStyle().baseWritingDirection);
}
void KPLTextParagraphStyle::setBaseWritingDirection(int v)
{
    modify("baseWritingDirection", true,
           [&](auto &s) { s.baseWritingDirection = platform::WritingDirection(v); });
}
double KPLTextParagraphStyle::minimumLineHeight() const
{
    return mutableParagraphStyle().minimumLineHeight;
}
double KPLTextParagraphStyle::maximumLineHeight() const
{
    return mutableParagraphStyle().maximumLineHeight;
}

// Derives the type from the heights: 0 when both are zero, 1 when they are equal and not zero, 2
// for everything else. So 12 and 12 give 1, while a minimum of 12 with a maximum of 0 gives 2, as
// does 0 with 20.
int KPLTextParagraphStyle::lineHeightType() const
{
    const double minimum = minimumLineHeight();
    const double maximum = maximumLineHeight();
    if (maximum == 0 && minimum == 0)
        return 0;
    if (maximum != 0 && maximum == minimum)
        return 1;
    return 2;
}

void KPLTextParagraphStyle::setMinimumLineHeight(double height)
{
    // Read before the change, because the type is computed from the heights and would differ once
    // the minimum is replaced. With 12 and 12, setting 16 moves both to 16 and the type stays 1;
    // with 12 and 0, only the minimum moves.
    const bool fixed = lineHeightType() == 1;
    modify("minimumLineHeight", true, [&](auto &s) {
        s.minimumLineHeight = height;
        if (fixed)
            s.maximumLineHeight = height;
    });
}

void KPLTextParagraphStyle::setMaximumLineHeight(double height)
{
    // Also read before the change. In type 2 a minimum above the new maximum is pulled down to it:
    // a minimum of 20 with a new maximum of 15 becomes 15 and 15, which then reads as type 1.
    const bool atLeast = lineHeightType() == 2;
    modify("maximumLineHeight", true, [&](auto &s) {
        s.maximumLineHeight = height;
        if (atLeast && s.minimumLineHeight > height)
            s.minimumLineHeight = height;
    });
}

void KPLTextParagraphStyle::setLineHeightType(int type)
{
    const double current = minimumLineHeight();
    // The present minimum is carried over to the new type, and 14 stands in when it is zero, since
    // a zero height would read back as type 0. From no heights, type 1 gives 14 and 14; from a
    // minimum of 18 it gives 18 and 18.
    const double height = current == 0 ? 14 : current;
    modify("lineHeightType", true, [&](auto &s) {
        if (type == 1) {
            s.minimumLineHeight = height;
            s.maximumLineHeight = height;
        } else if (type == 2) {
            s.minimumLineHeight = height;
            s.maximumLineHeight = 0;
        } else {
            // Any type other than 1 or 2 ends here and clears both heights, so the earlier height
            // is not remembered when the type is switched back.
            s.minimumLineHeight = 0;
            s.maximumLineHeight = 0;
        }
    });
}

QList<platform::TextTab> KPLTextParagraphStyle::tabStops() const
{
    return mutableParagraphStyle().tabStops;
}

void KPLTextParagraphStyle::setTabStops(const QList<platform::TextTab> &tabs)
{
    // The list is stored in the order given; only addTabStop sorts.
    modify("tabStops", true, [&](auto &s) { s.tabStops = tabs; });
}

void KPLTextParagraphStyle::addTabStop(const platform::TextTab &tab)
{
    modify("tabStops", true, [&](auto &s) {
        s.tabStops.append(tab);
        // Keeps the tabs ordered by location: adding 50 to 36 and 72 gives 36, 50, 72. The sort is
        // stable, so a tab added at an occupied location follows the one already there, and both
        // remain.
        std::stable_sort(s.tabStops.begin(), s.tabStops.end(),
                         [](const auto &a, const auto &b) { return a.location < b.location; });
    });
}

void KPLTextParagraphStyle::addTabWithType(platform::TextTabType type, double location)
{
    addTabStop(platform::TextTab(type, location));
}

void KPLTextParagraphStyle::removeTabStop(const platform::TextTab &tab)
{
    // Takes out the first equal tab only. When none is equal the list stays as it is, but the edit
    // is still flagged and announced.
    modify("tabStops", true, [&](auto &s) { s.tabStops.removeOne(tab); });
}

void KPLTextParagraphStyle::removeAllTabStops()
{
    modify("tabStops", true, [&](auto &s) { s.tabStops.clear(); });
}

QString KPLTextParagraphStyle::textLocaleString() const
{
    if (m_textLocale.isEmpty())
        return m_textLocale;
    // The identifier in its normal form ("de-DE" and "de_DE" alike).
    const QLocale locale(m_textLocale);
    // QLocale falls back to the C locale for an identifier it does not know; the stored text is
    // then returned unchanged, so an unknown locale is not lost.
    return locale.language() == QLocale::C ? m_textLocale : locale.name();
}

bool KPLTextParagraphStyle::matchesObject(const platform::Object *object) const
{
    const auto *other = platform::cachedCast<const KPLTextParagraphStyle>(object);
    // The other object must be of this very class; a style of a derived class does not match.
    if (!other || !other->isMemberOf(staticClass()))
        return false;
    // Compared in normal form, so "de-DE" matches "de_DE". The test is skipped when both are
    // empty, and a set locale never matches an empty one.
    if ((!m_textLocale.isEmpty() || !other->m_textLocale.isEmpty()) &&
        textLocaleString() != other->textLocaleString())
        return false;
    return matchesAttributesAndSubstyles(*other);
}

// Orders styles by the first of five values that differs, alignment first. With equal alignment,
// first line indents of 10 and 20 give -1 whatever follows. A result of 0 does not mean equal
// styles, since spacing around paragraphs, tabs and others are not looked at; matchesObject is the
// test for that.
int KPLTextParagraphStyle::valueCompareWith(const KPLGenericStyle *style) const
{
    PLATFORM_ASSERT(style != nullptr, QStringLiteral("aStyle != nil"));
    const auto *other = platform::cachedCast<const KPLTextParagraphStyle>(style);
    // A style of another kind has no order relative to this one and counts as equal.
    if (!other)
        return 0;
    const double mine[] = {double(paragraphAlignment()), firstLineHeadIndent(), headIndent(),
                           lineHeightMultiple(), lineSpacing()};
    const double theirs[] = {double(other->paragraphAlignment()), other->firstLineHeadIndent(),
                             other->headIndent(), other->lineHeightMultiple(),
                             other->lineSpacing()};
    for (int i = 0; i < 5; ++i) {
        if (mine[i] != theirs[i])
            return mine[i] < theirs[i] ? -1 : 1;
    }
    return 0;
}

bool KPLTextParagraphStyle::shouldReplaceStyle(KPLGenericStyle *, KPLGenericStyle *replacement)
{
    // The class is looked up by name at run time, so this source needs no header for it. If no
    // such class is registered, the answer is false.
    const platform::Class *textStyle = platform::Class::named("KPLTextStyle");
    return replacement && textStyle && replacement->isMemberOf(*textStyle);
}

void KPLTextParagraphStyle::replaceStyle(KPLGenericStyle *, const KPLGenericStylePtr &replacement)
{
    // The replacement is not checked here, so shouldReplaceStyle has to be asked first. The style
    // being replaced is ignored, as there is just one text style to set.
    setTextStyle(replacement);
}

void KPLTextParagraphStyle::addEditFlag(quint64 flags, const platform::Class &cls)
{
    // Must run before the base class adds the flag: only while no flag is set is the value still
    // the one from before the edit. Later flags of the same edit keep the first snapshot, and
    // flags recorded for another class take none.
    if (&cls == &staticClass() && editFlagsForClass(cls) == 0)
        m_oldParagraphStyle = mutableParagraphStyle();
    KPLGenericStyle::addEditFlag(flags, cls);
}

void KPLTextParagraphStyle::processEditing()
{
    KPLGenericStyle::processEditing();
    // Dropped after the base class is done, so that code it runs can still ask for the old
    // paragraph style. The next edit then takes a new snapshot.
    m_oldParagraphStyle.reset();
}

QString KPLTextParagraphStyle::defaultModelChangeNotificationName() const
{
    return KPLTextParagraphStyleDidChangeNotificationName;
}

QString KPLTextParagraphStyle::stringTableForClass(const platform::Class &cls) const
{
    // Only this class has its own string table; for any other class the base class decides.
    return &cls == &staticClass() ? QStringLiteral("KPLTextParagraphStyle")
                                  : KPLGenericStyle::stringTableForClass(cls);
}

QString KPLTextParagraphStyle::description() const
{
    return QStringLiteral("%1 %2 ParagraphStyle").arg(quintptr(this), 0, 16).arg(name());
}

void KPLTextParagraphStyle::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    KPLGenericStyle::encodeWithCoder(coder);
    // A null locale is written as an empty variant and not as a string, which keeps "no locale"
    // apart from an empty text in the archive. The key is spelled "textLocalString" and must match
    // the one in initWithCoder, or archived locales would not be found.
    if (m_textLocale.isNull())
        coder.encodeValue(QVariant(), QStringLiteral("textLocalString"));
    else
        coder.encodeString(m_textLocale, QStringLiteral("textLocalString"));
}

bool KPLTextParagraphStyle::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!KPLGenericStyle::initWithCoder(coder))
        return false;
    const QVariant locale = coder.decodeValue(QStringLiteral("textLocalString"));
    // Anything but a string, including the empty variant written for no locale, becomes a null
    // string.
    setTextLocaleString(locale.userType() == QMetaType::QString ? locale.toString() : QString());
    // Asked last, so that a failure while reading the locale also makes the whole call fail.
    return !coder.hasFailed();
}

std::shared_ptr<KPLTextParagraphStyleRepresentation>
KPLTextParagraphStyleRepresentation::representationWithStyle(const KPLGenericStylePtr &style,
                                                             KPLStyleRepresentationUser *user)
{
    auto representation = std::make_shared<KPLTextParagraphStyleRepresentation>();
    representation->initWithStyle(style, user);
    return representation;
}

void KPLTextParagraphStyleManager::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyleManager::initForDocument(document);
    // A new manager gets one paragraph style straight away, so there is a current style from the
    // start. It is added before it is made current.
    auto style = createForDocument<KPLTextParagraphStyle>(document);
    addStyle(style);
    setCurrentStyleIdenticalTo(style.get());
}

QString KPLTextParagraphStyleManager::managedStyleTypeName() const
{
    return localized(QStringLiteral("ParagraphStyleTypeName"), QStringLiteral("KPLStyle"));
}
