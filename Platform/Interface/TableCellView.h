#pragma once

#include "Graphics/Color.h"
#include "Interface/BackgroundStyle.h"
#include "Interface/View.h"

#include <QVariant>

#include <memory>

namespace platform {

class TextField;
class ImageView;

// The view of one cell of a view-based table: its object value (the data
// source's value for the cell), and outlets to the text field and the image
// view that show it (not owned: they are its subviews). A cell view made by
// the table for a delegate that has none shows its value in a label.
class TableCellView : public View
{
    PLATFORM_OBJECT(TableCellView, View)

    TableCellView() = default;
    explicit TableCellView(const Rect &frame) : View(frame) {}

    QVariant objectValue() const { return m_objectValue; }
    // Also shows the value's text in the text field when there is one.
    virtual void setObjectValue(const QVariant &value);
    std::shared_ptr<TextField> textField() const { return m_textField.lock(); }
    void setTextField(const std::shared_ptr<TextField> &field) { m_textField = field; }
    std::shared_ptr<ImageView> imageView() const { return m_imageView.lock(); }
    void setImageView(const std::shared_ptr<ImageView> &view) { m_imageView = view; }
    BackgroundStyle backgroundStyle() const { return m_backgroundStyle; }
    // Set by the row view; the text field's text turns white on a dark one.
    virtual void setBackgroundStyle(BackgroundStyle style);
    // The desktop's text colour on such a background.
    static Color textColorForBackgroundStyle(BackgroundStyle style);
    bool isFlipped() const override { return true; }

private:
    QVariant m_objectValue;
    std::weak_ptr<TextField> m_textField;
    std::weak_ptr<ImageView> m_imageView;
    BackgroundStyle m_backgroundStyle = BackgroundStyle::Light;
};

} // namespace platform
