#pragma once

#include "Interface/TableView.h"

#include <memory>

class QORColorTagView;
namespace platform {
class ImageView;
class TextField;
} // namespace platform

// A table cell view with, besides the text field and the image view of every
// cell view, outlets for a key shortcut, a colour tag, an image at the right
// edge and a status image. The outlets do not own: the views are the cell
// view's subviews, placed by whoever builds the cell.
class VRNLabeledImageTextTableCellView : public platform::TableCellView
{
    PLATFORM_OBJECT(VRNLabeledImageTextTableCellView, platform::TableCellView)

public:
    VRNLabeledImageTextTableCellView() = default;
    explicit VRNLabeledImageTextTableCellView(const platform::Rect &frame)
        : platform::TableCellView(frame)
    {
    }

    std::shared_ptr<platform::TextField> shortcutTextField() const
    {
        return m_shortcutTextField.lock();
    }
    void setShortcutTextField(const std::shared_ptr<platform::TextField> &field)
    {
        m_shortcutTextField = field;
    }
    std::shared_ptr<QORColorTagView> colorTagView() const { return m_colorTagView.lock(); }
    void setColorTagView(const std::shared_ptr<QORColorTagView> &view) { m_colorTagView = view; }
    std::shared_ptr<platform::ImageView> rightImageView() const { return m_rightImageView.lock(); }
    void setRightImageView(const std::shared_ptr<platform::ImageView> &view)
    {
        m_rightImageView = view;
    }
    std::shared_ptr<platform::ImageView> statusImageView() const
    {
        return m_statusImageView.lock();
    }
    void setStatusImageView(const std::shared_ptr<platform::ImageView> &view)
    {
        m_statusImageView = view;
    }

    // The shortcut's text follows the row's background like the title's.
    void setBackgroundStyle(platform::BackgroundStyle style) override;

private:
    std::weak_ptr<platform::TextField> m_shortcutTextField;
    std::weak_ptr<QORColorTagView> m_colorTagView;
    std::weak_ptr<platform::ImageView> m_rightImageView;
    std::weak_ptr<platform::ImageView> m_statusImageView;
};
