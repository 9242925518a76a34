/*
 * Tests of the view model a document hands out, driven against real documents made by a
 * TestDomainScope. Setters run inside a step and become undo entries; getters read back from the
 * model's attributes, so undo, redo or a removed attribute shows through at once. Changes travel
 * the other way too: the model's print info and page transactions reach the canvas delegate, and
 * property changes reach key observers. Style manager view models are built only when the main
 * loop runs, so those checks must spin it between reads. The last test checks that nothing in this
 * web of references keeps a document alive.
 */
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLStyleManager/KPLStyleManagerRegistry.h"

#include "Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace coretests;

namespace {

// Turns delegate calls into words in one list, so a test can compare their kind, number and order
// in a single expectation.
class RecordingCanvas : public KPLDocControllerDelegate
{
public:
    QStringList heard;
    void documentViewModelNeedsDisplay(KPLDocController *) override
    {
        heard << QStringLiteral("display");
    }
    void documentViewModelNeedsReimposing(KPLDocController *) override
    {
        heard << QStringLiteral("reimpose");
    }
    void documentViewModelPreparesForPageTransaction(KPLDocController *) override
    {
        heard << QStringLiteral("transaction");
    }
};

// Collects the key paths of completed changes in the order they arrive.
class KeyWatcher : public platform::KeyValueObserver
{
public:
    QStringList heard;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *,
                                const platform::KeyValueChange &change, void *) override
    {
        // A prior notification announces a change that has not happened yet. Skipping it leaves
        // one entry for a change, even for an observer that gets both halves.
        if (!change.isPrior)
            heard << keyPath;
    }
};

// Lets work posted to a later turn run. One pass could leave behind events that were posted by
// other events, hence several; processEvents returns when nothing is pending, so the passes do not
// block.
void spinMainLoop()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(DocController, SettingsChangeThroughUndoableCommands)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    const auto controller = document->documentViewModel();
    ASSERT_NE(controller, nullptr);
    // Asking twice must give the same controller, or observers and a delegate set on one would
    // miss changes made through the other.
    EXPECT_EQ(document->documentViewModel(), controller);
    const platform::UndoManagerPtr undo = document->undoManager();

    // The starting value matters: it is what the undo below has to bring back.
    EXPECT_FALSE(controller->displayDocumentGrid());
    TestDomainScope::step(document, [&](platform::Error *) {
        controller->setDisplayDocumentGrid(true);
        return true;
    });
    // Checked in the model as well as through the controller, which shows that the setter writes
    // the attribute and not a copy of its own.
    EXPECT_TRUE(document->model()->attribute(KPLDisplayGridAttributeName).toBool());
    EXPECT_TRUE(controller->displayDocumentGrid());
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_FALSE(controller->displayDocumentGrid());
    undo->redo();
    EXPECT_TRUE(controller->displayDocumentGrid());

    // A grid width reads back at single precision.
    TestDomainScope::step(document, [&](platform::Error *) {
        // 12.3 has no exact binary form. Rounded to float and widened again it is about
        // 12.30000019, so a comparison with the plain double 12.3 would fail.
        controller->setDocumentGridRectWidth(12.3);
        return true;
    });
    EXPECT_EQ(controller->documentGridRectWidth(), double(12.3f));
    EXPECT_EQ(controller->valueForKey(QStringLiteral("documentGridRectWidth")).toDouble(),
              double(12.3f));

    // Metadata through the key form: the same value makes no command.
    TestDomainScope::step(document, [&](platform::Error *) {
        controller->setMetadataTitle(QStringLiteral("Annual report"));
        return true;
    });
    EXPECT_EQ(document->model()->metadataTitle(), QStringLiteral("Annual report"));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Document Title"));
    // Baseline for the two steps that follow. Writing back an equal title, print info and
    // attribute map must leave this count as it is, so a step without commands adds no entry
    // either.
    const int steps = undo->undoCount();
    TestDomainScope::step(document, [&](platform::Error *) {
        controller->setMetadataTitle(QStringLiteral("Annual report"));
        controller->setPrintInfo(controller->printInfo());
        controller->setDocumentAttributes(controller->documentAttributes());
        return true;
    });
    EXPECT_EQ(undo->undoCount(), steps);
    // A boolean setting set to its value still makes a command.
    TestDomainScope::step(document, [&](platform::Error *) {
        controller->setDisplayDocumentGrid(true);
        return true;
    });
    EXPECT_EQ(undo->undoCount(), steps + 1);
    // The first undo takes back the repeated grid setting, the second the title, which returns to
    // its empty starting value.
    undo->undo();
    undo->undo();
    EXPECT_EQ(document->model()->metadataTitle(), QString());
}

TEST(DocController, WithoutADocumentEveryReadIsEmptyAndEveryWriteDoesNothing)
{
    TestDomainScope scope;
    auto controller = std::make_shared<KPLDocController>();
    // A null model is a valid start: reads then give false, zero, an empty string or null.
    controller->initWithControlledObject(nullptr);
    EXPECT_EQ(controller->document(), nullptr);
    EXPECT_FALSE(controller->hasDoublePages());
    EXPECT_EQ(controller->numberOfDocumentColumns(), 0u);
    EXPECT_EQ(controller->metadataTitle(), QString());
    EXPECT_EQ(controller->colorManagerViewModel(), nullptr);
    controller->setDisplayHelplines(true);
    controller->setMetadataTitle(QStringLiteral("x"));
    // The write above was dropped, not remembered by the controller; a cached value would read
    // true here.
    EXPECT_FALSE(controller->displayHelplines());
}

TEST(DocController, PageSettingsReadTheirOwnAttributes)
{
    TestDomainScope scope;
    QVariantMap settings = defaultDocumentSettings();
    settings.insert(KPLDefaultDocRightFirstPage, true);
    settings.insert(KPLDefaultDocColumns, 3);
    const VRNDocumentPtr document = scope.makeDocument(settings);
    const auto controller = document->documentViewModel();
    // Double pages stay off while right first page is on, so the two flags cannot be reading the
    // same attribute.
    EXPECT_FALSE(controller->hasDoublePages());
    EXPECT_TRUE(controller->hasRightFirstPage());
    EXPECT_EQ(controller->numberOfDocumentColumns(), 3u);
    EXPECT_EQ(controller->documentTopBorder(), 15.0);
    EXPECT_EQ(controller->documentDomainIdentifier(), TestDocumentDomain::Identifier);
    EXPECT_EQ(controller->contentTypeForKey(KPLTextContentType),
              document->model()->contentTypeForKey(KPLTextContentType));
    EXPECT_NE(controller->registrationColor(), nullptr);
    // A missing attribute reads as nothing.
    document->model()->removeAttribute(KPLDocColumnsAttributeName);
    // The column count was 3 before the removal. It drops to 0 with no fallback to a default and
    // no value kept in the controller.
    EXPECT_EQ(controller->numberOfDocumentColumns(), 0u);
}

TEST(DocController, PropertiesAreObservedThroughTheModel)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    const auto controller = document->documentViewModel();
    KeyWatcher watcher;
    // The observer is registered on the controller, although the values it watches live in the
    // model.
    controller->addObserver(&watcher, QStringLiteral("displaySmartGuides"));
    controller->addObserver(&watcher, QStringLiteral("metadataComment"));
    TestDomainScope::step(document, [&](platform::Error *) {
        controller->setDisplaySmartGuides(false);
        controller->setMetadataComment(QStringLiteral("Draft"));
        return true;
    });
    // Two writes give exactly two entries in the order of writing, so a change is not reported
    // twice on its way from the model.
    EXPECT_EQ(watcher.heard, (QStringList{QStringLiteral("displaySmartGuides"),
                                          QStringLiteral("metadataComment")}));
    // The watcher is a local registered by address and is destroyed before the controller variable
    // declared above it, so it has to be unregistered first.
    controller->removeObserver(&watcher, QStringLiteral("displaySmartGuides"));
    controller->removeObserver(&watcher, QStringLiteral("metadataComment"));
}

TEST(DocController, PrintSettingChangesAskTheCanvasToRedrawOrReimpose)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    const auto controller = document->documentViewModel();
    auto canvas = std::make_shared<RecordingCanvas>();
    controller->setDelegate(canvas);
    const KPLDocPtr model = document->model();

    platform::PrintInfo printInfo = model->printInfo();
    // The print info is a local copy; nothing is reported until it is set on the model again.
    printInfo.setValue(0.5f, VRNPrintMarksLineWidthAttributeName);
    model->setPrintInfo(printInfo);
    printInfo.setValue(8.0f, VRNPrintMarksOffsetAttributeName);
    model->setPrintInfo(printInfo);
    model->setPrintInfo(printInfo); // replaced as it was
    // One entry for each call: a new line width only needs a redraw, a new offset needs the pages
    // imposed again, and an equal print info is not skipped but also ends in a reimpose.
    EXPECT_EQ(canvas->heard, (QStringList{QStringLiteral("display"), QStringLiteral("reimpose"),
                                          QStringLiteral("reimpose")}));

    // Page sequences reach the canvas through the model.
    canvas->heard.clear();
    model->pageLayoutManagerWillStartPageTransaction(nullptr);
    EXPECT_EQ(canvas->heard, QStringList{QStringLiteral("transaction")});

    // Another model: the old one's changes are no longer heard.
    const VRNDocumentPtr other = scope.makeDocument();
    controller->setDocument(other->model());
    // Cleared after the switch, so anything the switch itself reports does not count against the
    // old model.
    canvas->heard.clear();
    model->setPrintInfo(printInfo);
    EXPECT_TRUE(canvas->heard.isEmpty());
    platform::PrintInfo otherInfo = other->model()->printInfo();
    otherInfo.setValue(0.75f, VRNPrintCoverMarksLineWidthAttributeName);
    other->model()->setPrintInfo(otherInfo);
    EXPECT_EQ(canvas->heard, QStringList{QStringLiteral("display")});
    // Gives the controller back its own document's model, so the pair match again when they are
    // torn down.
    controller->setDocument(model);
}

TEST(DocController, StyleManagerViewModelsArriveInALaterTurn)
{
    TestDomainScope scope;
    // Holds what the factory makes, in order: its size counts the factory calls and its last entry
    // is the newest view model.
    QList<platform::ObjectPtr> made;
    // The factory is shared by the whole class and captures a local list by reference, so it must
    // be reset before this test returns.
    KPLDocController::setStyleManagerViewModelFactory(
        [&](KPLDocStyleManagerViewModelKind, const std::shared_ptr<KPLGenericStyleManager> &) {
            made.append(platform::create<platform::Object>());
            return made.last();
        });
    const VRNDocumentPtr document = scope.makeDocument();
    const auto controller = document->documentViewModel();
    KeyWatcher watcher;
    controller->addObserver(&watcher, QStringLiteral("colorManagerViewModel"));

    // The first read finds nothing yet and asks for a rebuild; the second must not queue another,
    // which the single factory call below confirms.
    EXPECT_EQ(controller->colorManagerViewModel(), nullptr);
    EXPECT_EQ(controller->colorManagerViewModel(), nullptr); // no second rebuild
    spinMainLoop();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(watcher.heard, QStringList{QStringLiteral("colorManagerViewModel")});
    EXPECT_EQ(controller->colorManagerViewModel(), made.first());

    // A new colour manager: the old view model once more, then the new one.
    const auto registry = document->model()->styleManagerRegistry();
    auto colors = KPLObject::createForDocument<KPLColorManager>(document->model());
    registry->unregisterStyleManagerForUsedClass(QStringLiteral("KPLColor"));
    // The old manager was unregistered first, which leaves the class name free for the new one.
    registry->registerStyleManager(colors, QStringLiteral("KPLColor"));
    EXPECT_EQ(controller->colorManagerViewModel(), made.first());
    spinMainLoop();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(controller->colorManagerViewModel(), made.last());
    controller->removeObserver(&watcher, QStringLiteral("colorManagerViewModel"));
    KPLDocController::setStyleManagerViewModelFactory({});
}

TEST(DocController, ADocumentIsFreedWithItsModelViewModelAndUndoSteps)
{
    TestDomainScope scope;
    std::weak_ptr<VRNDocument> weakDocument;
    std::weak_ptr<KPLDoc> weakModel;
    std::weak_ptr<KPLDocController> weakController;
    {
        const VRNDocumentPtr document = scope.makeDocument();
        const auto controller = document->documentViewModel();
        TestDomainScope::step(document, [&](platform::Error *) {
            // Leaves commands on the undo stack while the references go. If they owned the
            // document or its model in a cycle, the weak pointers below would not expire.
            controller->setDisplayHelplines(false);
            controller->setMetadataAuthor(QStringLiteral("A. Writer"));
            return true;
        });
        ASSERT_TRUE(document->undoManager()->canUndo());
        weakDocument = document;
        weakModel = document->model();
        weakController = controller;
    }
    EXPECT_TRUE(weakDocument.expired());
    EXPECT_TRUE(weakModel.expired());
    EXPECT_TRUE(weakController.expired());
}
