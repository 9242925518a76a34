#pragma once

#include "Foundation/Coding.h"
#include "Interface/Button.h"

// A round "?" button that opens a page or anchor of a help book (none: the
// application's own book).
class VRNHelpButton : public platform::Button, public platform::Coding
{
    PLATFORM_OBJECT(VRNHelpButton, platform::Button)

public:
    VRNHelpButton() = default;
    explicit VRNHelpButton(const platform::Rect &frame) : platform::Button(frame, QString()) {}
    void init() override;

    QString helpBook() const { return m_helpBook; }
    void setHelpBook(const QString &book) { m_helpBook = book; }
    QString helpPage() const { return m_helpPage; }
    void setHelpPage(const QString &page) { m_helpPage = page; }
    QString helpAnchor() const { return m_helpAnchor; }
    void setHelpAnchor(const QString &anchor) { m_helpAnchor = anchor; }

    void showHelp(platform::Object *sender);

    // "helpBook", "helpPage", "helpAnchor"; a decoded button gets its target,
    // action and look anew.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    void setParameters();
    QString m_helpBook;
    QString m_helpPage;
    QString m_helpAnchor;
};
