#pragma once

#include "Interface/TextField.h"

#include <QUrl>

#include <functional>

// A text field that shows a link: blue, underlined, not editable, with the
// pointing-hand cursor. A click opens URLString (not the shown text, which
// may be any label). Only web and mail addresses are opened; anything else
// opens nothing.
class VRNURLClickField : public platform::TextField
{
    PLATFORM_OBJECT(VRNURLClickField, platform::TextField)

public:
    VRNURLClickField() = default;
    explicit VRNURLClickField(const platform::Rect &frame) : platform::TextField(frame) {}
    void init() override;

    QString URLString() const { return m_URLString; }
    void setURLString(const QString &url) { m_URLString = url; }

    // Opens the URL; false when it is not one a click may open.
    bool openURL();
    // How URLs are opened (the desktop's handler); tests replace it.
    using Opener = std::function<bool(const QUrl &)>;
    static Opener setOpener(Opener opener);

private:
    QString m_URLString;
};
