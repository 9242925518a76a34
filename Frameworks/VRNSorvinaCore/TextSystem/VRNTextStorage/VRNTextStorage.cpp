/*
 * Holds a rich text in a backing string and keeps the bookkeeping around it in step with each
 * change. The replacing methods collect the attachments about to go, change the backing string,
 * report the change through edited() and then tell the attachment handlers. The
 * replaceCharactersInRange pair adds a last step, fixReferencesInRange over the new text. Once the
 * platform has processed an edit, edited() or endEditing() passes it on to the observers. Reads
 * come in two kinds, display values from attributesAtIndex and stored values from the real...
 * methods, and the searches at the end use the stored ones.
 */
#include "VRNTextStorage.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "VRNSorvinaCore.h"

#include "FoundationExtensions/AttributedStringAdditions.h"

#include "Foundation/Coding.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"
#include "Text/LayoutManager.h"
#include "Text/TextShadow.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

using platform::AttributeDictionary;
using platform::Range;

const QString KPLGlyphReplacementAttributeName = QStringLiteral("KPLGlyphReplacementAttributeName");
const QString VRNTextFieldAttributeName = QStringLiteral("VRNTextFieldAttributeName");
// A reference, not a copy, so both names stand for one string and runs marked by the platform or
// by this framework share a single key.
const QString &VRNAttachmentAttributeName = platform::AttachmentAttributeName;
const QString VRNAttachmentCharString = QString(QChar(platform::AttachmentCharacter));

namespace {

// The variable exists for its initializer, which runs once at load time and does both
// registrations. Its value is not read.
[[maybe_unused]] const bool storageRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNTextStorage::staticClass());
    // Merging a text into a document (pasted, dropped) brings the styles its
    // runs and fields use: each once, in text order. Anything that is no
    // attributed text is answered as such ({null}).
    KPLDoc::setTextStyleCollector([](const platform::ObjectPtr &object) {
        // A storage is itself an attributed string, so it passes this cast just as a plain text
        // does.
        const auto text = std::dynamic_pointer_cast<platform::AttributedString>(object);
        if (!text)
            return QList<platform::ObjectPtr>{nullptr};
        QList<platform::ObjectPtr> styles;
        // Styles are told apart by address: two separate style objects with equal values both end
        // up in the list.
        QSet<const platform::Object *> seen;
        const auto add = [&](const KPLGenericStyleRepresentationPtr &representation) {
            const auto style = representation ? representation->style() : nullptr;
            if (style && !seen.contains(style.get())) {
                seen.insert(style.get());
                styles.append(style);
            }
        };
        const Range all(0, text->length());
        for (const auto &representation : VRNSorvinaCore::styleRepresentationsInRange(*text, all))
            add(representation);
        // Styles used inside attachments follow all the styles of the runs. If the runs give A, B,
        // A and a field uses B and C, the answer is A, B, C.
        VRNSorvinaCore::enumerateTextAttachmentsInRange(
            *text, all, 0, [&](const VRNTextAttachmentPtr &attachment, const Range &, bool *) {
                for (const auto &representation : attachment->usedStyleRepresentations())
                    add(representation);
            });
        return styles;
    });
    return true;
}();

// The null value archives as an entry of its own and reads back as itself.
[[maybe_unused]] const bool nullValueCodingRegistered = [] {
    // The type alone is the whole value, so encode writes nothing and decode makes a new null
    // value without reading anything. The two must stay matched: whatever one writes the other has
    // to read.
    platform::ValueCoding coding;
    coding.metaType = QMetaType::Nullptr;
    coding.name = QStringLiteral("VRNNull");
    coding.encode = [](const QVariant &, platform::KeyedArchiver &) {};
    coding.decode = [](platform::KeyedUnarchiver &) { return VRNNullValue(); };
    return platform::ValueCoding::registerCoding(std::move(coding));
}();

// Callers use this as a guard and have no return after it, so they rely on raise() leaving by an
// exception.
void raiseInvalidArgument()
{
    platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
}

} // namespace

// A QVariant holding nullptr is still valid, unlike a default QVariant. An attribute with this
// value therefore counts as present wherever isValid() is tested, as in rangeForAttribute and
// searchAttribute.
QVariant VRNNullValue()
{
    return QVariant::fromValue(nullptr);
}

bool VRNIsNullValue(const QVariant &value)
{
    return value.typeId() == QMetaType::Nullptr;
}

PLATFORM_DEFINE_CLASS(VRNTextStorage, [](platform::Class &c) { c.setVersion(5); })

VRNTextStorage::VRNTextStorage() : m_contents(platform::create<platform::MutableAttributedString>())
{
}

VRNTextStorage::~VRNTextStorage()
{
    // Representations and attachments must not call back into a storage
    // that is going.
    if (m_contents && m_contents->length() > 0) {
        const Range all(0, m_contents->length());
        VRNSorvinaCore::fixUsersOfStyleRepresentationsInRange(*m_contents, all, nullptr);
        VRNSorvinaCore::fixUsersOfHandledAttachmentsInRange(*m_contents, all, nullptr);
    }
    // The list is held in a local because removeLayoutManager changes the storage's own list while
    // the loop runs.
    const auto managers = layoutManagers();
    for (const auto &manager : managers)
        removeLayoutManager(manager.get());
}

std::shared_ptr<VRNTextStorage> VRNTextStorage::textStorage()
{
    return platform::create<VRNTextStorage>();
}

std::shared_ptr<VRNTextStorage>
VRNTextStorage::textStorageWithAttributedString(const platform::AttributedString &text)
{
    auto storage = platform::create<VRNTextStorage>();
    storage->initWithAttributedString(&text);
    return storage;
}

// Starts the storage afresh: besides the text, the encoding, override colour, scale, observers and
// locale go back to their defaults, while the owner stays. Null or empty text gives an empty
// backing string. Nothing goes through edited(), so neither layout managers nor observers hear of
// the new text from here.
void VRNTextStorage::initWithAttributedString(const platform::AttributedString *text)
{
    m_contents = platform::create<platform::MutableAttributedString>();
    if (text && text->length() > 0) {
        m_contents->setAttributedString(*text);
        VRNSorvinaCore::fixAsCopyForUser(*m_contents, this);
    }
    m_encoding = VRNTextStorageNoEncoding;
    m_overrideColor.reset();
    m_scaleFactor = 1.0;
    m_observers.clear();
    m_localeIdentifier.clear();
}

// ---- Primitives

QString VRNTextStorage::string() const
{
    return m_contents->string();
}

qint64 VRNTextStorage::length() const
{
    return m_contents->length();
}

// Works on a copy of the stored attributes. The changes are the same for the whole run, so the
// effective range of the stored run still holds for the result.
AttributeDictionary VRNTextStorage::attributesAtIndex(qint64 index, Range *effectiveRange) const
{
    AttributeDictionary attributes = realAttributesAtIndex(index, effectiveRange);
    if (m_overrideColor) {
        // insert() also adds the four colours to runs that have none of their own, so
        // strikethrough, stroke and underline follow the override as well as the letters.
        const QVariant color = QVariant::fromValue(m_overrideColor->NSColorObject());
        for (const QString &name :
             {platform::ForegroundColorAttributeName, platform::StrikethroughColorAttributeName,
              platform::StrokeColorAttributeName, platform::UnderlineColorAttributeName})
            attributes.insert(name, color);
    }
    // With a factor of 2, a shadow with offset (1, -1) and blur 3 is given as offset (2, -2) and
    // blur 6. The stored shadow keeps its values, so repeated reads do not add up.
    if (m_scaleFactor != 1.0) {
        const auto shadow = attributes.constFind(platform::ShadowAttributeName);
        if (shadow != attributes.cend() && shadow->canConvert<platform::TextShadow>()) {
            platform::TextShadow scaled = shadow->value<platform::TextShadow>();
            scaled.shadowOffset.width *= m_scaleFactor;
            scaled.shadowOffset.height *= m_scaleFactor;
            scaled.shadowBlurRadius *= m_scaleFactor;
            attributes.insert(platform::ShadowAttributeName, QVariant::fromValue(scaled));
        }
    }
    return attributes;
}

// The references are fixed over the new text, not the old range: replacing {5, 3} by ten
// characters fixes {5, 10}. A pure deletion gives an empty range, which fixReferencesInRange
// ignores.
void VRNTextStorage::replaceCharactersInRange(const Range &range, const QString &string)
{
    realReplaceCharactersInRange(range, string);
    fixReferencesInRange(Range(range.location, string.size()));
}

void VRNTextStorage::replaceCharactersInRange(const Range &range,
                                              const platform::AttributedString &text)
{
    const qint64 newLength = text.length();
    realReplaceCharactersInRange(range, text);
    fixReferencesInRange(Range(range.location, newLength));
}

// Reads the backing string, so an override colour or shadow scale does not get into the copy.
std::shared_ptr<platform::AttributedString>
VRNTextStorage::attributedSubstringFromRange(const Range &range) const
{
    auto copy = attributedSubstringFromRangeWithoutStyleHandling(range);
    VRNSorvinaCore::fixAsCopyForUser(*copy, nullptr);
    return copy;
}

// Leaves out fixAsCopyForUser, so the representations and attachments are not replaced by fresh
// ones as they are in attributedSubstringFromRange.
std::shared_ptr<platform::MutableAttributedString>
VRNTextStorage::attributedSubstringFromRangeWithoutStyleHandling(const Range &range) const
{
    return m_contents->attributedSubstringFromRange(range)->mutableCopy();
}

// Reports an attribute edit whether or not the fixing changed anything. The three narrower methods
// below pass straight to the backing string and report nothing themselves.
void VRNTextStorage::fixAttributesInRange(const Range &range)
{
    m_contents->fixAttributesInRange(range);
    edited(platform::TextStorageEditedAttributes, range, 0);
}

void VRNTextStorage::fixFontAttributeInRange(const Range &range)
{
    m_contents->fixFontAttributeInRange(range);
}

void VRNTextStorage::fixParagraphStyleAttributeInRange(const Range &range)
{
    m_contents->fixParagraphStyleAttributeInRange(range);
}

void VRNTextStorage::fixAttachmentAttributeInRange(const Range &range)
{
    m_contents->fixAttachmentAttributeInRange(range);
}

// Outside an editing bracket the platform processes the edit within this call and the mask is zero
// again afterwards, so observers are told here. Inside a bracket they wait for endEditing().
void VRNTextStorage::edited(unsigned mask, const Range &range, qint64 changeInLength)
{
    platform::TextStorage::edited(mask, range, changeInLength);
    // Processed at once (no bracket open): the edit is over.
    if (editedMask() == 0 && editingDepth() == 0)
        notifyObservers(mask, range, changeInLength);
}

void VRNTextStorage::endEditing()
{
    // Mask, range and length change are read first because the platform's endEditing() clears them
    // when it processes the edit. When an inner bracket closes the mask is still set, so only the
    // outermost one notifies; a bracket without edits has a zero mask and stays silent.
    const unsigned mask = editedMask();
    const Range range = editedRange();
    const qint64 delta = changeInLength();
    platform::TextStorage::endEditing();
    if (editedMask() == 0 && mask != 0)
        notifyObservers(mask, range, delta);
}

// Goes through a copy of the list, since an observer may register or unregister others while it is
// being told. The check against the live list skips those removed meanwhile, which may already be
// destroyed; those added meanwhile hear from the next edit on.
void VRNTextStorage::notifyObservers(unsigned mask, const Range &range, qint64 changeInLength)
{
    const auto observers = m_observers;
    for (VRNTextStorageObserver *observer : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->textStorageDidChange(*this, mask, range, changeInLength);
    }
}

// ---- Stored values

AttributeDictionary VRNTextStorage::realAttributesAtIndex(qint64 index, Range *effectiveRange) const
{
    // The bounds are checked here so that callers may ask at the end of the text, as an insertion
    // there does. They get no attributes and a NotFound range.
    if (index < 0 || index >= m_contents->length()) {
        if (effectiveRange)
            *effectiveRange = Range(Range::NotFound, 0);
        return {};
    }
    return m_contents->attributesAtIndex(index, effectiveRange);
}

// Here the range covers neighbouring runs with the same attributes, as far as rangeLimit allows.
// The limit is cut to the text first, so callers may pass one that reaches past the end.
AttributeDictionary VRNTextStorage::realAttributesAtIndex(qint64 index,
                                                          Range *longestEffectiveRange,
                                                          const Range &rangeLimit) const
{
    if (index < 0 || index >= m_contents->length()) {
        if (longestEffectiveRange)
            *longestEffectiveRange = Range(Range::NotFound, 0);
        return {};
    }
    return m_contents->attributesAtIndex(index, longestEffectiveRange,
                                         rangeLimit.intersection(Range(0, m_contents->length())));
}

QVariant VRNTextStorage::realAttribute(const QString &name, qint64 index,
                                       Range *effectiveRange) const
{
    if (index < 0 || index >= m_contents->length()) {
        if (effectiveRange)
            *effectiveRange = Range(Range::NotFound, 0);
        return {};
    }
    return m_contents->attribute(name, index, effectiveRange);
}

QVariant VRNTextStorage::realAttribute(const QString &name, qint64 index,
                                       Range *longestEffectiveRange, const Range &rangeLimit) const
{
    if (index < 0 || index >= m_contents->length()) {
        if (longestEffectiveRange)
            *longestEffectiveRange = Range(Range::NotFound, 0);
        return {};
    }
    return m_contents->attribute(name, index, longestEffectiveRange,
                                 rangeLimit.intersection(Range(0, m_contents->length())));
}

// ---- Character edits

void VRNTextStorage::realReplaceCharactersInRange(const Range &range, const QString &string)
{
    const qint64 before = length();
    // The list must be taken before the change, while the attachments are still in the runs. Its
    // shared pointers also keep them alive until hasRemovedAttachments has told their handlers.
    const auto attachments = VRNSorvinaCore::handledAttachmentsInRange(*m_contents, range, false);
    willRemoveAttachments(attachments, range);
    m_contents->replaceCharactersInRange(range, string);
    // The range is the one replaced, in the old text, and the difference gives the growth: putting
    // ten characters over {5, 3} in a text of 20 reports {5, 3} and 27 - 20 = 7.
    edited(platform::TextStorageEditedCharacters, range, length() - before);
    hasRemovedAttachments(attachments);
}

void VRNTextStorage::realReplaceCharactersInRange(const Range &range,
                                                  const platform::AttributedString &text)
{
    // Read first: text may be this storage or its backing string.
    const auto incoming = text.attributedSubstringFromRange(Range(0, text.length()));
    const qint64 before = length();
    const qint64 newLength = incoming->length();
    // Text that arrives without a paragraph style on its first character takes the one found at
    // the insertion point, read before the replacement removes it. It is then set over the whole
    // insertion. At the end of the text there is no run to read, so nothing is carried. Testing
    // the length first keeps attribute() from being asked for index 0 of an empty text.
    QVariant carried;
    if (newLength == 0 || !incoming->attribute(KPLTextParagraphStyleAttributeName, 0).isValid())
        carried = realAttribute(KPLTextParagraphStyleAttributeName, range.location);
    const auto attachments = VRNSorvinaCore::handledAttachmentsInRange(*m_contents, range, false);
    willRemoveAttachments(attachments, range);
    m_contents->replaceCharactersInRange(range, *incoming);
    if (carried.isValid() && newLength > 0)
        m_contents->addAttribute(KPLTextParagraphStyleAttributeName, carried,
                                 Range(range.location, newLength));
    edited(platform::TextStorageEditedAttributes | platform::TextStorageEditedCharacters, range,
           length() - before);
    hasRemovedAttachments(attachments);
    informAttachmentHandlersAboutInsertion(Range(range.location, newLength));
}

// Takes the same steps as realReplaceCharactersInRange but without the carried paragraph style,
// which would alter text that has to come back unchanged.
void VRNTextStorage::putBackCharactersInRange(const Range &range,
                                              const platform::AttributedString &text,
                                              bool fixReferences)
{
    const auto incoming = text.attributedSubstringFromRange(Range(0, text.length()));
    const qint64 before = length();
    const qint64 newLength = incoming->length();
    const auto attachments = VRNSorvinaCore::handledAttachmentsInRange(*m_contents, range, false);
    willRemoveAttachments(attachments, range);
    m_contents->replaceCharactersInRange(range, *incoming);
    edited(platform::TextStorageEditedAttributes | platform::TextStorageEditedCharacters, range,
           length() - before);
    hasRemovedAttachments(attachments);
    informAttachmentHandlersAboutInsertion(Range(range.location, newLength));
    if (fixReferences)
        fixReferencesInRange(Range(range.location, newLength));
}

// Inserts without removing, so there are no attachments to announce as going. An index equal to
// the length is allowed and appends; anything outside raises before the text is touched. The text
// is copied first, as it may be this storage itself. This method makes no call to
// fixReferencesInRange.
void VRNTextStorage::insertAttributedString(const platform::AttributedString &text, qint64 index)
{
    const auto incoming = text.attributedSubstringFromRange(Range(0, text.length()));
    const qint64 newLength = incoming->length();
    if (index < 0 || index > length())
        platform::raise(platform::RangeException,
                        QStringLiteral("insertAttributedString: index out of bounds"));
    QVariant carried;
    if (newLength == 0 || !incoming->attribute(KPLTextParagraphStyleAttributeName, 0).isValid())
        carried = realAttribute(KPLTextParagraphStyleAttributeName, index);
    m_contents->insertAttributedString(*incoming, index);
    if (carried.isValid() && newLength > 0)
        m_contents->addAttribute(KPLTextParagraphStyleAttributeName, carried,
                                 Range(index, newLength));
    edited(platform::TextStorageEditedCharacters, Range(index, 0), newLength);
    informAttachmentHandlersAboutInsertion(Range(index, newLength));
}

void VRNTextStorage::appendString(const QString &string)
{
    replaceCharactersInRange(Range(length(), 0), string);
}

// Appending starts at length(), where realAttribute finds nothing, so the last paragraph's style
// is not carried over to the new text.
void VRNTextStorage::appendAttributedString(const platform::AttributedString &text)
{
    replaceCharactersInRange(Range(length(), 0), text);
}

void VRNTextStorage::fixReferencesInRange(const Range &range)
{
    // Cut to the present text, so a caller may pass a range that a later change has left partly
    // beyond the end.
    const Range limit = range.intersection(Range(0, length()));
    if (limit.length <= 0)
        return;
    VRNSorvinaCore::fixUsersOfHandledAttachmentsInRange(*m_contents, limit, this);
    VRNSorvinaCore::fixTextFieldContentAttributesInRange(*m_contents, limit);
    VRNSorvinaCore::fixUsersOfStyleRepresentationsInRange(*m_contents, limit, this);
}

void VRNTextStorage::insertKPLGlyphReplacement(const platform::ObjectPtr &replacement, qint64 index)
{
    if (!replacement)
        raiseInvalidArgument();
    // With a length of 10, an index of 25 becomes 10 and one of -3 becomes 0. The attribute below
    // must use the clamped index too, as it has to cover just the inserted character.
    index = std::clamp<qint64>(index, 0, length());
    realReplaceCharactersInRange(Range(index, 0), QStringLiteral("#"));
    addAttribute(KPLGlyphReplacementAttributeName, platform::toVariant(replacement),
                 Range(index, 1));
}

// The class is looked up by name at run time. If it is not registered, the null replacement makes
// insertKPLGlyphReplacement raise before the text changes.
void VRNTextStorage::insertPageNumberAtCharIndex(qint64 index)
{
    const platform::Class *cls =
        platform::Class::named(QStringLiteral("VRNPagenumberGlyphReplacement"));
    insertKPLGlyphReplacement(cls ? cls->createInstance() : nullptr, index);
}

void VRNTextStorage::insertFootnoteAtCharIndex(qint64 index)
{
    const platform::Class *cls =
        platform::Class::named(QStringLiteral("VRNFootnoteGlyphReplacement"));
    insertKPLGlyphReplacement(cls ? cls->createInstance() : nullptr, index);
}

// ---- Queries

std::vector<std::shared_ptr<platform::LayoutManager>> VRNTextStorage::documentLayoutManagers() const
{
    std::vector<std::shared_ptr<platform::LayoutManager>> result;
    // Found by name: the layout manager lives above the storage.
    const platform::Class *cls = platform::Class::named(QStringLiteral("VRNLayoutManager"));
    if (!cls)
        return result;
    for (const auto &manager : layoutManagers()) {
        if (manager->isKindOf(*cls))
            result.push_back(manager);
    }
    return result;
}

KPLObjectPtr VRNTextStorage::documentModel() const
{
    const KPLObjectPtr owner = m_owner.lock();
    return owner ? owner->documentModel() : nullptr;
}

// Brings the identifier into QLocale's full form, so "de" becomes "de_DE". QLocale answers an
// unknown name with the C locale; in that case the identifier is returned as it was set.
QString VRNTextStorage::localeIdentifier() const
{
    if (m_localeIdentifier.isEmpty())
        return {};
    const QLocale locale(m_localeIdentifier);
    return locale.language() == QLocale::C ? m_localeIdentifier : locale.name();
}

// The nearest setting wins: the paragraph style's locale, then the storage's, then the first
// interface language of the system, and "en" if there is none. An index of NotFound skips the
// paragraph, and one at the end of the text finds no paragraph style, so both start with the
// storage's locale.
QString VRNTextStorage::localeIdentifierAtCharIndex(qint64 index) const
{
    QString identifier = localeIdentifier();
    if (index == Range::NotFound)
        return identifier;
    if (auto representation = platform::objectFromVariant<KPLGenericStyleRepresentation>(
            realAttribute(KPLTextParagraphStyleAttributeName, index))) {
        if (auto style =
                std::dynamic_pointer_cast<KPLTextParagraphStyle>(representation->style())) {
            const QString paragraphLocale = style->textLocaleString();
            if (!paragraphLocale.isEmpty())
                identifier = paragraphLocale;
        }
    }
    if (!identifier.isEmpty())
        return identifier;
    const QStringList preferred = QLocale::system().uiLanguages();
    return preferred.isEmpty() ? QStringLiteral("en") : QLocale(preferred.first()).name();
}

Range VRNTextStorage::paragraphRangeForRange(const Range &range) const
{
    const qint64 total = length();
    if (total == 0)
        return {0, 0};
    Range asked = range;
    // In "ab\ncd", with five characters, the range {9, 1} is replaced by {4, 0} and gives the last
    // paragraph, {3, 2}. An empty range right at the end, {5, 0}, is valid and passed on as it is.
    if (asked.location < 0 || asked.location > total || asked.length < 0 || asked.max() > total)
        asked = Range(total - 1, 0);
    return m_contents->paragraphRangeForRange(asked);
}

QString VRNTextStorage::stringFromRange(const Range &range) const
{
    const Range limit = range.intersection(Range(0, length()));
    return string().mid(limit.location, limit.length);
}

// Asked for {10, 2} with 4 around it, this reads {6, 10} and sets relativeRange to {4, 2}, the
// place of the range within the result. Near the start, {3, 2} with 5 around it has only 3
// characters before it and gives {3, 2}. The far end is cut by stringFromRange.
QString VRNTextStorage::stringAround(const Range &range, qint64 surroundingLength,
                                     Range *relativeRange) const
{
    const qint64 before = std::min(range.location, surroundingLength);
    const Range wanted(range.location - before, before + range.length + surroundingLength);
    if (relativeRange)
        *relativeRange = Range(before, range.length);
    return stringFromRange(wanted);
}

// Compares characters and stored attributes only; locale, encoding, override colour and scale do
// not count.
bool VRNTextStorage::isEqualToTextStorage(const VRNTextStorage *other) const
{
    return other == this || (other && m_contents->isEqualToAttributedString(*other->m_contents));
}

QString VRNTextStorage::humanReadableAttributeNameForName(const QString &name,
                                                          const QString &subAttributeHint)
{
    if (const auto platformName =
            VRNAppKit::humanReadableAttributeNameForName(name, subAttributeHint))
        return *platformName;
    const QString key =
        subAttributeHint.isEmpty() ? name : QStringLiteral("%1.%2").arg(name, subAttributeHint);
    return VRNSorvinaCore::localizedString(key, QStringLiteral("TextAttributeNames"));
}

// Duplicates are not filtered: an observer registered twice is told twice of each edit. The list
// holds plain pointers, so an observer must unregister before it is destroyed.
void VRNTextStorage::registerObserver(VRNTextStorageObserver *observer)
{
    if (!observer)
        raiseInvalidArgument();
    m_observers.push_back(observer);
}

// Removes every entry of the observer, however often it was registered; one that is not in the
// list changes nothing.
void VRNTextStorage::unregisterObserver(VRNTextStorageObserver *observer)
{
    if (!observer)
        raiseInvalidArgument();
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

// ---- Range searches

Range VRNTextStorage::rangeForAttribute(const QString &name, const Range &range) const
{
    const Range limit = range.intersection(Range(0, length()));
    for (qint64 index = limit.location; index < limit.max(); ++index) {
        Range effective;
        if (realAttribute(name, index, &effective).isValid()) {
            // A run may reach beyond the range asked for: a run {2, 8} searched within {4, 3} is
            // given as {4, 3}.
            const Range found = effective.intersection(limit);
            return found.length > 0 ? found : Range(Range::NotFound, 0);
        }
        // Jumps to the last index of the run, and the loop's ++index then enters the next one:
        // after a run {0, 5} the index goes to 4, then 5. The max() keeps the index from moving
        // back.
        index = std::max(index, effective.max() - 1);
    }
    return {Range::NotFound, 0};
}

// Forward search by object identity. A negative start counts as 0, whereas searchAttribute answers
// it with NotFound. The result is the whole run as the backing string reports it, so it may begin
// before startIndex.
Range VRNTextStorage::rangeForAttribute(const QString &name, const platform::ObjectPtr &object,
                                        qint64 startIndex) const
{
    if (!object)
        raiseInvalidArgument();
    for (qint64 index = std::max<qint64>(0, startIndex); index < length();) {
        Range effective;
        const QVariant value = realAttribute(name, index, &effective);
        if (platform::objectFromVariant(value) == object)
            return effective;
        index = effective.max();
    }
    return {Range::NotFound, 0};
}

// Shared by the public searches that take a direction. The run containing startIndex is tested
// first, in both directions. A start outside the text, including any start in an empty text, finds
// nothing, but a null name raises.
Range VRNTextStorage::searchAttribute(const QString &name, Lookup lookup,
                                      const platform::Object *object, const platform::Class *cls,
                                      qint64 startIndex, bool backward) const
{
    if (name.isNull())
        raiseInvalidArgument();
    const qint64 total = length();
    if (startIndex < 0 || startIndex >= total)
        return {Range::NotFound, 0};
    auto matches = [&](const QVariant &value) {
        if (!value.isValid())
            return false;
        switch (lookup) {
        case Lookup::Any:
            return true;
        case Lookup::Object:
            return platform::objectFromVariant(value).get() == object;
        case Lookup::Class: {
            const platform::ObjectPtr found = platform::objectFromVariant(value);
            // Compares the class object itself, so an instance of a subclass does not match.
            return found && &found->objectClass() == cls;
        }
        }
        return false;
    };
    // Run by run: every index of a run holds the same value.
    qint64 index = startIndex;
    while (index >= 0 && index < total) {
        Range run;
        const QVariant value = m_contents->attribute(name, index, &run);
        if (matches(value)) {
            // The run found may be only a piece of a longer stretch with the same value, split by
            // other attributes. Asking again with the whole text as the limit gives the full
            // stretch.
            Range longest;
            m_contents->attribute(name, index, &longest, Range(0, total));
            return longest;
        }
        // Going backward from a run that starts at 0 gives -1, which ends the loop; going forward,
        // the end of the last run equals total and does the same.
        index = backward ? run.location - 1 : run.max();
    }
    return {Range::NotFound, 0};
}

// A null object is refused because a value that holds no object also reads as null and would match
// it.
Range VRNTextStorage::rangeForAttribute(const QString &name, const platform::ObjectPtr &object,
                                        qint64 startIndex, bool backward) const
{
    if (!object)
        raiseInvalidArgument();
    return searchAttribute(name, Lookup::Object, object.get(), nullptr, startIndex, backward);
}

Range VRNTextStorage::rangeForAttributeOfClass(const QString &name, const platform::Class &cls,
                                               qint64 startIndex, bool backward) const
{
    return searchAttribute(name, Lookup::Class, nullptr, &cls, startIndex, backward);
}

Range VRNTextStorage::rangeForAttribute(const QString &name, qint64 startIndex, bool backward) const
{
    return searchAttribute(name, Lookup::Any, nullptr, nullptr, startIndex, backward);
}
