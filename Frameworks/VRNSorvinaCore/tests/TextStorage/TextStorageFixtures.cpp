/*
 * Supplies the text storage tests with a generator they can steer, a storage inside a document,
 * and archiving in both directions. The generator's class side does the work: it reads its text
 * from one shared state and writes the insert and remove calls it receives back to it. Tests
 * change that state between calls and reset it at their start. Styles find the generator by its
 * class name, so the functions that lead to such styles touch the class first.
 */
#include "TextStorageFixtures.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyle.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyleManager.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Text/AttributedString.h"

namespace {

// The generator of the tests; its class side is its handler.
class VRNSampleTextGenerator : public platform::Object
{
    PLATFORM_OBJECT(VRNSampleTextGenerator, platform::Object)
};

// One object plays both roles, the attachment handler and the text generator. It has no data of
// its own; what varies between tests is in generator().
class SampleGeneratorSide : public VRNTextAttachmentHandlerProtocol,
                            public KPLTextReplacementGeneratorProtocol
{
public:
    KPLGenericStylePtr createStyleForDocument(const KPLObjectPtr &document) override
    {
        auto style = std::make_shared<KPLTextReplacementStyle>();
        // The name has to match the class defined below, since the style refers to its handler by
        // this string alone.
        style->initWithHandlerClassName(QStringLiteral("VRNSampleTextGenerator"), document);
        return style;
    }
    void initAttachmentStyle(KPLTextAttachmentStyle &, const KPLObjectPtr &) override {}
    bool setupAttributesOfAttachment(const platform::ObjectPtr &, const KPLObjectPtr &,
                                     const platform::ObjectPtr &, qint64,
                                     platform::Error *) override
    {
        return true;
    }
    bool attachmentNeedsUpdate(const platform::ObjectPtr &, const platform::ObjectPtr &, qint64,
                               QVariantMap *) override
    {
        return false;
    }
    std::shared_ptr<platform::AttributedString>
    generateTextForTextFieldAttachment(const platform::ObjectPtr &, const platform::ObjectPtr &,
                                       qint64, const KPLObjectPtr &) override
    {
        // Null means that there is no text, which is different from an empty string. The state is
        // read at each call, so a new text takes effect the next time a field is regenerated.
        if (storagetests::generator().answerNothing)
            return nullptr;
        return platform::create<platform::AttributedString>(storagetests::generator().text);
    }
    QVariantMap additionalTextAttributes(const platform::ObjectPtr &, qint64) override
    {
        return {};
    }
    platform::Range rangeForAdditionalTextAttributes(const platform::ObjectPtr &, qint64) override
    {
        // NotFound with length 0 says that no range takes additional attributes, in line with the
        // empty map above.
        return {platform::Range::NotFound, 0};
    }
    void textStorageWillRemoveAttachment(const platform::ObjectPtr &, const platform::ObjectPtr &,
                                         const platform::Range &range,
                                         const KPLObjectPtr &) override
    {
        // Recorded as plain strings such as "insert 5", so a test can compare kind, position and
        // order of the calls in one list.
        storagetests::generator().calls.append(QStringLiteral("remove %1").arg(range.location));
    }
    void textStorageHasInsertedAttachment(const platform::ObjectPtr &, const platform::ObjectPtr &,
                                          qint64 index, const platform::Range &,
                                          const KPLObjectPtr &) override
    {
        storagetests::generator().calls.append(QStringLiteral("insert %1").arg(index));
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(VRNSampleTextGenerator, [](platform::Class &c) {
    // Both protocols are registered with the same object, which is made once and lives until the
    // process ends.
    static const auto side = std::make_shared<SampleGeneratorSide>();
    c.setClassSide<VRNTextAttachmentHandlerProtocol>(side);
    c.setClassSide<KPLTextReplacementGeneratorProtocol>(side);
})

namespace storagetests {

GeneratorState &generator()
{
    // Created on first use and kept for the whole process, so it is ready whenever a handler is
    // called but also carries over from one test to the next unless assigned anew.
    static GeneratorState state;
    return state;
}

// The parts are put together from the outside in: scope, document, content with its model, then
// the storage with the content as owner. An empty text is allowed; the archive tests use it when
// they need just the document.
OwnedStorage ownedStorage(const QString &text)
{
    (void)VRNSampleTextGenerator::staticClass();
    OwnedStorage result;
    result.scope = std::make_unique<coretests::TestDomainScope>();
    result.document = result.scope->makeDocument();
    auto content = platform::create<KPLContent>();
    content->setDocumentModel(result.document->model());
    // The result holds the content as well, so the owner lives as long as the struct does.
    result.owner = content;
    result.storage =
        VRNTextStorage::textStorageWithAttributedString(platform::AttributedString(text));
    result.storage->setOwner(content);
    return result;
}

KPLGenericStylePtr generatorStyle(const KPLObjectPtr &model)
{
    (void)VRNSampleTextGenerator::staticClass();
    return KPLTextReplacementStyleManager::createStyleOfGenerator(
        QStringLiteral("VRNSampleTextGenerator"), model);
}

QByteArray archive(const platform::ObjectPtr &root)
{
    VRNKeyedArchiver archiver;
    archiver.encodeDefaultRootObject(root);
    return archiver.encodedData();
}

// Objects are decoded into the given document. The error may be null when a test doesn't ask for
// the reason.
platform::ObjectPtr unarchive(const QByteArray &data, const platform::ObjectPtr &document,
                              platform::Error *error)
{
    return VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, error);
}

} // namespace storagetests
