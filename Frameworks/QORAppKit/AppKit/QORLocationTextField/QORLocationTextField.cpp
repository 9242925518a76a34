#include "AppKit/QORLocationTextField/QORLocationTextField.h"

#include "Formatters/QORURLFormatter.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/Image.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Window.h"
#include "Text/TextContainer.h"

#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// The URL formatter as the field's formatter.
class URLFormatterAdapter : public Formatter
{
public:
    QString stringForObjectValue(const QVariant &value) const override
    {
        return m_formatter->stringForObjectValue(value);
    }
    bool getObjectValue(QVariant *value, const QString &string,
                        QString *errorDescription) const override
    {
        return m_formatter->getObjectValue(value, string, errorDescription);
    }

private:
    std::shared_ptr<QORURLFormatter> m_formatter = create<QORURLFormatter>();
};

// The icon at the left: the site's image, else a search or network sign.
class IconView : public View
{
    PLATFORM_OBJECT(IconView, View)

public:
    IconView() = default;
    explicit IconView(const Rect &frame) : View(frame) {}
    QORLocationTextField *field = nullptr;
    bool isFlipped() const override { return true; }
    ViewPtr hitTest(const Point &) override { return nullptr; }
    void drawRect(const Rect &, GraphicsContext &context) override
    {
        if (!field)
            return;
        const Rect b = bounds();
        QImage picture = field->image();
        if (picture.isNull()) {
            // A magnifier for search, a globe for the network.
            const bool search = field->showsSearchButton();
            picture = QImage(28, 28, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(110, 110, 110), 2.5));
            if (search) {
                p.drawEllipse(QRectF(4, 4, 14, 14));
                p.drawLine(QPointF(16, 16), QPointF(24, 24));
            } else {
                p.drawEllipse(QRectF(3, 3, 22, 22));
                p.drawLine(QPointF(3, 14), QPointF(25, 14));
                p.drawEllipse(QRectF(9, 3, 10, 22));
            }
        }
        // Proportionally down into the area, centred.
        const double iw = picture.width() / picture.devicePixelRatio();
        const double ih = picture.height() / picture.devicePixelRatio();
        const double r = std::min({1.0, (b.width() - 4) / iw, (b.height() - 4) / ih});
        const double w = iw * r, h = ih * r;
        const Rect target(b.midX() - w / 2, b.midY() - h / 2, w, h);
        context.saveGState();
        context.translateCTM(0, target.minY() + target.maxY()); // upright when flipped
        context.scaleCTM(1, -1);
        context.drawImage(target, Image::fromQImage(picture));
        context.restoreGState();
    }
};

// The translucent loading bar over the field.
class ProgressView : public View
{
    PLATFORM_OBJECT(ProgressView, View)

public:
    ProgressView() = default;
    explicit ProgressView(const Rect &frame) : View(frame) {}
    ViewPtr hitTest(const Point &) override { return nullptr; }
    void drawRect(const Rect &, GraphicsContext &context) override
    {
        context.saveGState();
        context.setFillColor(Color::deviceRGB(0.25, 0.5, 0.95, 0.4));
        context.fillRect(bounds());
        context.restoreGState();
    }
};

const QString kReloadTitle = QStringLiteral("\u21BB");
const QString kCancelTitle = QStringLiteral("\u2715");

} // namespace

PLATFORM_DEFINE_CLASS_NAMED(IconView, "QORLocationTextFieldIconView", [](Class &) {})
PLATFORM_DEFINE_CLASS_NAMED(ProgressView, "QORLocationTextFieldProgressView", [](Class &) {})
PLATFORM_DEFINE_CLASS(QORLocationTextFieldEditor, [](Class &) {})
PLATFORM_DEFINE_CLASS(QORLocationTextField, [](Class &cls) {
    cls.addAction(QStringLiteral("reloadOrCancel:"), &QORLocationTextField::reloadOrCancel);
})

void QORLocationTextFieldEditor::doCommandBySelector(const QString &command)
{
    if (string().isEmpty()) {
        beep();
        return;
    }
    QORFieldEditor::doCommandBySelector(command);
}

std::shared_ptr<QORLocationTextFieldEditor>
QORLocationTextField::installEditorInWindow(Window &window)
{
    auto editor = create<QORLocationTextFieldEditor>(Rect(0, 0, 100, 20));
    editor->textContainer()->setLineFragmentPadding(1);
    window.setFieldEditor(editor);
    return editor;
}

void QORLocationTextField::init()
{
    TextField::init();
    setFormatter(std::make_shared<URLFormatterAdapter>());
    auto self = shared_from_this();
    m_button = create<Button>(Rect(0, 0, kSideWidth, kSideWidth), kReloadTitle);
    m_button->setTarget(self);
    m_button->setAction(QStringLiteral("reloadOrCancel:"));
    if (QWidget *w = m_button->controlWidget())
        w->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    addSubview(m_button);
    auto icon = create<IconView>(Rect(0, 0, kSideWidth, kSideWidth));
    icon->field = this;
    m_icon = icon;
    addSubview(m_icon);
    m_progressBar = create<ProgressView>(Rect(0, 0, 0, 0));
    addSubview(m_progressBar);
    layoutParts();
}

Rect QORLocationTextField::titleRect() const
{
    const Rect b = bounds();
    const double right = m_showsReloadButton ? kSideWidth : 0;
    return Rect(b.minX() + kSideWidth, b.minY(), std::max(0.0, b.width() - kSideWidth - right),
                b.height());
}

void QORLocationTextField::setFrame(const Rect &frame)
{
    TextField::setFrame(frame);
    layoutParts();
}

void QORLocationTextField::layoutParts()
{
    if (!m_button)
        return;
    const Rect b = bounds();
    const Rect t = titleRect();
    if (auto *edit = qobject_cast<QLineEdit *>(controlWidget()))
        edit->setTextMargins(int(kSideWidth), 0, int(b.width() - t.maxX()), 0);
    m_icon->setFrame(Rect(b.minX(), b.minY(), kSideWidth, b.height()));
    m_button->setFrame(
        Rect(t.maxX(), b.minY() + (b.height() - kSideWidth) / 2, kSideWidth, kSideWidth));
    m_button->setHidden(!m_showsReloadButton);
    m_progressBar->setFrame(Rect(b.minX(), b.minY(), b.width() * m_progress, b.height()));
    m_progressBar->setHidden(m_progress <= 0);
    m_icon->setNeedsDisplay(true);
}

void QORLocationTextField::setImage(const QImage &image)
{
    m_image = image;
    m_icon->setNeedsDisplay(true);
}

void QORLocationTextField::setReflectedURL(const QUrl &url)
{
    m_reflectedURL = url;
    setStringValue(url.toString());
}

void QORLocationTextField::setShowsReloadButton(bool on)
{
    m_showsReloadButton = on;
    layoutParts();
}

void QORLocationTextField::setShowsSearchButton(bool on)
{
    m_showsSearchButton = on;
    m_icon->setNeedsDisplay(true);
}

void QORLocationTextField::setProgress(double value)
{
    value = std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0);
    m_progress = value;
    updateButton();
    layoutParts();
}

void QORLocationTextField::updateButton()
{
    if (m_button)
        m_button->setTitle(m_progress != 0 ? kCancelTitle : kReloadTitle);
}

void QORLocationTextField::reloadOrCancel(Object *)
{
    auto keep = shared_from_this();
    QString action;
    if (m_progress == 0) {
        setStringValue(m_reflectedURL.toString());
        action = m_reloadAction;
    } else {
        action = m_cancelAction;
    }
    auto target = this->target();
    if (!action.isEmpty())
        if (auto *app = Application::instance())
            app->sendAction(action, target.get(), this);
}
