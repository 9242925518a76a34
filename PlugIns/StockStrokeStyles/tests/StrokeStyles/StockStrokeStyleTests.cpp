// The stock strokes plug-in loaded as the program loads it: its list on the
// stroke style server, the five styles it makes (with and without a
// document) and their editors, and what it refuses.

#include "AppKitTestDocuments.h"

#include "Views/VRNStyleProviders/VRNDefaultStrokeStyleInspectorViewController.h"
#include "Views/VRNStyleProviders/VRNStrokeStyleProvider.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLLineEndStyle/KPLLineEndStyle.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyleManager.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "KPLStrokeStyleServer/KPLStrokeStyleServer.h"

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include "Foundation/Bundle.h"
#include "LogCapture.h"
#include "Runtime/Class.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The creator's name is written out rather than taken from the plug-in's class, so renaming the
// class makes these tests fail; documents store this name with their styles.
const QString StockStrokeCreator = QStringLiteral("StockStrokeStylesPlugIn");

// Loads the plug-in from the runnable tree (once per process), makes its
// instance and tells it that loading has finished, as the plug-in list does.
VRNStrokeStyleProvider *stockStrokeProvider()
{
    // The lambda runs once and its answer is kept, a null one included: after a failed load each
    // test stops at its own null check instead of loading again.
    static VRNStrokeStyleProvider *const provider = []() -> VRNStrokeStyleProvider * {
        // As at launch: the application framework's document controller first.
        appkittests::documentController();
        const auto bundle = Bundle::bundleWithPath(
            QStringLiteral(SORVINA_BINARY_DIR "/Sorvina/PlugIns/StockStrokeStyles.plugin"));
        Error error;
        // ADD_FAILURE with an explicit return, because googletest's ASSERT macros return without a
        // value and cannot be used in a function that returns a pointer.
        if (!bundle || !bundle->load(&error)) {
            ADD_FAILURE() << error.localizedDescription().toStdString();
            return nullptr;
        }
        const Class *cls = bundle->principalClass();
        auto *side = cls ? cls->classSide<VRNPlugInClassProtocol>() : nullptr;
        // initializePlugIn comes before the shared instance is asked for. The flag check holds the
        // class side to being always loaded.
        if (!side || !side->initializePlugIn(bundle) || side->flags() != VRNPlugInAlwaysLoaded)
            return nullptr;
        auto *plugIn = dynamic_cast<VRNPlugInProtocol *>(side->sharedPlugInInstance().get());
        if (!plugIn)
            return nullptr;
        // This call registers the creator and the list, so the lookup by name that follows depends
        // on it.
        plugIn->applicationDidFinishLoadingPlugIns();
        return VRNStrokeStyleProvider::providerNamed(StockStrokeCreator);
    }();
    return provider;
}

QList<std::shared_ptr<KPLStrokeStyleList>> stockLists()
{
    QList<std::shared_ptr<KPLStrokeStyleList>> lists;
    // Lists of other owners are skipped, so the count that the test checks concerns this plug-in
    // alone.
    for (const auto &list : KPLStrokeStyleServer::sharedStrokeStyleServer()->registeredLists())
        if (list->ownerName() == StockStrokeCreator)
            lists.append(list);
    return lists;
}

QStringList rasterizerClasses(const KPLLineStrokeStyle &style)
{
    // The names keep the group's own order, which is part of what is compared: a path text must
    // give its stroke before its text. A style without a group gives an empty list.
    QStringList names;
    if (const auto group = style.rasterizerGroup())
        for (const auto &rasterizer : group->rasterizerList())
            names << rasterizer->objectClass().name();
    return names;
}

} // namespace

TEST(StockStrokeStyles, OneListOfFiveEntriesInIdentifierOrderRegisteredOnce)
{
    ASSERT_NE(stockStrokeProvider(), nullptr);
    // A second announcement registers nothing again.
    const Class *cls = Class::named(StockStrokeCreator);
    ASSERT_NE(cls, nullptr);
    auto *plugIn = dynamic_cast<VRNPlugInProtocol *>(
        cls->classSide<VRNPlugInClassProtocol>()->sharedPlugInInstance().get());
    ASSERT_NE(plugIn, nullptr);
    // stockStrokeProvider() already made the first announcement; the static once_flag must swallow
    // this one, or two lists would be found below.
    plugIn->applicationDidFinishLoadingPlugIns();

    const auto lists = stockLists();
    ASSERT_EQ(lists.size(), 1);
    // The English text shows that the string table was found: without an entry the name would be
    // its key, DefaultStyleListName.
    EXPECT_EQ(lists.first()->listName(), "Stock Strokes");
    const auto entries = lists.first()->entries();
    ASSERT_EQ(entries.size(), 5);
    const QStringList names = {"Dimension Line", "Rough Line", "Zig-Zag Line", "Text on Path",
                               "Path Decoration"};
    // Entries count from 0 and identifiers from 1, so entry 2 must be identifier 3, the zig-zag
    // line. The order comes from the loop in populateStrokeStyleList.
    for (int index = 0; index < 5; ++index) {
        EXPECT_EQ(entries[index]->creatorClassName(), StockStrokeCreator);
        EXPECT_EQ(entries[index]->styleIdentifier(), quint64(index + 1));
        EXPECT_EQ(entries[index]->localizedName(), names[index]);
        // The entry makes its style through the registered creator.
        const auto style = std::dynamic_pointer_cast<KPLLineStrokeStyle>(
            entries[index]->createStyleForDocument(nullptr));
        // With a null document the text strokes, 1 and 4, need a current style in the
        // application's own text style manager.
        ASSERT_TRUE(style) << index;
        EXPECT_EQ(style->styleIdentifier(), quint64(index + 1));
    }
}

TEST(StockStrokeStyles, EachIdentifierMakesItsStyleWithAndWithoutADocument)
{
    VRNStrokeStyleProvider *provider = stockStrokeProvider();
    ASSERT_NE(provider, nullptr);
    const auto document = appkittests::untitledDocumentWithPages(1);
    ASSERT_TRUE(document);
    // One row for each identifier: the style's name, its rasterizers in order and the identifier
    // its editor reports. Rows 1 and 4 expect the default inspector's identifier, although the
    // plug-in creates editor classes of its own for them.
    const struct
    {
        quint64 identifier;
        QString name;
        QStringList rasterizers;
        QString editor;
    } cases[] = {
        {1,
         "Dimension Line",
         {"KPLDimensionStrokeRasterizer"},
         "VRNDefaultStrokeStyleInspectorViewController"},
        {2, "Rough Line", {"KPLRoughStrokeRasterizer"}, "DSSPRoughStrokeStyleEditorViewController"},
        {3,
         "Zig-Zag Line",
         {"KPLZigZagStrokeRasterizer"},
         "DSSPZigZagStrokeStyleEditorViewController"},
        {4,
         "Text on Path",
         {"KPLStrokeRasterizer", "KPLPathTextRasterizer"},
         "VRNDefaultStrokeStyleInspectorViewController"},
        {5,
         "Path Decoration",
         {"KPLPathDecoratorRasterizer"},
         "DSSPathDecoratorStyleEditorViewController"},
    };
    // The model makes the text strokes use the document's text style manager, the null pointer the
    // application's; the checks are the same for both.
    for (const auto &model : {document->model(), std::shared_ptr<KPLDoc>()}) {
        for (const auto &expected : cases) {
            SCOPED_TRACE(expected.identifier);
            const auto style = provider->createStyleWithIdentifier(expected.identifier, model);
            ASSERT_TRUE(style);
            EXPECT_EQ(style->creatorClassName(), StockStrokeCreator);
            EXPECT_EQ(style->styleIdentifier(), expected.identifier);
            EXPECT_EQ(style->name(), expected.name);
            EXPECT_EQ(rasterizerClasses(*style), expected.rasterizers);
            const ObjectPtr last = style->rasterizerGroup()->lastRasterizer();
            // The first three rasterizers are initialised with a width of 1.0. For 4 the width
            // belongs to the stroke that precedes the last rasterizer, and the plug-in gives a
            // path decorator none.
            if (expected.identifier <= 3) {
                EXPECT_DOUBLE_EQ(last->valueForKey(QStringLiteral("lineWidth")).toDouble(), 1.0);
            }
            // These are the values that prepareDimensionStrokeRasterizer sets, read by key; a
            // change there has to be made here as well.
            if (expected.identifier == 1) {
                EXPECT_EQ(last->valueForKey(QStringLiteral("dimensionOptions")).toUInt(), 2u);
                EXPECT_TRUE(last->valueForKey(QStringLiteral("showUnitType")).toBool());
                EXPECT_TRUE(
                    objectFromVariant(last->valueForKey(QStringLiteral("dimensionTextStyle"))));
                for (const char *end : {"lineStartStyle", "lineEndStyle"}) {
                    const auto lineEnd = objectFromVariant<KPLLineEndStyle>(
                        last->valueForKey(QString::fromLatin1(end)));
                    ASSERT_TRUE(lineEnd) << end;
                    EXPECT_EQ(lineEnd->valueForKey(QStringLiteral("lineEndType")).toULongLong(),
                              17u);
                }
            }
            if (expected.identifier == 4) {
                EXPECT_TRUE(objectFromVariant(last->valueForKey(QStringLiteral("textStyle"))));
                EXPECT_EQ(last->valueForKey(QStringLiteral("placeOption")).toUInt(), 0u);
            }
            // A new editor each time, of the style's kind.
            const auto editor =
                provider->editorViewControllerForStyleIdentifier(expected.identifier);
            ASSERT_TRUE(editor);
            // The first editor is still held while the second is made, so the two cannot share an
            // address and unequal pointers prove two objects.
            EXPECT_NE(editor,
                      provider->editorViewControllerForStyleIdentifier(expected.identifier));
            EXPECT_EQ(editor->identifier(), expected.editor);
            EXPECT_TRUE(editor->supportsMultipleSelection());
        }
    }
}

TEST(StockStrokeStyles, UnknownIdentifiersGiveNothingAndOnlyCreationLogs)
{
    VRNStrokeStyleProvider *provider = stockStrokeProvider();
    ASSERT_NE(provider, nullptr);
    const QString message = QStringLiteral("StockStrokeStylesPlugIn: "
                                           "createStyleWithIdentifier:forDocument: unknown style "
                                           "identifier");
    // The values just outside the range of 1 to 5, one on either side.
    for (const quint64 identifier : {quint64(0), quint64(6)}) {
        testsupport::LogCapture log;
        EXPECT_FALSE(provider->createStyleWithIdentifier(identifier, nullptr));
        EXPECT_EQ(log.lines().count(message), 1);
        EXPECT_FALSE(provider->editorViewControllerForStyleIdentifier(identifier));
        EXPECT_EQ(log.lines().count(message), 1) << "asking for an editor logs nothing";
    }
}

TEST(StockStrokeStyles, TextStrokesWithoutACurrentTextStyleFailInsteadOfInventingOne)
{
    VRNStrokeStyleProvider *provider = stockStrokeProvider();
    ASSERT_NE(provider, nullptr);
    const auto document = appkittests::untitledDocumentWithPages(1);
    ASSERT_TRUE(document);
    const auto model = document->model();
    // The document has a manager of its own, so the plug-in does not fall back on the
    // application's, whose current style would hide the failure.
    const auto texts = model->textStyleManager();
    ASSERT_TRUE(texts);
    // No listed style and no free current style.
    while (texts->count() > 0)
        texts->removeStylesAtIndexes(IndexSet(0));
    if (texts->linkedObjectForKey(KPLGenericStyleManagerLinkedCurrentFreeStyle))
        texts->unlinkObjectForKey(KPLGenericStyleManagerLinkedCurrentFreeStyle);
    // Comes last, whatever index the removals left. With no listed style, no free style and no
    // index, the plug-in's test for a current style fails.
    texts->setIndexOfCurrentStyle(KPLStyleNotFound);
    for (const quint64 identifier : {quint64(1), quint64(4)}) {
        try {
            provider->createStyleWithIdentifier(identifier, model);
            ADD_FAILURE() << identifier << " made a style without a text style";
        } catch (const AssertionFailure &failure) {
            // The wording tells this failure from the other assertion, which says that no text
            // style manager was found.
            EXPECT_TRUE(QString::fromUtf8(failure.what()).contains("No text style found"))
                << failure.what();
        }
    }
    // The other strokes need no text style.
    EXPECT_TRUE(provider->createStyleWithIdentifier(2, model));
    EXPECT_EQ(texts->count(), 0) << "no style was invented";
}
