/*
 * Moves values between the item list, the cell and an editable QComboBox. A picked item goes
 * through selectItemAtIndex and typed text through takeText; both store the value, send the action
 * and then refresh. Changes to the list refresh too, and updateWidgetFromCell then writes items
 * and text to the widget.
 */
#include "Interface/ComboBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <cmath>

namespace platform {

PLATFORM_DEFINE_CLASS(ComboBox, [](Class &) {})

namespace {

// Blank text gives an invalid value. "40" becomes the number 40, while " 400% " stays text,
// trimmed to "400%".
QVariant parsedValue(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    bool ok = false;
    double number = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        number = QLocale::c().toDouble(trimmed, &ok);
    return ok ? QVariant(number) : QVariant(trimmed);
}

} // namespace

QString ComboBox::displayString(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const QMetaType::Type type = QMetaType::Type(value.typeId());
    if (type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int ||
        type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong) {
        // Rounded to two decimals; -0 reads as 0.
        const double rounded = std::round(value.toDouble() * 100) / 100;
        // 0.126 becomes 12.6, then 13, then 0.13. The 'g' format drops trailing zeros, so 2.5 does
        // not read as 2.50.
        return QLocale().toString(rounded == 0 ? 0.0 : rounded, 'g', 12);
    }
    return value.toString();
}

void ComboBox::addItemWithObjectValue(const QVariant &value)
{
    m_items.append(value);
    refresh();
}

void ComboBox::addItemsWithObjectValues(const QList<QVariant> &values)
{
    m_items.append(values);
    refresh();
}

void ComboBox::removeAllItems()
{
    m_items.clear();
    refresh();
}

void ComboBox::setNumberOfVisibleItems(int count)
{
    m_visibleItems = std::max(1, count);
    refresh();
}

void ComboBox::selectItemAtIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    userChangedValue(m_items[index], true);
    refresh();
}

void ComboBox::takeText(const QString &text)
{
    userChangedValue(parsedValue(text), true);
    refresh();
}

QWidget *ComboBox::makeWidget(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is what is taken: Qt would complete "40" to a listed
    // "400%" as the user types, and Return would then pick that item.
    box->setCompleter(nullptr);
    QObject::connect(box, &QComboBox::activated, box,
                     [this](int index) { selectItemAtIndex(index); });
    // Return and a later loss of focus can both end the editing. After the first, the box shows
    // the stored value's display text, so the second finds no difference.
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, [this, box] {
        // Leaving the box without a change sends nothing.
        if (box->currentText() != displayString(objectValue()))
            takeText(box->currentText());
    });
    return box;
}

void ComboBox::updateWidgetFromCell()
{
    auto *box = qobject_cast<QComboBox *>(controlWidget());
    if (!box)
        return;
    const QSignalBlocker block(box);
    // With an unchanged count the texts are rewritten in place, since clear() would lose the
    // current index.
    if (box->count() != m_items.size()) {
        box->clear();
        for (const QVariant &item : m_items)
            box->addItem(displayString(item));
    } else {
        for (int i = 0; i < m_items.size(); ++i)
            box->setItemText(i, displayString(m_items[i]));
    }
    box->setMaxVisibleItems(m_visibleItems);
    box->setEnabled(isEnabled());
    // Comes last because filling the list or renaming the current item also changes the edit text.
    box->setEditText(displayString(objectValue()));
}

} // namespace platform
