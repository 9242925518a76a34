/*
 * Applies long random sequences of frame, piping, cut, page and layer commands to a small document
 * and checks the chains after every step. RandomPipingRun owns the document and the random source;
 * step() picks one command from the model's present state, and consistent() then examines the
 * pipes of all frames found in the model. When a run is over, undoing everything must give the
 * starting archive and redoing everything the final one. The runs are seeded, so a failing step
 * can be repeated.
 */
#include "ContentFixtures.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModelCommands/DocumentLayers/VRNNewDocumentLayerCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationCutPipeCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationsPipingCmd.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"

#include "Commands/ApplicationCommands.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"

#include <gtest/gtest.h>

#include <random>

using namespace coretests;

namespace {

// Without a registered master element class, no frame counts as a master element.
bool isMasterElementOnLayer(const KPLShapeRepresentation &frame)
{
    const platform::Class *masterElement = KPLPageContainerLayer::masterElementClass();
    return masterElement && frame.isKindOf(*masterElement);
}

// Random frame, pipe, cut, page and layer commands on the text frames of a
// document's pages, each one undo step.
class RandomPipingRun
{
public:
    explicit RandomPipingRun(unsigned seed) : m_random(seed)
    {
        // Document, model and pages have to be set in this order before placeDirectly() is called,
        // which reaches the layers through them.
        m_document = m_scope.makeDocument(defaultDocumentSettings(4));
        m_model = m_document->model();
        m_pages = std::dynamic_pointer_cast<KPLPageLayoutManager>(m_model->layoutPageManager());
        // Eight frames in all, two for each page: one with a text such as "page 2" and one empty.
        for (qint64 page = 0; page < 4; ++page)
            for (int i = 0; i < 2; ++i)
                placeDirectly(page, i == 0 ? QStringLiteral("page %1").arg(page) : QString());
        const QList<KPLShapeRepresentationPtr> all = frames();
        // One link is made by hand, so the run begins with a chain of two members and not only
        // with single frames.
        all.at(0)->contentRepresentation()->pipeTo(all.at(2)->contentRepresentation(), nullptr,
                                                   nullptr, nullptr, nullptr);
        // The setup is taken out of the history, so undoAll() stops at exactly this state.
        m_document->undoManager()->removeAllActions();
    }
    // Recorded actions are released while the document and the scope are still there, since this
    // body runs before the members are destroyed.
    ~RandomPipingRun() { m_document->undoManager()->removeAllActions(); }

    QByteArray archive() const
    {
        return VRNKeyedArchiver::archivedDataWithRootObject(m_model, m_document);
    }

    // The frames standing on the document layers of every spread.
    QList<KPLShapeRepresentationPtr> frames() const
    {
        // Collected from the model on each call, so frames removed or brought back by a command or
        // an undo are taken into account. Items that are not shapes and master elements are left
        // out.
        QList<KPLShapeRepresentationPtr> result;
        for (const auto &spread : m_pages->pageContainerRepresentations())
            for (const auto &layer :
                 spread->pageContainer()->containerLayerRepresentationsOfDocumentLayers())
                if (const auto container = layer->pageContainerLayer())
                    for (const KPLRepresentationPtr &item : container->subRepresentations())
                        if (auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(item);
                            frame && !isMasterElementOnLayer(*frame))
                            result.append(frame);
        return result;
    }

    // Every text frame has a pipe; every pipe's members are one chain of
    // frames that stand in the document.
    ::testing::AssertionResult consistent() const
    {
        const QList<KPLShapeRepresentationPtr> all = frames();
        // All contents are gathered before any chain is checked, because a chain may lead to a
        // frame that comes later in the list.
        QSet<const KPLContentRepresentation *> inModel;
        for (const auto &frame : all)
            if (const auto content = frame->contentRepresentation())
                inModel.insert(content.get());
        for (const auto &frame : all) {
            const auto content = frame->contentRepresentation();
            // Frames without content, or with content that cannot be piped, have no chain to
            // check.
            if (!content || !content->isPipeable())
                continue;
            const auto pipe = content->contentPipe();
            if (!pipe)
                return ::testing::AssertionFailure() << "a text frame without pipe";
            const auto members = pipe->pipedContentRepresentations();
            for (qsizetype i = 0; i < members.size(); ++i) {
                // Both directions are compared with the pipe's own order, so a link changed on one
                // side only is found.
                if (members[i]->contentPipe() != pipe ||
                    members[i]->prevInPipe() != (i > 0 ? members[i - 1] : nullptr) ||
                    members[i]->nextInPipe() != (i + 1 < members.size() ? members[i + 1] : nullptr))
                    return ::testing::AssertionFailure() << "a broken chain";
                // Catches a frame that was removed, or went with its page, but is still a member
                // of a pipe.
                if (!inModel.contains(members[i].get()))
                    return ::testing::AssertionFailure() << "a chain reaches out of the model";
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Tells whether the command ran. False is normal, for a refusal or when there is no frame to
    // choose.
    bool step()
    {
        const QList<KPLShapeRepresentationPtr> all = frames();
        // The empty list is handled first, as pick(0) would ask for a number from 0 to -1.
        const auto anyFrame = [&]() -> KPLShapeRepresentationPtr {
            return all.isEmpty() ? nullptr : all.at(pick(int(all.size())));
        };
        const QList<KPLPageRepresentationPtr> pages = m_pages->pageRepresentations();
        // Piping has two of the eight numbers and each other kind one; 7 ends up in the default
        // branch.
        switch (pick(8)) {
        case 0: { // a new text frame on a page
            const auto page = pages.at(pick(int(pages.size())));
            const auto frame =
                textFrameOn(page, pick(2) ? QStringLiteral("new %1").arg(pick(9)) : QString());
            return process<VRNAddSubRepresentationCmd>([&](auto &c, auto *e) {
                return c.prepareWithDestination(layerOf(page), frame, e);
            });
        }
        case 1: { // a frame removed
            const auto frame = anyFrame();
            return frame && process<VRNRemoveSubRepresentationCmd>([&](auto &c, auto *e) {
                       const auto layer = KPLPageContainerLayer::pageContainerLayerOfObject(*frame);
                       // The removal names the frame by its position in its layer, so the layer is
                       // found first and the index looked up in it.
                       return layer &&
                              c.prepareWithDestination(
                                  layer, VRNRepresentationContainer(layer).indexOf(frame.get()),
                                  true, e);
                   });
        }
        case 2:
        case 3: { // two frames piped
            // The two choices are independent and can hit the same frame or two members of one
            // chain.
            const auto source = anyFrame();
            const auto destination = anyFrame();
            return source && destination &&
                   process<VRNShapeRepresentationsPipingCmd>([&](auto &c, auto *e) {
                       return c.prepareWithSource(source, destination, e);
                   });
        }
        case 4: { // a chain cut
            const auto at = anyFrame();
            return at && process<VRNShapeRepresentationCutPipeCmd>([&](auto &c, auto *e) {
                       return pick(2) ? c.prepareToCutAfter(at, e)
                                      : c.prepareToCutBefore(at, pick(2), e);
                   });
        }
        case 5: // new pages
            // Adds one or two pages. The place runs from 0 up to the number of pages, so with four
            // pages a 4 appends at the end.
            return process<VRNNewPageCmd>([&](auto &c, auto *e) {
                return c.prepareWithPageLayoutManager(m_pages, 1 + pick(2),
                                                      pick(int(pages.size()) + 1),
                                                      KPLPageFormat::defaultFormat(), nullptr, e);
            });
        case 6: { // pages deleted or moved
            // Each page is chosen with a chance of one in three, so the list can be empty or hold
            // all pages.
            QList<KPLPageRepresentationPtr> chosen;
            for (const auto &page : pages)
                if (pick(3) == 0)
                    chosen.append(page);
            // Deleting and moving are equally likely and work on the same choice of pages.
            if (pick(2))
                return process<VRNDeletePageCmd>([&](auto &c, auto *e) {
                    return c.prepareWithPageLayoutManager(m_pages, chosen, e);
                });
            return process<VRNMovePageCmd>([&](auto &c, auto *e) {
                return c.prepareWithPageLayoutManager(m_pages, chosen, pick(int(pages.size()) + 1),
                                                      e);
            });
        }
        // Layers are added but not deleted in these runs.
        default: // a new document layer
            return process<VRNNewDocumentLayerCmd>([&](auto &c, auto *e) {
                return c.prepareWithDocumentModel(m_model, QStringLiteral("Layer"), e);
            });
        }
    }

    // The number of steps is returned so that the test can compare it with what redoAll() replays.
    int undoAll()
    {
        int steps = 0;
        while (m_document->undoManager()->canUndo()) {
            m_document->undoManager()->undo();
            ++steps;
        }
        return steps;
    }
    int redoAll()
    {
        int steps = 0;
        while (m_document->undoManager()->canRedo()) {
            m_document->undoManager()->redo();
            ++steps;
        }
        return steps;
    }

private:
    // count must be at least 1; the result lies between 0 and count - 1.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }

    // T is the command class. The command is created from T::staticClass(), so the cast to T in
    // the callback is valid, and preparing and running it form one undo step.
    template <typename T> bool process(const std::function<bool(T &, platform::Error *)> &prepare)
    {
        return TestDomainScope::step(m_document, [&](platform::Error *error) {
            return VRNAppKit::createAndProcessCommandOfClass(
                T::staticClass(),
                [&](const VRNCommandPtr &command, platform::Error *e) {
                    return prepare(static_cast<T &>(*command), e);
                },
                error);
        });
    }

    // New frames go to the first document layer of the page's spread, whereas frames() looks
    // through all of them.
    KPLPageContainerLayerPtr layerOf(const KPLPageRepresentationPtr &page) const
    {
        const auto spread = KPLPageContainer::pageContainerOfObject(*page);
        return spread->containerLayerRepresentationsOfDocumentLayers()
            .first()
            ->pageContainerLayer();
    }

    // A frame on the page (at a spot of its own) showing the text, not placed.
    KPLShapeRepresentationPtr textFrameOn(const KPLPageRepresentationPtr &page, const QString &text)
    {
        const platform::Rect bounds = page->transformedBounds();
        auto frame = platform::create<KPLShapeRepresentation>();
        frame->initWithBounds({-20, -20, 40, 40}, nullptr, nullptr);
        // pick(100) - 50 lies between -50 and 49, so the frame's centre stays near the middle of
        // the page and frames may overlap.
        frame->translateTo({bounds.midX() + pick(100) - 50, bounds.midY() + pick(100) - 50},
                           KPLTransformMode::Carry);
        frame->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
            KPLContent::contentOfContentType(m_stringType, text, platform::TypePlainText, {}),
            frame.get()));
        return frame;
    }

    // Used for the setup only: the frame goes into the layer without a command.
    void placeDirectly(qint64 pageIndex, const QString &text)
    {
        const auto page = m_pages->pageRepresentations().at(pageIndex);
        layerOf(page)->addSubRepresentation(textFrameOn(page, text));
    }

    // Declared first and so destroyed last, after the document it made.
    TestDomainScope m_scope;
    std::mt19937 m_random;
    // Initialised before the constructor's body runs, which is needed because that body already
    // creates text frames.
    std::shared_ptr<KPLContentType> m_stringType = testStringType();
    VRNDocumentPtr m_document;
    std::shared_ptr<KPLDoc> m_model;
    KPLPageLayoutManagerPtr m_pages;
};

} // namespace

TEST(RandomPiping, EveryPipeStaysOneChainAndUndoingAllRestoresTheDocument)
{
    // Each seed gets a document of its own, so the runs do not influence one another.
    for (const unsigned seed : {5u, 21u, 2027u, 3u, 9u}) {
        RandomPipingRun run(seed);
        ASSERT_TRUE(run.consistent());
        const QByteArray start = run.archive();
        for (int i = 0; i < 200; ++i) {
            // The result is ignored because refusals are part of the run; the count of undone
            // steps below shows that enough commands took effect.
            run.step();
            // Checked after every step, so a failure names the seed and the command that broke a
            // chain and not just the end of the run.
            ASSERT_TRUE(run.consistent()) << "seed " << seed << " step " << i;
        }
        const QByteArray end = run.archive();
        const int undone = run.undoAll();
        // At least 51 of the 200 steps must have left something to undo, or the comparison with
        // the start would say little.
        EXPECT_GT(undone, 50) << "seed " << seed;
        EXPECT_TRUE(run.archive() == start) << "seed " << seed;
        EXPECT_TRUE(run.consistent());
        // Redo has to replay as many steps as were undone; only then is the archive comparable
        // with the one taken at the end of the run.
        EXPECT_EQ(run.redoAll(), undone);
        EXPECT_TRUE(run.archive() == end) << "seed " << seed;
    }
}
