/*
 * Tests how text attachment styles find their handler through a class name and pass questions on
 * to it. A sample class is registered with one shared object as its handler and generator, and
 * that object counts how often it initialises a style. Its answers differ from those of a style
 * without a handler, so a result tells whether the handler was asked. The single test goes through
 * creation, repeated and failed binding, matching, the style manager and archiving, and the
 * counter checks depend on that order.
 */
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextAttachmentStyle.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyle.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyleManager.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

namespace {

// A date-field generator: its class side is the shared handler.
class SampleDateGenerator : public platform::Object
{
    PLATFORM_OBJECT(SampleDateGenerator, platform::Object)
};

// Implements both protocols in one object, so calls through either one reach the same counter.
class SampleDateGeneratorSide : public VRNTextAttachmentHandlerProtocol,
                                public KPLTextReplacementGeneratorProtocol
{
public:
    // Lives as long as the process, so tests should compare it with a value read at their start
    // and not with zero.
    int initialised = 0;
    KPLGenericStylePtr createStyleForDocument(const KPLObjectPtr &document) override
    {
        auto style = std::make_shared<KPLTextReplacementStyle>();
        // Binding by name leads back to initAttachmentStyle on this same object, so creating a
        // style raises the counter by one.
        style->initWithHandlerClassName(QStringLiteral("SampleDateGenerator"), document);
        return style;
    }
    void initAttachmentStyle(KPLTextAttachmentStyle &style, const KPLObjectPtr &) override
    {
        ++initialised;
        style.setStyleAttribute(QStringLiteral("format"), QStringLiteral("yyyy"));
    }
    bool setupAttributesOfAttachment(const platform::ObjectPtr &, const KPLObjectPtr &,
                                     const platform::ObjectPtr &, qint64,
                                     platform::Error *) override
    {
        // A style without a handler answers true here, so false proves that the call arrived.
        // attachmentNeedsUpdate below works the other way round.
        return false;
    }
    bool attachmentNeedsUpdate(const platform::ObjectPtr &, const platform::ObjectPtr &, qint64,
                               QVariantMap *) override
    {
        return true;
    }
    std::shared_ptr<platform::AttributedString>
    generateTextForTextFieldAttachment(const platform::ObjectPtr &, const platform::ObjectPtr &,
                                       qint64, const KPLObjectPtr &) override
    {
        return platform::create<platform::AttributedString>(QStringLiteral("2026"));
    }
    QVariantMap additionalTextAttributes(const platform::ObjectPtr &, qint64) override
    {
        return {};
    }
    platform::Range rangeForAdditionalTextAttributes(const platform::ObjectPtr &, qint64) override
    {
        // Covers the four characters of the generated text "2026"; a style without a handler
        // reports a range that is not found.
        return {0, 4};
    }
};

// Defined ahead of the class registration, which copies this pointer. Objects with dynamic
// initialisation are set up in order of definition within a file, so the pointer must not move
// below it.
std::shared_ptr<SampleDateGeneratorSide> generatorSide =
    std::make_shared<SampleDateGeneratorSide>();

} // namespace

PLATFORM_DEFINE_CLASS(SampleDateGenerator, [](platform::Class &c) {
    // The same object is registered under both protocols, so a lookup by either one finds it.
    c.setClassSide<VRNTextAttachmentHandlerProtocol>(generatorSide);
    c.setClassSide<KPLTextReplacementGeneratorProtocol>(generatorSide);
})

namespace {

TEST(AttachmentStyle, HandlersAreBoundByClassNameAndAnswerForTheStyle)
{
    const int before = generatorSide->initialised;
    auto style = std::dynamic_pointer_cast<KPLTextReplacementStyle>(
        KPLTextReplacementStyleManager::createStyleOfGenerator(
            QStringLiteral("SampleDateGenerator"), nullptr));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(generatorSide->initialised, before + 1);
    // Binding the name a style already has is a no-op. Initialising again would overwrite
    // attributes such as "format" that may have been changed since.
    style->setAttachmentHandlerClassName(QStringLiteral("SampleDateGenerator"), nullptr);
    EXPECT_EQ(generatorSide->initialised, before + 1) << "the same handler again";
    EXPECT_EQ(style->generateTextForTextFieldAttachment(nullptr, nullptr, 0, nullptr)->string(),
              QStringLiteral("2026"));
    EXPECT_FALSE(style->setupAttachment(nullptr, nullptr, nullptr, 0, nullptr));

    auto plain = KPLObject::createForDocument<KPLTextReplacementStyle>(nullptr);
    // KPLColor is a known class but not an attachment handler. The attempt throws and leaves the
    // name empty, so the style is not half bound.
    EXPECT_THROW(plain->setAttachmentHandlerClassName(QStringLiteral("KPLColor"), nullptr),
                 platform::Exception);
    EXPECT_TRUE(plain->attachmentHandlerClassName().isEmpty());
    EXPECT_EQ(plain->generateTextForTextFieldAttachment(nullptr, nullptr, 0, nullptr)->string(),
              QStringLiteral("!!GeneratorError!!"));
    EXPECT_TRUE(plain->setupAttachment(nullptr, nullptr, nullptr, 0, nullptr));
    EXPECT_FALSE(plain->attachmentNeedsUpdate(nullptr, nullptr, 0, nullptr));
    EXPECT_TRUE(plain->rangeForAdditionalTextAttributes(nullptr, 0).isNotFound());
    // For the same unsuitable class the manager returns null where the style throws, so its
    // callers must check the result.
    EXPECT_EQ(
        KPLTextReplacementStyleManager::createStyleOfGenerator(QStringLiteral("KPLColor"), nullptr),
        nullptr);

    // A text field style and a plain attachment style of one handler match.
    auto attachment = KPLObject::createForDocument<KPLTextAttachmentStyle>(nullptr);
    // The second binding that initialises a style, which is why the counter ends at before + 2.
    attachment->setAttachmentHandlerClassName(QStringLiteral("SampleDateGenerator"), nullptr);
    EXPECT_TRUE(style->matchesObject(attachment.get()));
    EXPECT_FALSE(plain->matchesObject(plain.get())) << "no handler matches nothing";

    auto manager = KPLObject::createForDocument<KPLTextReplacementStyleManager>(nullptr);
    manager->addStyle(style);
    manager->addStyle(plain);
    // Setting an index is accepted but has no effect: this manager has no current style.
    manager->setIndexOfCurrentStyle(0);
    EXPECT_EQ(manager->currentStyle(), nullptr);
    // The style without a handler is in the manager too, and is left out because its class name is
    // empty.
    EXPECT_EQ(manager->arrayOfStylesWithGeneratorClassName(QStringLiteral("SampleDateGenerator")),
              QList<KPLGenericStylePtr>{style});

    // A decoded style keeps its handler name without asking the handler.
    auto decoded = std::dynamic_pointer_cast<KPLTextReplacementStyle>(
        VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(
            VRNKeyedArchiver::archivedDefaultDataWithRootObject(style)));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->attachmentHandlerClassName(), QStringLiteral("SampleDateGenerator"));
    EXPECT_EQ(generatorSide->initialised, before + 2) << "bound twice above, never by decoding";
}

} // namespace
