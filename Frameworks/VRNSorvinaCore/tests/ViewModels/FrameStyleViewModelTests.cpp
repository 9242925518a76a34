// Frame style view models: the flow-around flags follow the mode, each
// write is one undoable command, and a chain of child view models
// ("fillStyleViewModel.colorViewModel") arrives level by level.

#include "DocumentTestSupport.h"
#include "ViewModelDocument.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNKPLFillStyleViewModel/VRNKPLFillStyleViewModel.h"
#include "ViewModels/VRNKPLFrameStyleManagerViewModel/VRNKPLFrameStyleManagerViewModel.h"
#include "ViewModels/VRNKPLFrameStyleViewModel/VRNKPLFrameStyleViewModel.h"
#include "ViewModels/VRNKPLGradationColorViewModel/VRNKPLGradationColorViewModel.h"
#include "ViewModels/VRNKPLNumberingStyleManagerViewModel/VRNKPLNumberingStyleManagerViewModel.h"
#include "ViewModels/VRNKPLNumberingStyleViewModel/VRNKPLNumberingStyleViewModel.h"

#include "Foundation/UndoManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// Counts notices by key path alone and ignores the object and the change, so one instance can
// watch several keys at once. It keeps no record of order or values.
struct FrameStyleChangeCounter : platform::KeyValueObserver
{
    QHash<QString, int> notices;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *,
                                const platform::KeyValueChange &, void *) override
    {
        // A key path heard for the first time gets an entry of 0 from QHash, which this raises to
        // 1.
        ++notices[keyPath];
    }
};

struct FrameStyleDocument : ViewModelDocument
{
    // Makes a new style on each call. The manager test uses this to get a second style, distinct
    // from the default one that the document already has.
    std::shared_ptr<KPLFrameStyle> frameStyle()
    {
        return KPLObject::createForDocument<KPLFrameStyle>(document->model());
    }
};

} // namespace

TEST(FrameStyleViewModel, FlowModesGiveTheFlowAroundFlags)
{
    FrameStyleDocument scene;
    ASSERT_TRUE(scene.document);
    const auto style = scene.frameStyle();
    const auto viewModel =
        VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLFrameStyleViewModel>(style);
    // Watches the two derived flags and not the mode that is written, so a notice here proves that
    // the flags are announced as depending on the mode.
    FrameStyleChangeCounter observer;
    for (const char *key : {"isFlowAroundActive", "isRectangularFlowMode"})
        viewModel->addObserver(&observer, QString::fromLatin1(key));
    struct Case
    {
        quint64 mode;
        bool active, rectangular;
    };
    // Each mode differs from the one before it, so each write is a real change and makes a
    // command. Ending on 0 also shows the flags being switched off again.
    const QList<Case> cases = {{2, true, false}, {3, true, true}, {0, false, false}};
    int steps = 0;
    for (const Case &c : cases) {
        observer.notices.clear();
        ASSERT_TRUE(scene.step(
            [&] { viewModel->setValueForKey(c.mode, QStringLiteral("contentFlowMode")); }));
        ++steps;
        EXPECT_EQ(style->contentFlowMode(), KPLContentFlowMode(c.mode));
        EXPECT_EQ(viewModel->isFlowAroundActive(), c.active) << c.mode;
        EXPECT_EQ(viewModel->isRectangularFlowMode(), c.rectangular) << c.mode;
        // Both flags must be announced at each change of mode, even when a value stays as it was:
        // going from 2 to 3 leaves the first flag true and still has to give a notice.
        EXPECT_GE(observer.notices.value(QStringLiteral("isFlowAroundActive")), 1) << c.mode;
        EXPECT_GE(observer.notices.value(QStringLiteral("isRectangularFlowMode")), 1) << c.mode;
    }
    for (const char *key : {"isFlowAroundActive", "isRectangularFlowMode"})
        viewModel->removeObserver(&observer, QString::fromLatin1(key));

    // The four distances alike: one undoable command each, heard.
    const QStringList sides = {
        QStringLiteral("leftContentFlowDistance"), QStringLiteral("rightContentFlowDistance"),
        QStringLiteral("topContentFlowDistance"), QStringLiteral("bottomContentFlowDistance")};
    for (const QString &side : sides)
        viewModel->addObserver(&observer, side);
    observer.notices.clear();
    double value = 3;
    for (const QString &side : sides) {
        ASSERT_TRUE(scene.step([&] { viewModel->setValueForKey(value, side); }));
        ++steps;
        EXPECT_EQ(style->valueForKey(side).toDouble(), value) << side.toStdString();
        EXPECT_GE(observer.notices.value(side), 1) << side.toStdString();
        // The sides get 3, 4, 5 and 6. As the values differ, a write that landed on the wrong side
        // would be caught.
        value += 1;
    }
    for (const QString &side : sides)
        viewModel->removeObserver(&observer, side);
    const auto undo = scene.document->undoManager();
    int undone = 0;
    // Empties the undo stack and counts. Three modes and four distances make seven steps, so more
    // or fewer than seven undos would mean that a write had split up or left no command.
    while (undo->canUndo()) {
        undo->undo();
        ++undone;
    }
    EXPECT_EQ(undone, steps);
    // With everything undone, the left distance is back at 0, the value it had before the 3 was
    // written.
    EXPECT_EQ(style->leftContentFlowDistance(), 0);
}

TEST(FrameStyleViewModel, AFillColourArrivesLevelByLevel)
{
    FrameStyleDocument scene;
    const auto style = scene.frameStyle();
    const auto fill = KPLObject::createForDocument<KPLFillStyle>(scene.document->model());
    const auto gradation = KPLObject::createForDocument<KPLGradationColor>(scene.document->model());
    // The styles are linked on the model itself, before the view model exists. The later check
    // that nothing can be undone relies on this set-up leaving no command behind.
    fill->setColor(gradation);
    style->setFillStyle(fill);
    const auto viewModel =
        VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLFrameStyleViewModel>(style);
    FrameStyleChangeCounter observer;
    const QString path = QStringLiteral("fillStyleViewModel.colorViewModel");
    viewModel->addObserver(&observer, path);

    // Nothing at first; the fill style's view model one turn later, and its
    // colour's the turn after.
    EXPECT_FALSE(platform::objectFromVariant(viewModel->valueForKeyPath(path)));
    // Waits for the first level by itself, so that its style can be checked before the colour
    // below it is asked for.
    ASSERT_TRUE(testsupport::spinUntil([&] { return viewModel->fillStyleViewModel() != nullptr; }));
    EXPECT_EQ(viewModel->fillStyleViewModel()->style(), fill);
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return platform::objectFromVariant(viewModel->valueForKeyPath(path)) != nullptr; }));
    // One observer on the whole path hears both arrivals, first that of the fill style's view
    // model and then that of the colour's, hence at least two notices.
    EXPECT_GE(observer.notices.value(path), 2);
    // Fetches the object as the gradation type, so a general colour view model would come back as
    // null and fail the assertion with its message.
    const auto color = platform::objectFromVariant<VRNKPLGradationColorViewModel>(
        viewModel->valueForKeyPath(path));
    ASSERT_TRUE(color) << "a gradation fill shows a gradation view model";
    EXPECT_EQ(color->style(), gradation);
    EXPECT_TRUE(viewModel->valueForKeyPath(path + QStringLiteral(".isGradationColor")).toBool());

    // The same colour again: no command, and the child stays.
    const auto fillViewModel = viewModel->fillStyleViewModel();
    ASSERT_TRUE(scene.step([&] {
        fillViewModel->setValueForKey(platform::toVariant(gradation), QStringLiteral("color"));
    }));
    EXPECT_FALSE(scene.document->undoManager()->canUndo());
    EXPECT_EQ(fillViewModel->colorViewModel(), color);
    // Another colour: the old child once more, the new one a turn later.
    const auto red = KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), nullptr);
    ASSERT_TRUE(scene.step(
        [&] { fillViewModel->setValueForKey(platform::toVariant(red), QStringLiteral("color")); }));
    // The model takes the new colour at once and only the child view model lags behind. Code that
    // runs right after a write must not expect the two to agree.
    EXPECT_EQ(fill->color(), red);
    EXPECT_EQ(fillViewModel->colorViewModel(), color);
    // Waits for a different object, not for a notice, since the path's observer has already heard
    // the earlier arrivals.
    ASSERT_TRUE(testsupport::spinUntil([&] { return fillViewModel->colorViewModel() != color; }));
    EXPECT_EQ(fillViewModel->colorViewModel()->style(), red);
    EXPECT_FALSE(fillViewModel->colorViewModel()->isGradationColor());
    viewModel->removeObserver(&observer, path);
}

TEST(FrameStyleManagerViewModel, ANewDefaultStyleIsOneUndoStepAndItsChildFollows)
{
    FrameStyleDocument scene;
    const auto manager = scene.document->model()->frameStyleManager();
    ASSERT_TRUE(manager);
    const auto viewModel = VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
        VRNKPLFrameStyleManagerViewModel>(manager);
    EXPECT_EQ(viewModel->styleViewModels().size(), manager->styles().size());
    for (const platform::ObjectPtr &item : viewModel->styleViewModels())
        EXPECT_TRUE(std::dynamic_pointer_cast<VRNKPLFrameStyleViewModel>(item));

    const auto before = manager->defaultTextFrameStyle();
    ASSERT_TRUE(before);
    // The first read gives null although the manager does have a default style: the child is
    // delivered on a later turn of the event loop.
    EXPECT_EQ(viewModel->defaultTextFrameStyleViewModel(), nullptr);
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return viewModel->defaultTextFrameStyleViewModel() != nullptr; }));
    const auto child = viewModel->defaultTextFrameStyleViewModel();
    EXPECT_EQ(child->style(), before);

    const auto other = scene.frameStyle();
    ASSERT_TRUE(scene.step([&] {
        viewModel->setValueForKey(platform::toVariant(other),
                                  QStringLiteral("defaultTextFrameStyle"));
    }));
    EXPECT_EQ(manager->defaultTextFrameStyle(), other);
    EXPECT_EQ(viewModel->defaultTextFrameStyleViewModel(), child);
    // Tells an old child that is about to be replaced from one that was simply not updated.
    // Without this check, the line above would also pass if the write had gone unheard.
    EXPECT_TRUE(viewModel->isChildViewModelRebuildScheduled(
        QStringLiteral("defaultTextFrameStyleViewModel")));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return viewModel->defaultTextFrameStyleViewModel() != child; }));
    EXPECT_EQ(viewModel->defaultTextFrameStyleViewModel()->style(), other);

    // The new child was waited for before this, so the undo starts from a settled state. One undo
    // restores the former default and leaves nothing more to undo.
    scene.document->undoManager()->undo();
    EXPECT_EQ(manager->defaultTextFrameStyle(), before);
    EXPECT_FALSE(scene.document->undoManager()->canUndo());
}

TEST(NumberingStyleViewModel, ListsNumberingStylesAndWritesOnlyWhatChanged)
{
    FrameStyleDocument scene;
    const auto manager = scene.document->model()->numberingStyleManager();
    ASSERT_TRUE(manager);
    const auto viewModel = VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
        VRNKPLNumberingStyleManagerViewModel>(manager);
    ASSERT_EQ(viewModel->styleViewModels().size(), manager->styles().size());
    // The document must bring at least one numbering style, because the test works on the first in
    // the list and adds none.
    ASSERT_FALSE(viewModel->styleViewModels().isEmpty());
    const auto item = std::dynamic_pointer_cast<VRNKPLNumberingStyleViewModel>(
        viewModel->styleViewModels().first());
    ASSERT_TRUE(item);
    // The view model hands out its style as a more general type. The unchecked cast relies on the
    // assertion above, which shows that this is a numbering style's view model.
    const auto style = std::static_pointer_cast<KPLNumberingStyle>(item->style());
    // Kept for two uses: written back unchanged to show that an equal value makes no command, and
    // compared at the end to show that undo restored it.
    const QString prefix = style->prefix();
    ASSERT_TRUE(scene.step([&] { item->setValueForKey(prefix, QStringLiteral("prefix")); }));
    // The step itself succeeds, but the undo stack stays empty because the value did not change.
    // That leaves the next write as the one command for the final undo to take back.
    EXPECT_FALSE(scene.document->undoManager()->canUndo());
    ASSERT_TRUE(scene.step(
        [&] { item->setValueForKey(QStringLiteral("No. "), QStringLiteral("prefix")); }));
    EXPECT_EQ(style->prefix(), QStringLiteral("No. "));
    EXPECT_EQ(item->valueForKey(QStringLiteral("prefix")).toString(), QStringLiteral("No. "));
    scene.document->undoManager()->undo();
    EXPECT_EQ(style->prefix(), prefix);
}
