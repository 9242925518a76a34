/*
 * Builds and runs the popover that edits a print info's info line. Two lists of parts, a palette
 * and the line, share one list class; a part is either a plain string or a token object and
 * travels in a custom item role. User edits, by drop, Delete key, palette activation or typed
 * text, end in lineFieldDidChange(), which stores the whole line in the print info and then calls
 * the handler. editPrintInfo() sets the print info, fills both lists and shows the popover, which
 * is built on first use and kept for later ones. Drags and the stored line use the same archive
 * form.
 */
#include "VRNPrintInfoEditorViewController.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "DocumentSystem/VRNPrintInfoAttributes/VRNPrintInfoAttributes.h"

#include "Foundation/PropertyList.h"
#include "Runtime/Log.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

// The string is also the format name under which writeObjects() stores the archive and
// readObjects() looks for it.
const QString KPLDefaultPrintInfoLineDescriptorArrayPBType =
    QStringLiteral("KPLDefaultPrintInfoLineDescriptorArrayPBType");

// The version is the same number that classVersion() in the header returns.
PLATFORM_DEFINE_CLASS(VRNPrintInfoEditorViewController, [](platform::Class &c) { c.setVersion(1); })

namespace {

// Item role that holds the part itself, a QString or a token object. The display text is derived
// from it, so code that needs the part reads this role.
constexpr int PartRole = Qt::UserRole + 1;

QString editorString(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key,
                                             QStringLiteral("VRNKPLPrintAccessoryViewAdditional"));
}

// Tokens in a rounded frame, strings as plain text.
class TokenDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The part is read rather than the display text, since only the part tells a token from a
        // string.
        const QVariant part = index.data(PartRole);
        // The half pixels keep the one-pixel outline sharp and inside the item. With a font 16
        // high the item is 24 high, the box 19 and the corner radius 9.5, so both ends of the
        // frame are half circles.
        const QRectF box = QRectF(option.rect).adjusted(1.5, 2.5, -1.5, -2.5);
        // The view uses the same painter for its other items, so pen and antialiasing have to be
        // put back by restore().
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state & QStyle::State_Selected;
        if (!VRNPrintInfoEditorViewController::isPlainText(part)) {
            QPainterPath frame;
            frame.addRoundedRect(box, box.height() / 2, box.height() / 2);
            painter->fillPath(frame, selected ? option.palette.highlight().color()
                                              : QColor(0xdd, 0xe6, 0xf7));
            painter->setPen(QColor(0x8a, 0xa3, 0xd6));
            painter->drawPath(frame);
        } else if (selected) {
            painter->fillRect(box, option.palette.highlight());
        }
        painter->setPen(selected ? option.palette.highlightedText().color()
                                 : option.palette.text().color());
        painter->drawText(box, Qt::AlignCenter,
                          VRNPrintInfoEditorViewController::displayStringForObject(part));
        painter->restore();
    }

    // Leaves room for the frame that paint() draws: of the 18 extra pixels in width the box inset
    // takes 3, which leaves 7.5 on each side of the text.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text =
            VRNPrintInfoEditorViewController::displayStringForObject(index.data(PartRole));
        return {option.fontMetrics.horizontalAdvance(text) + 18, option.fontMetrics.height() + 8};
    }
};

// A token field: a row of parts that carries them on drags as archives of
// the info line's pasteboard type.
class TokenList : public QListWidget
{
public:
    // One flag makes the list either a fixed source of tokens or the editable line. The palette
    // only gives copies away, because a drag that ends as a move makes the item view remove the
    // dragged items from its source.
    explicit TokenList(QWidget *parent, bool palette) : QListWidget(parent), m_palette(palette)
    {
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setSpacing(2);
        setItemDelegate(new TokenDelegate(this));
        setSelectionMode(palette ? QAbstractItemView::SingleSelection
                                 : QAbstractItemView::ExtendedSelection);
        setDragEnabled(true);
        setAcceptDrops(!palette);
        setDropIndicatorShown(!palette);
        setDragDropMode(palette ? QAbstractItemView::DragOnly : QAbstractItemView::DragDrop);
        setDefaultDropAction(palette ? Qt::CopyAction : Qt::MoveAction);
    }

    // Called after a drop or a Delete key press only. appendPart() and insertPart() don't call it,
    // so filling the list from the print info doesn't write back to it, and code that appends for
    // the user must report the change itself.
    std::function<void()> changed;

    void appendPart(const QVariant &part) { insertPart(count(), part); }
    void insertPart(int row, const QVariant &part)
    {
        auto *item = new QListWidgetItem;
        item->setData(PartRole, part);
        item->setData(Qt::DisplayRole,
                      VRNPrintInfoEditorViewController::displayStringForObject(part));
        // The items are neither editable nor drop targets of their own; dropEvent() of the list
        // decides where a part goes.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        // Inserted last, when part, text and flags are set, so the list never shows a half-filled
        // item.
        insertItem(row, item);
    }
    // The line in display order, read back from the items. The list is the working copy from which
    // lineFieldDidChange() stores.
    QVariantList parts() const
    {
        QVariantList result;
        for (int i = 0; i < count(); ++i)
            result.append(item(i)->data(PartRole));
        return result;
    }

protected:
    // The view accepts a drag only if it offers one of these formats. Plain text is listed so that
    // text from elsewhere can be dropped as a string part.
    QStringList mimeTypes() const override
    {
        return {KPLDefaultPrintInfoLineDescriptorArrayPBType, QStringLiteral("text/plain")};
    }
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        QVariantList parts;
        for (const QListWidgetItem *item : items)
            parts.append(item->data(PartRole));
        auto *data = new QMimeData;
        VRNPrintInfoEditorViewController::writeObjects(parts, *data);
        return data;
    }
    Qt::DropActions supportedDropActions() const override
    {
        return Qt::CopyAction | Qt::MoveAction;
    }
    // Replaces the list's own drop handling: the parts are decoded from the mime data and inserted
    // as new items, both for drags from the palette and for moves inside the line.
    void dropEvent(QDropEvent *event) override
    {
        if (m_palette)
            return;
        // Decoded before the items of a move are deleted, so unreadable data leaves the line as it
        // was.
        const QVariantList parts =
            VRNPrintInfoEditorViewController::readObjects(*event->mimeData());
        if (parts.isEmpty()) {
            event->ignore();
            return;
        }
        QListWidgetItem *target = itemAt(event->position().toPoint());
        // Parts go in front of the item under the pointer, or at the end when there is none.
        int row = target ? this->row(target) : count();
        if (event->source() == this) {
            // A move inside the line: take the moved parts out first.
            QList<QListWidgetItem *> moved = selectedItems();
            for (QListWidgetItem *item : moved) {
                // Each item taken out before the insertion point shifts it left by one. Moving A
                // onto D in A B C D starts with row 3, drops to 2 once A is gone, and gives B C A
                // D.
                if (this->row(item) < row)
                    --row;
                delete takeItem(this->row(item));
            }
        }
        for (const QVariant &part : parts)
            insertPart(row++, part);
        // Reported as a copy even for a move: the old items are already deleted above, and a move
        // result would make the view remove its selected rows once more.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (changed)
            changed();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!m_palette && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
            // Deleting a list widget item also takes it out of its list, and selectedItems()
            // returns a separate list, so the loop isn't disturbed.
            qDeleteAll(selectedItems());
            if (changed)
                changed();
            return;
        }
        QListWidget::keyPressEvent(event);
    }

private:
    bool m_palette;
};

// Tells the editor when the popover goes away, however it was closed.
class PopoverCloseFilter : public QObject
{
public:
    PopoverCloseFilter(QObject *parent, std::function<void()> closed)
        : QObject(parent), m_closed(std::move(closed))
    {
    }
    // Hide arrives for Done as well as for a click outside. Returning false lets the popover
    // handle the event as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && m_closed)
            m_closed();
        return false;
    }

private:
    std::function<void()> m_closed;
};

} // namespace

VRNPrintInfoEditorViewController::~VRNPrintInfoEditorViewController()
{
    // The popover has no parent widget to delete it, and its connections capture this object, so
    // it must not outlive the editor. The fields and the close filter are its children and go with
    // it.
    delete m_popover.data();
}

// A variant that is neither a string nor a token gives an empty string.
QString VRNPrintInfoEditorViewController::displayStringForObject(const QVariant &object)
{
    if (isPlainText(object))
        return object.toString();
    const auto token = platform::objectFromVariant<VRNPrintInfoLineToken>(object);
    return token ? token->displayName() : QString();
}

bool VRNPrintInfoEditorViewController::isPlainText(const QVariant &object)
{
    return object.typeId() == QMetaType::QString;
}

// The mime data is touched only after the archive has been made, so a false return leaves its
// earlier content in place. The plain text beside it joins the display strings without separators.
bool VRNPrintInfoEditorViewController::writeObjects(const QVariantList &objects,
                                                    QMimeData &mimeData)
{
    QStringList text;
    for (const QVariant &object : objects) {
        text << displayStringForObject(object);
        if (isPlainText(object))
            continue;
        if (!platform::objectFromVariant<VRNPrintInfoLineToken>(object))
            return false;
    }
    // The line's own archive: the same form the print info stores.
    platform::PrintInfo carrier;
    VRNPrintInfoAttributes::setPrintInfoLineTokenArray(carrier, objects);
    const QByteArray archive = carrier.value(VRNPrintInfoLineDescriptorData).toByteArray();
    if (archive.isEmpty())
        return false;
    mimeData.clear();
    mimeData.setData(KPLDefaultPrintInfoLineDescriptorArrayPBType, archive);
    mimeData.setText(text.join(QString()));
    return true;
}

QVariantList VRNPrintInfoEditorViewController::readObjects(const QMimeData &mimeData)
{
    // The archive is looked for first because writeObjects() stores text next to it; taking the
    // text first would turn tokens into plain strings.
    if (mimeData.hasFormat(KPLDefaultPrintInfoLineDescriptorArrayPBType)) {
        platform::PrintInfo carrier;
        carrier.setValue(mimeData.data(KPLDefaultPrintInfoLineDescriptorArrayPBType),
                         VRNPrintInfoLineDescriptorData);
        return VRNPrintInfoAttributes::printInfoLineTokenArray(carrier);
    }
    if (mimeData.hasText() && !mimeData.text().isEmpty())
        return {mimeData.text()};
    return {};
}

// Builds the popover once. The members set here are plain pointers to its children, so each
// accessor calls this before it returns one.
void VRNPrintInfoEditorViewController::makePopoverIfNeeded()
{
    if (m_popover)
        return;
    // A transient popup: a click outside closes it.
    auto *popover = new QWidget(nullptr, Qt::Popup);
    popover->setObjectName(QStringLiteral("VRNPrintInfoEditor"));
    auto *layout = new QVBoxLayout(popover);
    auto *palette = new TokenList(popover, true);
    auto *line = new TokenList(popover, false);
    palette->setFixedSize(440, 88);
    line->setFixedSize(440, 56);
    m_text = new QLineEdit(popover);
    auto *done = new QPushButton(editorString(QStringLiteral("DoneButton")), popover);
    layout->addWidget(palette);
    layout->addWidget(line);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(editorString(QStringLiteral("AddText")), popover));
    row->addWidget(m_text, 1);
    row->addWidget(done);
    layout->addLayout(row);
    m_palette = palette;
    m_line = line;
    m_popover = popover;

    line->changed = [this] { lineFieldDidChange(); };
    // The popover is the context object of these connections, so they end when it is deleted.
    QObject::connect(
        palette, &QListWidget::itemActivated, popover, [this, line](QListWidgetItem *item) {
            const auto token =
                platform::objectFromVariant<VRNPrintInfoLineToken>(item->data(PartRole));
            if (token)
                line->appendPart(
                    platform::toVariant(std::static_pointer_cast<platform::Object>(token->copy())));
            lineFieldDidChange();
        });
    QObject::connect(m_text, &QLineEdit::returnPressed, popover, [this, line] {
        // Return in an empty field adds nothing, which keeps empty strings out of the line.
        if (m_text->text().isEmpty())
            return;
        line->appendPart(m_text->text());
        m_text->clear();
        lineFieldDidChange();
    });
    QObject::connect(done, &QPushButton::clicked, popover, [this] { this->done(); });
    popover->installEventFilter(new PopoverCloseFilter(popover, [this] { popoverDidClose(); }));
}

QWidget *VRNPrintInfoEditorViewController::view()
{
    makePopoverIfNeeded();
    return m_popover;
}

QListWidget *VRNPrintInfoEditorViewController::lineField()
{
    makePopoverIfNeeded();
    return m_line;
}

QListWidget *VRNPrintInfoEditorViewController::paletteField()
{
    makePopoverIfNeeded();
    return m_palette;
}

QLineEdit *VRNPrintInfoEditorViewController::textField()
{
    makePopoverIfNeeded();
    return m_text;
}

// Refills both lists from scratch. Without a print info the line is left empty while the palette
// still offers its tokens.
void VRNPrintInfoEditorViewController::reloadData()
{
    makePopoverIfNeeded();
    // The members are declared as QListWidget because TokenList is local to this source. The cast
    // holds as long as makePopoverIfNeeded() is the one place that sets them.
    auto *palette = static_cast<TokenList *>(m_palette);
    auto *line = static_cast<TokenList *>(m_line);
    palette->clear();
    for (quint64 type = VRNPrintInfoLineDocumentName; type <= VRNPrintInfoLineNumberOfPages; ++type)
        palette->appendPart(platform::toVariant(std::static_pointer_cast<platform::Object>(
            VRNPrintInfoLineToken::tokenWithType(type))));
    line->clear();
    if (m_printInfo)
        for (const QVariant &part : KPLDocExtensions::printInfoLineTokenArray(*m_printInfo))
            line->appendPart(part);
}

void VRNPrintInfoEditorViewController::editPrintInfo(
    const std::shared_ptr<platform::PrintInfo> &printInfo, QWidget *positioningView)
{
    // Has to be set before reloadData(), which reads the line from it and also makes the popover
    // used below.
    m_printInfo = printInfo;
    reloadData();
    m_popover->adjustSize();
    // The lower left corner of the widget in screen coordinates, which is what move() expects for
    // a window without a parent.
    const QPoint anchor = positioningView
                              ? positioningView->mapToGlobal(QPoint(0, positioningView->height()))
                              : QCursor::pos();
    m_popover->move(anchor);
    m_shown = true;
    m_popover->show();
}

bool VRNPrintInfoEditorViewController::isPopoverShown() const
{
    return m_popover && m_popover->isVisible();
}

void VRNPrintInfoEditorViewController::done()
{
    if (!isPopoverShown())
        return;
    // Hiding runs popoverDidClose() through the close filter before the print info is let go.
    m_popover->hide();
    m_printInfo.reset();
}

// Stores the complete line, not the single change. Without a print info the edit stays in the list
// and the handler isn't called.
void VRNPrintInfoEditorViewController::lineFieldDidChange()
{
    if (!m_printInfo || !m_line)
        return;
    KPLDocExtensions::setPrintInfoLineTokenArray(*m_printInfo,
                                                 static_cast<TokenList *>(m_line)->parts());
    // Called after the store, so the handler can read the new line from the print info.
    if (m_lineChanged)
        m_lineChanged();
}

void VRNPrintInfoEditorViewController::popoverDidClose()
{
    m_shown = false;
}
