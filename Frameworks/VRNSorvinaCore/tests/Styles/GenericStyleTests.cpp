/*
 * Exercises the base behaviour of styles: matching, creation, sub-style links, edit sessions,
 * replacement and copying. Each test builds its own styles through the fixtures and has no
 * document, so nothing carries over between tests. Changes go in through the setters, and the
 * tests then read back what the style recorded: edit flags, changed keys, old attributes or
 * observer notices. Edit records are read between beginEditing and endEditing, because closing the
 * edit clears the changed keys.
 */
#include "StyleFixtures.h"

#include "Categories/ObjectCopying.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using namespace styletests;

namespace {

const QString Width = QStringLiteral("width");
const QString Colour = QStringLiteral("colour");

TEST(GenericStyle, MatchingComparesClassValuesAndSubstylesButNotNames)
{
    auto a = sampleStyle(QStringLiteral("A"), {{Width, 2}});
    auto b = sampleStyle(QStringLiteral("B"), {{Width, 2}});
    EXPECT_TRUE(a->matchesObject(b.get()));
    b->setProtected(true);
    b->setColorLabelType(3);
    EXPECT_TRUE(a->matchesObject(b.get())) << "protection and labels are no values";

    auto derived = KPLObject::createForDocument<DerivedSampleStyle>(nullptr);
    derived->setStyleAttribute(Width, 2);
    // The attribute values are equal here, so the class alone must cause the mismatch. Both
    // directions are checked because each call runs the receiver's own matching code.
    EXPECT_FALSE(a->matchesObject(derived.get()));
    EXPECT_FALSE(derived->matchesObject(a.get()));

    b->setStyleAttribute(Width, 3);
    EXPECT_FALSE(a->matchesObject(b.get()));
    b->setStyleAttribute(Width, 2);

    // Sub-styles match by value, recursively.
    a->setSubStyle(sampleStyle(QStringLiteral("x"), {{Colour, 1}}), Colour);
    EXPECT_FALSE(a->matchesObject(b.get()));
    b->setSubStyle(sampleStyle(QStringLiteral("y"), {{Colour, 1}}), Colour);
    EXPECT_TRUE(a->matchesObject(b.get()));
    // The sub-style handed back is the linked object itself, not a copy. Editing it therefore
    // changes what b matches, without another setSubStyle.
    b->subStyleForKey(Colour)->setStyleAttribute(Colour, 2);
    EXPECT_FALSE(a->matchesObject(b.get()));

    // The base class has no rule of its own.
    auto generic = KPLObject::createForDocument<SampleStyle>(nullptr);
    // The qualified name switches off virtual dispatch. Without it the call would reach
    // SampleStyle's override and not throw.
    EXPECT_THROW(
        static_cast<const KPLGenericStyle &>(*generic).KPLGenericStyle::matchesObject(a.get()),
        platform::Exception);
}

TEST(GenericStyle, CreationRefusesPlainInitAndStartsFree)
{
    auto style = KPLObject::createForDocument<SampleStyle>(nullptr);
    EXPECT_EQ(style->name(), QStringLiteral(""));
    EXPECT_EQ(style->styleType(), 0u);
    EXPECT_FALSE(style->isProtected());
    EXPECT_TRUE(style->shortcutDescriptor().isEmpty());
    // Plain creation bypasses createForDocument and trips an assertion, even though a null
    // document is accepted there.
    EXPECT_THROW(platform::create<SampleStyle>(), platform::AssertionFailure);
    // Unusable class names give null instead of throwing, so callers creating styles by name must
    // check the result.
    EXPECT_EQ(KPLGenericStyle::createStyleOfClassNamed(QStringLiteral("KPLGenericStyle"), nullptr),
              nullptr);
    EXPECT_EQ(KPLGenericStyle::createStyleOfClassNamed(QStringLiteral("KPLData"), nullptr),
              nullptr);
    EXPECT_NE(KPLGenericStyle::createStyleOfClassNamed(QStringLiteral("SampleStyle"), nullptr),
              nullptr);
}

TEST(GenericStyle, SubStyleLinksRecordOnlyRealChanges)
{
    auto style = sampleStyle(QStringLiteral("s"));
    auto sub = sampleStyle(QStringLiteral("sub"));
    int processed = 0;
    struct Counter : platform::KeyValueObserver
    {
        int *count;
        void observeValueForKeyPath(const QString &, platform::Object *,
                                    const platform::KeyValueChange &change, void *) override
        {
            // An observer can also be told before a change happens. Skipping those prior notices
            // keeps one change from counting as two.
            if (!change.isPrior)
                ++*count;
        }
    } counter;
    counter.count = &processed;
    // The observer lives on the stack and is registered by address, so it has to be removed before
    // the test returns.
    style->addObserver(&counter, VRNProcessingObjectChangesVPKey, {}, nullptr);

    style->setSubStyle(sub, Colour);
    EXPECT_EQ(style->subStyleForKey(Colour), sub);
    EXPECT_EQ(processed, 1);
    style->setSubStyle(sub, Colour); // the same again: nothing
    EXPECT_EQ(processed, 1);

    // Inside an edit, a nil style under a key without link records flag 2.
    style->beginEditing();
    style->setSubStyle(nullptr, QStringLiteral("none"));
    EXPECT_EQ(style->editFlagsForClass(KPLGenericStyle::staticClass()), 2u);
    style->endEditing();
    EXPECT_EQ(style->allSubstyles().size(), 1);

    // The base style counts among the sub-styles: one under the colour key plus the base makes 2.
    style->setBasedOn(sampleStyle(QStringLiteral("base")));
    EXPECT_EQ(style->basedOn()->name(), QStringLiteral("base"));
    EXPECT_EQ(style->allSubstyles().size(), 2);
    style->setSubStyle(nullptr, Colour);
    EXPECT_EQ(style->subStyleForKey(Colour), nullptr);
    style->removeObserver(&counter, VRNProcessingObjectChangesVPKey);
}

TEST(GenericStyle, EditKeepsOldAttributesAndChangedKeys)
{
    auto style = sampleStyle(QStringLiteral("s"), {{Width, 1}});
    style->beginEditing();
    // Opening the edit with a sub-style change checks that the old attributes are still captured
    // when the first attribute change follows later.
    style->setSubStyle(sampleStyle(QStringLiteral("sub")), Colour); // flag 2 first
    style->setStyleAttribute(Width, 5);
    style->setStyleAttribute(QStringLiteral("height"), 7);
    style->setStyleAttribute(Width, 6);
    // The snapshot dates from before the edit: width is still 1, although it went to 5 and then 6,
    // and height is absent.
    EXPECT_EQ(style->oldAttributes(), (QVariantMap{{Width, 1}}));
    // Keys are logged once per change, in order and with repeats, so width appears twice. Code
    // reading this list must cope with duplicates.
    EXPECT_EQ(style->keysOfEditedAttributes(),
              (QStringList{Width, QStringLiteral("height"), Width}));
    style->endEditing();
    EXPECT_EQ(style->oldAttributes(), style->attributes());
    EXPECT_TRUE(style->keysOfEditedAttributes().isEmpty());

    // A label change is an attribute-level edit without a changed key.
    style->beginEditing();
    style->setColorLabelType(4);
    EXPECT_EQ(style->editFlagsForClass(KPLGenericStyle::staticClass()), 1u);
    EXPECT_TRUE(style->keysOfEditedAttributes().isEmpty());
    style->endEditing();

    style->beginEditing();
    // Removing everything logs a key for each attribute that existed, here width and height, hence
    // 2.
    style->removeAllStyleAttributes();
    EXPECT_EQ(style->keysOfEditedAttributes().size(), 2);
    style->endEditing();
    EXPECT_TRUE(style->allStyleAttributeNames().isEmpty());

    auto other = sampleStyle(QStringLiteral("o"), {{Width, 3}});
    style->setStyleAttribute(Width, 3);
    EXPECT_TRUE(style->attributeIsEqualToAttributeOfStyle(Width, *other));
    // A key that neither style holds counts as not equal, so two missing values do not match each
    // other.
    EXPECT_FALSE(style->attributeIsEqualToAttributeOfStyle(QStringLiteral("absent"), *other));
}

TEST(GenericStyle, SilentReplacementAsksEveryUser)
{
    auto style = sampleStyle(QStringLiteral("s"));
    EXPECT_TRUE(style->allowSilentReplacement()) << "no users";
    auto first = KPLObject::createForDocument<SampleUser>(nullptr);
    auto second = KPLObject::createForDocument<SampleUser>(nullptr);
    first->setStyle(style);
    second->setStyle(style);
    EXPECT_TRUE(style->allowSilentReplacement());
    // One refusing user is enough to turn the answer, whatever the other users allow.
    second->allowSilent = false;
    EXPECT_FALSE(style->allowSilentReplacement());
}

TEST(GenericStyle, CopiesTakeTheNameExceptForReferences)
{
    auto style = sampleStyle(QStringLiteral("Heading"), {{Width, 2}});
    style->setSubStyle(sampleStyle(QStringLiteral("sub")), Colour);
    auto copy =
        std::dynamic_pointer_cast<SampleStyle>(QORFoundation::copyWithZone(style, nullptr, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, style);
    EXPECT_EQ(copy->name(), QStringLiteral("Heading"));
    EXPECT_TRUE(copy->matchesObject(style.get()));
    // With these specs the copy is the very same object, so editing it edits the original. Spec 0
    // above made a separate style.
    for (QORCopySpec spec : {1, 4}) {
        auto shared = QORFoundation::copyWithZone(style, nullptr, spec);
        EXPECT_EQ(shared, style) << "spec " << spec;
    }
    EXPECT_EQ(style->nameCompareWith(copy.get()), 0);
    // By character code "a" (97) comes after "H" (72), so a plain code comparison would fail here.
    // The order has to be alphabetical regardless of case.
    EXPECT_LT(sampleStyle(QStringLiteral("a"))->nameCompareWith(style.get()), 0);
    EXPECT_THROW(style->nameCompareWith(nullptr), platform::AssertionFailure);
}

} // namespace
