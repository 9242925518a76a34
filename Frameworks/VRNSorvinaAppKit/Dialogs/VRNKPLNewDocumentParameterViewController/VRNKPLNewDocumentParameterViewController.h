#pragma once

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"

#include "Documents/ViewController.h"

#include <QHash>
#include <QVariant>

#include <memory>

class VRNDialogFormBuilder;
class VRNNumberField;

namespace platform {
class Button;
class Menu;
class PopUpButton;
class TextField;
} // namespace platform

// The creation parameters of the built-in domain's new documents: a view
// that edits the new-document defaults (the dictionary under
// VRNSVDocumentDefaults in the user defaults) from which the domain builds
// every untitled document. A value is written into the defaults as soon as
// its control ends editing, so what the user sets is both the setting of the
// document about to be made and the default of the next one; cancelling the
// panel afterwards keeps it.
//
// Page count, format with orientation, facing pages with a right first
// page, the four margins and the columns. The orientation radio pair
// follows the size: portrait (tag 0) or landscape (tag 1), disabled for a
// square size or a size of no standard format.
//
// Owned by the built-in domain for its life. Main thread.
class VRNKPLNewDocumentParameterViewController : public platform::ViewController,
                                                 public VRNDialogEditing
{
    PLATFORM_OBJECT(VRNKPLNewDocumentParameterViewController, platform::ViewController)

public:
    // Fills the view from the defaults as they are now.
    void prepareWithDefaults();
    // Ends the editing of the view's fields: false when a field refuses its
    // text (the value is not written).
    bool commitEditing() override;

    void pageFormatPopUpChanged(platform::Object *sender);
    void pageFormatDirectionChanged(platform::Object *sender);
    void pageFormatHeightOrWidthChanged(platform::Object *sender);
    void pageFlagsChanged(platform::Object *sender);
    // A number field ended editing: its value goes into the defaults.
    void valueFieldChanged(platform::Object *sender);

    std::shared_ptr<platform::PopUpButton> formatPopUp() const { return m_formatPopUp; }
    std::shared_ptr<platform::Button> portraitButton() const { return m_portrait; }
    std::shared_ptr<platform::Button> landscapeButton() const { return m_landscape; }
    std::shared_ptr<platform::Button> doublePages() const { return m_doublePages; }
    std::shared_ptr<platform::Button> firstPageRight() const { return m_firstPageRight; }
    std::shared_ptr<VRNNumberField> widthField() const { return m_width; }
    std::shared_ptr<VRNNumberField> heightField() const { return m_height; }
    std::shared_ptr<VRNNumberField> pageCountField() const { return m_pageCount; }
    std::shared_ptr<platform::TextField> innerBorderTextField() const { return m_innerLabel; }
    std::shared_ptr<platform::TextField> outerBorderTextField() const { return m_outerLabel; }
    // The orientation pair's selected tag (0 or 1) and whether it is enabled.
    long selectedDirection() const;
    bool isDirectionEnabled() const;

    // The new-document defaults, read and written by key.
    static QVariant defaultValueForKey(const QString &key);
    static void setDefaultValue(const QVariant &value, const QString &key);

protected:
    void loadView() override;

private:
    void updatePageFormatPopUp();
    void updateUI();
    void fillFields();
    // A length or page count field of the form, writing the defaults key.
    std::shared_ptr<VRNNumberField> addNumberField(VRNDialogFormBuilder &form, const QString &key,
                                                   bool length, const platform::Rect &at);

    std::shared_ptr<platform::PopUpButton> m_formatPopUp;
    std::shared_ptr<platform::Menu> m_formatMenu;
    std::shared_ptr<platform::Button> m_portrait;
    std::shared_ptr<platform::Button> m_landscape;
    std::shared_ptr<platform::Button> m_doublePages;
    std::shared_ptr<platform::Button> m_firstPageRight;
    std::shared_ptr<VRNNumberField> m_width;
    std::shared_ptr<VRNNumberField> m_height;
    std::shared_ptr<VRNNumberField> m_pageCount;
    std::shared_ptr<platform::TextField> m_innerLabel;
    std::shared_ptr<platform::TextField> m_outerLabel;
    // The number fields and the defaults key each one writes.
    QHash<platform::Object *, QString> m_fieldKeys;
    QList<std::shared_ptr<VRNNumberField>> m_fields;
};
