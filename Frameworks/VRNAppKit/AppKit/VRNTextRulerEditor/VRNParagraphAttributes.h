#pragma once

#include "Foundation/NotificationCenter.h"
#include "Runtime/Object.h"
#include "Runtime/Range.h"
#include "Text/MutableAttributedString.h"
#include "Text/ParagraphStyle.h"

#include <memory>

namespace platform {
class TextView;
}

// The paragraph attributes of a selection of a text, as the values a text
// ruler binds to: "baseWritingDirection" (0 left to right, 1 right to left,
// -1 natural), "firstLineHeadIndent", "headIndent", "tailIndent" (from the
// trailing end, so 0 is the full width) and "tabStops" (a list of TextTab).
// Reading gives the values of the first selected paragraph; setting one
// changes it in every paragraph the selection touches, leaving the other
// paragraph attributes alone. Observers of a key hear each change of it,
// and of every key when the selection or the text is replaced.
class VRNParagraphAttributes : public platform::Object
{
    PLATFORM_OBJECT(VRNParagraphAttributes, platform::Object)

public:
    ~VRNParagraphAttributes() override;
    std::shared_ptr<platform::MutableAttributedString> text() const { return m_text; }
    void setText(const std::shared_ptr<platform::MutableAttributedString> &text);
    platform::Range selectedRange() const { return m_selection; }
    void setSelectedRange(const platform::Range &range);
    // The width of the text column; a positive tail indent (measured from the
    // leading edge) reads as the distance left to it.
    double containerWidth() const { return m_containerWidth; }
    void setContainerWidth(double width) { m_containerWidth = width; }
    // Call after the text changed by other means: observers hear every key.
    void textDidChange();

    // Follows a text view: its text, the paragraphs its selection touches,
    // its column width, and every change of text or selection. Changes go
    // through the view (asking it first, one undo step each). Null stops.
    void setTextView(const std::shared_ptr<platform::TextView> &view);
    std::shared_ptr<platform::TextView> textView() const { return m_textView.lock(); }

    // The style of the first selected paragraph (the default without text).
    platform::ParagraphStyle paragraphStyle() const;

    long baseWritingDirection() const;
    void setBaseWritingDirection(long direction);
    double firstLineHeadIndent() const { return paragraphStyle().firstLineHeadIndent; }
    void setFirstLineHeadIndent(double indent);
    double headIndent() const { return paragraphStyle().headIndent; }
    void setHeadIndent(double indent);
    double tailIndent() const;
    void setTailIndent(double indent);
    QVariantList tabStops() const;
    void setTabStops(const QVariantList &tabs);

private:
    void change(const QString &key, const std::function<void(platform::ParagraphStyle &)> &edit);
    void allKeysWillChange();
    void allKeysDidChange();

    void followTextView();
    std::shared_ptr<platform::MutableAttributedString> m_text;
    std::weak_ptr<platform::TextView> m_textView;
    std::vector<platform::NotificationCenter::ObserverToken> m_observers;
    platform::Range m_selection;
    double m_containerWidth = 0;
};
