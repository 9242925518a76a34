#pragma once

#include "Interface/TableView.h"

// A row of the welcome window's recent documents: the document's name in
// the text field and the folder it is in below. It draws nothing itself, so
// the row's own appearance shows through.
class SorvinaWWCTableCellView : public platform::TableCellView
{
    PLATFORM_OBJECT(SorvinaWWCTableCellView, platform::TableCellView)

    SorvinaWWCTableCellView() = default;
    explicit SorvinaWWCTableCellView(const platform::Rect &frame) : TableCellView(frame) {}
    void init() override;

    // The folder of the document.
    std::shared_ptr<platform::TextField> pathTextField() const { return m_pathTextField.lock(); }
    void setBackgroundStyle(platform::BackgroundStyle style) override;

private:
    std::weak_ptr<platform::TextField> m_pathTextField;
};
