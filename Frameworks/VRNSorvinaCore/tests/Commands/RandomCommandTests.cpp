#include "CommandFixture.h"

#include "DocumentModelCommands/DocumentLayers/VRNDeleteDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNMoveDocumentLayerCmd.h"
#include "DocumentModelCommands/DocumentLayers/VRNNewDocumentLayerCmd.h"
#include "DocumentModelCommands/GradationColors/VRNAddColorStopCmd.h"
#include "DocumentModelCommands/GradationColors/VRNRemoveColorStopCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringForwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringToFrontCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNMoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendBackwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendToBackCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetShapeCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationCutPipeCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationsPipingCmd.h"
#include "DocumentModelCommands/Styles/VRNAddStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNMoveStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNRemoveStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNRenameStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNSortStylesCmd.h"
#include "DocumentModelCommands/Transformations/VRNFlipItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNMoveRelativeCmd.h"
#include "DocumentModelCommands/Transformations/VRNResizeItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNRotateItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNScaleItemCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNAddVectorPathElementCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNCloseVectorPathCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNModifyVectorPathPointsCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNRemoveVectorPathElementCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNReverseVectorPathCmd.h"

#include "ContentFixtures.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModel/KPLGroupFrameTypeHandler/KPLGroupFrameTypeHandler.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/TypeIdentifier.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace commandtests;

namespace {

// Random commands of every kind on a board and a second layer of frames,
// the document's fill styles and a gradation colour.
class RandomRun
{
public:
    // Pages are moved and deleted; with layerChanges layers are added, moved
    // and deleted, without they are only added.
    RandomRun(unsigned seed, bool layerChanges)
        : m_fixture(3), m_random(seed), m_layerChanges(layerChanges)
    {
        m_model = m_fixture.document->model();
        m_pages = std::dynamic_pointer_cast<KPLPageLayoutManager>(m_model->layoutPageManager());
        m_model->documentLayerManager()->documentLayers();
        m_layer = KPLContent::contentWithBounds({0, 0, 600, 400});
        m_layer->setDocumentModel(m_fixture.document->model());
        for (int i = 0; i < 3; ++i)
            m_layer->addSubRepresentation(CommandFixture::square(60 * i + 40, 300, 30));
        m_styles = m_fixture.document->model()->fillStyleManager();
        for (int i = 0; i < 4; ++i) {
            auto style = KPLGenericStyle::createStyleOfClassNamed(m_styles->managedStyleClassName(),
                                                                  m_fixture.document->model());
            style->setName(QStringLiteral("Style %1").arg(i));
            m_styles->insertStyles({style}, platform::IndexSet(m_styles->countOfStyles()));
        }
        m_styles->setIndexOfCurrentStyle(m_styles->countOfStyles() - 1);
        m_gradation = KPLObject::createForDocument<KPLGradationColor>(m_fixture.document->model());
        m_stopColor = m_gradation->colorRepresentations().at(0)->color();
        // Texts in four of the board's frames, the first two one chain.
        for (int i = 0; i < 4; ++i) {
            const KPLShapeRepresentationPtr &frame = m_fixture.frames.at(i);
            frame->setContentRepresentation(
                KPLContentRepresentation::contentRepresentationOfContent(
                    text(i == 1 ? QString() : QStringLiteral("text %1").arg(i)), frame.get()));
        }
        m_fixture.frames.at(0)->contentRepresentation()->pipeTo(
            m_fixture.frames.at(1)->contentRepresentation(), nullptr, nullptr, nullptr, nullptr);
        // A group of the fourth and fifth frame, the fourth's text inside it.
        m_fixture.board->groupShapeRepresentations(
            {m_fixture.frames.at(3), m_fixture.frames.at(4)},
            std::static_pointer_cast<KPLContentType>(
                KPLObjectTypeHandler::createType(KPLGroupFrameTypeHandler::staticClass())),
            KPLShapeRepresentation::staticClass(), 0, nullptr);
        m_fixture.undoManager()->removeAllActions();
    }

    // The archives of the board, the second layer, the styles, the
    // gradation and the document model, in that order.
    QList<QByteArray> archive() const
    {
        return {platform::KeyedArchiver::archivedData(m_fixture.board),
                platform::KeyedArchiver::archivedData(m_layer),
                platform::KeyedArchiver::archivedData(m_styles),
                platform::KeyedArchiver::archivedData(m_gradation),
                VRNKeyedArchiver::archivedDataWithRootObject(m_model, m_fixture.document)};
    }

    // One random command; a refused one must leave no trace.
    void step(int number)
    {
        const QList<QByteArray> before = m_checkRefusals ? archive() : QList<QByteArray>();
        const int undoCountBefore = undoDepth();
        const bool done = runRandomCommand();
        m_done += done ? 1 : 0;
        if (!done && m_checkRefusals) {
            EXPECT_TRUE(archive() == before) << "step " << number;
            EXPECT_EQ(undoDepth(), undoCountBefore) << "step " << number;
        }
        checkConsistency(number);
    }

    void checkConsistency(int number) const
    {
        for (const KPLContentPtr &container : {m_fixture.board, m_layer})
            for (const KPLRepresentationPtr &sub : container->subRepresentations())
                ASSERT_TRUE(sub->isSubObjectOf(container.get())) << "step " << number;
        const qint64 current = m_styles->indexOfCurrentStyle();
        ASSERT_TRUE(current == KPLStyleNotFound || current < m_styles->countOfStyles())
            << "step " << number;
        for (const KPLColorRepresentationPtr &stop : m_gradation->colorRepresentations())
            ASSERT_TRUE(stop->isSubObjectOf(m_gradation.get())) << "step " << number;
        // Every pipeable content representation has a pipe whose members are
        // one chain.
        for (const KPLContentPtr &container : {m_fixture.board, m_layer})
            for (const KPLRepresentationPtr &sub : container->subRepresentations()) {
                const auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(sub);
                const auto content = frame ? frame->contentRepresentation() : nullptr;
                if (!content || !content->isPipeable())
                    continue;
                const auto pipe = content->contentPipe();
                ASSERT_TRUE(pipe) << "step " << number;
                const auto members = pipe->pipedContentRepresentations();
                ASSERT_TRUE(members.contains(content)) << "step " << number;
                for (qsizetype i = 0; i < members.size(); ++i) {
                    ASSERT_EQ(members[i]->contentPipe(), pipe) << "step " << number;
                    ASSERT_EQ(members[i]->prevInPipe(), i > 0 ? members[i - 1] : nullptr)
                        << "step " << number;
                    ASSERT_EQ(members[i]->nextInPipe(),
                              i + 1 < members.size() ? members[i + 1] : nullptr)
                        << "step " << number;
                }
            }
    }

    int undoAll()
    {
        int steps = 0;
        while (m_fixture.undo())
            ++steps;
        return steps;
    }
    int redoAll()
    {
        int steps = 0;
        while (m_fixture.redo())
            ++steps;
        return steps;
    }
    int doneCount() const { return m_done; }

private:
    // Texts of one content type object, as a document's registry gives them.
    KPLContentPtr text(const QString &string) const
    {
        return KPLContent::contentOfContentType(m_stringType, string, platform::TypePlainText, {});
    }
    int undoDepth() const { return m_fixture.undoManager()->canUndo() ? 1 : 0; }
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    double between(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(m_random);
    }
    KPLContentPtr container() { return pick(2) ? m_fixture.board : m_layer; }
    KPLShapeRepresentationPtr frame()
    {
        KPLContentPtr from = container();
        if (from->subRepresentationCount() == 0)
            from = from == m_layer ? m_fixture.board : m_layer;
        if (from->subRepresentationCount() == 0)
            return nullptr;
        return std::dynamic_pointer_cast<KPLShapeRepresentation>(
            from->subRepresentationAtIndex(pick(int(from->subRepresentationCount()))));
    }
    // A frame of the board or the layer, or one inside a group there.
    KPLShapeRepresentationPtr frameOrGroupedFrame()
    {
        const KPLShapeRepresentationPtr chosen = frame();
        const auto group = chosen ? chosen->contentRepresentation() : nullptr;
        const auto content = group ? group->content() : nullptr;
        if (!content || content->subRepresentationCount() == 0 || pick(2))
            return chosen;
        return std::dynamic_pointer_cast<KPLShapeRepresentation>(
            content->subRepresentationAtIndex(pick(int(content->subRepresentationCount()))));
    }
    template <typename T> bool run(const std::function<bool(T &, platform::Error *)> &prepare)
    {
        return m_fixture.process<T>(prepare);
    }

    bool runRandomCommand()
    {
        const KPLShapeRepresentationPtr item = frame();
        const KPLVectorPathPtr path = item ? item->shape() : nullptr;
        switch (pick(26)) {
        case 0: { // a drag: live updates, then do
            if (!item)
                return false;
            auto rotate = VRNAppKit::createCommand<VRNRotateItemCmd>();
            rotate->setTransformMode(KPLTransformMode::Carry);
            rotate->prepareWithItem(item, between(-20, 20), {0, 0}, nullptr);
            for (int i = pick(3); i > 0; --i)
                VRNAppKit::executeCommandWithLiveUpdate(rotate, nullptr);
            m_fixture.undoManager()->beginUndoGrouping();
            const bool done = VRNAppKit::processCommand(rotate, nullptr);
            m_fixture.undoManager()->endUndoGrouping();
            return done;
        }
        case 1:
            return item && run<VRNMoveRelativeCmd>([&](auto &c, auto *e) {
                       return c.prepareWithItems({item}, {between(-30, 30), between(-30, 30)},
                                                 KPLTransformMode::Carry, e);
                   });
        case 2:
            return item && run<VRNFlipItemCmd>([&](auto &c, auto *e) {
                       c.setTransformMode(KPLTransformMode::Carry);
                       return c.prepareWithItem(item, pick(2), pick(2), {0, 0}, e);
                   });
        case 3:
            return item && run<VRNScaleItemCmd>([&](auto &c, auto *e) {
                       c.setTransformMode(KPLTransformMode::Carry);
                       return c.prepareWithItem(item, between(0.5, 2), between(0.5, 2), {0, 0}, e);
                   });
        case 4:
            return item && run<VRNResizeItemCmd>([&](auto &c, auto *e) {
                       return c.prepareWithItem(
                           item, platform::Size{between(10, 90), between(10, 90)}, {0, 0}, e);
                   });
        case 5:
            return path && run<VRNModifyVectorPathPointsCmd>([&](auto &c, auto *e) {
                       return c.prepareWithVectorPath(path, pick(path->elementCount() + 1), pick(3),
                                                      {between(-20, 20), between(-20, 20)}, e);
                   });
        case 6:
            return path && run<VRNAddVectorPathElementCmd>([&](auto &c, auto *e) {
                       c.prepareWithVectorPath(path, e);
                       c.lineToPoint({between(-20, 20), between(-20, 20)});
                       return true;
                   });
        case 7:
            return path && run<VRNRemoveVectorPathElementCmd>([&](auto &c, auto *e) {
                       c.setMode(pick(2) ? VRNRemoveVectorPathElementCmd::Mode::RemoveElements
                                         : VRNRemoveVectorPathElementCmd::Mode::DeletePoints);
                       return c.prepareWithElementIndexes(
                           platform::IndexSet(pick(path->elementCount() + 1)), path, e);
                   });
        case 8:
            return path && run<VRNCloseVectorPathCmd>([&](auto &c, auto *e) {
                       return c.prepareWithVectorPaths({path}, e);
                   });
        case 9:
            return path && run<VRNReverseVectorPathCmd>([&](auto &c, auto *e) {
                       return c.prepareWithVectorPaths({path}, e);
                   });
        case 10: {
            const KPLContentPtr from = container();
            QList<KPLRepresentationPtr> chosen;
            for (const KPLRepresentationPtr &sub : from->subRepresentations())
                if (pick(2))
                    chosen.append(sub);
            const platform::Class *classes[] = {
                &VRNSendBackwardCmd::staticClass(), &VRNSendToBackCmd::staticClass(),
                &VRNBringForwardCmd::staticClass(), &VRNBringToFrontCmd::staticClass()};
            return m_fixture.processCommand(
                *classes[pick(4)],
                [&](VRNCommand &c, platform::Error *e) {
                    return static_cast<VRNStackingOrderCmd &>(c).prepareWithSubRepresentations(
                        chosen, e);
                },
                nullptr);
        }
        case 11: {
            const KPLContentPtr from = container();
            return run<VRNRemoveSubRepresentationCmd>([&](auto &c, auto *e) {
                return c.prepareWithDestination(from, pick(int(from->subRepresentationCount()) + 1),
                                                true, e);
            });
        }
        case 12: {
            const KPLContentPtr to = container();
            return run<VRNAddSubRepresentationCmd>([&](auto &c, auto *e) {
                return c.prepareWithDestination(
                    to, CommandFixture::square(between(0, 500), between(0, 300), 20),
                    pick(int(to->subRepresentationCount()) + 2) - 1, e);
            });
        }
        case 13: {
            if (!item)
                return false;
            const KPLObjectPtr source = VRNRepresentationContainer::enclosingContainerOf(*item);
            return run<VRNMoveSubRepresentationCmd>([&](auto &c, auto *e) {
                if (!c.prepareWithSubRepresentation(item, source, e))
                    return false;
                c.setDestinationContainer(source == m_layer ? m_fixture.board : m_layer);
                return true;
            });
        }
        case 14: {
            const qint64 count = m_styles->countOfStyles();
            switch (pick(4)) {
            case 0:
                return run<VRNMoveStyleCmd>([&](auto &c, auto *e) {
                    platform::IndexSet indexes(pick(int(count) + 1));
                    indexes.add(pick(int(count) + 1));
                    return c.prepareWithStyleManager(m_styles, indexes, pick(int(count) + 1), e);
                });
            case 1:
                return run<VRNRemoveStyleCmd>([&](auto &c, auto *e) {
                    return c.prepareWithStyleManager(m_styles, qint64(pick(int(count) + 1)), e);
                });
            case 2:
                return run<VRNSortStylesCmd>([&](auto &c, auto *e) {
                    return c.prepareWithStyleManager(
                        m_styles, KPLGenericStyleManager::styleNameComparator(), e);
                });
            default:
                return count > 0 && run<VRNRenameStyleCmd>([&](auto &c, auto *e) {
                           return c.prepareWithStyle(m_styles->styles().at(pick(int(count))),
                                                     QStringLiteral("Name %1").arg(pick(3)), e);
                       });
            }
        }
        case 15:
            return run<VRNAddStyleCmd>([&](auto &c, auto *e) {
                auto style = KPLGenericStyle::createStyleOfClassNamed(
                    m_styles->managedStyleClassName(), m_fixture.document->model());
                style->setName(QStringLiteral("Added %1").arg(pick(100)));
                return c.prepareWithStyleManager(m_styles, style,
                                                 pick(int(m_styles->countOfStyles()) + 2) - 1, e);
            });
        case 16:
            return run<VRNAddColorStopCmd>([&](auto &c, auto *e) {
                return c.prepareWithDestination(
                    m_gradation,
                    KPLColorRepresentation::colorRepresentationWithColor(m_stopColor,
                                                                         pick(5) / 4.0),
                    e);
            });
        case 18:
        case 19: {
            const QList<KPLPageRepresentationPtr> all = m_pages->pageRepresentations();
            QList<KPLPageRepresentationPtr> chosen;
            for (const KPLPageRepresentationPtr &page : all)
                if (pick(2))
                    chosen.append(page);
            if (pick(4) == 0)
                return run<VRNDeletePageCmd>([&](auto &c, auto *e) {
                    return c.prepareWithPageLayoutManager(m_pages, chosen, e);
                });
            return run<VRNMovePageCmd>([&](auto &c, auto *e) {
                return c.prepareWithPageLayoutManager(m_pages, chosen, pick(int(all.size()) + 2),
                                                      e);
            });
        }
        case 20: {
            const QList<KPLDocumentLayerPtr> all =
                m_model->documentLayerManager()->documentLayers();
            QList<KPLDocumentLayerPtr> chosen;
            for (const KPLDocumentLayerPtr &layer : all)
                if (pick(2))
                    chosen.append(layer);
            switch (m_layerChanges ? pick(3) : 0) {
            case 0:
                return run<VRNNewDocumentLayerCmd>([&](auto &c, auto *e) {
                    return c.prepareWithDocumentModel(m_model, QStringLiteral("Layer"), e);
                });
            case 1:
                return run<VRNDeleteDocumentLayerCmd>([&](auto &c, auto *e) {
                    return c.prepareWithDocumentModel(m_model, chosen, e);
                });
            default:
                return run<VRNMoveDocumentLayerCmd>([&](auto &c, auto *e) {
                    return c.prepareWithDocumentModel(m_model, chosen, pick(int(all.size()) + 2),
                                                      e);
                });
            }
        }
        case 22: { // frames piped into each other
            const KPLShapeRepresentationPtr source = frameOrGroupedFrame();
            const KPLShapeRepresentationPtr destination = frameOrGroupedFrame();
            return source && destination && source->documentModel() &&
                   source->documentModel() == destination->documentModel() &&
                   run<VRNShapeRepresentationsPipingCmd>([&](auto &c, auto *e) {
                       return c.prepareWithSource(source, destination, e);
                   });
        }
        case 23: { // a chain cut at a frame
            const KPLShapeRepresentationPtr at = frameOrGroupedFrame();
            return at && at->documentModel() &&
                   run<VRNShapeRepresentationCutPipeCmd>([&](auto &c, auto *e) {
                       return pick(2) ? c.prepareToCutAfter(at, e)
                                      : c.prepareToCutBefore(at, pick(2), e);
                   });
        }
        case 24: // a new text
            return item && run<VRNSetContentCmd>([&](auto &c, auto *e) {
                       return c.prepareWithContent(text(QStringLiteral("set %1").arg(pick(9))),
                                                   item, e);
                   });
        case 25: // new pages
            return run<VRNNewPageCmd>([&](auto &c, auto *e) {
                c.setReformatPages(pick(2));
                return c.prepareWithPageLayoutManager(
                    m_pages, 1 + pick(2), pick(int(m_pages->countOfPageRepresentations()) + 2),
                    KPLPageFormat::defaultFormat(), nullptr, e);
            });
        default:
            return run<VRNRemoveColorStopCmd>([&](auto &c, auto *e) {
                return c.prepareWithDestination(
                    m_gradation, pick(int(m_gradation->countOfColorRepresentations()) + 1), true,
                    e);
            });
        }
    }

    CommandFixture m_fixture;
    std::shared_ptr<KPLContentType> m_stringType = coretests::testStringType();
    std::mt19937 m_random;
    std::shared_ptr<KPLDoc> m_model;
    KPLPageLayoutManagerPtr m_pages;
    KPLContentPtr m_layer;
    KPLGenericStyleManagerPtr m_styles;
    std::shared_ptr<KPLGradationColor> m_gradation;
    KPLColorPtr m_stopColor;
    bool m_layerChanges = false;
    bool m_checkRefusals = true;
    int m_done = 0;
};

} // namespace

TEST(RandomCommands, UndoingEverythingGivesTheStartingArchiveByteForByte)
{
    // Runs with layer changes also delete pages, so pages are cut before
    // layers are moved or deleted, and both are undone.
    std::vector<std::pair<unsigned, bool>> seeds{{1u, false}, {7u, true},     {3u, false},
                                                 {11u, true}, {2026u, false}, {42u, true}};
    // SORVINA_RANDOM_COMMAND_SEEDS=N adds N more seeds (long runs under the
    // sanitizers).
    const int more = qEnvironmentVariableIntValue("SORVINA_RANDOM_COMMAND_SEEDS");
    for (int extra = 0; extra < more; ++extra)
        seeds.emplace_back(1000u + unsigned(extra), extra % 2 == 1);
    for (const auto &[seed, layerChanges] : seeds) {
        RandomRun run(seed, layerChanges);
        const QList<QByteArray> start = run.archive();
        for (int i = 0; i < 500; ++i) {
            run.step(i);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        // Most commands are carried out; the others were refused cleanly.
        EXPECT_GT(run.doneCount(), 250) << "seed " << seed;
        const QList<QByteArray> end = run.archive();
        const int undoneSteps = run.undoAll();
        EXPECT_GT(undoneSteps, 0);
        const QList<QByteArray> undone = run.archive();
        for (qsizetype part = 0; part < start.size(); ++part)
            EXPECT_TRUE(undone.at(part) == start.at(part)) << "seed " << seed << " part " << part;
        run.checkConsistency(-1);
        EXPECT_EQ(run.redoAll(), undoneSteps);
        const QList<QByteArray> redone = run.archive();
        for (qsizetype part = 0; part < end.size(); ++part)
            EXPECT_TRUE(redone.at(part) == end.at(part)) << "seed " << seed << " part " << part;
    }
}
