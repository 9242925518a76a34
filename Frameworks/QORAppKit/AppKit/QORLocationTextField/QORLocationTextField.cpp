/*
 * Implements a URL field whose cell does its own layout and painting, with a mouse filter and a
 * field editor beside it. The rectangles derive from titleRectForBounds, so drawing, hit-testing
 * and the editing frame agree on where icon, text and button lie. The progress value is the shared
 * state: zero means idle, and it decides the button's sign, the loading bar and which action a
 * click sends. The filter watches the control's widget, keeps the pressed and hovered flags in the
 * cell, and calls reloadOrCancel when a press is released on the button. The field's init creates
 * the cell first, since nearly everything else reaches it through locationCell.
 */
#include "AppKit/QORLocationTextField/QORLocationTextField.h"

#include "AppKit/QORLocationTextField/QORLocationTextFieldCell.h"
#include "AppKit/QORLocationTextField/QORLocationTextFieldEditor.h"
#include "AppKit/QORTextViewCompletionController/QORTextViewCompletionController.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"
#include "Formatters/QORURLFormatter.h"
#include "Geometry/BezierPath.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/Image.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Formatter.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/TextContainer.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTimer>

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

const QString kReloadTitle = QStringLiteral("\u21BB");
const QString kCancelTitle = QStringLiteral("\u2715");
const QColor kTemplateGray(128, 128, 128);

// A 16-point template sign, drawn at twice the resolution.
QImage templateImage(const std::function<void(QPainter &)> &draw)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter starts, so that the drawing code works in 16 by 16 coordinates;
    // without it a sign would fill just the top left quarter of the 32 pixels.
    image.setDevicePixelRatio(2);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kTemplateGray, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(p);
    return image;
}

Color fromQColor(const QColor &c)
{
    return Color::deviceRGB(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

// Draws an image into a rectangle of a flipped context, upright.
void drawUpright(GraphicsContext &context, const QImage &image, const Rect &target,
                 double opacity = 1)
{
    // A null image or an empty target, such as a loading bar of no width, draws nothing.
    if (image.isNull() || target.isEmpty())
        return;
    context.saveGState();
    context.setAlpha(opacity);
    // Together the two transforms map y to minY + maxY - y. For a target from 10 to 30, 10 becomes
    // 30 and 30 becomes 10, so the image turns over but stays in its place.
    context.translateCTM(0, target.minY() + target.maxY());
    context.scaleCTM(1, -1);
    context.drawImage(target, Image::fromQImage(image));
    context.restoreGState();
}

} // namespace

PLATFORM_DEFINE_CLASS(QORLocationTextFieldEditor, [](Class &) {})
PLATFORM_DEFINE_CLASS(QORLocationTextFieldCell, [](Class &) {})
PLATFORM_DEFINE_CLASS(QORLocationTextField, [](Class &cls) {
    cls.addAction(QStringLiteral("reloadOrCancel:"), &QORLocationTextField::reloadOrCancel);
})

void QORLocationTextFieldEditor::doCommandBySelector(const QString &command)
{
    // This test comes before the one for Return, so Return in an empty field beeps too and does
    // not end the editing.
    if (string().isEmpty()) {
        beep();
        return;
    }
    // Return loads the typed address: the key is the field's own, so the
    // editing ends without the window's default button hearing of Return
    // (a dialog with an address bar stays open on the page it loads). With
    // the completion list open, Return takes the candidate as usual.
    const auto completion = QORTextViewCompletionController::sharedController();
    // The completion controller is shared, so a visible list counts only if it belongs to this
    // editor.
    const bool listShown = completion->isVisible() && completion->currentTextView().get() == this;
    if (command == QLatin1String("insertNewline:") && !listShown) {
        endEditingAsFieldEditor(platform::TextMovement::Other);
        return;
    }
    QORFieldEditor::doCommandBySelector(command);
}

// --- cell

const QImage &QORLocationTextFieldCell::reloadImage()
{
    // Built on the first call and kept. Qt measures arcs in sixteenths of a degree,
    // counterclockwise from three o'clock, so the arc runs from 60 to 360 degrees and leaves the
    // gap where the arrow head goes.
    static const QImage image = templateImage([](QPainter &p) {
        // A circular arrow, open at the top right.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(13.8, 2.2);
        head.lineTo(13.4, 6.6);
        head.lineTo(9.2, 5.2);
        // The brush is set after the arc is drawn, so that it fills the head alone.
        p.setBrush(kTemplateGray);
        p.drawPath(head);
    });
    return image;
}

const QImage &QORLocationTextFieldCell::cancelImage()
{
    static const QImage image = templateImage([](QPainter &p) {
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
    });
    return image;
}

const QImage &QORLocationTextFieldCell::searchImage()
{
    static const QImage image = templateImage([](QPainter &p) {
        p.drawEllipse(QRectF(2.5, 2.5, 8, 8));
        p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
    });
    return image;
}

const QImage &QORLocationTextFieldCell::networkImage()
{
    static const QImage image = templateImage([](QPainter &p) {
        p.drawEllipse(QRectF(2, 2, 12, 12));
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        p.drawEllipse(QRectF(5, 2, 6, 12));
    });
    return image;
}

const QImage &QORLocationTextFieldCell::busyIndicatorImage()
{
    // The shade varies from top to bottom only, so the 8-pixel strip can be stretched to any
    // progress width without a visible change in its gradient.
    static const QImage image = [] {
        QImage bar(8, 16, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&bar);
        QLinearGradient shade(0, 0, 0, 16);
        shade.setColorAt(0, QColor(120, 170, 245));
        shade.setColorAt(1, QColor(40, 100, 220));
        p.fillRect(bar.rect(), shade);
        return bar;
    }();
    return image;
}

void QORLocationTextFieldCell::init()
{
    Cell::init();
    m_buttonCell = create<Cell>();
    // Matches the initial progress of 0; setProgressValue changes the title only on a crossing and
    // needs this cell to exist.
    m_buttonCell->setTitle(kReloadTitle);
}

void QORLocationTextFieldCell::setProgressValue(double value)
{
    // NaN and both infinities become 0, which means idle; finite values are clamped, so -0.5 gives
    // 0 and 1.7 gives 1.
    value = std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0);
    // Compares with the old progress, so m_progress is stored last. Going from 0.3 to 0.6 leaves
    // the title alone, and 1 still counts as loading: the reload sign returns only once the value
    // is 0.
    if (value == 0 && m_progress != 0)
        m_buttonCell->setTitle(kReloadTitle);
    else if (value != 0 && m_progress == 0)
        m_buttonCell->setTitle(kCancelTitle);
    m_progress = value;
}

Rect QORLocationTextFieldCell::titleRectForBounds(const Rect &frame) const
{
    const double w = sideWidth();
    // A bezeled frame 200 wide has sides of 20: the text starts at 20 and is 160 wide, or 180 when
    // the hidden button gives up its side. The max keeps a frame narrower than both sides from
    // giving a negative width.
    Rect t(frame.minX() + w, frame.minY(), std::max(0.0, frame.width() - 2 * w), frame.height());
    if (!m_showsReloadButton)
        t.size.width += w;
    return t;
}

Rect QORLocationTextFieldCell::textAreaRectForBounds(const Rect &frame) const
{
    const Rect t = titleRectForBounds(frame);
    return Rect(t.minX(), frame.minY(), t.width(), frame.height());
}

Rect QORLocationTextFieldCell::imageRectForBounds(const Rect &frame) const
{
    const Rect t = titleRectForBounds(frame);
    return Rect(0, t.minY(), sideWidth(), t.height());
}

Rect QORLocationTextFieldCell::reloadButtonRectForBounds(const Rect &frame) const
{
    if (!m_showsReloadButton)
        return ZeroRect;
    const Rect t = titleRectForBounds(frame);
    // Starts where the text ends: in a bezeled frame 200 wide, at x 180 and 20 wide.
    return Rect(t.maxX(), t.minY(), sideWidth(), t.height());
}

unsigned QORLocationTextFieldCell::hitTestForPoint(const Point &point, const Rect &frame) const
{
    // Everything off the button counts as text, the icon included; the point is not checked
    // against the frame. The result is a set of bits, so callers test it with a mask.
    if (m_showsReloadButton && reloadButtonRectForBounds(frame).containsPoint(point))
        return CellHitContentArea | CellHitTrackableArea;
    return CellHitContentArea | CellHitEditableTextArea;
}

Size QORLocationTextFieldCell::scaleImageWithSize(const Size &imageSize, const Size &boxSize,
                                                  int scalingType)
{
    const double iw = imageSize.width, ih = imageSize.height;
    switch (scalingType) {
    case ImageScaleProportionallyDown:
    case ImageScaleProportionallyUpOrDown: {
        // Keeps the divisions below from a zero size; written as a negation so that NaN is caught
        // as well.
        if (!(iw > 0) || !(ih > 0))
            return {0, 0};
        // The smaller ratio makes both sides fit. A 32 by 32 image in a 20 by 25 box gives 0.625
        // and so 20 by 20. A 16 by 16 image gives 1.25: scaling down only keeps it at 16, the
        // other mode enlarges it to 20 by 20.
        const double r = std::min(boxSize.width / iw, boxSize.height / ih);
        if (scalingType == ImageScaleProportionallyDown && !(r < 1))
            return {iw, ih};
        return {iw * r, ih * r};
    }
    case ImageScaleAxesIndependently:
        return boxSize;
    // Covers ImageScaleNone and any unknown value.
    default:
        return imageSize;
    }
}

void QORLocationTextFieldCell::drawWithFrame(const Rect &cellFrame, View &controlView,
                                             GraphicsContext &context)
{
    context.saveGState();
    if (m_drawsBackground) {
        context.setFillColor(fromQColor(QApplication::palette().color(QPalette::Base)));
        context.fillRect(cellFrame);
    }
    const BezierPath rounded = BezierPath::withRoundedRect(cellFrame, 5, 5);
    if (m_bezeled)
        context.clipToPath(rounded);
    // The interior is drawn inside the rounded clip and before the border, so the loading bar
    // cannot spill past the corners or cover the edge.
    drawInteriorWithFrame(cellFrame, controlView, context);
    if (m_bezeled) {
        // Half the stroke falls inside the clip: a one-point border.
        context.setLineWidth(2);
        context.setStrokeColor(fromQColor(kTemplateGray));
        context.strokePath(rounded);
    }
    context.restoreGState();
}

void QORLocationTextFieldCell::drawInteriorWithFrame(const Rect &cellFrame, View &controlView,
                                                     GraphicsContext &context)
{
    // The text, unless the field editor shows it now.
    auto *field = dynamic_cast<TextField *>(&controlView);
    const Rect textArea = textAreaRectForBounds(cellFrame);
    // While an editor is active it shows the text itself, and drawing here as well would show the
    // text twice. A control view that is not a text field gets its text drawn.
    if (!(field && field->currentEditor())) {
        const QString text = stringValue();
        qor::StringAttributes attributes;
        attributes.font = qor::systemFontOfSize(qor::systemFontSize());
        attributes.color = isEnabled() ? fromQColor(QApplication::palette().color(QPalette::Text))
                                       : Color::deviceGray(0.5);
        const Size size = qor::sizeOfString(text, attributes.font);
        // A clip of its own keeps a long URL from running under the icon and the button, and is
        // undone before those are drawn outside the text area.
        context.saveGState();
        context.clipToRect(textArea);
        qor::drawString(
            context, text, attributes,
            Point(textArea.minX() + 3, textArea.minY() + (textArea.height() - size.height) / 2),
            true);
        context.restoreGState();
    }

    // The icon: the site's, else search or network.
    const QImage &icon = !m_image.isNull()     ? m_image
                         : m_showsSearchButton ? searchImage()
                                               : networkImage();
    const Rect iconRect = imageRectForBounds(cellFrame);
    // Pixels divided by the ratio give points: the built-in signs have 32 pixels at ratio 2, so 16
    // points.
    const Size natural(icon.width() / icon.devicePixelRatio(),
                       icon.height() / icon.devicePixelRatio());
    const Size scaled = scaleImageWithSize(natural, iconRect.size, ImageScaleProportionallyDown);
    // Bezeled, the icon sits against the text: 16 wide in an area of 20, it starts at 4. Without a
    // bezel it is centred, at 4.5 in an area of 25.
    const double x = m_bezeled ? iconRect.minX() + iconRect.width() - scaled.width
                               : iconRect.minX() + (iconRect.width() - scaled.width) / 2;
    const double y = iconRect.minY() + (iconRect.height() - scaled.height) / 2;
    drawUpright(context, icon, Rect(x, y, scaled.width, scaled.height));

    // The loading bar over text and icon.
    if (m_progress > 0)
        drawUpright(context, busyIndicatorImage(),
                    Rect(0, 0, cellFrame.width() * m_progress, cellFrame.height()), 0.4);

    // The button.
    if (m_showsReloadButton) {
        // Drawn after the loading bar, which at full progress spans the whole width and would
        // otherwise tint the button.
        const Rect button = reloadButtonRectForBounds(cellFrame);
        if (m_buttonHighlighted || m_buttonHovered) {
            context.setFillColor(Color::deviceGray(0, m_buttonHighlighted ? 0.25 : 0.1));
            // The pressed shade wins over the hover shade. The disc leaves a point on each side of
            // the shorter dimension: a 20 by 22 button gets one of 18.
            const double d = std::min(button.width(), button.height()) - 2;
            context.fillPath(BezierPath::withOvalInRect(
                Rect(button.midX() - d / 2, button.midY() - d / 2, d, d)));
        }
        // The title doubles as the state: setProgressValue switches it, and the matching sign is
        // picked here.
        const QImage &sign = m_buttonCell->title() == kCancelTitle ? cancelImage() : reloadImage();
        const Size s = scaleImageWithSize(Size(16, 16), button.size, ImageScaleProportionallyDown);
        drawUpright(
            context, sign,
            Rect(button.midX() - s.width / 2, button.midY() - s.height / 2, s.width, s.height));
    }
}

// --- field

// Works the button with the mouse and sends the other clicks on to editing,
// which then selects the whole URL; shows the I-beam over the text only.
class LocationMouseFilter : public QObject
{
public:
    LocationMouseFilter(QORLocationTextField *field, QObject *parent)
        : QObject(parent), m_field(field)
    {
    }

    // Returning true keeps an event from the text widget; false lets it through to normal editing.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = qobject_cast<QWidget *>(watched);
        auto cell = m_field->locationCell();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt reports the second of two quick presses as a double click, so without this case fast
        // clicking on the button would miss every other press.
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            const Point at = pointOf(edit, mouse);
            if (cell->hitTestForPoint(at, m_field->bounds()) &
                QORLocationTextFieldCell::CellHitTrackableArea) {
                m_tracking = true;
                setHighlighted(true);
                return true;
            }
            // A click in a field already being edited is left to the editor, so it can place the
            // caret. Otherwise the zero timer waits until this click has been handled, and looks
            // the editor up again because there may still be none.
            if (!m_field->currentEditor()) {
                // Gaining the focus selects the whole URL, after the click.
                QTimer::singleShot(0, edit, [field = m_field] {
                    if (auto *editor = field->currentEditor())
                        editor->selectAll(nullptr);
                });
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const Point at = pointOf(edit, mouse);
            const bool inButton =
                cell->showsReloadButton() &&
                cell->reloadButtonRectForBounds(m_field->bounds()).containsPoint(at);
            // While the button is held, dragging off it clears the highlight and dragging back
            // restores it; the release reads that flag to decide whether this was a click.
            if (m_tracking) {
                setHighlighted(inButton);
                return true;
            }
            edit->setCursor(cell->titleRectForBounds(m_field->bounds()).containsPoint(at)
                                ? Qt::IBeamCursor
                                : Qt::ArrowCursor);
            // Redraws only when the pointer crosses the button's edge, not on each move.
            if (inButton != cell->isButtonHovered()) {
                cell->setButtonHovered(inButton);
                m_field->redisplay();
            }
            return false;
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (!m_tracking || mouse->button() != Qt::LeftButton)
                return false;
            m_tracking = false;
            // The flag must be read before setHighlighted clears it. The action goes last, once
            // tracking and highlight are reset, because it runs code outside this class.
            const bool clicked = cell->isButtonHighlighted();
            setHighlighted(false);
            if (clicked)
                m_field->reloadOrCancel(nullptr);
            return true;
        }
        case QEvent::Leave:
            // No moves arrive once the pointer has left, so the hover shade has to be cleared
            // here.
            if (cell->isButtonHovered()) {
                cell->setButtonHovered(false);
                m_field->redisplay();
            }
            return false;
        default:
            return false;
        }
    }

private:
    Point pointOf(QWidget *edit, QMouseEvent *mouse) const
    {
        // The field is flipped and fills its widget: its points are pixels.
        const QPointF local = edit->mapTo(m_field->widget(), mouse->position());
        return Point(local.x(), local.y());
    }
    void setHighlighted(bool on)
    {
        auto cell = m_field->locationCell();
        if (cell->isButtonHighlighted() == on)
            return;
        cell->setButtonHighlighted(on);
        m_field->redisplay();
    }
    QORLocationTextField *m_field;
    // True from a left press on the button until the left button is released, wherever that
    // happens.
    bool m_tracking = false;
};

std::shared_ptr<QORLocationTextFieldEditor>
QORLocationTextField::installEditorInWindow(Window &window)
{
    // One per window: a field editor edits in one window at a time.
    auto editor = create<QORLocationTextFieldEditor>(Rect(0, 0, 100, 20));
    editor->textContainer()->setLineFragmentPadding(1);
    window.setFieldEditor(editor);
    return editor;
}

void QORLocationTextField::init()
{
    // locationCell casts to this type without a check, so m_cell must not be replaced by another
    // kind of cell.
    m_cell = create<QORLocationTextFieldCell>();
    TextField::init();
    setFormatter(std::make_shared<URLFormatterAdapter>());
    if (QWidget *edit = controlWidget()) {
        // Without mouse tracking Qt sends moves only while a button is down, and neither the hover
        // shade nor the cursor would follow the pointer. The widget is the filter's parent and
        // deletes it.
        edit->setMouseTracking(true);
        edit->installEventFilter(new LocationMouseFilter(this, edit));
    }
}

std::shared_ptr<QORLocationTextFieldCell> QORLocationTextField::locationCell() const
{
    return std::static_pointer_cast<QORLocationTextFieldCell>(cell());
}

Rect QORLocationTextField::titleRect() const
{
    return locationCell()->titleRectForBounds(bounds());
}

Rect QORLocationTextField::reloadButtonRect() const
{
    return locationCell()->reloadButtonRectForBounds(bounds());
}

Rect QORLocationTextField::editingFrame() const
{
    // The text area, less a little room at the ends.
    const Rect area = locationCell()->textAreaRectForBounds(bounds());
    // A bezeled field of 200 by 22 with its button has a text area at x 20, 160 wide; the editor
    // gets (22, 2) with size 156 by 18. Tiny fields end at size 0 rather than below it.
    return Rect(area.minX() + 2, area.minY() + 2, std::max(0.0, area.width() - 4),
                std::max(0.0, area.height() - 4));
}

void QORLocationTextField::redisplay()
{
    // update() only schedules a repaint, so several changes in a row cost one drawing.
    if (QWidget *edit = controlWidget())
        edit->update();
}

void QORLocationTextField::setImage(const QImage &image)
{
    locationCell()->setImage(image);
    redisplay();
}

void QORLocationTextField::setReflectedURL(const QUrl &url)
{
    locationCell()->setReflectedURL(url);
    // Replaces whatever the user has typed; the cell keeps the URL so that a reload can bring it
    // back.
    setStringValue(url.toString());
    redisplay();
}

void QORLocationTextField::setShowsReloadButton(bool on)
{
    locationCell()->setShowsReloadButton(on);
}

void QORLocationTextField::setShowsSearchButton(bool on)
{
    locationCell()->setShowsSearchButton(on);
}

void QORLocationTextField::setProgress(double value)
{
    locationCell()->setProgressValue(value);
    redisplay();
}

void QORLocationTextField::reloadOrCancel(Object *)
{
    // The action may drop the last outside reference to this field; this one keeps it alive until
    // sendAction, which is passed the field as sender, has returned.
    auto keep = shared_from_this();
    auto cell = locationCell();
    QString action;
    // Only the idle branch resets the text to the reflected URL. Cancelling a load leaves the text
    // as it stands.
    if (cell->progressValue() == 0) {
        setStringValue(cell->reflectedURL().toString());
        action = cell->reloadAction();
    } else {
        action = cell->cancelAction();
    }
    auto target = this->target();
    // With no action name set, a click while idle still restores the text but sends nothing.
    if (!action.isEmpty())
        if (auto *app = Application::instance())
            app->sendAction(action, target.get(), this);
}
