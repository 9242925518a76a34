/*
 * Turns a line edit into a link. init() styles the QLineEdit and puts a ClickFilter on it, the
 * filter turns a left press into openURL(), and openURL() checks the scheme before it hands the
 * URL to the current opener. That opener is one static function shared by all fields, so
 * setOpener() changes it for every one of them.
 */
#include "AppKit/VRNURLClickField/VRNURLClickField.h"

#include "Interface/TextField.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNURLClickField, [](Class &) {})

namespace {

VRNURLClickField::Opener &opener()
{
    static VRNURLClickField::Opener current = [](const QUrl &url) {
        return QDesktopServices::openUrl(url);
    };
    return current;
}

// A click on the field opens its URL.
class ClickFilter : public QObject
{
public:
    ClickFilter(QObject *parent, VRNURLClickField *field) : QObject(parent), m_field(field) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_field->openURL();
            // Consumed, so the line edit never sees the press; other events go on to it.
            return true;
        }
        return false;
    }

private:
    VRNURLClickField *m_field;
};

} // namespace

VRNURLClickField::Opener VRNURLClickField::setOpener(Opener newOpener)
{
    // Handed back so that the caller can restore it later.
    Opener previous = opener();
    opener() = std::move(newOpener);
    return previous;
}

void VRNURLClickField::init()
{
    TextField::init();
    setEditable(false);
    if (auto *edit = qobject_cast<QLineEdit *>(controlWidget())) {
        edit->setFrame(false);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setCursor(Qt::PointingHandCursor);
        QFont font = edit->font();
        font.setUnderline(true);
        edit->setFont(font);
        edit->setStyleSheet(QStringLiteral("background: transparent; color: #0a5cd6;"));
        // The edit is the filter's parent and deletes it along with itself.
        edit->installEventFilter(new ClickFilter(edit, this));
    }
}

bool VRNURLClickField::openURL()
{
    const QUrl url(m_URLString, QUrl::StrictMode);
    // Text without a scheme, such as "page.html", gives an empty one here and is refused below.
    const QString scheme = url.scheme().toLower();
    // Links of the interface lead to web pages or mail, never to programs
    // or local files.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("mailto")))
        return false;
    // An empty opener counts as a failure to open.
    return opener() && opener()(url);
}
