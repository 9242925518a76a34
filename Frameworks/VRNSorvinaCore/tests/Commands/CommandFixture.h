#pragma once

// A document with a board of frames for the tests of the model commands:
// commands are created through the application's command entry (aimed at
// the document) and each processing is one undo step.

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include "Commands/ApplicationCommands.h"
#include "Foundation/UndoManager.h"

#include <functional>

namespace commandtests {

class CommandFixture
{
public:
    // A document of the page count.
    explicit CommandFixture(quint64 pageCount = 1);
    ~CommandFixture();

    // Creates a command of the class, prepares it with the block and, when
    // that succeeds, processes it as one undo step.
    template <typename T>
    bool process(const std::function<bool(T &, platform::Error *)> &prepare,
                 platform::Error *error = nullptr)
    {
        return processCommand(
            T::staticClass(),
            [&](VRNCommand &command, platform::Error *prepareError) {
                return prepare(static_cast<T &>(command), prepareError);
            },
            error);
    }
    bool processCommand(const platform::Class &cls,
                        const std::function<bool(VRNCommand &, platform::Error *)> &prepare,
                        platform::Error *error);

    platform::UndoManagerPtr undoManager() const { return document->undoManager(); }
    bool undo();
    bool redo();
    // The board as a keyed archive.
    QByteArray archive() const;
    // A square frame of the side centred on the point, named "x,y".
    static KPLShapeRepresentationPtr square(double x, double y, double side);
    // The names of the board's frames, back to front.
    QStringList order() const { return orderOf(board); }
    static QStringList orderOf(const KPLContentPtr &content);

    coretests::TestDomainScope scope;
    VRNDocumentPtr document;
    KPLContentPtr board;
    QList<KPLShapeRepresentationPtr> frames; // the board's six frames, back to front
};

} // namespace commandtests
