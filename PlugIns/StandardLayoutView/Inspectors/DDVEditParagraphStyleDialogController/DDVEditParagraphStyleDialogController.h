#pragma once

#include "Inspectors/DDVEditStyleDialogController/DDVEditStyleDialogController.h"
#include "Interface/TableView.h"
#include "Text/TextTab.h"

#include <QList>
#include <QVariantMap>

#include <array>
#include <memory>

class VRNKPLTextParagraphStyleManagerViewModel;
class VRNKPLTextParagraphStyleViewModel;
class VRNKPLTextStyleManagerViewModel;
class VRNNumberField;

namespace platform {
class PopUpButton;
class SegmentedControl;
class TextField;
} // namespace platform

// The dialog that edits one or more paragraph styles: name, keyboard
// shortcut, colour label, alignment and writing direction, indents, line
// and paragraph spacing, the kind and values of the line height, the linked
// character style, the language (those the hyphenation dictionaries offer)
// and the tab stops of one style. The rest is the style dialogs' common
// part.
//
// Tab stop positions are shown and typed in the text-ruler unit of the
// preferences and stored in points; the type and the position of a tab stop
// change apart, and the edited tab stop stays selected wherever the sorted
// list puts it.
class DDVEditParagraphStyleDialogController : public DDVEditStyleDialogController,
                                              public platform::TableViewDataSource
{
    PLATFORM_OBJECT(DDVEditParagraphStyleDialogController, DDVEditStyleDialogController)

public:
    DDVEditParagraphStyleDialogController();
    ~DDVEditParagraphStyleDialogController() override;

    // Runs the dialog on the styles of the document model (null: the
    // application-wide styles): 1 for OK, 0 for Cancel.
    long editTextParagraphStyleViewModels(
        const QList<std::shared_ptr<VRNKPLTextParagraphStyleViewModel>> &viewModels,
        const std::shared_ptr<KPLDoc> &documentModel);

    void takeAlignment(platform::Object *sender);
    void takeTextStyle(platform::Object *sender);
    void takeLanguage(platform::Object *sender);
    void takeLineHeightType(platform::Object *sender);
    void clearIndentsAndSpacingValues(platform::Object *sender);
    void clearTabValues(platform::Object *sender);
    void addNewTab(platform::Object *sender);
    void removeTabStop(platform::Object *sender);

    const QList<std::shared_ptr<VRNKPLTextParagraphStyleViewModel>> &
    textParagraphStyleViewModels() const
    {
        return m_viewModels;
    }
    // The tab stops the table lists: those of the edited style (none while
    // several are edited).
    QList<platform::TextTab> tabStops() const;
    std::shared_ptr<platform::PopUpButton> alignmentControl() const { return m_alignmentPopup; }
    std::shared_ptr<VRNNumberField> indentField(int index) const
    {
        return m_indentFields.at(std::size_t(index));
    }
    std::shared_ptr<VRNNumberField> spacingField(int index) const
    {
        return m_spacingFields.at(std::size_t(index));
    }
    std::shared_ptr<platform::TableView> tabStopsTableView() const { return m_tabTable; }
    std::shared_ptr<platform::SegmentedControl> baseWritingDirectionControl() const
    {
        return m_writingDirectionControl;
    }
    std::shared_ptr<platform::PopUpButton> lineHeightTypePopup() const
    {
        return m_lineHeightTypePopup;
    }
    // 0 the line height, 1 its multiple, 2 its upper limit.
    std::shared_ptr<VRNNumberField> lineHeightField(int index) const
    {
        return m_lineHeightFields.at(std::size_t(index));
    }
    std::shared_ptr<platform::PopUpButton> textStylePopup() const { return m_textStylePopup; }
    std::shared_ptr<platform::PopUpButton> languagePopupButton() const { return m_languagePopup; }

    // ---- tab table
    int numberOfRowsInTableView(platform::TableView &table) override;
    QVariant objectValueForTableColumn(platform::TableView &table, platform::TableColumn *column,
                                       int row) override;
    void setObjectValue(platform::TableView &table, const QVariant &value,
                        platform::TableColumn *column, int row) override;

    // The names of the tab types, in the order of their values.
    static QStringList tabTypeNames();
    // A position typed in the text-ruler unit, in points; false for text
    // that is no number.
    static bool pointsFromRulerText(const QString &text, double *points);
    // A position in points as the text-ruler unit shows it.
    static QString rulerTextFromPoints(double points);

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    void endEditingStyles() override;

private:
    void setViewModels(const QList<std::shared_ptr<VRNKPLTextParagraphStyleViewModel>> &viewModels);
    void showValues();
    void fillTextStyles();
    void fillLanguages();
    void enableLineHeightFields();
    // Writes the tab stops to the edited style and selects the tab stop.
    void replaceTabStops(const QList<platform::TextTab> &tabs, const platform::TextTab *selected);

    QList<std::shared_ptr<VRNKPLTextParagraphStyleViewModel>> m_viewModels;
    std::shared_ptr<VRNKPLTextStyleManagerViewModel> m_textStyleManagerViewModel;
    std::shared_ptr<VRNKPLTextParagraphStyleManagerViewModel> m_paragraphStyleManagerViewModel;
    std::shared_ptr<platform::PopUpButton> m_alignmentPopup;
    std::array<std::shared_ptr<VRNNumberField>, 3> m_indentFields;
    std::array<std::shared_ptr<VRNNumberField>, 3> m_spacingFields;
    std::shared_ptr<platform::TableView> m_tabTable;
    std::shared_ptr<platform::SegmentedControl> m_writingDirectionControl;
    std::shared_ptr<platform::PopUpButton> m_lineHeightTypePopup;
    std::array<std::shared_ptr<VRNNumberField>, 3> m_lineHeightFields;
    std::shared_ptr<platform::PopUpButton> m_textStylePopup;
    std::shared_ptr<platform::PopUpButton> m_languagePopup;
    std::shared_ptr<platform::TextField> m_tabUnitLabel;
};
