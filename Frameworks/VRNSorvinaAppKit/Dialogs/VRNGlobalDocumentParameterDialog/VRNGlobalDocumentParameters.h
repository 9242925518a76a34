#pragma once

#include "Commands/ApplicationCommands.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <functional>
#include <memory>

class KPLPageRepresentation;
class VRNDocument;

// What the document-parameter forms of every domain share in applying.
namespace VRNDocumentParameterApplying {

// Whether two lengths differ by more than the fields show.
bool differs(double a, double b);

// Makes a command of class T aimed at the document, lets prepare set it up
// and runs it inside the open command sequence.
template <typename T>
bool runCommand(const platform::ObjectPtr &document, platform::Error *error,
                const std::function<bool(T &, platform::Error *)> &prepare)
{
    return VRNAppKit::createAndProcessCommandOfClass(
        T::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *prepareError) {
            command->setTarget(document);
            return prepare(static_cast<T &>(*command), prepareError);
        },
        error);
}

// The borders and the columns a form sets on layout pages: for each value
// whose group is on, the pages whose own value differs, changed through
// their view models in one command per value.
class PageBordersAndColumns
{
public:
    struct Values
    {
        bool borders = false;
        double top = 0, left = 0, bottom = 0, right = 0;
        bool columns = false;
        quint64 columnCount = 1;
        double columnBarWidth = 0;
    };

    PageBordersAndColumns(const QList<std::shared_ptr<KPLPageRepresentation>> &pages,
                          const Values &values);
    PageBordersAndColumns(const PageBordersAndColumns &) = delete;
    PageBordersAndColumns &operator=(const PageBordersAndColumns &) = delete;

    // Whether any page differs in any value.
    bool changesPages() const;
    // Sets each value on the pages that differ; stops at the first failure.
    bool apply(platform::Error *failure) const;

private:
    struct Change
    {
        QString key;
        QVariant value;
        QList<platform::ObjectPtr> viewModels;
    };
    QList<Change> m_changes;
};

} // namespace VRNDocumentParameterApplying

// The values of the document-parameter form and how they are applied to a
// whole document: four groups, each applied only when its change box is
// on. Page layout (facing pages, first page on the right), page format (the
// size of every master and layout page and the document's preferred size),
// the borders and the columns of every layout page (master pages keep
// theirs). The form shows the values of the first layout page.
//
// OK applies the groups as one command sequence, one undo step named
// "Change Document Parameters"; an OK that changes nothing adds no step,
// and a failing command aborts the sequence, which undoes what it did.
// Main thread.
class VRNGlobalDocumentParameters
{
public:
    bool changePageMode = false;
    bool changePageFormat = false;
    bool changeBorders = false;
    bool changeColumns = false;

    bool doublePages = false;
    bool firstPageRight = false;
    double pageWidth = 0;
    double pageHeight = 0;
    double borderTop = 0, borderLeft = 0, borderBottom = 0, borderRight = 0;
    quint64 columns = 1;
    double columnDistance = 0;

    // Fills every value from the document (the first layout page; zero
    // without pages) and turns the four change boxes off.
    void reloadFromDocument(VRNDocument &document);

    // 0 portrait (narrower than high), 1 landscape, 2 square.
    int orientation() const;
    // Either orientation button swaps width and height.
    void swapWidthAndHeight();

    // Applies the groups whose box is on. A group whose values equal the
    // document's runs no command; a manager without pages is left out of the
    // page format. False with the error of the failing command, the
    // document then as it was.
    bool apply(VRNDocument &document, platform::Error *error) const;
};
