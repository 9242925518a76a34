#pragma once

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"

#include "Documents/ViewController.h"
#include "Runtime/Error.h"

#include <memory>

class VRNDocument;
class VRNNumberField;

namespace platform {
class Button;
class PopUpButton;
class Stepper;
class TextField;
} // namespace platform

// What the add pages dialog inserts: how many pages, before or after which
// page, on which master spread or copying the layout of a range of pages,
// with which borders and columns.
struct QBKAddPagesValues
{
    qint64 count = 0;
    quint64 pageNumber = 1; // counted from 1
    bool after = false;
    qsizetype masterIndex = -1; // index into the document's master spreads
    bool takeOverLayout = false;
    quint64 fromPage = 1, toPage = 1; // counted from 1
    double borderTop = 0, borderLeft = 0, borderBottom = 0, borderRight = 0;
    quint64 columns = 1;
    double columnDistance = 0;
};

// The photo-book add pages form: the page counts the product allows, where
// the pages go, their master spread or a range of pages whose layout they
// copy, and their borders and columns. The page size follows the product.
// OK makes the values the document's defaults for new pages and inserts
// the pages as one undoable command. Shown modally in a
// VRNAbstractDialogWindowController. Main thread.
class QBKAddPagesDialog : public platform::ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(QBKAddPagesDialog, platform::ViewController)

public:
    // Null when the document names no product or no page may be added.
    static std::shared_ptr<QBKAddPagesDialog>
    createForDocument(const std::shared_ptr<VRNDocument> &document, quint64 pageIndex);
    // Beeps and shows nothing for a document without a product.
    static bool showForDocument(const std::shared_ptr<VRNDocument> &document, quint64 pageIndex);

    // The defaults for new pages become the values (outside the undo
    // history), then the pages are inserted. False with the error when the
    // product is missing or the command fails; no page is added then.
    static bool addPages(VRNDocument &document, const QBKAddPagesValues &values,
                         platform::Error *error);

    bool commitEditing() override;
    QBKAddPagesValues values() const;

    void takeOverLayoutChanged(platform::Object *sender);
    void fromOrToPageChanged(platform::Object *sender);
    void columnsChanged(platform::Object *sender);
    void positionChanged(platform::Object *sender);

    std::shared_ptr<platform::PopUpButton> countPopUp() const { return m_count; }
    std::shared_ptr<platform::Button> beforeButton() const { return m_before; }
    std::shared_ptr<platform::Button> afterButton() const { return m_after; }
    std::shared_ptr<VRNNumberField> pageNumberField() const { return m_pageNumber; }
    std::shared_ptr<platform::PopUpButton> masterPopUp() const { return m_master; }
    std::shared_ptr<platform::Button> takeOverLayoutButton() const { return m_takeOver; }
    std::shared_ptr<VRNNumberField> fromField() const { return m_from; }
    std::shared_ptr<VRNNumberField> toField() const { return m_to; }
    std::shared_ptr<platform::Stepper> fromStepper() const { return m_fromStepper; }
    std::shared_ptr<platform::Stepper> toStepper() const { return m_toStepper; }
    std::shared_ptr<VRNNumberField> columnsField() const { return m_columns; }

protected:
    void loadView() override;

private:
    void fillFields(VRNDocument &document, quint64 pageIndex);
    void updateEnabling();

    std::weak_ptr<VRNDocument> m_document;
    std::shared_ptr<platform::PopUpButton> m_count;
    std::shared_ptr<platform::Button> m_before;
    std::shared_ptr<platform::Button> m_after;
    std::shared_ptr<VRNNumberField> m_pageNumber;
    std::shared_ptr<platform::Stepper> m_pageStepper;
    std::shared_ptr<platform::PopUpButton> m_master;
    std::shared_ptr<platform::Button> m_takeOver;
    std::shared_ptr<VRNNumberField> m_from;
    std::shared_ptr<platform::Stepper> m_fromStepper;
    std::shared_ptr<VRNNumberField> m_to;
    std::shared_ptr<platform::Stepper> m_toStepper;
    VRNPageEdgeFields m_borders;
    std::shared_ptr<VRNNumberField> m_columns;
    std::shared_ptr<platform::Stepper> m_columnsStepper;
    std::shared_ptr<VRNNumberField> m_gutter;
};
