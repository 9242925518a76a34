/*
 * Edits a document through randomly drawn changes to its pages, frames, groups, masters and
 * guides, and checks what the edits leave behind. Pages come from m_pages, layers from a page's
 * container and frames from those layers, and the picked objects go to a command or an undoable
 * operation run as one step. The random choices are all drawn by pick() from one generator, so the
 * seed together with the order and number of draws decides a run; adding a draw changes everything
 * that follows it. An edit answers false when it finds nothing to work on or is refused.
 */
#include "RandomPageRun.h"

#include "MediaFixtures.h"

#include "DocumentModelCommands/Pages/VRNAddHelplineShapeRepresentationCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentModelCommands/Pages/VRNRemoveHelplineShapeRepresentationCmd.h"
#include "DocumentModelCommands/Pages/VRNSetMasterPageContainerCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringForwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringToFrontCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendBackwardCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNSendToBackCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationCutPipeCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNShapeRepresentationsPipingCmd.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationControllerUndoables/KPLContentRepresentationControllerUndoables.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLGroupFrameTypeHandler/KPLGroupFrameTypeHandler.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"
#include "MediaSystem/VRNDocumentMediaEntity/VRNDocumentMediaEntity.h"

#include "Foundation/UndoManager.h"
#include "Geometry/BezierPath.h"

#include <QtGlobal>

namespace commandtests {

std::vector<unsigned> randomSeeds(std::vector<unsigned> seeds, const char *moreVariable,
                                  const char *firstVariable, unsigned firstSeed)
{
    // An unset or non-numeric variable reads as 0, so the loop below adds nothing.
    const int more = qEnvironmentVariableIntValue(moreVariable);
    bool firstGiven = false;
    const int first = qEnvironmentVariableIntValue(firstVariable, &firstGiven);
    // With seeds {1, 2}, firstSeed 100 and more 3 the result is 1, 2, 100, 101, 102; if the first
    // variable holds 500, the added ones are 500, 501, 502. A value that is no integer leaves
    // firstGiven false and falls back to firstSeed, while an explicit 0 counts as given.
    for (int extra = 0; extra < more; ++extra)
        seeds.push_back(unsigned(firstGiven ? first : int(firstSeed)) + unsigned(extra));
    return seeds;
}

bool isMasterFrameItem(const KPLRepresentation &item)
{
    // Without a master element class no item counts as a master frame.
    const platform::Class *master = KPLPageContainerLayer::masterElementClass();
    return master && item.isKindOf(*master);
}

// The helpers use m_pages without checking it, so the settings must lead to a document whose
// layout manager is a KPLPageLayoutManager. The group type is looked up once here because
// groupOrUngroupOn recognises groups by comparing pointers with it.
RandomPageRun::RandomPageRun(unsigned seed, const QVariantMap &settings) : m_random(seed)
{
    m_document = m_scope.makeDocument(settings);
    m_model = m_document->model();
    mediatests::registerMediaContentType(*m_model);
    m_pages = std::dynamic_pointer_cast<KPLPageLayoutManager>(m_model->layoutPageManager());
    m_groupType = m_model->contentTypeRegistry()->contentTypeForTypeIdentifier(KPLGroupContentType);
}

// The body runs before the members are destroyed, so the recorded actions go while the document,
// the model and the scope still exist.
RandomPageRun::~RandomPageRun()
{
    m_document->undoManager()->removeAllActions();
}

QByteArray RandomPageRun::archive() const
{
    return VRNKeyedArchiver::archivedDataWithRootObject(m_model, m_document);
}

int RandomPageRun::undoCount() const
{
    return m_document->undoManager()->undoCount();
}

bool RandomPageRun::undo()
{
    if (!m_document->undoManager()->canUndo())
        return false;
    m_document->undoManager()->undo();
    return true;
}

bool RandomPageRun::redo()
{
    if (!m_document->undoManager()->canRedo())
        return false;
    m_document->undoManager()->redo();
    return true;
}

// Counts through undo(), whose false answer ends the loop, so each undo has to take a step off the
// stack or this would not end. redoAll() works the same way in the other direction.
int RandomPageRun::undoAll()
{
    int steps = 0;
    while (undo())
        ++steps;
    return steps;
}

int RandomPageRun::redoAll()
{
    int steps = 0;
    while (redo())
        ++steps;
    return steps;
}

::testing::AssertionResult RandomPageRun::pagesNumberedInOrder() const
{
    // The counter has already moved on when a mismatch is reported, hence the minus one: for pages
    // numbered 0, 1, 3 the third comparison fails with expected at 3, and the message reads "page
    // 2 numbered 3".
    qint64 expected = 0;
    for (const KPLPageRepresentationPtr &page : m_pages->pageRepresentations())
        if (page->globalPageIndex() != expected++)
            return ::testing::AssertionFailure()
                   << "page " << expected - 1 << " numbered " << page->globalPageIndex();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RandomPageRun::chainIsWhole(const KPLContentPipe &pipe)
{
    // Members are compared by identity. In a chain A, B, C the first must have no previous member,
    // B must point to A and C, and C must have no next one. An empty pipe passes.
    const auto members = pipe.pipedContentRepresentations();
    for (qsizetype i = 0; i < members.size(); ++i)
        if (members[i]->contentPipe().get() != &pipe ||
            members[i]->prevInPipe() != (i > 0 ? members[i - 1] : nullptr) ||
            members[i]->nextInPipe() != (i + 1 < members.size() ? members[i + 1] : nullptr))
            return ::testing::AssertionFailure() << "a broken chain";
    return ::testing::AssertionSuccess();
}

QList<const KPLShapeRepresentation *> RandomPageRun::framesInMediaList() const
{
    QList<const KPLShapeRepresentation *> listed;
    // A std::function held by reference lets the lambda call itself for the child entities. An
    // entity's own frame is listed before those of its children, and the collected pointers own
    // nothing, so they hold only as long as the frames live.
    std::function<void(const VRNDocumentMediaEntityPtr &)> collect =
        [&](const VRNDocumentMediaEntityPtr &entity) {
            if (const auto frame = entity->shapeRepresentation())
                listed.append(frame.get());
            for (const auto &child : entity->childNodes())
                collect(child);
        };
    for (const auto &entity : m_document->mediaManager()->mediaEntities())
        collect(entity);
    return listed;
}

// Each call draws a layer afresh, so a caller that needs the same layer twice must keep the
// result. There must be at least one layer, as pick(0) would ask for a number between 0 and -1.
KPLPageContainerLayerRepresentationPtr
RandomPageRun::layerRepresentationOf(const KPLPageRepresentationPtr &page)
{
    const auto layers = KPLPageContainer::pageContainerOfObject(*page)
                            ->containerLayerRepresentationsOfDocumentLayers();
    return layers.at(pick(int(layers.size())));
}

KPLPageContainerLayerPtr RandomPageRun::layerOf(const KPLPageRepresentationPtr &page)
{
    return layerRepresentationOf(page)->pageContainerLayer();
}

// Needs a document with at least one page, for the same reason.
KPLPageRepresentationPtr RandomPageRun::anyPage()
{
    const QList<KPLPageRepresentationPtr> pages = m_pages->pageRepresentations();
    return pages.at(pick(int(pages.size())));
}

// Each page has a one in three chance of its own, and the chosen ones keep the document's order.
// The result can be empty: with six pages that happens in about 9 of 100 calls.
QList<KPLPageRepresentationPtr> RandomPageRun::somePages()
{
    QList<KPLPageRepresentationPtr> chosen;
    for (const auto &page : m_pages->pageRepresentations())
        if (pick(3) == 0)
            chosen.append(page);
    return chosen;
}

QList<KPLShapeRepresentationPtr> RandomPageRun::frames(bool nested) const
{
    QList<KPLShapeRepresentationPtr> result;
    // Walks depth first, so a group stands in the list just before the frames inside it. A master
    // frame is dropped together with its contents, and a frame without content is still listed but
    // not entered.
    std::function<void(const KPLRepresentationPtr &)> add = [&](const KPLRepresentationPtr &item) {
        auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(item);
        if (!frame || isMasterFrameItem(*frame))
            return;
        result.append(frame);
        const auto content = frame->contentRepresentation();
        if (nested && content && content->content())
            for (const KPLRepresentationPtr &sub : content->content()->subRepresentations())
                add(sub);
    };
    for (const auto &spread : m_pages->pageContainerRepresentations())
        for (const auto &layer :
             spread->pageContainer()->containerLayerRepresentationsOfDocumentLayers())
            if (const auto container = layer->pageContainerLayer())
                for (const KPLRepresentationPtr &item : container->subRepresentations())
                    add(item);
    return result;
}

KPLShapeRepresentationPtr RandomPageRun::anyFrame(bool nested)
{
    // Null when there are no frames, and then nothing is drawn. pipeFrames, cutChainAt and
    // removeFrame take that null and answer false without starting a command.
    const QList<KPLShapeRepresentationPtr> all = frames(nested);
    return all.isEmpty() ? nullptr : all.at(pick(int(all.size())));
}

KPLHelplineShapeRepresentationPtr RandomPageRun::guide()
{
    auto line = KPLHelplineShapeRepresentation::helplineShapeWithShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 100, 0})),
        KPLHelplineUserType, KPLHelplineHorizontalLineFlag, nullptr, m_model);
    line->translateRelativeBy({0, 10.0 + pick(500)}, KPLTransformMode::Carry);
    return line;
}

bool RandomPageRun::pipeFrames(const KPLShapeRepresentationPtr &source,
                               const KPLShapeRepresentationPtr &destination)
{
    // Nothing here keeps source and destination apart, so a frame may be offered to itself;
    // whether that is accepted is up to the command.
    return source && destination &&
           process<VRNShapeRepresentationsPipingCmd>(
               [&](auto &c, auto *e) { return c.prepareWithSource(source, destination, e); });
}

bool RandomPageRun::cutChainAt(const KPLShapeRepresentationPtr &frame)
{
    // Half of the cuts go after the frame and a quarter each to the two ways of cutting before it.
    // A null frame stops before any of these draws.
    return frame && process<VRNShapeRepresentationCutPipeCmd>([&](auto &c, auto *e) {
               return pick(2) ? c.prepareToCutAfter(frame, e)
                              : c.prepareToCutBefore(frame, pick(2), e);
           });
}

bool RandomPageRun::addPages(qint64 pageCount)
{
    return process<VRNNewPageCmd>([&](auto &c, auto *e) {
        c.setReformatPages(pick(2));
        // Adds one or two pages at an index from 0 to pageCount, so with three pages index 3,
        // behind the last one, is possible too. The caller must pass the current number of pages.
        return c.prepareWithPageLayoutManager(m_pages, 1 + pick(2), pick(int(pageCount) + 1),
                                              KPLPageFormat::defaultFormat(), nullptr, e);
    });
}

bool RandomPageRun::movePages(const KPLPageRepresentationPtr &page, qint64 pageCount)
{
    return process<VRNMovePageCmd>([&](auto &c, auto *e) {
        // The random half may hand over an empty list, which is left to the command to accept or
        // refuse.
        return c.prepareWithPageLayoutManager(m_pages, pick(2) ? somePages() : QList{page},
                                              pick(int(pageCount) + 1), e);
    });
}

bool RandomPageRun::deleteSomePages()
{
    // The picked pages can be none or all of them; the command decides what becomes of either.
    return process<VRNDeletePageCmd>(
        [&](auto &c, auto *e) { return c.prepareWithPageLayoutManager(m_pages, somePages(), e); });
}

bool RandomPageRun::removeFrame(const KPLShapeRepresentationPtr &frame)
{
    // The command removes by index, so the frame's layer is found first and its index is looked up
    // when the command is prepared. No frame or no layer means no step.
    const auto layer = frame ? KPLPageContainerLayer::pageContainerLayerOfObject(*frame) : nullptr;
    return layer && process<VRNRemoveSubRepresentationCmd>([&](auto &c, auto *e) {
               return c.prepareWithDestination(
                   layer, VRNRepresentationContainer(layer).indexOf(frame.get()), true, e);
           });
}

bool RandomPageRun::restackSomeFramesOn(const KPLPageRepresentationPtr &page)
{
    const auto layer = layerOf(page);
    QList<KPLRepresentationPtr> chosen;
    // Master items are ruled out before the draw, so they use up no random numbers.
    for (const KPLRepresentationPtr &item : layer->subRepresentations())
        if (!isMasterFrameItem(*item) && pick(2))
            chosen.append(item);
    // The class is chosen at run time, so process(), which needs it at compile time, cannot be
    // used. Each class in this table must derive from VRNStackingOrderCmd, because the cast below
    // is unchecked.
    const platform::Class *classes[] = {
        &VRNSendBackwardCmd::staticClass(), &VRNSendToBackCmd::staticClass(),
        &VRNBringForwardCmd::staticClass(), &VRNBringToFrontCmd::staticClass()};
    const platform::Class &cls = *classes[pick(4)];
    return coretests::TestDomainScope::step(m_document, [&](platform::Error *error) {
        return VRNAppKit::createAndProcessCommandOfClass(
            cls,
            [&](const VRNCommandPtr &command, platform::Error *e) {
                return static_cast<VRNStackingOrderCmd &>(*command).prepareWithSubRepresentations(
                    chosen, e);
            },
            error);
    });
}

bool RandomPageRun::groupOrUngroupOn(const KPLPageRepresentationPtr &page)
{
    // Kept for both branches, since asking again could draw another layer than the one the frames
    // came from.
    const auto representation = layerRepresentationOf(page);
    QList<KPLShapeRepresentationPtr> chosen;
    KPLShapeRepresentationPtr group;
    for (const KPLRepresentationPtr &item :
         representation->pageContainerLayer()->subRepresentations()) {
        auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(item);
        if (!frame || isMasterFrameItem(*frame))
            continue;
        // With several groups on the layer the last one is remembered. Groups are not put among
        // the chosen frames, so a new group gets no group as a direct member.
        if (frame->contentType() == m_groupType)
            group = frame;
        else if (pick(2))
            chosen.append(frame);
    }
    namespace Undoables = KPLContentRepresentationControllerUndoables;
    const auto undo = m_document->undoManager();
    // A layer with a group has it taken apart half of the time and otherwise goes on to grouping.
    // Both operations are called directly instead of through a command, so step() is what wraps
    // them.
    if (group && pick(2))
        return coretests::TestDomainScope::step(m_document, [&](platform::Error *) {
            Undoables::ungroupRepresentation(*undo, m_document.get(), representation, group);
            return true;
        });
    // At least two frames are needed; with fewer no step is started.
    return chosen.size() > 1 &&
           coretests::TestDomainScope::step(m_document, [&](platform::Error *) {
               return bool(Undoables::groupSubRepresentations(
                   *undo, m_document.get(), representation, chosen, m_groupType,
                   KPLShapeRepresentation::staticClass(), 0, m_model));
           });
}

bool RandomPageRun::setMasterOfPages(const KPLPageRepresentationPtr &page,
                                     const QList<KPLPageContainerRepresentationPtr> &masters)
{
    const QList<KPLPageRepresentationPtr> chosen = pick(2) ? somePages() : QList{page};
    // One time in four there is no master, which takes the present one away. In the other cases
    // masters must not be empty.
    const auto master = pick(4) ? masters.at(pick(int(masters.size())))->pageContainer() : nullptr;
    return !chosen.isEmpty() && process<VRNSetMasterPageContainerCmd>([&](auto &c, auto *e) {
        return c.prepareWithPageLayoutManager(m_pages, chosen, master, e);
    });
}

bool RandomPageRun::addOrRemoveGuideOn(const KPLPageRepresentationPtr &page)
{
    const auto spread = KPLPageContainer::pageContainerOfObject(*page);
    const auto guides = spread->helplineShapeRepresentations();
    // A spread without guides always gets one; otherwise adding and removing are equally likely.
    if (!guides.isEmpty() && pick(2))
        return process<VRNRemoveHelplineShapeRepresentationCmd>([&](auto &c, auto *e) {
            return c.prepareWithPageContainer(spread, guides.at(pick(int(guides.size()))), e);
        });
    const auto line = guide();
    return process<VRNAddHelplineShapeRepresentationCmd>(
        [&](auto &c, auto *e) { return c.prepareWithPageContainer(spread, line, e); });
}

} // namespace commandtests
