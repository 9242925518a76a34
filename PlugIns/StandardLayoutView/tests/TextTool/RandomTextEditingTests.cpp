// Text frames worked as a user works them, in random order from fixed
// seeds, with real mouse and key events in a document window on the X
// server: frames drawn with the text tool, typing, Return, pastes of plain
// and rich text from the clipboard, frames deleted, grouped and linked, and
// Undo and Redo through the Edit menu.
// After every step each frame's text is what a model of the user's steps
// says; after writing the model and reading it back too.
//
// SORVINA_TEXT_EDITING_SEEDS=first-last (or one number) runs other seeds
// than the few the suite runs.

#include "TextPaneFixture.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLFrameController/KPLFrameGrabpointController.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"

#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>

using namespace platform;
using namespace texttooltests;

namespace {

using FramePtr = KPLFrameRepresentationPtr;

// What the user made: each story's text and the frames it runs through, in
// order; frames grouped together; the place each frame was drawn in.
struct UserModel
{
    struct Story
    {
        QString text;
        QList<FramePtr> frames;
    };
    QList<Story> stories;
    QList<QList<FramePtr>> groups;
    QMap<const KPLFrameRepresentation *, int> slots;

    int storyOf(const FramePtr &frame) const
    {
        for (int i = 0; i < stories.size(); ++i)
            if (stories[i].frames.contains(frame))
                return i;
        return -1;
    }
    int groupOf(const FramePtr &frame) const
    {
        for (int i = 0; i < groups.size(); ++i)
            if (groups[i].contains(frame))
                return i;
        return -1;
    }
    QList<FramePtr> frames() const
    {
        QList<FramePtr> all;
        for (const Story &story : stories)
            all += story.frames;
        return all;
    }
    // The texts of the stories with their numbers of frames, sorted.
    QStringList summary() const
    {
        QStringList lines;
        for (const Story &story : stories)
            lines << QStringLiteral("%1 frame(s): \"%2\"").arg(story.frames.size()).arg(story.text);
        lines.sort();
        return lines;
    }
};

// The stories of the model's document as the summary states them.
QStringList summaryOfDocument(const KPLDoc &model)
{
    QMap<const VRNTextStorage *, QPair<QString, int>> stories;
    for (const FramePtr &frame : textFramesOfFirstPage(model)) {
        const auto storage = storageOf(frame);
        auto &entry = stories[storage.get()];
        entry.first = storage->string();
        ++entry.second;
    }
    QStringList lines;
    for (const auto &[text, frames] : stories)
        lines << QStringLiteral("%1 frame(s): \"%2\"").arg(frames).arg(text);
    lines.sort();
    return lines;
}

QString escaped(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// Words no typing setting changes.
const QStringList Words{QStringLiteral("alpha"),   QStringLiteral("harbour"),
                        QStringLiteral("lantern"), QStringLiteral("copper"),
                        QStringLiteral("meadow"),  QStringLiteral("ribbon"),
                        QStringLiteral("summit"),  QStringLiteral("violet"),
                        QStringLiteral("window"),  QStringLiteral("yellow")};

class RandomEditing
{
public:
    RandomEditing(TextPane &pane, quint32 seed) : m_pane(pane), m_random(seed), m_seed(seed)
    {
        m_undo = pane.shown->document->undoManager();
        m_undo->removeAllActions();
        m_history[0] = m_model;
        installMenu();
    }
    // The menu the program had comes back: tests after this one see it.
    ~RandomEditing() { Application::sharedApplication()->setMainMenu(m_previousMenu); }
    RandomEditing(const RandomEditing &) = delete;
    RandomEditing &operator=(const RandomEditing &) = delete;

    // Runs the steps; an empty string when every step gave what the model
    // says, else what differed.
    std::string run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            const QString done = takeStep();
            m_log << QStringLiteral("%1: %2").arg(step).arg(done);
            testsupport::spinEventLoop(60);
            if (const QString differing = compare(); !differing.isEmpty())
                return failure(QStringLiteral("after step %1 (%2)").arg(step).arg(done), differing);
        }
        leaveText();
        if (const QString differing = compareAfterReopening(); !differing.isEmpty())
            return failure(QStringLiteral("after writing the model and reading it back"),
                           differing);
        return {};
    }

private:
    // One step chosen at random among those the document allows now; what
    // it did.
    QString takeStep()
    {
        // Each kind of step with its weight; one that cannot be taken now
        // gives way to another draw.
        const std::pair<int, std::function<std::optional<QString>()>> kinds[] = {
            {14, [this] { return drawFrame(); }},      {20, [this] { return typeAtEnd(false); }},
            {8, [this] { return typeAtEnd(true); }},   {6, [this] { return paste(false); }},
            {6, [this] { return paste(true); }},       {6, [this] { return deleteFrame(); }},
            {5, [this] { return group(); }},           {6, [this] { return link(); }},
            {14, [this] { return undoOrRedo(true); }}, {9, [this] { return undoOrRedo(false); }},
        };
        int total = 0;
        for (const auto &kind : kinds)
            total += kind.first;
        for (;;) {
            int drawn = pick(total);
            for (const auto &kind : kinds) {
                if (drawn >= kind.first) {
                    drawn -= kind.first;
                    continue;
                }
                if (auto done = kind.second())
                    return *done;
                break;
            }
        }
    }

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    QString word() { return Words.at(pick(int(Words.size()))); }

    // --- the steps

    std::optional<QString> drawFrame()
    {
        QList<int> free;
        for (int slot = 0; slot < SlotCount; ++slot)
            if (!m_model.slots.values().contains(slot))
                free << slot;
        if (free.isEmpty())
            return std::nullopt;
        const int slot = free.at(pick(int(free.size())));
        leaveText();
        useTextTool();
        const Rect r = slotRect(slot);
        const QList<FramePtr> before = textFramesOfFirstPage(m_pane);
        drag(m_pane, {Point(r.minX() + 4, r.minY() + 4), Point(r.midX(), r.midY()),
                      Point(r.maxX() - 4, r.maxY() - 4)});
        FramePtr made;
        for (const FramePtr &frame : textFramesOfFirstPage(m_pane))
            if (!before.contains(frame))
                made = frame;
        if (made) {
            m_model.stories.append({QString(), {made}});
            m_model.slots[made.get()] = slot;
        }
        noteStep();
        return QStringLiteral("draw a text frame in place %1").arg(slot);
    }

    // Frames a click reaches with the text tool: not in a group.
    QList<FramePtr> typableFrames() const
    {
        QList<FramePtr> frames;
        for (const FramePtr &frame : m_model.frames())
            if (m_model.groupOf(frame) < 0)
                frames << frame;
        return frames;
    }

    // A click in the frame with the text tool, and the caret to the end of
    // its text; false when typing did not start.
    bool editAtEnd(const FramePtr &frame)
    {
        leaveText();
        useTextTool();
        click(m_pane, centreOf(frame));
        if (m_pane.manager->activeEditMode() != m_pane.textMode || !editedView(m_pane))
            return false;
        QTest::keyClick(m_pane.handle(), Qt::Key_End, Qt::ControlModifier);
        testsupport::spinEventLoop(30);
        return true;
    }

    std::optional<QString> typeAtEnd(bool newParagraph)
    {
        const QList<FramePtr> frames = typableFrames();
        if (frames.isEmpty())
            return std::nullopt;
        const FramePtr frame = frames.at(pick(int(frames.size())));
        const QString typed = word();
        if (!editAtEnd(frame))
            return QStringLiteral("a click in a frame that did not start typing");
        if (newParagraph)
            QTest::keyClick(m_pane.handle(), Qt::Key_Return);
        QTest::keyClicks(m_pane.canvas->widget(), typed);
        m_model.stories[m_model.storyOf(frame)].text +=
            (newParagraph ? QStringLiteral("\n") : QString()) + typed;
        noteStep();
        return QStringLiteral("type %1\"%2\" at the end of story %3")
            .arg(newParagraph ? QStringLiteral("Return and ") : QString(), typed)
            .arg(m_model.storyOf(frame));
    }

    std::optional<QString> paste(bool rich)
    {
        const QList<FramePtr> frames = typableFrames();
        if (frames.isEmpty())
            return std::nullopt;
        const FramePtr frame = frames.at(pick(int(frames.size())));
        const QString pasted = word();
        const auto pasteboard = Pasteboard::generalPasteboard();
        pasteboard->clearContents();
        if (rich)
            pasteboard->setData(
                QStringLiteral(R"({\rtf1\ansi{\fonttbl\f0\fswiss Helvetica;}\f0 %1})")
                    .arg(pasted)
                    .toUtf8(),
                TypeRTF);
        else
            pasteboard->setData(pasted.toUtf8(), TypePlainText);
        testsupport::spinEventLoop(30);
        if (!editAtEnd(frame))
            return QStringLiteral("a click in a frame that did not start typing");
        // In a paragraph of its own, where no space is added before it.
        QTest::keyClick(m_pane.handle(), Qt::Key_Return);
        m_model.stories[m_model.storyOf(frame)].text += QStringLiteral("\n");
        noteStep();
        QTest::keyClick(m_pane.handle(), Qt::Key_V, Qt::ControlModifier);
        m_model.stories[m_model.storyOf(frame)].text += pasted;
        noteStep();
        return QStringLiteral("paste %1 \"%2\" in a new paragraph at the end of story %3")
            .arg(rich ? QStringLiteral("rich text") : QStringLiteral("plain text"), pasted)
            .arg(m_model.storyOf(frame));
    }

    // A frame alone in its story, or a group of such frames, selected with
    // the selection tool and deleted with Backspace.
    std::optional<QString> deleteFrame()
    {
        QList<QList<FramePtr>> items;
        for (const FramePtr &frame : m_model.frames()) {
            const int group = m_model.groupOf(frame);
            QList<FramePtr> item = group < 0 ? QList<FramePtr>{frame} : m_model.groups[group];
            if (item.first() != frame)
                continue;
            const bool alone = std::all_of(item.begin(), item.end(), [&](const FramePtr &f) {
                return m_model.stories[m_model.storyOf(f)].frames.size() == 1;
            });
            if (alone)
                items << item;
        }
        if (items.isEmpty())
            return std::nullopt;
        const QList<FramePtr> item = items.at(pick(int(items.size())));
        leaveText();
        useSelectionTool();
        click(m_pane, centreOf(item.first()));
        QTest::keyClick(m_pane.handle(), Qt::Key_Backspace);
        testsupport::spinEventLoop(100);
        QStringList texts;
        for (const FramePtr &frame : item) {
            const int story = m_model.storyOf(frame);
            texts << escaped(m_model.stories[story].text);
            m_model.stories.removeAt(story);
            m_model.slots.remove(frame.get());
        }
        if (item.size() > 1)
            m_model.groups.removeAt(m_model.groupOf(item.first()));
        noteStep();
        return QStringLiteral("delete %1 frame(s) of \"%2\"")
            .arg(item.size())
            .arg(texts.join(QStringLiteral("\", \"")));
    }

    std::optional<QString> group()
    {
        const QList<FramePtr> frames = typableFrames();
        if (frames.size() < 2)
            return std::nullopt;
        const int a = pick(int(frames.size()));
        int b = pick(int(frames.size()) - 1);
        if (b >= a)
            ++b;
        leaveText();
        useSelectionTool();
        click(m_pane, centreOf(frames.at(a)));
        click(m_pane, centreOf(frames.at(b)), Qt::ShiftModifier);
        QTest::keyClick(m_pane.handle(), Qt::Key_G, Qt::ControlModifier);
        testsupport::spinEventLoop(100);
        m_model.groups.append({frames.at(a), frames.at(b)});
        noteStep();
        return QStringLiteral("group the frames of stories %1 and %2")
            .arg(m_model.storyOf(frames.at(a)))
            .arg(m_model.storyOf(frames.at(b)));
    }

    // The last frame of a story linked, by a drag from its "+" handle, to an
    // empty frame alone in its story.
    std::optional<QString> link()
    {
        QList<QPair<FramePtr, FramePtr>> pairs;
        const QList<FramePtr> frames = typableFrames();
        for (const FramePtr &from : frames) {
            const UserModel::Story &story = m_model.stories[m_model.storyOf(from)];
            if (story.frames.last() != from)
                continue;
            for (const FramePtr &to : frames) {
                const UserModel::Story &next = m_model.stories[m_model.storyOf(to)];
                if (to != from && next.frames.size() == 1 && next.text.isEmpty())
                    pairs.append({from, to});
            }
        }
        if (pairs.isEmpty())
            return std::nullopt;
        const auto [from, to] = pairs.at(pick(int(pairs.size())));
        leaveText();
        useSelectionTool();
        click(m_pane, centreOf(from));
        const auto view = containerViewOf(m_pane, from);
        const auto frameView = view ? view->frameView() : nullptr;
        std::optional<Point> plus;
        for (const auto &handle :
             frameView ? frameView->foregroundGrabpoints() : QList<VRNGrabpointRepresentationPtr>())
            if (handle->identifier() == KPLPipeToGrabpointIdentifier &&
                dynamic_cast<KPLFrameGrabpointController *>(handle->grabpointOwner().get()))
                plus = frameView->toDocTransform().transformPoint(handle->position());
        if (!plus)
            return QStringLiteral("a selected text frame without its + handle");
        drag(m_pane, {*plus, centreOf(to)});
        testsupport::spinEventLoop(100);
        const int target = m_model.storyOf(to);
        const int source = m_model.storyOf(from);
        m_model.stories[source].frames.append(to);
        m_model.stories.removeAt(target);
        noteStep();
        return QStringLiteral("link story %1 on into the empty frame of story %2")
            .arg(source)
            .arg(target);
    }

    std::optional<QString> undoOrRedo(bool isUndo)
    {
        if (isUndo ? !m_undo->canUndo() : !m_undo->canRedo())
            return std::nullopt;
        const QString title = isUndo ? m_undo->undoMenuItemTitle() : m_undo->redoMenuItemTitle();
        // Typing stays on, as a user keeps the frame open while undoing.
        QTest::keyClick(m_pane.handle(), Qt::Key_Z,
                        isUndo ? Qt::KeyboardModifiers(Qt::ControlModifier)
                               : (Qt::ControlModifier | Qt::ShiftModifier));
        testsupport::spinEventLoop(100);
        const int at = m_undo->undoCount();
        m_lastNoted = at;
        if (m_history.contains(at)) {
            m_model = m_history.value(at);
        } else {
            m_model = UserModel();
            m_model.stories.append({QStringLiteral("(no step %1 was recorded)").arg(at), {}});
        }
        return title;
    }

    // --- helpers

    static constexpr int SlotCount = 8;

    // Two columns of four places on the page, none overlapping.
    Rect slotRect(int slot) const
    {
        const Rect page = m_pane.pageRect();
        return Rect(page.minX() + 20 + (slot % 2) * 240, page.minY() + 20 + (slot / 2) * 120, 200,
                    90);
    }

    Point centreOf(const FramePtr &frame) const
    {
        const Rect r = slotRect(m_model.slots.value(frame.get()));
        return Point(r.midX(), r.midY());
    }

    void leaveText()
    {
        if (m_pane.manager->activeEditMode() == m_pane.textMode) {
            QTest::keyClick(m_pane.handle(), Qt::Key_Escape);
            testsupport::spinEventLoop(60);
        }
    }

    void useTextTool()
    {
        if (m_pane.manager->activeEditMode() != m_pane.tool)
            m_pane.manager->setBaseEditMode(m_pane.tool);
    }

    // The selection tool, with nothing selected: a click on a frame of the
    // selection would keep the rest selected.
    void useSelectionTool()
    {
        const auto select = m_pane.manager->defaultTool();
        if (select && m_pane.manager->activeEditMode() != select)
            m_pane.manager->setBaseEditMode(select);
        const Rect page = m_pane.pageRect();
        click(m_pane, Point(page.minX() + 240, page.minY() + 250));
    }

    // The undo steps as they stand now: the model is what the step's undo
    // goes back to, and its redo gives back. A step the application folded
    // into the one before (typing that goes on) takes that step's place.
    void noteStep()
    {
        testsupport::spinEventLoop(60);
        const int at = m_undo->undoCount();
        // A step that made more than one undo step leaves those between
        // unknown: an undo to one of them is reported.
        for (auto it = m_history.begin(); it != m_history.end();)
            it = it.key() > at || (it.key() > m_lastNoted && it.key() < at) ? m_history.erase(it)
                                                                            : std::next(it);
        m_history[at] = m_model;
        m_lastNoted = at;
    }

    // What differs between the page and the model, empty when nothing does.
    QString compare() const
    {
        QStringList differing;
        QMap<const VRNTextStorage *, int> framesOfStorage;
        const QList<FramePtr> shown = textFramesOfFirstPage(m_pane);
        for (const FramePtr &frame : shown)
            ++framesOfStorage[storageOf(frame).get()];
        int framesOfModel = 0;
        for (int i = 0; i < m_model.stories.size(); ++i) {
            const UserModel::Story &story = m_model.stories[i];
            framesOfModel += int(story.frames.size());
            for (const FramePtr &frame : story.frames)
                if (!shown.contains(frame))
                    differing << QStringLiteral("story %1: a frame is not on the page").arg(i);
            const auto storage = story.frames.isEmpty() ? nullptr : storageOf(story.frames.first());
            if (!storage) {
                differing << QStringLiteral("story %1 (\"%2\") has no text").arg(i).arg(story.text);
                continue;
            }
            if (storage->string() != story.text)
                differing << QStringLiteral("story %1 holds \"%2\" where \"%3\" was made")
                                 .arg(i)
                                 .arg(escaped(storage->string()), escaped(story.text));
            if (framesOfStorage.value(storage.get()) != story.frames.size())
                differing << QStringLiteral("story %1 runs through %2 frames, not %3")
                                 .arg(i)
                                 .arg(framesOfStorage.value(storage.get()))
                                 .arg(story.frames.size());
            // What the frames hold is laid out in them at once.
            qint64 laidOut = 0;
            for (const FramePtr &frame : story.frames)
                if (const auto view = containerViewOf(m_pane, frame); view && view->textContainer())
                    laidOut += view->textLayoutManager()
                                   ->characterRangeForGlyphRange(
                                       view->textLayoutManager()->glyphRangeForTextContainer(
                                           view->textContainer()))
                                   .length;
            const auto last = containerViewOf(m_pane, story.frames.last());
            const bool overflows = last && last->flowState() == KPLTextFlowOverflow;
            if (laidOut != storage->length() && !overflows)
                differing << QStringLiteral("story %1 shows %2 of its %3 characters")
                                 .arg(i)
                                 .arg(laidOut)
                                 .arg(storage->length());
        }
        if (shown.size() != framesOfModel)
            differing << QStringLiteral("the page has %1 text frames, not %2")
                             .arg(shown.size())
                             .arg(framesOfModel);
        return differing.join(QStringLiteral("; "));
    }

    // The document's model written as a save writes it and read back.
    QString compareAfterReopening()
    {
        const auto document = m_pane.shown->document;
        const QByteArray archive =
            VRNKeyedArchiver::archivedDataWithRootObject(document->model(), document);
        if (archive.isEmpty())
            return QStringLiteral("the model was not written");
        Error error;
        const auto read = std::dynamic_pointer_cast<KPLDoc>(
            VRNKeyedUnarchiver::unarchiveObjectWithData(archive, document, &error));
        if (!read)
            return QStringLiteral("reading the model failed: ") + error.localizedDescription();
        const QStringList found = summaryOfDocument(*read);
        const QStringList made = m_model.summary();
        if (found == made)
            return {};
        return QStringLiteral("the model read back holds [%1] where [%2] was made")
            .arg(escaped(found.join(QStringLiteral(", "))),
                 escaped(made.join(QStringLiteral(", "))));
    }

    std::string failure(const QString &when, const QString &what) const
    {
        saveScreenshot(m_pane, QStringLiteral("random-text-editing-seed-%1.png").arg(m_seed));
        return QStringLiteral("seed %1, %2: %3\nsteps:\n  %4")
            .arg(m_seed)
            .arg(when, what, m_log.join(QStringLiteral("\n  ")))
            .toStdString();
    }

    void installMenu()
    {
        auto main = create<Menu>(QStringLiteral("Main"));
        auto edit = create<Menu>(QStringLiteral("Edit"));
        edit->addItemWithTitle(QStringLiteral("Undo"), QStringLiteral("undo:"),
                               QStringLiteral("z"));
        edit->addItemWithTitle(QStringLiteral("Redo"), QStringLiteral("redo:"),
                               QStringLiteral("Z"));
        edit->addItemWithTitle(QStringLiteral("Paste"), QStringLiteral("paste:"),
                               QStringLiteral("v"));
        auto arrange = create<Menu>(QStringLiteral("Arrange"));
        arrange->addItemWithTitle(QStringLiteral("Group"), QStringLiteral("groupSelectedItems:"),
                                  QStringLiteral("g"));
        for (const auto &menu : {edit, arrange}) {
            auto item = create<MenuItem>(menu->title(), QString());
            item->setSubmenu(menu);
            main->addItem(item);
        }
        m_previousMenu = Application::sharedApplication()->mainMenu();
        Application::sharedApplication()->setMainMenu(main);
        m_menu = main;
    }

    TextPane &m_pane;
    std::mt19937 m_random;
    quint32 m_seed;
    std::shared_ptr<UndoManager> m_undo;
    std::shared_ptr<Menu> m_menu;
    std::shared_ptr<Menu> m_previousMenu;
    UserModel m_model;
    // The model after each number of undo steps.
    QMap<int, UserModel> m_history;
    int m_lastNoted = 0;
    QStringList m_log;
};

// The seeds to run: SORVINA_TEXT_EDITING_SEEDS (a number, or first-last),
// else a few fixed ones.
QList<quint32> seedsToRun()
{
    const QString given = qEnvironmentVariable("SORVINA_TEXT_EDITING_SEEDS");
    if (given.isEmpty())
        return {1, 2, 3};
    const QStringList ends = given.split(QLatin1Char('-'));
    const quint32 first = ends.first().toUInt();
    const quint32 last = ends.size() > 1 ? ends.last().toUInt() : first;
    QList<quint32> seeds;
    for (quint32 seed = first; seed <= last; ++seed)
        seeds << seed;
    return seeds;
}

} // namespace

// Each seed a new document; after every step the texts of every frame are
// what the steps made, and after writing the model and reading it back too.
TEST(TextEditingAtRandom, EveryFrameKeepsTheTextItsStepsMadeThroughUndoRedoAndReadingBack)
{
    constexpr int Steps = 24;
    QElapsedTimer timer;
    timer.start();
    const QList<quint32> seeds = seedsToRun();
    for (const quint32 seed : seeds) {
        const auto pane = openTextPane();
        ASSERT_TRUE(pane);
        RandomEditing editing(*pane, seed);
        const std::string failed = editing.run(Steps);
        EXPECT_EQ(failed, "");
        pane->shown->document->undoManager()->removeAllActions();
    }
    std::printf("%d seed(s) from %u in %.1f s\n", int(seeds.size()), seeds.first(),
                double(timer.elapsed()) / 1000);
}
