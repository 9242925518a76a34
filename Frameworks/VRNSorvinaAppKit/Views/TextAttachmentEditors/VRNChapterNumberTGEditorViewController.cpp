#include "Views/TextAttachmentEditors/VRNChapterNumberTGEditorViewController.h"

#include "Interface/TextField.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNChapterNumberTextGenerator/VRNChapterNumberTextGenerator.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"

#include "Foundation/VRNMultiLevelNumber/VRNMultiLevelNumber.h"

#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/View.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNChapterNumberTGEditorViewController, [](Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("restartNumberingChanged:"),
                &VRNChapterNumberTGEditorViewController::restartNumberingChanged);
})

namespace {

constexpr std::size_t ChapterEditorMaxLevels = 6;

QString chapterEditorText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNChapterNumberTGEditorView"));
}

VRNMultiLevelNumberPtr chapterEditorNumber(QList<std::uint64_t> values)
{
    auto number = VRNMultiLevelNumber::withNumberArray(values);
    number->setMinValue(1);
    number->setMaxLevels(ChapterEditorMaxLevels);
    number->setMaxValue(3999);
    return number;
}

} // namespace

VRNTextGenerator *VRNChapterNumberTGEditorViewController::textGenerator() const
{
    return VRNChapterNumberTextGenerator::sharedHandler().get();
}

void VRNChapterNumberTGEditorViewController::loadView()
{
    auto view = create<View>(Rect(0, 0, 360, 90));
    m_restart = create<Button>(Rect(92, 52, 256, 24), chapterEditorText(QStringLiteral("Restart")),
                               ButtonType::Switch);
    m_restart->setTarget(shared_from_this());
    m_restart->setAction(QStringLiteral("restartNumberingChanged:"));
    view->addSubview(m_restart);
    view->addSubview(editorLabel(Rect(8, 16, 80, 22), chapterEditorText(QStringLiteral("Number"))));
    m_numbers = create<PopUpButton>(Rect(92, 14, 256, 26));
    view->addSubview(m_numbers);
    setView(view);
}

std::shared_ptr<VRNMultiLevelNumber> VRNChapterNumberTGEditorViewController::previousNumber() const
{
    const auto field = currentAttachment();
    VRNTextStorage *storage = field ? field->textStorage() : nullptr;
    if (!storage || charIndex() <= 0)
        return nullptr;
    VRNTextAttachmentPtr previous;
    VRNSorvinaCore::rangeOfAttachmentInRange(*storage, Range(0, charIndex()), textGenerator(),
                                             Range::NotFound, &previous, false);
    const auto number = previous ? VRNChapterNumberTextGenerator::numberOf(*previous) : nullptr;
    return number && number->countOfLevels() > 0 ? number : nullptr;
}

void VRNChapterNumberTGEditorViewController::fillNumbers(qint64 preferredLevels)
{
    m_offered.clear();
    const auto previous = previousNumber();
    if (restartsNumbering() || !previous) {
        QList<std::uint64_t> values;
        for (std::size_t level = 0; level < ChapterEditorMaxLevels; ++level) {
            values.append(1);
            m_offered.append(chapterEditorNumber(values));
        }
    } else {
        for (const auto &number : previous->followingMultiLevelNumbers())
            if (number->countOfLevels() <= ChapterEditorMaxLevels)
                m_offered.append(chapterEditorNumber(number->numberArray()));
    }
    m_numbers->removeAllItems();
    qint64 selected = 0;
    for (qsizetype i = 0; i < m_offered.size(); ++i) {
        m_numbers->addItemWithTitle(m_offered.at(i)->description());
        if (qint64(m_offered.at(i)->countOfLevels()) == preferredLevels)
            selected = i;
    }
    if (!m_offered.isEmpty())
        m_numbers->selectItemAtIndex(selected);
}

void VRNChapterNumberTGEditorViewController::setCurrentAttachment(
    const std::shared_ptr<VRNTextAttachment> &attachment, qint64 index)
{
    VRNTextGeneratorEditorViewController::setCurrentAttachment(attachment, index);
    (void)view();
    const auto field = currentAttachment();
    const auto number = field ? VRNChapterNumberTextGenerator::numberOf(*field) : nullptr;
    // The first field of a text always starts its sequence.
    const bool first = field && !previousNumber();
    m_restart->setState(
        field && (first || VRNChapterNumberTextGenerator::startsSequence(*field)) ? 1 : 0);
    m_restart->setEnabled(field && !first);
    m_numbers->setEnabled(bool(field));
    fillNumbers(number ? qint64(number->countOfLevels()) : 1);
}

bool VRNChapterNumberTGEditorViewController::restartsNumbering() const
{
    return m_restart && m_restart->state() == 1;
}

void VRNChapterNumberTGEditorViewController::setRestartsNumbering(bool restart)
{
    (void)view();
    m_restart->setState(restart ? 1 : 0);
    restartNumberingChanged(nullptr);
}

void VRNChapterNumberTGEditorViewController::restartNumberingChanged(Object *)
{
    const qint64 index = m_numbers->indexOfSelectedItem();
    const qint64 levels =
        index >= 0 && index < m_offered.size() ? qint64(m_offered.at(index)->countOfLevels()) : 1;
    fillNumbers(levels);
}

QStringList VRNChapterNumberTGEditorViewController::offeredNumbers() const
{
    QStringList numbers;
    for (const auto &number : m_offered)
        numbers.append(number->description());
    return numbers;
}

QString VRNChapterNumberTGEditorViewController::chosenNumber() const
{
    const qint64 index = m_numbers ? m_numbers->indexOfSelectedItem() : -1;
    return index >= 0 && index < m_offered.size() ? m_offered.at(index)->description() : QString();
}

void VRNChapterNumberTGEditorViewController::chooseNumber(const QString &number)
{
    (void)view();
    const qint64 index = offeredNumbers().indexOf(number);
    if (index >= 0)
        m_numbers->selectItemAtIndex(index);
}

void VRNChapterNumberTGEditorViewController::applyTo(
    const std::shared_ptr<VRNTextFieldAttachment> &field, qint64 index)
{
    const auto document = documentOfField();
    VRNTextStorage *storage = field->textStorage();
    const qint64 chosen = m_numbers ? m_numbers->indexOfSelectedItem() : -1;
    if (!document || !storage || chosen < 0 || chosen >= m_offered.size())
        return;
    const auto number = m_offered.at(chosen)->copy();
    const auto current = VRNChapterNumberTextGenerator::numberOf(*field);
    const bool restart = restartsNumbering();
    if (current && current->isEqual(number.get()) &&
        VRNChapterNumberTextGenerator::startsSequence(*field) == restart)
        return;
    VRNTextStorageUndoables::updateTextField(
        *document, std::static_pointer_cast<VRNTextStorage>(storage->shared_from_this()), index,
        {{QStringLiteral("_restart"), restart},
         {QStringLiteral("_number"), platform::toVariant(number)}});
    makeMainWindowKey();
}
