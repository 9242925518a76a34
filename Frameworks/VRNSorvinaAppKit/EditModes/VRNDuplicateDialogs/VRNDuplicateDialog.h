#pragma once

#include "Documents/WindowController.h"

#include "Geometry/Rect.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class KPLDocViewSelectionDescriptor;
class VRNGrabpointRepresentation;
class VRNNumberField;

namespace platform {
class Button;
class Error;
class View;
class Window;
} // namespace platform

// What the three duplicate sheets share: a window with OK (tag 1) and Cancel
// (tag 0) sending dialogAbortAction:, which ends the sheet with the
// button's tag; the copy-mode choice (duplicates tag 0, aliases tag 1) and
// the further radio groups a dialog adds; number fields and captions.
//
// A dialog does not copy anything itself: on OK it drives the selected grab
// points, whose delegates (the frames) make the copies as commands. A dialog
// lives for one showing: the sheet's completion keeps it until the end.
// Main thread only.
class VRNDuplicateDialog : public platform::WindowController
{
    PLATFORM_OBJECT(VRNDuplicateDialog, platform::WindowController)

public:
    static constexpr long OKReturnCode = 1;
    static constexpr long CancelReturnCode = 0;
    // Grab point operations the dialogs read.
    static constexpr quint64 HorizontalShiftOperation = 0x1;
    static constexpr quint64 VerticalShiftOperation = 0x2;
    static constexpr quint64 AliasOperation = 0x8000;
    static constexpr quint64 DuplicateOperation = 0x10000;

    // Ends the sheet with the sender's tag; OK first ends field editing and
    // keeps the sheet open when a field refuses its text.
    void dialogAbortAction(platform::Object *sender);
    // A radio button of a group was clicked: it alone is on.
    void radioCellClicked(platform::Object *sender);

    std::shared_ptr<platform::Button> okButton() const { return m_okButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }
    // The copy-mode cells: duplicates (tag 0), aliases (tag 1).
    const QList<std::shared_ptr<platform::Button>> &copyModeCells() const { return m_copyMode; }
    long copyMode() const { return selectedTag(m_copyMode); }

protected:
    // The window of the content size, titled by the string table's "Title",
    // with OK and Cancel at the bottom right and the copy-mode cells at the
    // given top offset.
    std::shared_ptr<platform::Window> makeDuplicateWindow(double width, double height,
                                                          double copyModeTop);
    // The values a kind of dialog remembers until the program quits: one
    // Memory for each type.
    template <typename Memory> static Memory &remembered()
    {
        static Memory memory;
        return memory;
    }
    virtual QString stringTable() const = 0;
    QString localized(const QString &key) const;
    // A frame given from the top-left of the content view.
    platform::Rect fromTop(double x, double y, double width, double height) const;
    void addCaption(const QString &text, const platform::Rect &frame);
    // A whole number (copies, steps) or a length or angle in points or
    // degrees.
    enum class FieldKind { Count, Length, Angle };
    std::shared_ptr<VRNNumberField> addNumberField(FieldKind kind, const platform::Rect &frame);
    // A caption of the given width (from the string table) and a number
    // field beside it, on field row 0, 1, ... from the top.
    std::shared_ptr<VRNNumberField> addCaptionedField(const QString &captionKey, FieldKind kind,
                                                      int row, double captionWidth);
    // Radio cells side by side in a box of their own (cells of one box
    // exclude each other), tags 0, 1, ...
    QList<std::shared_ptr<platform::Button>> addRadioGroup(const QStringList &titles,
                                                           const platform::Rect &frame);
    // A caption and a radio group across the rest of the window's width,
    // the given offset from the top; captions and titles from the string
    // table.
    QList<std::shared_ptr<platform::Button>>
    addCaptionedRadioGroup(const QString &captionKey, const QStringList &titleKeys, double top);
    static long selectedTag(const QList<std::shared_ptr<platform::Button>> &cells);
    static void selectTag(const QList<std::shared_ptr<platform::Button>> &cells, long tag);
    static void setCellsEnabled(const QList<std::shared_ptr<platform::Button>> &cells,
                                bool enabled);

    // Shows the window as a sheet on the parent; the handler gets the
    // return code and the dialog stays alive until it has run.
    void beginDuplicateSheet(const std::shared_ptr<platform::Window> &parent,
                             std::function<void(long)> completion);
    // Deselects the grab points and the objects they belong to.
    static void deselectGrabpointsAndTheirObjects(
        const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints);
    // Presents the error through the document controller.
    static void presentDuplicationError(const platform::Error &error);

    // One copy of each grab point's object shifted by the offset: aliases
    // (never failing) or duplicates; false at the first failed duplicate.
    static bool
    copyGrabpointsWithOffset(const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints,
                             bool alias, const platform::Size &offset, platform::Error *error);

    // What the shifting dialogs (offset, rows and columns) start from: the
    // selected grab points, the distances that line copies up edge to edge
    // (the selection's scaled size, 10 x 10 for a selection without size),
    // and whether every grab point moves horizontally, vertically and makes
    // aliases.
    struct ShiftedSelection
    {
        platform::Size edgeToEdge;
        bool horizontal = false;
        bool vertical = false;
        bool aliases = false;
    };
    // Loads the window and takes the selection's grab points; false (and
    // nothing shown) without a descriptor, a parent window or selected grab
    // points.
    bool takeSelection(const std::shared_ptr<platform::Window> &parent,
                       const std::shared_ptr<KPLDocViewSelectionDescriptor> &descriptor,
                       ShiftedSelection &selection);
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints() const
    {
        return m_grabpoints;
    }
    // The copy-mode cells show the remembered mode when the grab points make
    // aliases, else duplicates, disabled.
    void showCopyMode(bool aliases, long remembered);
    // Back to the tool, then the copies in one command sequence named by the
    // key of the dialog's string table (one undo step). A failed duplicate
    // undoes the copies made so far and is presented; false then.
    bool copyInOneStep(const QString &nameKey,
                       const std::function<bool(platform::Error *error)> &copies);
    // OK of a shifting dialog: back to the tool, then one copy of the
    // selection per offset, all in one command sequence named by the key of
    // the dialog's string table (one undo step). A failed duplicate undoes
    // the copies made so far and is presented; otherwise the grab points and
    // their objects are deselected.
    void copyShiftedInOneStep(const QString &nameKey, const QList<platform::Size> &offsets,
                              bool alias);

private:
    QList<std::shared_ptr<VRNGrabpointRepresentation>> m_grabpoints;
    std::shared_ptr<platform::Button> m_okButton;
    std::shared_ptr<platform::Button> m_cancelButton;
    QList<std::shared_ptr<platform::Button>> m_copyMode;
    QList<QList<std::shared_ptr<platform::Button>>> m_radioGroups;
    double m_contentHeight = 0;
    double m_contentWidth = 0;
};
