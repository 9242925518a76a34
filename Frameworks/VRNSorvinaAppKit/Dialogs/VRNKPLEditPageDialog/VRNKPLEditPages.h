#pragma once

#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include "Commands/VRNCommandSequence/VRNCommandSequence.h"
#include "Runtime/Error.h"

#include <QList>

#include <memory>

class KPLPageContainer;
class VRNDocument;

// The edit-pages form: size, margins, columns and master spread of chosen
// layout pages, edited live. A command sequence opens before the form
// shows; every change is an undoable command that takes effect at once
// inside it. OK ends the sequence as one undo step named "Edit Pages" (none
// when nothing changed); Cancel aborts it, which undoes everything the form
// did. Main thread.
class VRNKPLEditPages
{
public:
    ~VRNKPLEditPages();

    // Opens the sequence for the pages (in selection order); false without
    // pages or when no sequence opens.
    bool begin(VRNDocument &document, const QList<KPLPageRepresentationPtr> &pages);
    bool isEditing() const { return bool(m_sequence); }
    const QList<KPLPageRepresentationPtr> &pages() const { return m_pages; }

    // The first page's size (0 x 0 without a format); the pages that have
    // another size get the new one.
    platform::Size firstPageSize() const;
    bool setPageSize(const platform::Size &size, platform::Error *error);
    // Every page gets the value; pages that hold it already are left alone.
    bool setBorderInset(const QString &key, double inset, platform::Error *error);
    bool setColumnCount(quint64 count, platform::Error *error);
    bool setColumnBarWidth(double width, platform::Error *error);
    // The master spread (null: none) for every page.
    bool setMasterPageContainer(const std::shared_ptr<KPLPageContainer> &master,
                                platform::Error *error);
    // The document's master spreads, in order.
    QList<std::shared_ptr<KPLPageContainer>> masterSpreads() const;

    // OK ends the sequence, Cancel aborts it; false with the sequence's error.
    bool finish(bool ok, platform::Error *error);

private:
    bool setProperty(const QString &key, const QVariant &value, platform::Error *error);
    QList<platform::ObjectPtr> pageViewModels() const;

    std::weak_ptr<VRNDocument> m_document;
    QList<KPLPageRepresentationPtr> m_pages;
    VRNCommandSequencePtr m_sequence;
};
