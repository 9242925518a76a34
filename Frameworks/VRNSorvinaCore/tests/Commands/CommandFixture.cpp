/*
 * Builds a document with a board of six square frames and runs commands on them, each run inside
 * one undo group. The board is tied to the document through the document's model, which it gets
 * before any frame goes in. Tests then step back and forth with undo and redo, and compare either
 * the archive or the frame names.
 */
#include "CommandFixture.h"

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "Foundation/KeyedArchiver.h"

namespace commandtests {

CommandFixture::CommandFixture(quint64 pageCount)
    : document(scope.makeDocument(coretests::defaultDocumentSettings(pageCount))),
      board(KPLContent::contentWithBounds({0, 0, 600, 400}))
{
    board->setDocumentModel(document->model());
    for (int i = 0; i < 6; ++i) {
        // The centres run from x = 50 to x = 450 in steps of 80, so 40 wide frames never overlap
        // and their names differ.
        frames.append(square(50 + 80 * i, 100, 40));
        board->addSubRepresentation(frames.last());
    }
}

CommandFixture::~CommandFixture()
{
    if (document)
        document->undoManager()->removeAllActions();
}

bool CommandFixture::processCommand(
    const platform::Class &cls, const std::function<bool(VRNCommand &, platform::Error *)> &prepare,
    platform::Error *error)
{
    const platform::UndoManagerPtr undo = undoManager();
    undo->beginUndoGrouping();
    const VRNCommandPtr command = VRNAppKit::createCommandOfClass(cls);
    // A refused prepare skips processing, yet the group is still closed below, so begin and end
    // stay paired.
    const bool done = prepare(*command, error) && VRNAppKit::processCommand(command, error);
    undo->endUndoGrouping();
    return done;
}

bool CommandFixture::undo()
{
    if (!undoManager()->canUndo())
        return false;
    undoManager()->undo();
    return true;
}

bool CommandFixture::redo()
{
    if (!undoManager()->canRedo())
        return false;
    undoManager()->redo();
    return true;
}

QByteArray CommandFixture::archive() const
{
    return platform::KeyedArchiver::archivedData(board);
}

KPLShapeRepresentationPtr CommandFixture::square(double x, double y, double side)
{
    auto shape = platform::create<KPLShapeRepresentation>();
    // Bounds centred on the origin make the translation place the centre, not a corner.
    shape->initWithBounds({-side / 2, -side / 2, side, side}, nullptr, nullptr);
    shape->translateTo({x, y}, KPLTransformMode::Carry);
    shape->setName(QStringLiteral("%1,%2").arg(x).arg(y));
    return shape;
}

QStringList CommandFixture::orderOf(const KPLContentPtr &content)
{
    QStringList names;
    for (const auto &sub : content->subRepresentations())
        names << sub->name();
    return names;
}

} // namespace commandtests
