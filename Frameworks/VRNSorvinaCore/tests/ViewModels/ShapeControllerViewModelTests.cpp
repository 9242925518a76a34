// A frame's controller offers its fill and line styles as view models that
// arrive a run-loop turn later, and says whether its content may be replaced
// by content of the type a type identifier, a file or a pasteboard names.

#include "ContentFixtures.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "ViewModels/VRNKPLFillStyleViewModel/VRNKPLFillStyleViewModel.h"
#include "ViewModels/VRNKPLShadowStyleViewModel/VRNKPLShadowStyleViewModel.h"

#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"

#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Interface/Pasteboard.h"
#include "Runtime/Exception.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// A frame of the document model, with its view and controller.
struct ShapeControllerScene
{
    KPLShapeRepresentationPtr frame;
    std::shared_ptr<KPXAbstractView> view;
    // Taken from the view, which the scene holds on to. Null if there is no view or its controller
    // is of another class, so each test asserts it first.
    KPLShapeRepresentationController *controller = nullptr;

    // Builds the frame, then its content, then the view tree, in that order, so that the view and
    // controller are made for a frame that already has what it shows. The content may be null; the
    // frame then gets no content representation.
    ShapeControllerScene(const KPLContentPtr &content, const std::shared_ptr<KPLDoc> &model)
    {
        frame = platform::create<KPLShapeRepresentation>();
        frame->initWithBounds({0, 0, 100, 100}, nullptr, model);
        if (content)
            frame->setContentRepresentation(
                KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
        view = frame->createViewTreeForDocumentView(nullptr);
        controller =
            view ? dynamic_cast<KPLShapeRepresentationController *>(view->controller()) : nullptr;
    }
};

} // namespace

// The first read gives null and asks for the view model; once the loop has run it wraps the style
// set on the frame. The getter and the key then both deliver it.
TEST(ShapeControllerViewModels, TheFillStyleViewModelArrivesATurnLater)
{
    TestDomainScope domains;
    const VRNDocumentPtr document = domains.makeDocument();
    ShapeControllerScene scene(nullptr, document->model());
    ASSERT_TRUE(scene.controller);
    const auto fill = KPLObject::createForDocument<KPLFillStyle>(document->model());
    // Set on the frame directly and not by a command, as undo plays no part in this test.
    scene.frame->setValueForKey(platform::toVariant(fill), QStringLiteral("fillStyle"));
    EXPECT_EQ(scene.controller->fillStyleViewModel(), nullptr);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return scene.controller->fillStyleViewModel() != nullptr; }));
    EXPECT_EQ(scene.controller->fillStyleViewModel()->style(), fill);
    EXPECT_TRUE(platform::objectFromVariant(
        scene.controller->valueForKey(QStringLiteral("fillStyleViewModel"))));
}

// Gives the frame a shadow with a command and takes it back with undo. Both times the controller's
// view model is replaced a turn later, not at once.
TEST(ShapeControllerViewModels, TheShadowStyleViewModelFollowsTheFramesShadow)
{
    TestDomainScope domains;
    const VRNDocumentPtr document = domains.makeDocument();
    ShapeControllerScene scene(nullptr, document->model());
    ASSERT_TRUE(scene.controller);
    EXPECT_EQ(scene.controller->shadowStyleViewModel(), nullptr);

    // A shadow given to the frame with an undoable command: observers of the
    // controller hear of the new style and, a turn later, of its view model.
    const auto shadow = KPLObject::createForDocument<KPLShadow>(document->model());
    // Notes just the key paths. The test asks whether observers were told at all, not how often or
    // with what change.
    struct ShadowNotices : platform::KeyValueObserver
    {
        QStringList keys;
        void observeValueForKeyPath(const QString &keyPath, platform::Object *,
                                    const platform::KeyValueChange &, void *) override
        {
            keys.append(keyPath);
        }
    } notices;
    scene.controller->addObserver(&notices, QStringLiteral("shadowStyleViewModel"));
    ASSERT_TRUE(TestDomainScope::step(document, [&](platform::Error *error) {
        return VRNSetPropertyCmd::processSetPropertyCmdWithValue(
            platform::toVariant(shadow), QStringLiteral("shadowStyle"), scene.frame, error);
    }));
    // The controller passes on the frame's new style immediately; it is the view model that has to
    // wait.
    EXPECT_EQ(
        platform::objectFromVariant(scene.controller->valueForKey(QStringLiteral("shadowStyle"))),
        shadow);
    // Waits for the right style and not merely for a view model, since the read at the start of
    // the test may bring one made for the frame's earlier style.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        const auto viewModel = scene.controller->shadowStyleViewModel();
        return viewModel && viewModel->style() == shadow;
    }));
    EXPECT_FALSE(notices.keys.isEmpty());
    const auto viewModel = scene.controller->shadowStyleViewModel();
    EXPECT_EQ(scene.controller->shadowStyleViewModel(), viewModel) << "kept for the same style";
    scene.controller->removeObserver(&notices, QStringLiteral("shadowStyleViewModel"));

    // Undo takes the shadow away again; the view model then wraps nothing.
    document->undoManager()->undo();
    // What the frame answers in place of the shadow is left open; it must just not be the shadow
    // that was undone.
    EXPECT_NE(platform::objectFromVariant(scene.frame->valueForKey(QStringLiteral("shadowStyle"))),
              shadow);
    // Right after undo the controller still hands out the view model of the shadow that is gone. A
    // caller has to let the loop run before it can count on the new state.
    EXPECT_EQ(scene.controller->shadowStyleViewModel(), viewModel);
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return scene.controller->shadowStyleViewModel() != viewModel; }));
    EXPECT_NE(scene.controller->shadowStyleViewModel()->style(), shadow);
}

// Asks the same question, whether this picture may be replaced, by type identifier, content
// object, file and pasteboard. Each route is given the document model, which decides what can be
// read.
TEST(ShapeControllerViewModels, ReplacementIsAskedByTypeFileAndPasteboard)
{
    // A frame showing a picture of the type the document reads PNG files as.
    TestDomainScope domains;
    const VRNDocumentPtr document = domains.makeDocument();
    const auto model = document->model();
    const auto pictureType = model->contentTypeRegistry()->contentTypeForUTI(platform::TypePNG);
    ASSERT_TRUE(pictureType);
    const auto picture = KPLContent::contentOfContentType(pictureType, solidPNG(4, 4, Qt::red),
                                                          platform::TypePNG, {});
    ASSERT_TRUE(picture);
    ShapeControllerScene scene(picture, model);
    ASSERT_TRUE(scene.controller);

    // Pictures may replace it; what the document cannot read may not, nor
    // content of another type.
    EXPECT_TRUE(scene.controller->canReplaceContentWithContentOfType(platform::TypePNG, model));
    // An identifier made up for the test, for which the document has no content type.
    EXPECT_FALSE(scene.controller->canReplaceContentWithContentOfType(
        QStringLiteral("org.vrn.test.nothing"), model));
    // Registered only now, and asserted, so that plain text is something the document can read.
    // The refusals that follow are then due to the type being different from the picture's, not to
    // its being unknown.
    registerTestContentTypes(*model->contentTypeRegistry());
    ASSERT_TRUE(model->contentTypeRegistry()->contentTypeForUTI(platform::TypePlainText));
    EXPECT_FALSE(
        scene.controller->canReplaceContentWithContentOfType(platform::TypePlainText, model));
    EXPECT_FALSE(
        scene.controller->canReplaceContentWithContent(stringContent(QStringLiteral("x")), model));

    // Two real files, one with PNG data and a matching suffix, the other with a suffix made up for
    // the test, give one answer of each kind.
    const QString folder = testsupport::temporaryFolder();
    const QString png = QDir(folder).filePath(QStringLiteral("picture.png"));
    testsupport::writeFile(png, solidPNG(4, 4, Qt::blue));
    const QString unknown = QDir(folder).filePath(QStringLiteral("notes.nothing"));
    testsupport::writeFile(unknown, "notes");
    EXPECT_TRUE(scene.controller->canReplaceContentWithFileAtURL(QUrl::fromLocalFile(png), model));
    EXPECT_FALSE(
        scene.controller->canReplaceContentWithFileAtURL(QUrl::fromLocalFile(unknown), model));

    const auto pasteboard =
        platform::Pasteboard::pasteboardWithName(QStringLiteral("replace-lookup"));
    // A named pasteboard can still hold what was put there earlier, so it is emptied first and the
    // PNG data is all it offers.
    pasteboard->clearContents();
    pasteboard->setData(solidPNG(4, 4, Qt::green), platform::TypePNG);
    EXPECT_TRUE(scene.controller->canReplaceContentUsingPasteboard(*pasteboard, model));

    // PNG was accepted above, so the type is not at fault here. A null model is a broken
    // precondition and raises an assertion failure; it is not answered with false.
    EXPECT_THROW(scene.controller->canReplaceContentWithContentOfType(platform::TypePNG, nullptr),
                 platform::AssertionFailure);
}
