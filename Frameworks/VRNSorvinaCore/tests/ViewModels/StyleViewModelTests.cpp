// The view-model base as the style view models use it: classes found by
// name in the class registry, values read through to the style, every
// write one undoable command whose failure reaches the caller, the
// overridden " (+)" name kept out of the model, children that arrive one
// run-loop turn later, and the manager's style list mirrored index by index.

#include "DocumentTestSupport.h"
#include "KeyValueNotices.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "ViewModels/VRNKPLGenericStyleManagerViewModel/VRNKPLGenericStyleManagerViewModel.h"
#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"
#include "ViewModels/VRNViewModelChild/VRNViewModelChild.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "Foundation/UndoManager.h"
#include "LogCapture.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"
#include "Runtime/IndexSet.h"
#include "Runtime/Log.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

using testsupport::LogCapture;

// A document with named character styles in its manager (distinct sizes,
// so the manager keeps them apart).
struct StyledDocument
{
    // Members are destroyed in reverse order, so the manager and the document go before the domain
    // scope that made the document.
    TestDomainScope domains;
    VRNDocumentPtr document = domains.makeDocument();
    std::shared_ptr<KPLTextStyleManager> manager;

    // Size and name are set before the manager sees the style, so it judges the finished values.
    // Tests call this outside step(), and such setup leaves no undo step:
    // ReadsThroughAndEachWriteIsOneUndoableCommand finds the stack empty after undoing just its
    // own three writes.
    std::shared_ptr<KPLTextStyle> addStyle(const QString &name, double size)
    {
        auto style = KPLObject::createForDocument<KPLTextStyle>(document->model());
        style->setFontPointSize(size);
        style->setName(name);
        manager->addStyle(style);
        return style;
    }
    // The manager is emptied of the styles a new document brings, so that the indexes, counts and
    // name clashes in the tests depend on the styles added here alone.
    StyledDocument()
    {
        manager = document->model()->textStyleManager();
        for (const auto &style : manager->styles())
            manager->removeStyleIdenticalTo(style.get());
    }
    // The work runs inside one document step. The callback returns true whatever the work did, so
    // a refused write does not show in the result; a test has to check the write's own return
    // value or error.
    bool step(const std::function<void()> &work)
    {
        return TestDomainScope::step(document, [&](platform::Error *) {
            work();
            return true;
        });
    }
};

// A view model whose property names a key its model does not have: the
// document refuses the write.
class MisnamedStyleViewModel : public VRNKPLGenericStyleViewModel
{
    // The class adds no code of its own. Its one extra property, "misnamed", comes from the
    // registration below.
    PLATFORM_OBJECT(MisnamedStyleViewModel, VRNKPLGenericStyleViewModel)
};

// A model with one link, and its view model with the link's child.
class Swatch : public platform::Object
{
    PLATFORM_OBJECT(Swatch, platform::Object)
    KPLGenericStylePtr style() const { return m_style; }
    // The notice sent under "style" is what lets a dependent key path such as "swatch.style"
    // follow the link. Storing m_style without it would leave observers of the view model's child
    // unaware of a new style.
    void setStyle(const KPLGenericStylePtr &style)
    {
        setValueNotifying(m_style, style, QStringLiteral("style"));
    }

private:
    KPLGenericStylePtr m_style;
};

class SwatchViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(SwatchViewModel, VRNViewModel)
    std::shared_ptr<Swatch> swatch;
    // Counts how often the child was really built, which shows whether repeated reads share one
    // rebuild. It is mutable because the builder runs from a const getter.
    mutable int built = 0;
    platform::ObjectPtr modelObject() const override { return swatch; }
    // The child helper gets the owner, the key to announce, a reader for the current link and a
    // builder for a new child. The reader holds its own reference to the swatch and asks for the
    // style when it is called, so a late rebuild sees the current link. The builder holds a bare
    // this, so a queued rebuild must keep this view model alive; the end of the ViewModelChild
    // test checks that.
    std::shared_ptr<VRNKPLGenericStyleViewModel> styleViewModel() const
    {
        return std::static_pointer_cast<VRNKPLGenericStyleViewModel>(m_child.get(
            *this, QStringLiteral("styleViewModel"),
            [model = swatch] { return platform::ObjectPtr(model->style()); },
            [this](const platform::ObjectPtr &style) {
                ++built;
                // The cast turns a link that is not a KPLGenericStyle into null, and
                // viewModelForStyle accepts null by giving a view model without a style.
                return VRNKPLGenericStyleViewModel::viewModelForStyle(
                    std::dynamic_pointer_cast<KPLGenericStyle>(style));
            }));
    }
    // Lets the test ask whether a rebuild is queued without reading the child, since a read could
    // itself queue one.
    const VRNViewModelChild &child() const { return m_child; }

private:
    VRNViewModelChild m_child;
};

// Records the activity hooks.
class HookedViewModel : public VRNViewModel
{
    PLATFORM_OBJECT(HookedViewModel, VRNViewModel)
    QStringList hooks;
    void willBecomeInactive() override { hooks.append(QStringLiteral("will")); }
    void didBecomeActive() override { hooks.append(QStringLiteral("did")); }
};

} // namespace

PLATFORM_DEFINE_CLASS(MisnamedStyleViewModel, [](platform::Class &c) {
    // Reads and writes of "misnamed" are passed to the key "noSuchStyleKey" of the object found
    // under "style". The property itself is valid, so the failure arises in the write to the
    // model, where the error names the model's key.
    VRNViewModel::addReadThroughProperty(c, QStringLiteral("misnamed"), QStringLiteral("style"),
                                         QStringLiteral("noSuchStyleKey"));
})
PLATFORM_DEFINE_CLASS(Swatch, [](platform::Class &c) {
    c.addProperty(QStringLiteral("style"), &Swatch::style, &Swatch::setStyle);
})
PLATFORM_DEFINE_CLASS(SwatchViewModel, [](platform::Class &c) {
    // Registered with a getter and no setter: the child is derived from the link and is not
    // assigned.
    c.addProperty(QStringLiteral("styleViewModel"), &SwatchViewModel::styleViewModel);
    // A change of the swatch's style also counts as a change of the child, so observers are told
    // to read again, and that read is what queues the rebuild.
    c.addKeyPathsAffecting(QStringLiteral("styleViewModel"), {QStringLiteral("swatch.style")});
})
PLATFORM_DEFINE_CLASS(HookedViewModel, [](platform::Class &) {})

TEST(ViewModelBase, ClassesAreFoundByNameInTheRegistryOnly)
{
    EXPECT_EQ(VRNViewModel::viewModelClassForModelClass(KPLGenericStyle::staticClass()),
              &VRNKPLGenericStyleViewModel::staticClass());

    LogCapture log;
    // The name looked up is "VRN" + "Swatch" + "ViewModel". SwatchViewModel is registered above
    // but lacks the prefix, so it does not match: the result is null and one line is logged.
    EXPECT_EQ(VRNViewModel::viewModelClassForModelClass(Swatch::staticClass()), nullptr);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first(), QStringLiteral("VRNViewModel: Cannot create view model class "
                                                  "VRNSwatchViewModel for model class Swatch"));
}

TEST(ViewModelBase, ActivityHooksComeInOrderAndOnlyOnChange)
{
    // A created view model is active already, and its first "did" has been recorded before the
    // test calls setActive.
    auto viewModel = platform::create<HookedViewModel>();
    EXPECT_TRUE(viewModel->isActive());
    EXPECT_EQ(viewModel->hooks, QStringList{QStringLiteral("did")});
    viewModel->hooks.clear();
    // Setting the state it already has runs neither hook.
    viewModel->setActive(true);
    EXPECT_TRUE(viewModel->hooks.isEmpty());
    // Turning it off records "will" and turning it on again records "did", which gives the two
    // entries in that order.
    viewModel->setActive(false);
    viewModel->setActive(true);
    EXPECT_EQ(viewModel->hooks, (QStringList{QStringLiteral("will"), QStringLiteral("did")}));
}

TEST(StyleViewModel, ReadsThroughAndEachWriteIsOneUndoableCommand)
{
    StyledDocument scene;
    ASSERT_TRUE(scene.document);
    const auto style = scene.addStyle(QStringLiteral("Body"), 10);
    const auto viewModel = VRNKPLGenericStyleViewModel::viewModelForStyle(style);
    NoticeRecorder recorder;
    // Nothing below writes labelColor or menuTitle directly. They are observed to show that a
    // write to colorLabelType or name also reaches the keys derived from it.
    for (const char *key : {"name", "colorLabelType", "labelColor", "protected", "menuTitle"})
        viewModel->addObserver(&recorder, QString::fromLatin1(key));

    EXPECT_EQ(viewModel->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Body"));
    EXPECT_TRUE(viewModel->belongsToDocument());

    // Each write is one command: one undo step, heard by observers of the
    // property and of what depends on it.
    ASSERT_TRUE(
        scene.step([&] { viewModel->setValueForKey(3u, QStringLiteral("colorLabelType")); }));
    EXPECT_EQ(style->colorLabelType(), 3u);
    // One write of colorLabelType gives exactly one notice for the derived colour, and the colour
    // read back is the one for label type 3.
    EXPECT_EQ(recorder.count(QStringLiteral("labelColor")), 1);
    EXPECT_TRUE(viewModel->labelColor() == VRNColorLabelColors::getLabelColorForLabelType(3));
    ASSERT_TRUE(scene.step([&] { viewModel->setValueForKey(true, QStringLiteral("protected")); }));
    EXPECT_TRUE(style->isProtected());
    EXPECT_EQ(recorder.count(QStringLiteral("protected")), 1);
    ASSERT_TRUE(scene.step([&] { EXPECT_TRUE(viewModel->setName(QStringLiteral("Text"))); }));
    EXPECT_EQ(style->name(), QStringLiteral("Text"));
    EXPECT_EQ(recorder.count(QStringLiteral("menuTitle")), 1);

    // The value the style holds already makes no command.
    ASSERT_TRUE(
        scene.step([&] { viewModel->setValueForKey(3u, QStringLiteral("colorLabelType")); }));

    // Undo runs backwards through name, protected and colour label. Had the repeated write of 3
    // made a command, the first undo would have taken that one and the name would still be "Text".
    const auto undo = scene.document->undoManager();
    undo->undo();
    EXPECT_EQ(style->name(), QStringLiteral("Body"));
    undo->undo();
    EXPECT_FALSE(style->isProtected());
    // The write gave the first notice and its undo the second, so observers hear undo as they hear
    // an edit.
    EXPECT_EQ(recorder.count(QStringLiteral("protected")), 2);
    undo->undo();
    EXPECT_EQ(style->colorLabelType(), 0u);
    // Three undos empty the stack: one step for each effective write, none for the repeated value.
    EXPECT_FALSE(undo->canUndo());
    // The recorder is declared after the view model and so destroyed before it; it has to be taken
    // off while both exist.
    for (const char *key : {"name", "colorLabelType", "labelColor", "protected", "menuTitle"})
        viewModel->removeObserver(&recorder, QString::fromLatin1(key));
}

TEST(StyleViewModel, TheOverriddenMarkIsShownButNeverWrittenBackAsAName)
{
    StyledDocument scene;
    const auto body = scene.addStyle(QStringLiteral("Body"), 10);
    // This second style is there for the name check below, where "Head" must be refused as taken.
    scene.addStyle(QStringLiteral("Head"), 18);
    const auto viewModel = VRNKPLGenericStyleViewModel::viewModelForStyle(body);
    NoticeRecorder recorder;
    viewModel->addObserver(&recorder, QStringLiteral("name"));
    // The flag changes the name as shown, not the style, yet observers of "name" must hear of it
    // to redraw the mark.
    viewModel->setIsOverridden(true);
    EXPECT_EQ(recorder.count(QStringLiteral("name")), 1);
    EXPECT_EQ(viewModel->name(), QStringLiteral("Body (+)"));

    // A control that shows the name and gives it back unchanged changes
    // nothing.
    ASSERT_TRUE(
        scene.step([&] { viewModel->setValueForKey(viewModel->name(), QStringLiteral("name")); }));
    // The mark is removed before the comparison: "Body (+)" becomes "Body", which the style holds
    // already, so no command is made.
    EXPECT_EQ(body->name(), QStringLiteral("Body"));
    EXPECT_FALSE(scene.document->undoManager()->canUndo());
    // A new name typed over the shown one is stored without the mark.
    ASSERT_TRUE(scene.step([&] { viewModel->setName(QStringLiteral("Main (+)")); }));
    EXPECT_EQ(body->name(), QStringLiteral("Main"));
    // The flag is still set, so the stored "Main" is shown with the mark again.
    EXPECT_EQ(viewModel->name(), QStringLiteral("Main (+)"));
    // An empty name raises an assertion instead of returning false, so callers should ask
    // validateName first, which turns it down quietly.
    EXPECT_THROW(viewModel->setName(QString()), platform::AssertionFailure);
    viewModel->removeObserver(&recorder, QStringLiteral("name"));

    struct Case
    {
        // A variant, because the check must also cope with no value at all and with values that
        // are not strings.
        QVariant proposed;
        bool valid;
    };
    // The number 42 is refused although it would convert to the free name "42", so the type counts
    // and not just the text. At this point the style is named "Main" and still overridden, and a
    // single space passes because names are not trimmed.
    const QList<Case> cases = {
        {QVariant(), false},
        {QVariant(42), false},
        {QString(), false},
        {QStringLiteral("Main (+)"), true}, // the name as shown
        {QStringLiteral("Head"), false},    // another style of the manager
        {QStringLiteral("head"), true},     // names compare case-sensitively
        {QStringLiteral(" "), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(viewModel->validateName(c.proposed), c.valid)
            << c.proposed.toString().toStdString();
    // A style outside any manager takes any name.
    const auto loose = VRNKPLGenericStyleViewModel::viewModelForStyle(
        KPLObject::createForDocument<KPLTextStyle>(nullptr));
    EXPECT_TRUE(loose->validateName(QStringLiteral("Head")));
}

TEST(StyleViewModel, AFailedWriteReachesTheCallerAndChangesNothing)
{
    StyledDocument scene;
    const auto style = scene.addStyle(QStringLiteral("Body"), 10);
    // The template argument picks the view model class to build around the style, here the one
    // with the misnamed property.
    const auto viewModel =
        VRNKPLGenericStyleViewModel::viewModelForStyle<MisnamedStyleViewModel>(style);
    LogCapture log;
    platform::Error error;
    // Starts as true so that the false expected below can only come from the call.
    bool written = true;
    ASSERT_TRUE(scene.step([&] {
        // The step itself still succeeds; the refusal comes back through the return value and the
        // error object.
        written = viewModel->setValueForKeyReportingError(7, QStringLiteral("misnamed"), &error);
    }));
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("noSuchStyleKey")));
    // Exactly one line is logged, so the failure is not reported again on its way up to the
    // caller.
    EXPECT_EQ(
        log.lines().filter(QStringLiteral("Could not set property noSuchStyleKey of ")).size(), 1);
    // A refused write must leave no empty step for the user to undo.
    EXPECT_FALSE(scene.document->undoManager()->canUndo());
    // A good write through the same path reports success.
    ASSERT_TRUE(scene.step([&] {
        // The error object is reused and may still describe the earlier failure, so success is
        // judged by the return value and the style's new value.
        written =
            viewModel->setValueForKeyReportingError(2u, QStringLiteral("colorLabelType"), &error);
    }));
    EXPECT_TRUE(written);
    EXPECT_EQ(style->colorLabelType(), 2u);
}

TEST(StyleViewModel, WithoutAStyleNothingReadsAndNothingIsWritten)
{
    StyledDocument scene;
    const auto empty = VRNKPLGenericStyleViewModel::viewModelForStyle(nullptr);
    // A second view model without a style, made by another route, to compare with the first one.
    const auto other = platform::create<VRNKPLGenericStyleViewModel>();
    LogCapture log;
    ASSERT_TRUE(scene.step([&] {
        // Having no style to write to is not a failure: the call returns true, and nothing is
        // logged or recorded.
        EXPECT_TRUE(empty->setName(QStringLiteral("Any")));
        empty->setValueForKey(4u, QStringLiteral("colorLabelType"));
        empty->setValueForKey(true, QStringLiteral("protected"));
    }));
    // Read by key, a missing style gives an invalid variant and not a default. The typed getters
    // below cannot express that and give an empty name and false.
    for (const char *key :
         {"name", "colorLabelType", "labelColor", "protected", "shortcutDescriptor"})
        EXPECT_FALSE(empty->valueForKey(QString::fromLatin1(key)).isValid()) << key;
    EXPECT_TRUE(empty->name().isEmpty());
    EXPECT_FALSE(empty->isProtected());
    EXPECT_FALSE(empty->belongsToDocument());
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_FALSE(scene.document->undoManager()->canUndo());

    // Equality follows the style; without one only identity counts.
    const auto style = scene.addStyle(QStringLiteral("Body"), 10);
    // Two separate objects around one style. They compare equal and must therefore have equal
    // hashes, or hashed containers would treat them as different.
    const auto first = VRNKPLGenericStyleViewModel::viewModelForStyle(style);
    const auto second = VRNKPLGenericStyleViewModel::viewModelForStyle(style);
    EXPECT_TRUE(first->isEqual(*second));
    EXPECT_EQ(first->hash(), second->hash());
    EXPECT_TRUE(empty->isEqual(*empty));
    EXPECT_FALSE(empty->isEqual(*other));
    // Without a style the hash follows the object too, in line with the equality above.
    EXPECT_NE(empty->hash(), other->hash());
}

TEST(ViewModelChild, ArrivesOneTurnLaterAndIsKeptWhileTheLinkIsTheSameObject)
{
    StyledDocument scene;
    const auto body = scene.addStyle(QStringLiteral("Body"), 10);
    const auto head = scene.addStyle(QStringLiteral("Head"), 18);
    auto swatch = platform::create<Swatch>();
    swatch->setStyle(body);
    auto viewModel = platform::create<SwatchViewModel>();
    // The field is assigned directly and sends no notice, so it is set before the observer is
    // added. It must also be set before the first read, because the link reader uses the swatch
    // without a null check.
    viewModel->swatch = swatch;
    NoticeRecorder recorder;
    viewModel->addObserver(&recorder, QStringLiteral("styleViewModel"));

    // The first reads give nothing and queue one rebuild.
    EXPECT_EQ(viewModel->styleViewModel(), nullptr);
    // The second read finds a rebuild queued and adds none, which the build count of 1 below
    // confirms.
    EXPECT_EQ(viewModel->styleViewModel(), nullptr);
    EXPECT_TRUE(viewModel->child().isRebuildScheduled());
    EXPECT_EQ(recorder.count(QStringLiteral("styleViewModel")), 0);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !viewModel->child().isRebuildScheduled(); }));
    // The wait above ends as soon as the flag clears. Spinning a little longer gives a surplus
    // rebuild the chance to run and be counted.
    testsupport::spinEventLoop(20);
    EXPECT_EQ(viewModel->built, 1);
    EXPECT_EQ(recorder.count(QStringLiteral("styleViewModel")), 1);
    const auto child = viewModel->styleViewModel();
    ASSERT_TRUE(child);
    EXPECT_EQ(child->style(), body);
    // Kept while the link is the very same style.
    EXPECT_EQ(viewModel->styleViewModel(), child);
    // A read that finds the link unchanged must not queue a rebuild; otherwise each notice would
    // lead to a read and each read to another notice.
    EXPECT_FALSE(viewModel->child().isRebuildScheduled());

    // Another style: the old child once more, then the new one a turn later.
    swatch->setStyle(head);
    // Taken after the style was set, because that change can itself send a notice through the
    // dependent key path. The difference checked below is then the rebuild's own notice.
    const int noticesBefore = recorder.count(QStringLiteral("styleViewModel"));
    // Until the rebuild has run, readers get the previous child and not null, so a view does not
    // go blank for a turn.
    EXPECT_EQ(viewModel->styleViewModel(), child);
    EXPECT_EQ(viewModel->styleViewModel(), child);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !viewModel->child().isRebuildScheduled(); }));
    EXPECT_EQ(viewModel->built, 2);
    EXPECT_EQ(recorder.count(QStringLiteral("styleViewModel")), noticesBefore + 1);
    EXPECT_EQ(viewModel->styleViewModel()->style(), head);

    // A queued rebuild keeps its view model alive until it has run.
    swatch->setStyle(body);
    viewModel->removeObserver(&recorder, QStringLiteral("styleViewModel"));
    // The weak pointer watches the lifetime. The next read queues a rebuild and reset() drops the
    // test's own reference, so what still holds the view model is the queued work. It expires once
    // that work has run, which shows that the child helper leaves no lasting cycle.
    std::weak_ptr<SwatchViewModel> weak = viewModel;
    viewModel->styleViewModel();
    viewModel.reset();
    EXPECT_FALSE(weak.expired());
    ASSERT_TRUE(testsupport::spinUntil([&] { return weak.expired(); }));
}

TEST(StyleManagerViewModel, MirrorsTheStylesAtTheChangedIndexes)
{
    StyledDocument scene;
    QList<std::shared_ptr<KPLTextStyle>> styles;
    for (int i = 0; i < 3; ++i)
        styles.append(scene.addStyle(QStringLiteral("S%1").arg(i), 10 + i));
    const auto viewModel =
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager(scene.manager);
    // The styles behind the view models, in list order. Compared with managed() below by pointer,
    // so equality means the same style objects in the same places.
    const auto wrapped = [&] {
        QList<KPLGenericStylePtr> list;
        for (qsizetype i = 0; i < viewModel->styleViewModels().size(); ++i)
            list.append(viewModel->styleViewModelAt(i)->style());
        return list;
    };
    const auto managed = [&] {
        QList<KPLGenericStylePtr> list;
        for (const auto &style : scene.manager->styles())
            list.append(style);
        return list;
    };
    EXPECT_EQ(wrapped(), managed());
    NoticeRecorder recorder;
    viewModel->addObserver(&recorder, QStringLiteral("styleViewModels"));

    // One change to the manager, with the kind and the indexes that observers of the view model
    // list must be told.
    struct Step
    {
        const char *what;
        std::function<void()> change;
        platform::KeyValueChangeKind kind;
        platform::IndexSet indexes;
    };
    // An index set made from one number holds that index, so this becomes the set of 0 and 2.
    platform::IndexSet ends(0);
    ends.add(2);
    // The steps build on each other. From a, b, c the insertion of n gives a, n, b, c; the removal
    // leaves n, b, c; the exchange gives c, b, n. Index 2 in the last step therefore depends on
    // the earlier two, and the steps cannot be reordered freely.
    const QList<Step> steps = {
        {"insert at 1",
         [&] {
             auto style = KPLObject::createForDocument<KPLTextStyle>(scene.document->model());
             style->setFontPointSize(30);
             scene.manager->insertObjectInStylesAtIndex(style, 1);
         },
         platform::KeyValueChangeKind::Insertion, platform::IndexSet(1)},
        {"remove at 0", [&] { scene.manager->removeObjectFromStylesAtIndex(0); },
         platform::KeyValueChangeKind::Removal, platform::IndexSet(0)},
        {"exchange 0 and 2", [&] { scene.manager->exchangeStyleAtIndex(0, 2); },
         platform::KeyValueChangeKind::Replacement, ends},
    };
    for (const Step &step : steps) {
        recorder.notices.clear();
        // A copy of the list, which also keeps the old view models alive for the comparison below.
        const QList<platform::ObjectPtr> before = viewModel->styleViewModels();
        step.change();
        // Must be an assertion that stops the test, because the lines after it read the first
        // notice.
        ASSERT_EQ(recorder.notices.size(), 1) << step.what;
        EXPECT_EQ(recorder.notices.first().kind, step.kind) << step.what;
        EXPECT_TRUE(recorder.notices.first().indexes == step.indexes) << step.what;
        EXPECT_EQ(wrapped(), managed()) << step.what;
        // Items at indexes the change did not name are the same view models.
        for (const platform::ObjectPtr &item : viewModel->styleViewModels()) {
            ASSERT_TRUE(std::dynamic_pointer_cast<VRNKPLGenericStyleViewModel>(item)) << step.what;
            // After a removal nothing new is needed, so each item left must come from the old
            // list. An insertion rightly brings an item that was not there before.
            if (step.kind == platform::KeyValueChangeKind::Removal) {
                EXPECT_TRUE(before.contains(item)) << step.what;
            }
        }
    }

    // The list's own exchange swaps the view models only, as one
    // replacement of both indexes.
    recorder.notices.clear();
    // The manager's order is kept for comparison, since the next exchange must leave it alone.
    const QList<KPLGenericStylePtr> model = managed();
    const platform::ObjectPtr first = viewModel->styleViewModels().at(0);
    // Afterwards the view models at 0 and 2 no longer stand at their styles' indexes in the
    // manager, so wrapped() and managed() must not be compared from here on.
    viewModel->mutableArrayOfStyleViewModels().exchange(0, 2);
    ASSERT_EQ(recorder.notices.size(), 1);
    EXPECT_EQ(recorder.notices.first().kind, platform::KeyValueChangeKind::Replacement);
    EXPECT_TRUE(recorder.notices.first().indexes == ends);
    EXPECT_EQ(viewModel->styleViewModels().at(2), first);
    EXPECT_EQ(managed(), model);
    // Removing an item that is not in the list does nothing.
    recorder.notices.clear();
    // Removal goes by identity. This view model has just been made, so it cannot be an item of the
    // list, whichever style it wraps.
    const auto stranger = VRNKPLGenericStyleViewModel::viewModelForStyle(styles.first());
    viewModel->mutableArrayOfStyleViewModels().removeIdenticalTo(stranger.get());
    EXPECT_TRUE(recorder.notices.isEmpty());
    // Three styles plus one inserted less one removed; neither the exchanges nor the failed
    // removal change the count.
    EXPECT_EQ(viewModel->valueForKeyPath(QStringLiteral("styleViewModels.@count")).toInt(), 3);
    viewModel->removeObserver(&recorder, QStringLiteral("styleViewModels"));
}
