// The style engine: how document styles become run attributes, how local
// deviations are recorded as override hints, and how a later change of a
// style reaches the runs and the typing attributes that use it.
#include "VRNTextStorage.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"

#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Runtime/Exception.h"
#include "Text/LayoutManager.h"
#include "Text/TextContainer.h"
#include "Text/TextView.h"

using platform::AttributeDictionary;
using platform::Range;

namespace {

// Hint changes the engine makes itself are not changes of a style.
thread_local int engineHintWrites = 0;

// The count stays raised for as long as a scope object lives, so it also falls again when
// setOverrideHints throws, and scopes can nest. While it is above zero, styleRepresentationChanged
// returns at once; without that, recording a hint could set off a restyling in the middle of an
// edit. The counter is per thread, so a scope silences only notifications delivered on its own
// thread.
struct HintWriteScope
{
    HintWriteScope() { ++engineHintWrites; }
    ~HintWriteScope() { --engineHintWrites; }
};

// These keys are what a character style owns in a run: they are cleared before another style's
// values go in, and they bound the comparison for character hints.
const QStringList &characterAttributeNames()
{
    return KPLTextStyle::supportedTextAttributeNames();
}

// Callers test the result for null to tell a style representation from another value or a missing
// attribute.
template <typename T> std::shared_ptr<T> representationIn(const QVariant &value)
{
    return platform::objectFromVariant<T>(value);
}

// The values a style puts into runs.
AttributeDictionary styleValues(const KPLGenericStyle *style)
{
    // No style gives an empty dictionary, so callers that clear first and insert afterwards leave
    // the run without style values.
    if (!style)
        return {};
    if (const auto *text = dynamic_cast<const KPLTextStyle *>(style))
        return text->textAttributes();
    // A paragraph style contributes a single key. The character style it may name through
    // textStyle() is not included; callers that want it apply it separately, after these values.
    if (const auto *paragraph = dynamic_cast<const KPLTextParagraphStyle *>(style)) {
        if (const auto value = paragraph->paragraphStyle())
            return {{platform::ParagraphStyleAttributeName, QVariant::fromValue(*value)}};
        return {};
    }
    return style->styleAttributesAsDictionary();
}

// A new representation of the class and style of another, for a user, with
// hints. The hints are set before the user, so no change reaches it.
KPLGenericStyleRepresentationPtr representationLike(const KPLGenericStyleRepresentation &model,
                                                    KPLStyleRepresentationUser *user,
                                                    const QStringList &hints)
{
    // Creating the instance from the model's own class keeps a subclass such as
    // KPLTextStyleRepresentation what it is. The base class serves only when the instance does not
    // cast.
    auto fresh = std::dynamic_pointer_cast<KPLGenericStyleRepresentation>(
        model.objectClass().createInstance());
    if (!fresh)
        fresh = platform::create<KPLGenericStyleRepresentation>();
    fresh->initWithStyle(model.style(), nullptr);
    {
        HintWriteScope scope;
        fresh->setOverrideHints(hints);
    }
    // For runs in the text the user is the storage; for typing dictionaries callers pass null, as
    // no storage holds the new object yet.
    fresh->setUser(user);
    return fresh;
}

// Takes the list by value, so the caller's list stays as it was, and adds nothing when the hint is
// already there.
QStringList withHint(QStringList hints, const QString &hint)
{
    if (!hints.contains(hint))
        hints.append(hint);
    return hints;
}

void replaceCharacterValues(AttributeDictionary &attributes, const AttributeDictionary &values)
{
    // Clearing first matters where the new style is silent on a key: if the old style set A and B
    // and the new one sets only A, insert alone would leave the old B in place.
    for (const QString &name : characterAttributeNames())
        attributes.remove(name);
    attributes.insert(values);
}

KPLTextParagraphStyle *paragraphStyleOf(const KPLGenericStyleRepresentation *representation)
{
    // Null stands both for a missing representation and for a style of another kind, so callers
    // need one test.
    return representation ? dynamic_cast<KPLTextParagraphStyle *>(representation->style().get())
                          : nullptr;
}

// The hints of a representation recomputed over the compared keys: keys of
// attributes whose value differs from the style's; hints outside the compared
// keys stay.
void recomputeHints(KPLGenericStyleRepresentation &representation,
                    const AttributeDictionary &attributes, const QStringList &comparedKeys)
{
    const KPLGenericStylePtr style = representation.style();
    const AttributeDictionary values = styleValues(style.get());
    // With compared keys A and B, hints {A, X}, and attributes where A equals the style's value
    // and B differs, the first loop keeps X and the second adds B. The result is {X, B}: A has
    // come back to the style and loses its hint.
    QStringList hints;
    for (const QString &hint : representation.overrideHints()) {
        if (!comparedKeys.contains(hint))
            hints.append(hint);
    }
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        if (!comparedKeys.contains(it.key()) || hints.contains(it.key()))
            continue;
        const auto own = values.constFind(it.key());
        // A value for a key the style does not define counts as a deviation, just like one that
        // differs.
        if (own == values.cend() || *own != it.value())
            hints.append(it.key());
    }
    // The representation is changed in place, so whatever shares the object sees the new hints. An
    // equal list is not written again.
    if (hints != representation.overrideHints()) {
        HintWriteScope scope;
        representation.setOverrideHints(hints);
    }
}

// The changed character keys that are not hinted take the style's values
// (or leave, where the style has none).
void followCharacterStyle(AttributeDictionary &attributes, const AttributeDictionary &values,
                          const QStringList &overrideHints, const QStringList &changedKeys)
{
    for (const QString &key : changedKeys) {
        // A hinted key is a local deviation and keeps its value. A key outside the character list
        // is not this function's to touch, even if it is among the changed ones.
        if (overrideHints.contains(key) || !characterAttributeNames().contains(key))
            continue;
        const auto own = values.constFind(key);
        if (own != values.cend())
            attributes.insert(key, *own);
        else
            attributes.remove(key);
    }
}

} // namespace

// ---- Writing attributes

void VRNTextStorage::setCharacterStyle(
    const std::shared_ptr<KPLGenericStyleRepresentation> &representation, const Range &range)
{
    // The representation must not be null; addAttribute checks that before it calls. The writes go
    // to m_contents and are not reported here, so the caller has to finish with edited().
    const AttributeDictionary values = styleValues(representation->style().get());
    const QVariant value = platform::toVariant(representation);
    // The runs are gathered first and written afterwards, because setAttributes during the
    // enumeration would change the very runs being walked. Working run by run keeps attributes
    // that are not character formatting, which may differ from run to run.
    std::vector<std::pair<Range, AttributeDictionary>> runs;
    m_contents->enumerateAttributes(range, 0,
                                    [&](const AttributeDictionary &attributes, const Range &run,
                                        bool *) { runs.emplace_back(run, attributes); });
    for (auto &[run, attributes] : runs) {
        replaceCharacterValues(attributes, values);
        attributes.insert(KPLTextStyleAttributeName, value);
        m_contents->setAttributes(attributes, run);
    }
}

// Walks the runs of attributeName that touch the range and swaps in a copy of the representation
// with the hint added, where the hint is missing and shouldAdd agrees. The old object is left
// unchanged, since typing attributes or other runs may still hold it.
void VRNTextStorage::addHintToRepresentationsOver(
    const QString &attributeName, const QString &hint, const Range &range,
    const std::function<bool(KPLGenericStyleRepresentation &)> &shouldAdd)
{
    const qint64 total = m_contents->length();
    qint64 index = range.location;
    while (index < range.max() && index < total) {
        Range whole;
        // The run is looked up in the whole text, not just in the range, and the copy goes to all
        // of it. If the run at 3 covers 0 to 10 and the range is 3 to 5, all ten characters get
        // the hinted copy, and index jumps to 10, which ends the loop.
        const QVariant value = m_contents->attribute(attributeName, index, &whole, Range(0, total));
        const auto representation = representationIn<KPLGenericStyleRepresentation>(value);
        if (representation && !representation->shouldOverrideForHint(hint) &&
            shouldAdd(*representation)) {
            const auto fresh = representationLike(*representation, this,
                                                  withHint(representation->overrideHints(), hint));
            m_contents->addAttribute(attributeName, platform::toVariant(fresh), whole);
        }
        // Taking at least index + 1 guarantees progress even if the lookup reports an empty run.
        index = std::max(whole.max(), index + 1);
    }
}

// Sets one attribute and keeps styles and hints in step with it. The two style cases need a value
// that holds a representation; a style key with another value is handled as a plain attribute by
// the last branch.
void VRNTextStorage::addAttribute(const QString &name, const QVariant &value, const Range &range)
{
    checkRange(range, "addAttribute");
    if (name == KPLTextStyleAttributeName &&
        representationIn<KPLGenericStyleRepresentation>(value)) {
        const auto representation = representationIn<KPLGenericStyleRepresentation>(value);
        const KPLGenericStylePtr style = representation->style();
        setCharacterStyle(representation, range);
        // Paragraphs whose style names another character style now deviate.
        addHintToRepresentationsOver(
            KPLTextParagraphStyleAttributeName, KPLTextStyleAttributeName, range,
            [&](KPLGenericStyleRepresentation &paragraph) {
                // A paragraph style that names no character style, or names this very one, gets no
                // hint. Where the hint is set, a later applyChangeOfStyle leaves the character
                // style alone.
                const KPLTextParagraphStyle *own = paragraphStyleOf(&paragraph);
                return own && own->textStyle() && own->textStyle() != style;
            });
    } else if (name == KPLTextParagraphStyleAttributeName &&
               representationIn<KPLGenericStyleRepresentation>(value)) {
        const auto representation = representationIn<KPLGenericStyleRepresentation>(value);
        const AttributeDictionary values = styleValues(representation->style().get());
        std::vector<std::pair<Range, AttributeDictionary>> runs;
        m_contents->enumerateAttributes(range, 0,
                                        [&](const AttributeDictionary &attributes, const Range &run,
                                            bool *) { runs.emplace_back(run, attributes); });
        for (auto &[run, attributes] : runs) {
            // The old paragraph value is taken out explicitly, since the new style may have none
            // to put in its place.
            attributes.remove(platform::ParagraphStyleAttributeName);
            attributes.insert(KPLTextParagraphStyleAttributeName, value);
            attributes.insert(values);
            m_contents->setAttributes(attributes, run);
        }
        if (const KPLTextParagraphStyle *paragraph = paragraphStyleOf(representation.get())) {
            // This replaces the character formatting across the range, including a character style
            // set earlier. It uses the helper and not addAttribute, so that the edit is reported
            // once, at the end.
            if (const KPLGenericStylePtr textStyle = paragraph->textStyle())
                setCharacterStyle(
                    KPLTextStyleRepresentation::representationWithStyle(textStyle, this), range);
        }
    } else if (name == platform::ParagraphStyleAttributeName) {
        // A paragraph value set by hand cuts the range loose from its paragraph style instead of
        // leaving a hint, so later changes of that style no longer reach it.
        m_contents->removeAttribute(KPLTextParagraphStyleAttributeName, range);
        m_contents->addAttribute(name, value, range);
    } else {
        // Another attribute is a local deviation. It is hinted even when the value happens to
        // equal the style's, so that a later change of the style leaves this key as it is.
        m_contents->addAttribute(name, value, range);
        addHintToRepresentationsOver(KPLTextStyleAttributeName, name, range,
                                     [](KPLGenericStyleRepresentation &) { return true; });
    }
    // The branches above wrote to m_contents directly, so this one report covers them. The length
    // change is 0 because no characters were touched.
    fixReferencesInRange(range);
    edited(platform::TextStorageEditedAttributes, range, 0);
}

// Takes the given set as complete: unlike addAttribute it neither looks up a style's values nor
// records hints. A caller that passes a style representation has to pass the style's values along
// with it, or the range ends up without them.
void VRNTextStorage::addAttributes(const AttributeDictionary &attributes, const Range &range)
{
    checkRange(range, "addAttributes");
    if (attributes.contains(KPLTextStyleAttributeName)) {
        for (const QString &key : characterAttributeNames())
            m_contents->removeAttribute(key, range);
    }
    const auto paragraph = representationIn<KPLGenericStyleRepresentation>(
        attributes.value(KPLTextParagraphStyleAttributeName));
    if (paragraph) {
        m_contents->removeAttribute(platform::ParagraphStyleAttributeName, range);
        const KPLTextParagraphStyle *style = paragraphStyleOf(paragraph.get());
        // A paragraph style that names a character style replaces the character formatting too, so
        // the old representation and its values leave, and new ones arrive only if attributes
        // contains them. These removals have to come before addAttributes, or they would wipe what
        // it has just set.
        if (style && style->textStyle()) {
            for (const QString &key : characterAttributeNames())
                m_contents->removeAttribute(key, range);
            m_contents->removeAttribute(KPLTextStyleAttributeName, range);
        }
    }
    m_contents->addAttributes(attributes, range);
    fixReferencesInRange(range);
    edited(platform::TextStorageEditedAttributes, range, 0);
}

void VRNTextStorage::setAttributes(const AttributeDictionary &attributes, const Range &range)
{
    checkRange(range, "setAttributes");
    // Hints are recomputed on the representations inside attributes before these go into the text,
    // so the hints match the values stored with them. This also happens for an empty range, for
    // which no edit is reported.
    updateOverrideHintsForAttributes(attributes);
    m_contents->setAttributes(attributes, range);
    fixReferencesInRange(range);
    if (range.length > 0)
        edited(platform::TextStorageEditedAttributes, range, 0);
}

void VRNTextStorage::removeAttribute(const QString &name, const Range &range)
{
    checkRange(range, "removeAttribute");
    m_contents->removeAttribute(name, range);
    // Taking an attribute away is a deviation as well: without the hint, the next change of the
    // style that touches this key would put a value back. Removing a style key records nothing and
    // leaves the values it brought in place.
    if (name != KPLTextStyleAttributeName && name != KPLTextParagraphStyleAttributeName &&
        name != platform::ParagraphStyleAttributeName)
        addHintToRepresentationsOver(KPLTextStyleAttributeName, name, range,
                                     [](KPLGenericStyleRepresentation &) { return true; });
    edited(platform::TextStorageEditedAttributes, range, 0);
}

// Records no hints, unlike removeAttribute, and reports a single edit for the whole list.
void VRNTextStorage::removeAttributes(const QStringList &names, const Range &range)
{
    checkRange(range, "removeAttributes");
    for (const QString &name : names)
        m_contents->removeAttribute(name, range);
    edited(platform::TextStorageEditedAttributes, range, 0);
}

void VRNTextStorage::updateOverrideHintsForAttributes(const AttributeDictionary &attributes)
{
    // The paragraph and the character representation are each measured against their own style,
    // over the keys that kind of style supports, and are altered in place.
    if (auto paragraph = representationIn<KPLGenericStyleRepresentation>(
            attributes.value(KPLTextParagraphStyleAttributeName)))
        recomputeHints(*paragraph, attributes,
                       KPLTextParagraphStyle::supportedTextAttributeNames());
    if (auto text = representationIn<KPLGenericStyleRepresentation>(
            attributes.value(KPLTextStyleAttributeName)))
        recomputeHints(*text, attributes, characterAttributeNames());
}

void VRNTextStorage::setOverrideHintsQuietly(KPLGenericStyleRepresentation &representation,
                                             const QStringList &hints)
{
    // Lets a caller set hints without restyling text: styleRepresentationChanged ignores a
    // notification that arrives while the scope is open.
    HintWriteScope scope;
    representation.setOverrideHints(hints);
}

// ---- Styles

void VRNTextStorage::setTextStyle(const KPLGenericStylePtr &style, const Range &range)
{
    // A null style is an error here, while setParagraphStyle takes null as a request to remove the
    // style.
    if (!style)
        platform::raise(KPLOBJInvalArgException, QStringLiteral("Invalid argument exception"));
    addAttribute(
        KPLTextStyleAttributeName,
        platform::toVariant(KPLTextStyleRepresentation::representationWithStyle(style, this)),
        range);
}

void VRNTextStorage::setParagraphStyle(const KPLGenericStylePtr &style, const Range &range)
{
    if (!style) {
        // Only the representation goes; the paragraph value it brought remains in the runs as a
        // free attribute.
        removeAttribute(KPLTextParagraphStyleAttributeName, range);
        return;
    }
    addAttribute(KPLTextParagraphStyleAttributeName,
                 platform::toVariant(
                     KPLTextParagraphStyleRepresentation::representationWithStyle(style, this)),
                 range);
}

QList<KPLGenericStyleRepresentationPtr>
VRNTextStorage::styleRepresentationsInRange(const Range &range) const
{
    // Qualified because the member of the same name would otherwise hide the free function.
    return VRNSorvinaCore::styleRepresentationsInRange(*m_contents, range);
}

// Works out which keys changed, reapplies the style to the runs that carry this representation,
// then brings the typing attributes of editors up to date. It needs a style as well as a document
// model; if one is missing, nothing happens.
void VRNTextStorage::styleRepresentationChanged(KPLGenericStyleRepresentation *representation)
{
    if (engineHintWrites > 0 || !representation)
        return;
    const KPLGenericStylePtr style = representation->style();
    const KPLObjectPtr model = documentModel();
    if (!style || !model)
        return;
    // With the lowest edit flag bit set on the representation, the style's full key list counts as
    // changed; otherwise only the keys the style reports as edited. Keys and hints are fixed
    // before the loop, so the runs and editors below get the same lists.
    const QStringList keys =
        (representation->editFlagsForClass(KPLGenericStyleRepresentation::staticClass()) & 1)
            ? style->allStyleAttributeNames()
            : style->keysOfEditedAttributes();
    const QStringList hints = representation->overrideHints();
    const auto self = std::static_pointer_cast<VRNTextStorage>(shared_from_this());
    const auto document = std::dynamic_pointer_cast<VRNDocument>(model->baseDocumentOfModel());
    const platform::ObjectPtr value = representation->shared_from_this();
    const QString attributeName = style->attributeName();
    if (attributeName.isEmpty())
        return;
    qint64 index = 0;
    while (index < length()) {
        // The search uses the representation as the value, not its style, and resumes at the end
        // of the run just handled.
        const Range run = rangeForAttribute(attributeName, value, index);
        if (run.location == Range::NotFound)
            break;
        // With a document the change goes through VRNTextStorageUndoables, which is given the
        // hints and keys too; without one it is applied directly.
        if (document)
            VRNTextStorageUndoables::applyChangeOfStyle(*document, self, style, run, hints, keys);
        else
            applyChangeOfStyle(style, run, hints, keys);
        index = run.max();
    }
    // Open editors type on with the changed style.
    for (const auto &manager : layoutManagers()) {
        // The first container that has a view supplies the one used for this layout manager.
        platform::TextView *view = nullptr;
        for (const auto &container : manager->textContainers()) {
            if ((view = container->textView()))
                break;
        }
        if (!view)
            continue;
        const AttributeDictionary typing = view->typingAttributes();
        // Typing attributes are rewritten only if they hold this same representation object. The
        // delegate is told in either case, since the text itself may have been restyled.
        if (platform::objectFromVariant(typing.value(attributeName)) == value)
            view->setTypingAttributes(applyChangeOfStyle(style, typing, hints, keys));
        if (platform::TextViewDelegate *delegate = view->delegate())
            delegate->textDidChange(*view);
    }
}

void VRNTextStorage::applyChangeOfStyle(const KPLGenericStylePtr &style, const Range &range,
                                        const QStringList &overrideHints,
                                        const QStringList &changedAttributeKeys)
{
    // The range is cut to the present text, and nothing is written or reported when none of it is
    // left.
    const Range limit = range.intersection(Range(0, length()));
    if (limit.length <= 0)
        return;
    if (const auto *text = dynamic_cast<const KPLTextStyle *>(style.get())) {
        const AttributeDictionary values = text->textAttributes();
        std::vector<Range> runs;
        m_contents->enumerateAttributes(
            limit, 0,
            [&](const AttributeDictionary &, const Range &run, bool *) { runs.push_back(run); });
        // The runs were collected first because setAttributes alters them. The attributes are the
        // same throughout whole, so the recomputed set fits it even where it reaches past the
        // piece.
        for (const Range &piece : runs) {
            Range whole;
            AttributeDictionary attributes = m_contents->attributesAtIndex(piece.location, &whole);
            followCharacterStyle(attributes, values, overrideHints, changedAttributeKeys);
            m_contents->setAttributes(attributes, whole);
        }
    } else if (const auto *paragraph = dynamic_cast<const KPLTextParagraphStyle *>(style.get())) {
        // The paragraph value is replaced as a whole here, or removed if the style has none; the
        // overload for dictionaries merges field by field instead.
        if (const auto value = paragraph->paragraphStyle())
            m_contents->addAttribute(platform::ParagraphStyleAttributeName,
                                     QVariant::fromValue(*value), limit);
        else
            m_contents->removeAttribute(platform::ParagraphStyleAttributeName, limit);
        // Reapplying the named character style resets the character formatting in the range, so it
        // is skipped when the paragraph carries the hint that addAttribute records for text given
        // another character style.
        if (const KPLGenericStylePtr textStyle = paragraph->textStyle();
            textStyle && !overrideHints.contains(KPLTextStyleAttributeName))
            addAttribute(KPLTextStyleAttributeName,
                         platform::toVariant(
                             KPLTextStyleRepresentation::representationWithStyle(textStyle, this)),
                         limit);
    }
    fixReferencesInRange(limit);
    edited(platform::TextStorageEditedAttributes, limit, 0);
}

// The counterpart for typing attributes: it works on a copy and returns it, so the dictionary
// passed in stays unchanged. For a style of neither kind the attributes come back as they were.
AttributeDictionary VRNTextStorage::applyChangeOfStyle(const KPLGenericStylePtr &style,
                                                       const AttributeDictionary &attributes,
                                                       const QStringList &overrideHints,
                                                       const QStringList &changedAttributeKeys)
{
    AttributeDictionary result = attributes;
    if (const auto *text = dynamic_cast<const KPLTextStyle *>(style.get())) {
        followCharacterStyle(result, text->textAttributes(), overrideHints, changedAttributeKeys);
    } else if (const auto *paragraph = dynamic_cast<const KPLTextParagraphStyle *>(style.get())) {
        const platform::ParagraphStyle now = paragraph->mutableParagraphStyle();
        const QVariant current = attributes.value(platform::ParagraphStyleAttributeName);
        // There is no paragraph value to merge with, so the style's value is taken as a whole.
        if (!current.canConvert<platform::ParagraphStyle>()) {
            result.insert(platform::ParagraphStyleAttributeName, QVariant::fromValue(now));
            return result;
        }
        const platform::ParagraphStyle old = paragraph->oldNSParagraphStyle();
        const quint64 flags = paragraph->editFlagsForClass(KPLTextParagraphStyle::staticClass());
        platform::ParagraphStyle merged = current.value<platform::ParagraphStyle>();
        const platform::ParagraphStyle editor = merged;
        // A field follows the style only if its edit flag is set and the editor still has the
        // style's old value. When the head indent goes from 10 to 20, an editor at 10 moves to 20,
        // while one at 15 deviates and stays at 15. The member parameter is auto because the
        // fields differ in type.
        auto follow = [&](quint64 flag, auto member) {
            if ((flags & flag) && editor.*member == old.*member)
                merged.*member = now.*member;
        };
        follow(KPLTextParagraphStyle::AlignmentFlag, &platform::ParagraphStyle::alignment);
        follow(KPLTextParagraphStyle::WritingDirectionFlag,
               &platform::ParagraphStyle::baseWritingDirection);
        follow(KPLTextParagraphStyle::FirstLineHeadIndentFlag,
               &platform::ParagraphStyle::firstLineHeadIndent);
        follow(KPLTextParagraphStyle::HeadIndentFlag, &platform::ParagraphStyle::headIndent);
        follow(KPLTextParagraphStyle::LineHeightMultipleFlag,
               &platform::ParagraphStyle::lineHeightMultiple);
        follow(KPLTextParagraphStyle::LineSpacingFlag, &platform::ParagraphStyle::lineSpacing);
        follow(KPLTextParagraphStyle::TailIndentFlag, &platform::ParagraphStyle::tailIndent);
        follow(KPLTextParagraphStyle::ParagraphSpacingFlag,
               &platform::ParagraphStyle::paragraphSpacing);
        follow(KPLTextParagraphStyle::ParagraphSpacingBeforeFlag,
               &platform::ParagraphStyle::paragraphSpacingBefore);
        follow(KPLTextParagraphStyle::MaximumLineHeightFlag,
               &platform::ParagraphStyle::maximumLineHeight);
        follow(KPLTextParagraphStyle::MinimumLineHeightFlag,
               &platform::ParagraphStyle::minimumLineHeight);
        follow(KPLTextParagraphStyle::TabStopsFlag, &platform::ParagraphStyle::tabStops);
        result.insert(platform::ParagraphStyleAttributeName, QVariant::fromValue(merged));
    }
    return result;
}

// ---- Typing attributes

void VRNTextStorage::addAttributeToAttributeDictionary(const QString &name, const QVariant &value,
                                                       AttributeDictionary &attributes)
{
    // Follows the same cases as addAttribute, but for a dictionary, so there are no ranges and no
    // edit reports.
    if (name == KPLTextStyleAttributeName &&
        representationIn<KPLGenericStyleRepresentation>(value)) {
        const auto representation = representationIn<KPLGenericStyleRepresentation>(value);
        replaceCharacterValues(attributes, styleValues(representation->style().get()));
        attributes.insert(name, value);
        const auto paragraph = representationIn<KPLGenericStyleRepresentation>(
            attributes.value(KPLTextParagraphStyleAttributeName));
        const KPLTextParagraphStyle *own = paragraphStyleOf(paragraph.get());
        // The hint goes on a new representation, because the one in the dictionary may also be
        // held by runs of the storage, and a hint set on it would reach them.
        if (paragraph && own && own->textStyle() &&
            !paragraph->shouldOverrideForHint(KPLTextStyleAttributeName))
            attributes.insert(
                KPLTextParagraphStyleAttributeName,
                platform::toVariant(representationLike(
                    *paragraph, nullptr,
                    withHint(paragraph->overrideHints(), KPLTextStyleAttributeName))));
    } else if (name == KPLTextParagraphStyleAttributeName &&
               representationIn<KPLGenericStyleRepresentation>(value)) {
        const auto representation = representationIn<KPLGenericStyleRepresentation>(value);
        // The order counts: the old paragraph value leaves, the representation and the style's
        // values go in, and the named character style comes last, so its values win for the
        // character keys.
        attributes.remove(platform::ParagraphStyleAttributeName);
        attributes.insert(name, value);
        attributes.insert(styleValues(representation->style().get()));
        if (const KPLTextParagraphStyle *paragraph = paragraphStyleOf(representation.get())) {
            if (const KPLGenericStylePtr textStyle = paragraph->textStyle()) {
                replaceCharacterValues(attributes, styleValues(textStyle.get()));
                attributes.insert(
                    KPLTextStyleAttributeName,
                    platform::toVariant(
                        KPLTextStyleRepresentation::representationWithStyle(textStyle, nullptr)));
            }
        }
    } else if (name == platform::ParagraphStyleAttributeName) {
        // As in the text, a paragraph value given directly ends the tie to the paragraph style.
        attributes.remove(KPLTextParagraphStyleAttributeName);
        attributes.insert(name, value);
    } else {
        attributes.insert(name, value);
        const auto text = representationIn<KPLGenericStyleRepresentation>(
            attributes.value(KPLTextStyleAttributeName));
        // When the key is already hinted the present representation stays, so the dictionary goes
        // on holding the object that styleRepresentationChanged compares with.
        if (text && !text->shouldOverrideForHint(name))
            attributes.insert(KPLTextStyleAttributeName,
                              platform::toVariant(representationLike(
                                  *text, nullptr, withHint(text->overrideHints(), name))));
    }
}

void VRNTextStorage::removeAttributeFromAttributeDictionary(const QString &name,
                                                            AttributeDictionary &attributes)
{
    attributes.remove(name);
    // Removing a style key leaves the values it brought. For another key the removal is noted as a
    // hint on a copy, as removeAttribute does for text.
    if (name == KPLTextStyleAttributeName || name == KPLTextParagraphStyleAttributeName ||
        name == platform::ParagraphStyleAttributeName)
        return;
    const auto text = representationIn<KPLGenericStyleRepresentation>(
        attributes.value(KPLTextStyleAttributeName));
    if (text && !text->shouldOverrideForHint(name))
        attributes.insert(KPLTextStyleAttributeName,
                          platform::toVariant(representationLike(
                              *text, nullptr, withHint(text->overrideHints(), name))));
}

// ---- Detaching text from its styles

void VRNTextStorage::convertKPLTextStylesToFreeTextStyleAttributesInRange(const Range &range)
{
    const Range limit = range.intersection(Range(0, length()));
    qint64 index = limit.location;
    while (index < limit.max()) {
        Range run;
        // The run is looked up inside limit, so one that crosses the edge is converted only up to
        // it, and its outer part keeps the style.
        const auto representation = representationIn<KPLGenericStyleRepresentation>(
            m_contents->attribute(KPLTextStyleAttributeName, index, &run, limit));
        if (!representation) {
            index = std::max(run.max(), index + 1);
            continue;
        }
        // The values are read before the style is detached. With the representation gone, the
        // character keys are cleared and the style's plain values put in, so the run ends with
        // what the style says and not with its local deviations.
        const AttributeDictionary values = styleValues(representation->style().get());
        removeAttribute(KPLTextStyleAttributeName, run);
        removeAttributes(characterAttributeNames(), run);
        if (!values.isEmpty())
            addAttributes(values, run);
        index = run.max();
    }
}

void VRNTextStorage::convertKPLTextParagraphStylesToFreeParagraphAttributesInRange(
    const Range &range)
{
    const Range limit = range.intersection(Range(0, length()));
    qint64 index = limit.location;
    while (index < limit.max()) {
        Range run;
        const auto representation = representationIn<KPLGenericStyleRepresentation>(
            m_contents->attribute(KPLTextParagraphStyleAttributeName, index, &run, limit));
        if (!representation) {
            index = std::max(run.max(), index + 1);
            continue;
        }
        const AttributeDictionary values = styleValues(representation->style().get());
        removeAttribute(KPLTextParagraphStyleAttributeName, run);
        const auto value = values.constFind(platform::ParagraphStyleAttributeName);
        // The paragraph attribute is rewritten only when the style has a value for it; otherwise
        // the one already in the run stays. The character style of the run is not touched.
        if (value != values.cend())
            addAttribute(platform::ParagraphStyleAttributeName, *value, run);
        index = run.max();
    }
}
