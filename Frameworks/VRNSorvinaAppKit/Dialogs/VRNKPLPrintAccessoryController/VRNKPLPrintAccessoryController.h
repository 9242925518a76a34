#pragma once

#include "Documents/PrintInfo.h"
#include "Documents/ViewController.h"

#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QWidget;
class VRNDocument;
class VRNPrintInfoEditorViewController;

// The accessory of the print and page-layout panels of a document: centring
// of the sheet, print marks (visibility, line width, offset, length), the
// four bleeds and the info line printed on each sheet, edited in the panel's
// print info (the represented print info, shared with the panel). All but
// centring are the print info's print-mark settings. Showing marks turns
// centring off (a marked sheet is never centred).
//
// Without a print info every value reads as off or 0 and changes go
// nowhere. Main thread.
class VRNKPLPrintAccessoryController : public platform::ViewController
{
    PLATFORM_OBJECT(VRNKPLPrintAccessoryController, platform::ViewController)

    VRNKPLPrintAccessoryController();
    ~VRNKPLPrintAccessoryController() override;
    // For the document: marks and bleeds are editable when the document's
    // domain lets the user change them.
    static std::shared_ptr<VRNKPLPrintAccessoryController>
    createWithDocument(const std::shared_ptr<VRNDocument> &document);

    std::shared_ptr<VRNDocument> document() const { return m_document; }
    bool allowsPrintMarksEditing() const { return m_allowsPrintMarksEditing; }
    void setAllowsPrintMarksEditing(bool allows);

    // The offered mark line widths: {"name", "lineWidth"} each.
    const QVariantList &printMarksLineWidthArray() const { return m_lineWidths; }

    std::shared_ptr<platform::PrintInfo> printInfo() const { return m_printInfo; }
    void setPrintInfo(const std::shared_ptr<platform::PrintInfo> &printInfo);
    // Called after every change the accessory makes (the panel's preview).
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

    bool printHorizontallyCentered() const;
    void setPrintHorizontallyCentered(bool centered);
    bool printVerticallyCentered() const;
    void setPrintVerticallyCentered(bool centered);
    bool printMarksVisible() const;
    void setPrintMarksVisible(bool visible);
    // 0.125 when the print info says 0.
    double printMarksLineWidth() const;
    void setPrintMarksLineWidth(double width);
    double printMarksOffset() const;
    void setPrintMarksOffset(double offset);
    double printMarksLength() const;
    void setPrintMarksLength(double length);
    double printBleedTopOffset() const;
    void setPrintBleedTopOffset(double bleed);
    double printBleedBottomOffset() const;
    void setPrintBleedBottomOffset(double bleed);
    double printBleedLeftOffset() const;
    void setPrintBleedLeftOffset(double bleed);
    double printBleedRightOffset() const;
    void setPrintBleedRightOffset(double bleed);
    // The info line for the document as it prints on the first sheet of the
    // job: page 1 of printedPageCount().
    QString printInfoLineString() const;
    // How many sheets the job prints (1 until told): the panel's caller
    // knows it from the view it prints.
    void setPrintedPageCount(qint64 count);
    qint64 printedPageCount() const { return m_printedPageCount; }

    // The panel's summary: horizontal then vertical centring, "ON"/"OFF".
    struct SummaryItem
    {
        QString name;
        QString description;
    };
    QList<SummaryItem> localizedSummaryItems() const;
    // The keys whose change redraws the panel's preview.
    static QStringList keyPathsForValuesAffectingPreview();

    // The info-line button's action: the editor in a popover.
    void editPrintInfoLineString(platform::Object *sender);
    std::shared_ptr<VRNPrintInfoEditorViewController> printInfoEditorViewController() const
    {
        return m_editor;
    }

    // ---- Controls (made with the view)
    void loadView() override;
    QCheckBox *horizontallyCenteredCheckBox() const { return m_hCentered; }
    QCheckBox *verticallyCenteredCheckBox() const { return m_vCentered; }
    QCheckBox *marksVisibleCheckBox() const { return m_marksVisible; }
    QComboBox *lineWidthPopUp() const { return m_lineWidth; }
    QDoubleSpinBox *marksOffsetField() const { return m_offset; }
    QDoubleSpinBox *marksLengthField() const { return m_length; }
    QDoubleSpinBox *bleedField(int side) const
    {
        return m_bleeds[side];
    } // top, bottom, left, right
    QLabel *infoLineLabel() const { return m_infoLine; }
    QPushButton *editPrintInfoLineButton() const { return m_editButton; }
    // Shows the values of the print info in the controls.
    void refreshControls();

private:
    double number(double (*read)(const platform::PrintInfo &)) const;
    void setNumber(void (*write)(platform::PrintInfo &, double), double value);
    void didChange();

    std::shared_ptr<VRNDocument> m_document;
    qint64 m_printedPageCount = 1;
    bool m_allowsPrintMarksEditing = false;
    QVariantList m_lineWidths;
    std::shared_ptr<platform::PrintInfo> m_printInfo;
    std::function<void()> m_changed;
    std::shared_ptr<VRNPrintInfoEditorViewController> m_editor;
    bool m_refreshing = false;

    QCheckBox *m_hCentered = nullptr;
    QCheckBox *m_vCentered = nullptr;
    QCheckBox *m_marksVisible = nullptr;
    QComboBox *m_lineWidth = nullptr;
    QDoubleSpinBox *m_offset = nullptr;
    QDoubleSpinBox *m_length = nullptr;
    QDoubleSpinBox *m_bleeds[4] = {};
    QLabel *m_infoLine = nullptr;
    QPushButton *m_editButton = nullptr;
};
