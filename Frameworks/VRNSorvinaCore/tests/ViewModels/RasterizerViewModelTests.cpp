// Rasterizer view models: every kind of drawing effect gets the view model
// the naming rule gives, each write is one undoable command under the
// property's own name, colour children arrive a run-loop turn later, a group
// lists its members and its selected member as view models, and a shadow
// style's effect colour is reached level by level.

#include "KeyValueNotices.h"
#include "ViewModelDocument.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/KPLRasterizerGroupStyle/KPLRasterizerGroupStyle.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLShadowFillStyle/KPLShadowFillStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLAdornmentRasterizers.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLBackgroundRasterizers.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLDimensionStrokeRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLRoughStrokeRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLStrokeRasterizer.h"
#include "ViewModels/VRNKPLAdornmentRasterizerViewModel/VRNKPLAdornmentRasterizerViewModel.h"
#include "ViewModels/VRNKPLBackgroundRasterizerViewModel/VRNKPLBackgroundRasterizerViewModel.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNKPLGradationColorViewModel/VRNKPLGradationColorViewModel.h"
#include "ViewModels/VRNKPLLineEndStyleViewModel/VRNKPLLineEndStyleViewModel.h"
#include "ViewModels/VRNKPLLineStrokeStyleViewModel/VRNKPLLineStrokeStyleViewModel.h"
#include "ViewModels/VRNKPLRasterizerGroupViewModel/VRNKPLRasterizerGroupViewModel.h"
#include "ViewModels/VRNKPLShadowFillStyleViewModel/VRNKPLShadowFillStyleViewModel.h"
#include "ViewModels/VRNKPLShadowStyleViewModel/VRNKPLShadowStyleViewModel.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLDimensionStrokeRasterizerViewModel.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLRoughStrokeRasterizerViewModel.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLStrokeRasterizerViewModel.h"

#include "Foundation/UndoManager.h"
#include "Runtime/Log.h"
#include "TestSupport.h"
#include "ViewModels/VRNKPLStrokeRasterizerViewModel/VRNKPLZigZagStrokeRasterizerViewModel.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// Shortcuts onto the one document a test works in. Rasterizers, colours and the undo manager come
// from the same document, so a write made through a view model shows up in the history that the
// test then inspects.
struct RasterizerDocument : ViewModelDocument
{
    KPLObjectPtr model() const { return document->model(); }
    template <class T> std::shared_ptr<T> make() const
    {
        return KPLObject::createForDocument<T>(document->model());
    }
    platform::UndoManagerPtr undo() const { return document->undoManager(); }
};

// The first notice for the key path.
Notice firstNoticeFor(const NoticeRecorder &recorder, const QString &keyPath)
{
    for (const Notice &notice : recorder.notices)
        if (notice.keyPath == keyPath)
            return notice;
    return {keyPath, platform::KeyValueChangeKind::Setting, {}};
}

// Compares a value read back with one written. It is enough for one side to be a double: the other
// is then converted, so a number held in another type still compares by value.
bool sameRasterizerValue(const QVariant &a, const QVariant &b)
{
    // qFuzzyCompare works relative to the smaller operand and so fails near zero. The shift by 1
    // mends that: 0 and 1e-15 are compared as 1 and 1.000000000000001, which count as equal.
    if (a.userType() == QMetaType::Double || b.userType() == QMetaType::Double)
        return qFuzzyCompare(a.toDouble() + 1, b.toDouble() + 1);
    return a == b;
}

} // namespace

// Runs each row of the table through the same round: make the rasterizer, get its view model,
// write one property, undo. The rows share one document, so each round has to leave the undo
// history empty for the next.
TEST(RasterizerViewModel, EachKindGetsItsViewModelAndWritesOneNamedUndoStep)
{
    RasterizerDocument scene;
    ASSERT_TRUE(scene.document);
    struct Case
    {
        // A function and not a finished object, so that each row makes its own rasterizer when its
        // turn comes and starts from that class's initial values. The lambdas hold the scene by
        // reference and run while it is alive.
        std::function<KPLRasterizerPtr()> make;
        const char *viewModelClass;
        const char *key;
        // Must differ from the value a new rasterizer has for the key; the loop asserts this
        // before it writes.
        QVariant value;
    };
    // Doubles, strings and booleans are mixed so that both branches of sameRasterizerValue are
    // used. The plain stroke and the shadow appear twice, each time with another key.
    const QList<Case> cases = {
        {[&] { return scene.make<KPLStrokeRasterizer>(); }, "VRNKPLStrokeRasterizerViewModel",
         "lineWidth", 4.5},
        {[&] { return scene.make<KPLStrokeRasterizer>(); }, "VRNKPLStrokeRasterizerViewModel",
         "flatness", 0.25},
        {[&] { return scene.make<KPLDimensionStrokeRasterizer>(); },
         "VRNKPLDimensionStrokeRasterizerViewModel", "dimensionFormat", QStringLiteral("0.000")},
        {[&] { return scene.make<KPLRoughStrokeRasterizer>(); },
         "VRNKPLRoughStrokeRasterizerViewModel", "roughness", 3.5},
        {[&] { return scene.make<KPLZigZagStrokeRasterizer>(); },
         "VRNKPLZigZagStrokeRasterizerViewModel", "amplitude", 7.0},
        {[&] { return scene.make<KPLPathTextRasterizer>(); }, "VRNKPLPathTextRasterizerViewModel",
         "textString", QStringLiteral("along the path")},
        {[&] { return scene.make<KPLPathDecoratorRasterizer>(); },
         "VRNKPLPathDecoratorRasterizerViewModel", "normalToPath", false},
        {[&] { return scene.make<KPLShadowRasterizer>(); }, "VRNKPLShadowRasterizerViewModel",
         "shadowOffsetY", -6.0},
        {[&] { return scene.make<KPLShadowRasterizer>(); }, "VRNKPLShadowRasterizerViewModel",
         "flipTextLineByLine", true},
        {[&] { return scene.make<KPLFloatShadowRasterizer>(); },
         "VRNKPLFloatShadowRasterizerViewModel", "rotationAngle", 30.0},
        {[&] { return scene.make<KPLReflectionRasterizer>(); },
         "VRNKPLReflectionRasterizerViewModel", "offset", 12.0},
        {[&] { return scene.make<KPLRasterizerGroup>(); }, "VRNKPLRasterizerGroupViewModel",
         "enabled", false},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // All rows fail at the same source lines, so the trace names the class and key that were
        // being tried.
        SCOPED_TRACE(std::string(c.viewModelClass) + " " + c.key);
        const KPLRasterizerPtr rasterizer = c.make();
        ASSERT_TRUE(rasterizer);
        // Here the factory picks the view model class from the rasterizer it is handed, which is
        // what the table checks. The other tests name the class themselves through
        // viewModelForRasterizer.
        const auto viewModel = VRNKPLRasterizerViewModel::viewModelOfRasterizerClass(rasterizer);
        ASSERT_TRUE(viewModel);
        EXPECT_EQ(viewModel->className(), QString::fromLatin1(c.viewModelClass));
        EXPECT_EQ(viewModel->rasterizer(), rasterizer);
        // Read from the model, not from the view model, so it can serve twice: to show that the
        // view model passes the model's value on, and to check what undo brings back.
        const QVariant before = rasterizer->valueForKey(key);
        EXPECT_TRUE(sameRasterizerValue(viewModel->valueForKey(key), before));
        // Writing the value that is already there would prove neither the notice nor the undo
        // step. A row that stops differing from the initial value therefore ends the test here.
        ASSERT_FALSE(sameRasterizerValue(before, c.value));

        // The recorder lives for one round of the loop, so it has to be taken off the view model
        // before the round ends. It is added after the reads above, so that it hears the write.
        NoticeRecorder notices;
        viewModel->addObserver(&notices, key);
        ASSERT_TRUE(scene.step([&] { viewModel->setValueForKey(c.value, key); }));
        viewModel->removeObserver(&notices, key);
        EXPECT_TRUE(sameRasterizerValue(rasterizer->valueForKey(key), c.value));
        EXPECT_TRUE(sameRasterizerValue(viewModel->valueForKey(key), c.value));
        // At least one notice is asked for; a write that announces the key more than once passes
        // as well.
        EXPECT_GE(notices.count(key), 1);

        // One step, under the property's own name, that undo takes back.
        ASSERT_TRUE(scene.undo()->canUndo());
        const QString actionName = scene.undo()->undoActionName();
        // The expected name comes from the rasterizer itself. If both sides fell back to the same
        // general word they would still agree, so the next check rules out the word "Property".
        EXPECT_EQ(actionName, rasterizer->presentablePropertyNameForKey(key));
        EXPECT_NE(actionName, QStringLiteral("Property"));
        scene.undo()->undo();
        // Nothing left after a single undo is the proof that the write made exactly one step; a
        // second step would still be waiting here.
        EXPECT_FALSE(scene.undo()->canUndo());
        EXPECT_TRUE(sameRasterizerValue(rasterizer->valueForKey(key), before));
        // Clears the history, so that canUndo and the action name in the next round speak of that
        // round's write alone.
        scene.undo()->removeAllActions();
    }
}

// Makes three writes to one shadow, an opacity beyond its range, a shadow description and a
// transformation, and then undoes them all while counting the steps.
TEST(RasterizerViewModel, ShadowValuesPassUnclampedAndTheModelKeepsItsRange)
{
    RasterizerDocument scene;
    const auto shadow = scene.make<KPLShadowRasterizer>();
    const auto viewModel =
        VRNKPLRasterizerViewModel::viewModelForRasterizer<VRNKPLShadowRasterizerViewModel>(shadow);
    // 1.5 is written and 1.0 is read, from the rasterizer and from the view model alike. The view
    // model thus answers with the model's value and does not hold on to the number it was given.
    ASSERT_TRUE(scene.step([&] { viewModel->setValueForKey(1.5, QStringLiteral("opacity")); }));
    EXPECT_EQ(shadow->opacity(), 1.0);
    EXPECT_EQ(viewModel->valueForKey(QStringLiteral("opacity")).toDouble(), 1.0);

    // The shadow description and the transformation are written whole.
    const double blur = shadow->blurRadius();
    ASSERT_TRUE(scene.step([&] {
        // The key takes a map with both offsets and the radius, so that three values travel in a
        // single write and, as the count below shows, a single undo step.
        viewModel->setValueForKey(QVariantMap{{QStringLiteral("offsetX"), 9.0},
                                              {QStringLiteral("offsetY"), -3.0},
                                              {QStringLiteral("blurRadius"), blur + 5}},
                                  QStringLiteral("NSShadowObject"));
    }));
    EXPECT_EQ(shadow->blurRadius(), blur + 5);
    EXPECT_EQ(shadow->shadowOffsetX(), 9.0);
    // The angle is not written to rotationAngle but carried inside a transformation, and is then
    // read back as an angle. Hence the comparison within 1e-9 instead of an exact one.
    const auto prefix = VRNTransformPrefix::prefix();
    prefix->rotateToAngle(45, {});
    ASSERT_TRUE(scene.step([&] {
        viewModel->setValueForKey(platform::toVariant(prefix), QStringLiteral("transformPrefix"));
    }));
    EXPECT_NEAR(shadow->rotationAngle(), 45, 1e-9);
    EXPECT_NEAR(viewModel->valueForKey(QStringLiteral("rotationAngle")).toDouble(), 45, 1e-9);
    int steps = 0;
    while (scene.undo()->canUndo()) {
        scene.undo()->undo();
        ++steps;
    }
    // One step each for the opacity, the shadow description and the transformation. Had the map's
    // three entries been recorded one by one, the count would be 5.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(shadow->blurRadius(), blur);
    EXPECT_NEAR(shadow->rotationAngle(), 0, 1e-9);

    // Only the drop shadow flips text line by line.
    EXPECT_TRUE(VRNKPLShadowRasterizerViewModel::staticClass().findProperty(
        QStringLiteral("flipTextLineByLine")));
    // The classes themselves are asked, so no rasterizer is needed. The float shadow lacks the
    // flip property but does have colorViewModel, which shows that its class is not simply without
    // properties.
    EXPECT_FALSE(VRNKPLFloatShadowRasterizerViewModel::staticClass().findProperty(
        QStringLiteral("flipTextLineByLine")));
    EXPECT_TRUE(VRNKPLFloatShadowRasterizerViewModel::staticClass().findProperty(
        QStringLiteral("colorViewModel")));
}

// A view model may be made around null. Reads then give an invalid variant, writes are dropped
// without an undo step or a log line, and children behave in one of two ways, shown at the end.
TEST(RasterizerViewModel, WithoutARasterizerReadsNothingAndIgnoresWrites)
{
    RasterizerDocument scene;
    const auto viewModel =
        VRNKPLRasterizerViewModel::viewModelForRasterizer<VRNKPLStrokeRasterizerViewModel>(nullptr);
    EXPECT_FALSE(viewModel->rasterizer());
    // Invalid is not the same as zero or false: a reader of "enabled" can tell that there is no
    // rasterizer from a rasterizer that is switched off.
    for (const char *key : {"lineWidth", "name", "enabled", "colorStyle", "lineStartStyle"})
        EXPECT_FALSE(viewModel->valueForKey(QString::fromLatin1(key)).isValid()) << key;
    // Collects what is logged during the write, because a dropped write is meant to be silent as
    // well as without effect.
    QStringList logged;
    const platform::LogHandler previous =
        platform::setLogHandler([&](const QString &line) { logged.append(line); });
    // The step itself still succeeds. That nothing was written shows only in the empty undo
    // history.
    ASSERT_TRUE(scene.step([&] { viewModel->setValueForKey(3.0, QStringLiteral("lineWidth")); }));
    platform::setLogHandler(previous);
    EXPECT_FALSE(scene.undo()->canUndo());
    EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
    // Fixed-class children wrap nothing; a group without one has no member
    // view model to make.
    EXPECT_EQ(viewModel->colorViewModel(), nullptr);
    // The read just before gave null but asked for the child. Running the event loop lets it
    // arrive: a colour view model that exists and has a null style.
    ASSERT_TRUE(testsupport::spinUntil([&] { return viewModel->colorViewModel() != nullptr; }));
    EXPECT_FALSE(viewModel->colorViewModel()->style());
    const auto group =
        VRNKPLRasterizerViewModel::viewModelForRasterizer<VRNKPLRasterizerGroupViewModel>(nullptr);
    EXPECT_EQ(group->selectedRasterizerViewModel(), nullptr);
    // Asked after the read on purpose, since a read is what schedules a rebuild elsewhere. Without
    // a group the read schedules nothing, so there is no later arrival to wait for.
    EXPECT_FALSE(group->isSelectedRasterizerViewModelRebuildScheduled());
    EXPECT_TRUE(group->rasterizerViewModels().isEmpty());
}

// Follows a colour child through its life for a stroke and for a reflection: the first read gives
// nothing, the child arrives, it is kept while the colour stays, and it is replaced by one of
// another class when a gradation is set.
TEST(RasterizerViewModel, TheColourChildArrivesATurnLaterAndFollowsANewColour)
{
    RasterizerDocument scene;
    const auto red =
        KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), scene.model());
    const auto gradation = scene.make<KPLGradationColor>();
    // The model object is kept beside its view model so that each write made through the one can
    // be checked on the other.
    struct Case
    {
        KPLRasterizerPtr rasterizer;
        std::shared_ptr<VRNKPLRasterizerViewModel> viewModel;
    };
    const auto stroke = scene.make<KPLStrokeRasterizer>();
    const auto reflection = scene.make<KPLReflectionRasterizer>();
    // Red is in place before the view models are made. It is the colour the first child must wrap,
    // and the one that undo has to bring back at the end of each round.
    stroke->setColorStyle(red);
    reflection->setColorStyle(red);
    const QList<Case> cases = {
        {stroke, VRNKPLRasterizerViewModel::viewModelForRasterizer<VRNKPLStrokeRasterizerViewModel>(
                     stroke)},
        {reflection,
         VRNKPLRasterizerViewModel::viewModelForRasterizer<VRNKPLReflectionRasterizerViewModel>(
             reflection)},
    };
    const QString key = QStringLiteral("colorViewModel");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.viewModel->className().toStdString());
        NoticeRecorder notices;
        c.viewModel->addObserver(&notices, key);
        // Two reads before the turn: nothing yet, and one rebuild.
        EXPECT_FALSE(platform::objectFromVariant(c.viewModel->valueForKey(key)));
        EXPECT_FALSE(platform::objectFromVariant(c.viewModel->valueForKey(key)));
        EXPECT_TRUE(c.viewModel->isChildViewModelRebuildScheduled(key));
        // Waits on the scheduled flag and not on the child, so that the waiting itself does not
        // read the key again and disturb the count of rebuilds.
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return !c.viewModel->isChildViewModelRebuildScheduled(key); }));
        // Lets the loop run on a little. If the two reads had scheduled two rebuilds, the second
        // notice would have time to come in before exactly one is expected.
        testsupport::spinEventLoop(20);
        EXPECT_EQ(notices.count(key), 1);
        const auto first = c.viewModel->childViewModel<VRNKPLColorViewModel>(key);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->style(), red);
        EXPECT_EQ(c.viewModel->childViewModel(key), first) << "kept while the colour stays";

        // A gradation through the view model: the old child once more, then
        // a gradation colour view model.
        ASSERT_TRUE(scene.step([&] {
            // Written through the view model and inside a step, so that the single undo below
            // takes back just this change of colour.
            c.viewModel->setValueForKey(platform::toVariant(gradation),
                                        QStringLiteral("colorStyle"));
        }));
        EXPECT_EQ(c.rasterizer->valueForKey(QStringLiteral("colorStyle")),
                  platform::toVariant(gradation));
        // The model already has the gradation while the view model still hands out the child for
        // red. Code that reads the child right after a write must expect the old one until the
        // loop has run.
        EXPECT_EQ(c.viewModel->childViewModel(key), first);
        EXPECT_TRUE(c.viewModel->isChildViewModelRebuildScheduled(key));
        // The condition also holds for null, so the typed read that follows asserts that a
        // gradation colour view model is really there. The child is a new object, not the old one
        // with another style.
        ASSERT_TRUE(
            testsupport::spinUntil([&] { return c.viewModel->childViewModel(key) != first; }));
        const auto second = c.viewModel->childViewModel<VRNKPLGradationColorViewModel>(key);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->style(), gradation);
        c.viewModel->removeObserver(&notices, key);
        scene.undo()->undo();
        EXPECT_EQ(c.rasterizer->valueForKey(QStringLiteral("colorStyle")),
                  platform::toVariant(red));
    }
}

// The writes and reads are those that work for a stroke, but here they have no effect: no undo
// step, an invalid colorStyle, and no colour child even after waiting.
TEST(RasterizerViewModel, APathDecorationHasNoColour)
{
    RasterizerDocument scene;
    const auto decorator = scene.make<KPLPathDecoratorRasterizer>();
    const auto viewModel =
        VRNKPLRasterizerViewModel::viewModelForRasterizer<VRNKPLPathDecoratorRasterizerViewModel>(
            decorator);
    const auto red =
        KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), scene.model());
    ASSERT_TRUE(scene.step([&] {
        viewModel->setValueForKey(platform::toVariant(red), QStringLiteral("colorStyle"));
    }));
    EXPECT_FALSE(scene.undo()->canUndo());
    EXPECT_FALSE(viewModel->valueForKey(QStringLiteral("colorStyle")).isValid());
    EXPECT_FALSE(
        platform::objectFromVariant(viewModel->valueForKey(QStringLiteral("colorViewModel"))));
    // The first read of a colour child is empty for kinds that do have a colour, so the check
    // above proves little alone. Only after the loop has run does an empty answer show that no
    // child is coming.
    testsupport::spinEventLoop(20);
    EXPECT_FALSE(
        platform::objectFromVariant(viewModel->valueForKey(QStringLiteral("colorViewModel"))));
}

// Takes one group through filling, reordering and removal. The member list follows at once, with
// notices that say where it changed, while the selected member's view model lags behind by a
// run-loop turn.
TEST(RasterizerGroupViewModel, TheSelectedMemberAndTheMemberListFollowTheGroup)
{
    RasterizerDocument scene;
    const auto group = scene.make<KPLRasterizerGroup>();
    const auto viewModel =
        VRNKPLRasterizerViewModel::viewModelForRasterizer<VRNKPLRasterizerGroupViewModel>(group);
    // Empty: nothing selected, nothing scheduled.
    EXPECT_FALSE(viewModel->selectedRasterizer());
    EXPECT_EQ(viewModel->selectedRasterizerViewModel(), nullptr);
    // Checked after the read above, because it is a read that would schedule the rebuild. An empty
    // group has nothing to build.
    EXPECT_FALSE(viewModel->isSelectedRasterizerViewModelRebuildScheduled());
    EXPECT_TRUE(viewModel->rasterizerViewModels().isEmpty());

    // One recorder serves both keys, so the checks below pick out notices by key path and do not
    // go by the total.
    NoticeRecorder notices;
    viewModel->addObserver(&notices, QStringLiteral("rasterizerViewModels"));
    viewModel->addObserver(&notices, QStringLiteral("selectedRasterizerViewModel"));
    const auto zigzag = scene.make<KPLZigZagStrokeRasterizer>();
    const auto shadow = scene.make<KPLShadowRasterizer>();
    const auto nested = scene.make<KPLRasterizerGroup>();
    group->addRasterizer(zigzag);
    group->addRasterizer(nested);
    // The list grows from zigzag to zigzag, nested and then, with the insertion at 1, to zigzag,
    // shadow, nested. The indexes announced are therefore 0, 1, 1, the last pushing nested on to
    // 2.
    group->insertRasterizer(shadow, 1);

    // Each member came in at its index, as a view model of its own class.
    QList<qint64> inserted;
    for (const Notice &notice : notices.notices)
        if (notice.keyPath == QLatin1String("rasterizerViewModels")) {
            EXPECT_EQ(notice.kind, platform::KeyValueChangeKind::Insertion);
            inserted.append(notice.indexes.firstIndex());
        }
    EXPECT_EQ(inserted, (QList<qint64>{0, 1, 1}));
    // Kept for the rest of the test: after the exchange and the removal the list is compared with
    // these very objects, which shows that members keep their view models.
    const QList<platform::ObjectPtr> items = viewModel->rasterizerViewModels();
    ASSERT_EQ(items.size(), 3);
    const QStringList expected = {QStringLiteral("VRNKPLZigZagStrokeRasterizerViewModel"),
                                  QStringLiteral("VRNKPLShadowRasterizerViewModel"),
                                  QStringLiteral("VRNKPLRasterizerGroupViewModel")};
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->className(), expected[i]) << i;

    // The selected member's view model a turn after the first read.
    EXPECT_EQ(viewModel->selectedRasterizer(), zigzag);
    // No member was chosen explicitly; the first one counts as selected. The rasterizer itself is
    // known at once, and just its view model has to wait.
    EXPECT_EQ(viewModel->selectedRasterizerViewModel(), nullptr);
    EXPECT_TRUE(viewModel->isSelectedRasterizerViewModelRebuildScheduled());
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return viewModel->selectedRasterizerViewModel() != nullptr; }));
    const auto selected = viewModel->selectedRasterizerViewModel();
    EXPECT_TRUE(std::dynamic_pointer_cast<VRNKPLZigZagStrokeRasterizerViewModel>(selected));
    EXPECT_EQ(selected->rasterizer(), zigzag);
    EXPECT_EQ(viewModel->selectedRasterizerViewModel(), selected);

    // A new order: the list announced anew, each member keeping its view
    // model; the new first member selected a turn later.
    notices.notices.clear();
    // Swaps the two ends: zigzag, shadow, nested becomes nested, shadow, zigzag. The shadow stays
    // at 1, which is the index its removal must report later.
    group->exchangeObjectAtIndex(0, 2);
    EXPECT_EQ(notices.count(QStringLiteral("rasterizerViewModels")), 1);
    EXPECT_EQ(firstNoticeFor(notices, QStringLiteral("rasterizerViewModels")).kind,
              platform::KeyValueChangeKind::Setting);
    EXPECT_EQ(viewModel->rasterizerViewModels(),
              (QList<platform::ObjectPtr>{items[2], items[1], items[0]}));
    // The list has already turned round, yet the selected view model is still the one for zigzag.
    // The two are out of step until the event loop has run.
    EXPECT_EQ(viewModel->selectedRasterizerViewModel(), selected);
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return viewModel->selectedRasterizerViewModel() != selected; }));
    EXPECT_TRUE(std::dynamic_pointer_cast<VRNKPLRasterizerGroupViewModel>(
        viewModel->selectedRasterizerViewModel()));
    EXPECT_EQ(viewModel->selectedRasterizerViewModel()->rasterizer(), nested);

    // Removing a member removes its view model at its index.
    notices.notices.clear();
    // The group is handed a bare pointer; the local shared pointer keeps the shadow alive beyond
    // its removal.
    group->removeRasterizer(shadow.get());
    ASSERT_EQ(notices.count(QStringLiteral("rasterizerViewModels")), 1);
    const Notice removal = firstNoticeFor(notices, QStringLiteral("rasterizerViewModels"));
    EXPECT_EQ(removal.kind, platform::KeyValueChangeKind::Removal);
    EXPECT_EQ(removal.indexes.firstIndex(), 1);
    EXPECT_EQ(viewModel->rasterizerViewModels(), (QList<platform::ObjectPtr>{items[2], items[0]}));
    // Both registrations have to go before the end of the test: the recorder is declared after the
    // view model and so is destroyed before it.
    viewModel->removeObserver(&notices, QStringLiteral("rasterizerViewModels"));
    viewModel->removeObserver(&notices, QStringLiteral("selectedRasterizerViewModel"));
}

TEST(RasterizerGroupViewModel, ThePathTextGroupOffersItsStrokeAndItsText)
{
    RasterizerDocument scene;
    const auto group = scene.make<KPLRasterizerGroup>();
    const auto stroke = scene.make<KPLStrokeRasterizer>();
    const auto text = scene.make<KPLPathTextRasterizer>();
    group->addRasterizer(stroke);
    group->addRasterizer(text);
    // The view model class is named here by the caller. The model is an ordinary
    // KPLRasterizerGroup, for which the class lookup gives VRNKPLRasterizerGroupViewModel, so a
    // path text group has to be asked for.
    const auto viewModel =
        VRNKPLRasterizerViewModel::viewModelForRasterizer<VRNKPLPathTextRasterizerGroupViewModel>(
            group);
    EXPECT_EQ(
        platform::objectFromVariant(viewModel->valueForKey(QStringLiteral("strokeRasterizer"))),
        stroke);
    EXPECT_EQ(
        platform::objectFromVariant(viewModel->valueForKey(QStringLiteral("pathTextRasterizer"))),
        text);
    // These two reads give nothing yet, but they ask for both children, so one wait is enough for
    // the pair.
    EXPECT_EQ(viewModel->strokeRasterizerViewModel(), nullptr);
    EXPECT_EQ(viewModel->pathTextRasterizerViewModel(), nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return viewModel->strokeRasterizerViewModel() && viewModel->pathTextRasterizerViewModel();
    }));
    EXPECT_EQ(viewModel->strokeRasterizerViewModel()->rasterizer(), stroke);
    EXPECT_EQ(viewModel->pathTextRasterizerViewModel()->rasterizer(), text);
    // The child is no copy: a text written through it ends up in the group's own member.
    ASSERT_TRUE(scene.step([&] {
        viewModel->pathTextRasterizerViewModel()->setValueForKey(QStringLiteral("Hello"),
                                                                 QStringLiteral("textString"));
    }));
    EXPECT_EQ(text->textString(), QStringLiteral("Hello"));
}

// First follows a key path of four view models down to a colour, then replaces the rasterizer
// group of two kinds of style and undoes it.
TEST(RasterizerGroupViewModel, AShadowStyleReachesItsEffectColourLevelByLevel)
{
    RasterizerDocument scene;
    const auto shadowStyle = scene.make<KPLShadow>();
    // Walks the model down to the member whose colour is set. Each step is asserted because the
    // next one dereferences it.
    const auto fill = std::dynamic_pointer_cast<KPLShadowFillStyle>(shadowStyle->shadowFillStyle());
    ASSERT_TRUE(fill);
    const auto group = fill->rasterizerGroup();
    ASSERT_TRUE(group);
    const auto member = std::dynamic_pointer_cast<KPLShadowRasterizer>(group->firstRasterizer());
    ASSERT_TRUE(member);
    const auto red =
        KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), scene.model());
    member->setColorStyle(red);

    const auto viewModel =
        VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLShadowStyleViewModel>(shadowStyle);
    // Each of the four keys names a child that arrives late, and a level can be asked for its own
    // child only once it exists itself.
    const QString path = QStringLiteral(
        "shadowFillStyleViewModel.rasterizerGroupViewModel.selectedRasterizerViewModel."
        "colorViewModel");
    NoticeRecorder notices;
    viewModel->addObserver(&notices, path);
    EXPECT_FALSE(platform::objectFromVariant(viewModel->valueForKeyPath(path)));
    // Each try reads the path again from the top and gets one level further as the children
    // arrive, so the loop may have to turn several times before a colour comes out.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return platform::objectFromVariant(viewModel->valueForKeyPath(path)) != nullptr; }));
    // One notice per level: fill style, group, member, colour.
    EXPECT_GE(notices.count(path), 4);
    const auto color =
        platform::objectFromVariant<VRNKPLColorViewModel>(viewModel->valueForKeyPath(path));
    ASSERT_TRUE(color);
    EXPECT_EQ(color->style(), red);
    const auto groupViewModel = viewModel->shadowFillStyleViewModel()->rasterizerGroupViewModel();
    ASSERT_TRUE(groupViewModel);
    EXPECT_EQ(groupViewModel->rasterizer(), group);
    // The same path with colorStyle at its end gives the model's colour itself, not a view model
    // around it.
    EXPECT_EQ(platform::objectFromVariant(viewModel->valueForKeyPath(
                  QStringLiteral("shadowFillStyleViewModel.rasterizerGroupViewModel."
                                 "selectedRasterizerViewModel.colorStyle"))),
              red);
    viewModel->removeObserver(&notices, path);

    // A new group for a line stroke or shadow fill style: one undo step, and
    // the group view model follows.
    const auto lineStroke = scene.make<KPLLineStrokeStyle>();
    // Held by their base classes, so that the line stroke style and the shadow fill style can go
    // through the same checks.
    struct GroupCase
    {
        std::shared_ptr<KPLRasterizerGroupStyle> style;
        std::shared_ptr<VRNKPLGenericStyleViewModel> viewModel;
        KPLRasterizerGroupPtr newGroup;
    };
    // The fill style's view model is the child already built for the key path above, while the
    // line stroke's is new. The wait at the start of each round covers both.
    const QList<GroupCase> groupCases = {
        {lineStroke,
         VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLLineStrokeStyleViewModel>(lineStroke),
         KPLRasterizerGroup::defaultStrokeGroupForDocument(scene.model())},
        {fill, viewModel->shadowFillStyleViewModel(),
         KPLRasterizerGroup::defaultShadowGroupForDocument(scene.model())},
    };
    const QString groupKey = QStringLiteral("rasterizerGroupViewModel");
    for (const GroupCase &c : groupCases) {
        SCOPED_TRACE(c.style->className().toStdString());
        ASSERT_TRUE(c.viewModel);
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return c.viewModel->childViewModel(groupKey) != nullptr; }));
        const auto oldGroupViewModel =
            c.viewModel->childViewModel<VRNKPLRasterizerGroupViewModel>(groupKey);
        ASSERT_TRUE(oldGroupViewModel);
        // Remembered before the write, as it is what the style must have again after undo.
        const auto oldGroup = c.style->rasterizerGroup();
        EXPECT_EQ(oldGroupViewModel->rasterizer(), oldGroup);
        ASSERT_TRUE(scene.step([&] {
            c.viewModel->setValueForKey(platform::toVariant(c.newGroup),
                                        QStringLiteral("rasterizerGroup"));
        }));
        EXPECT_EQ(c.style->rasterizerGroup(), c.newGroup);
        EXPECT_EQ(c.viewModel->childViewModel(groupKey), oldGroupViewModel);
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return c.viewModel->childViewModel(groupKey) != oldGroupViewModel; }));
        EXPECT_EQ(
            c.viewModel->childViewModel<VRNKPLRasterizerGroupViewModel>(groupKey)->rasterizer(),
            c.newGroup);
        // Something that is no group changes nothing.
        ASSERT_TRUE(scene.step([&] {
            c.viewModel->setValueForKey(platform::toVariant(lineStroke),
                                        QStringLiteral("rasterizerGroup"));
        }));
        // The value offered was a line stroke style. The write is dropped quietly: the step still
        // succeeds and the style keeps its new group.
        EXPECT_EQ(c.style->rasterizerGroup(), c.newGroup);
        // Empties the history completely, so the next round begins without steps from this one.
        while (scene.undo()->canUndo())
            scene.undo()->undo();
        EXPECT_EQ(c.style->rasterizerGroup(), oldGroup);
    }
}
