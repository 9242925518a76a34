/*
 * Fills a checkbox and three pop-ups from the chapter number field being edited, and writes the
 * choices back to the text when applied. setCurrentAttachment drives the filling: it settles the
 * restart checkbox first, because fillNumbers reads it to decide which numbers to offer, and
 * fillStyles then lists the document's styles. m_offered runs parallel to the items of the number
 * pop-up, so a selected index is also an index into m_offered. The choose methods change only the
 * controls; the text stays as it is until applyTo compares the choices with the field and records
 * what differs.
 */
#include "Views/TextAttachmentEditors/VRNChapterNumberTGEditorViewController.h"

#include "Interface/TextField.h"
#include "Styles/VRNStylePopUpButton/VRNStylePopUpButton.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyle.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyleManager.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyleManager.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNChapterNumberTextGenerator/VRNChapterNumberTextGenerator.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"
#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"
#include "ViewModels/VRNKPLNumberingStyleManagerViewModel/VRNKPLNumberingStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextParagraphStyleManagerViewModel/VRNKPLTextParagraphStyleManagerViewModel.h"

#include "Foundation/VRNMultiLevelNumber/VRNMultiLevelNumber.h"

#include "Foundation/UndoManager.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/View.h"

using namespace platform;

// The action is looked up by name, so this string has to stay equal to the one loadView gives the
// checkbox.
PLATFORM_DEFINE_CLASS(VRNChapterNumberTGEditorViewController, [](Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("restartNumberingChanged:"),
                &VRNChapterNumberTGEditorViewController::restartNumberingChanged);
})

namespace {

// Limits both lists built by fillNumbers: a restart offers six numbers, from 1 down to
// 1.1.1.1.1.1, and followers with more levels are left out.
constexpr std::size_t ChapterEditorMaxLevels = 6;

// Keys of the links in a field's style. fillStyles and numberingStyleOfField read them and applyTo
// writes them, so a changed key would no longer find the links of existing styles.
const QString ChapterNumberingStyleLink = QStringLiteral("numberingStyle");
const QString ChapterParagraphStyleLink = QStringLiteral("paragraphStyle");

QString chapterEditorText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNChapterNumberTGEditorView"));
}

// Both branches of fillNumbers build their entries here, so an offered number carries the same
// limits whether it comes from a restart or from the previous field. The values {1, 2} give 1.2.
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

// The control members are null until this has run. That is why the const getters test them, and
// why the setters call view() first. The controls stay unfilled here; setCurrentAttachment fills
// them.
void VRNChapterNumberTGEditorViewController::loadView()
{
    auto view = create<View>(Rect(0, 0, 360, 160));
    m_restart = create<Button>(Rect(122, 124, 226, 24),
                               chapterEditorText(QStringLiteral("Restart")), ButtonType::Switch);
    m_restart->setTarget(shared_from_this());
    m_restart->setAction(QStringLiteral("restartNumberingChanged:"));
    view->addSubview(m_restart);
    view->addSubview(
        editorLabel(Rect(8, 90, 110, 22), chapterEditorText(QStringLiteral("Number"))));
    // It has no action: the selection is simply read when the number list is rebuilt or the editor
    // is applied.
    m_numbers = create<PopUpButton>(Rect(122, 88, 226, 26));
    view->addSubview(m_numbers);
    view->addSubview(
        editorLabel(Rect(8, 54, 110, 22), chapterEditorText(QStringLiteral("NumberingStyle"))));
    m_numberingStyles = create<PopUpButton>(Rect(122, 52, 226, 26));
    view->addSubview(m_numberingStyles);
    view->addSubview(
        editorLabel(Rect(8, 18, 110, 22), chapterEditorText(QStringLiteral("ParagraphStyle"))));
    m_paragraphStyles = create<VRNStylePopUpButton>(Rect(122, 16, 226, 26));
    m_paragraphStyles->setNoStyleItemTitle(chapterEditorText(QStringLiteral("NoParagraphStyle")));
    view->addSubview(m_paragraphStyles);
    setView(view);
}

// Null means there is nothing to continue from, which makes fillNumbers offer a new sequence and
// setCurrentAttachment treat the field as the first one.
std::shared_ptr<VRNMultiLevelNumber> VRNChapterNumberTGEditorViewController::previousNumber() const
{
    const auto field = currentAttachment();
    VRNTextStorage *storage = field ? field->textStorage() : nullptr;
    if (!storage || charIndex() <= 0)
        return nullptr;
    VRNTextAttachmentPtr previous;
    // The range stops just before the edited field, so the field cannot find itself: at index 5
    // characters 0 to 4 are searched. Passing this editor's generator limits the search to chapter
    // number fields.
    VRNSorvinaCore::rangeOfAttachmentInRange(*storage, Range(0, charIndex()), textGenerator(),
                                             Range::NotFound, &previous, false);
    const auto number = previous ? VRNChapterNumberTextGenerator::numberOf(*previous) : nullptr;
    // A number without levels has no followers to offer, so it counts as no previous number.
    return number && number->countOfLevels() > 0 ? number : nullptr;
}

// Rebuilds m_offered and the pop-up together, which keeps their indexes equal. preferredLevels is
// the depth to select, so the choice keeps its depth when the list changes: after 1.2, a depth of
// 2 selects 1.3.
void VRNChapterNumberTGEditorViewController::fillNumbers(qint64 preferredLevels)
{
    m_offered.clear();
    const auto previous = previousNumber();
    if (restartsNumbering() || !previous) {
        QList<std::uint64_t> values;
        // values keeps growing from pass to pass, so each entry is one level deeper than the last:
        // 1, then 1.1, then 1.1.1.
        for (std::size_t level = 0; level < ChapterEditorMaxLevels; ++level) {
            values.append(1);
            m_offered.append(chapterEditorNumber(values));
        }
    } else {
        // The followers are rebuilt from their level values to get the editor's limits. The level
        // test matters for a deep predecessor, since a child of a six-level number would have
        // seven levels.
        for (const auto &number : previous->followingMultiLevelNumbers())
            if (number->countOfLevels() <= ChapterEditorMaxLevels)
                m_offered.append(chapterEditorNumber(number->numberArray()));
    }
    m_numbers->removeAllItems();
    // The first entry stays selected when no offered number has the wanted depth.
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
    // The base class has to take the attachment and index first, because currentAttachment() and
    // charIndex() are used from here on. The view() call after it makes sure the controls exist
    // before they are set.
    VRNTextGeneratorEditorViewController::setCurrentAttachment(attachment, index);
    (void)view();
    const auto field = currentAttachment();
    const auto number = field ? VRNChapterNumberTextGenerator::numberOf(*field) : nullptr;
    // The first field of a text always starts its sequence.
    const bool first = field && !previousNumber();
    // A first field shows the box checked even if it carries no restart mark of its own, and the
    // box is then disabled so that it cannot be cleared.
    m_restart->setState(
        field && (first || VRNChapterNumberTextGenerator::startsSequence(*field)) ? 1 : 0);
    m_restart->setEnabled(field && !first);
    m_numbers->setEnabled(bool(field));
    // This has to come after the checkbox is set, because fillNumbers asks restartsNumbering()
    // which list to build. A field without a number starts at depth 1.
    fillNumbers(number ? qint64(number->countOfLevels()) : 1);
    fillStyles();
}

// fillStyles uses this to preselect a style and applyTo uses it to detect a change. A field
// without a link of its own therefore compares equal to the document's current style, and leaving
// the pop-up alone does not count as a change.
std::shared_ptr<KPLGenericStyle> VRNChapterNumberTGEditorViewController::numberingStyleOfField(
    const std::shared_ptr<KPLGenericStyle> &fieldStyle) const
{
    if (const auto own =
            fieldStyle ? fieldStyle->subStyleForKey(ChapterNumberingStyleLink) : nullptr)
        return own;
    const auto model = std::dynamic_pointer_cast<KPLDoc>(documentModel());
    const auto manager = model ? model->numberingStyleManager() : nullptr;
    return manager ? manager->currentStyle() : nullptr;
}

void VRNChapterNumberTGEditorViewController::fillStyles()
{
    const auto field = currentAttachment();
    // Without a field the model is left null, and so are both managers and view models; the two
    // style pop-ups then end up empty and disabled.
    const auto model = field ? std::dynamic_pointer_cast<KPLDoc>(documentModel()) : nullptr;
    const auto numberingManager = model ? model->numberingStyleManager() : nullptr;
    const auto paragraphManager = model ? model->textParagraphStyleManager() : nullptr;
    m_numberingViewModel = numberingManager
                               ? VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
                                     VRNKPLNumberingStyleManagerViewModel>(numberingManager)
                               : nullptr;
    m_paragraphViewModel = paragraphManager
                               ? VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
                                     VRNKPLTextParagraphStyleManagerViewModel>(paragraphManager)
                               : nullptr;
    const auto style = field ? field->style() : nullptr;

    m_numberingStyles->removeAllItems();
    if (m_numberingViewModel) {
        const auto numbering = numberingStyleOfField(style);
        // It stays -1 when the field's style is not among the listed ones, and no item is then
        // selected explicitly.
        int selected = -1;
        for (const ObjectPtr &element : m_numberingViewModel->styleViewModels()) {
            const auto viewModel = std::dynamic_pointer_cast<VRNKPLGenericStyleViewModel>(element);
            const auto itemStyle = viewModel ? viewModel->style() : nullptr;
            if (!itemStyle)
                continue;
            auto item = create<MenuItem>(itemStyle->name(), QString(), QString());
            // The style is stored as an ObjectPtr. chosenNumberingStyle and chooseNumberingStyle
            // have to use that same type, or the variant would not yield or match it.
            item->setRepresentedObject(QVariant::fromValue(ObjectPtr(itemStyle)));
            // The item count before addItem is the index this item is about to get. A loop counter
            // would drift, because elements without a style are skipped.
            if (itemStyle == numbering)
                selected = m_numberingStyles->numberOfItems();
            m_numberingStyles->addItem(item);
        }
        if (selected >= 0)
            m_numberingStyles->selectItemAtIndex(selected);
    }
    m_numberingStyles->setEnabled(m_numberingStyles->numberOfItems() > 0);

    m_paragraphStyles->setContent(m_paragraphViewModel ? m_paragraphViewModel->styleViewModels()
                                                       : QList<ObjectPtr>());
    // The selection is set after the content so that it refers to the new list. A style without a
    // paragraph link passes null, which stands for no paragraph style.
    m_paragraphStyles->setSelectedObject(style ? style->subStyleForKey(ChapterParagraphStyleLink)
                                               : nullptr);
    m_paragraphStyles->setEnabled(bool(m_paragraphViewModel));
}

std::shared_ptr<KPLGenericStyle>
VRNChapterNumberTGEditorViewController::chosenNumberingStyle() const
{
    const auto item = m_numberingStyles ? m_numberingStyles->selectedItem() : nullptr;
    return item ? std::dynamic_pointer_cast<KPLGenericStyle>(
                      item->representedObject().value<ObjectPtr>())
                : nullptr;
}

void VRNChapterNumberTGEditorViewController::chooseNumberingStyle(
    const std::shared_ptr<KPLGenericStyle> &style)
{
    (void)view();
    // A style that is not listed gives a negative index and leaves the selection as it was.
    const int index =
        m_numberingStyles->indexOfItemWithRepresentedObject(QVariant::fromValue(ObjectPtr(style)));
    if (index >= 0)
        m_numberingStyles->selectItemAtIndex(index);
}

std::shared_ptr<KPLGenericStyle>
VRNChapterNumberTGEditorViewController::chosenParagraphStyle() const
{
    return m_paragraphStyles
               ? std::dynamic_pointer_cast<KPLGenericStyle>(m_paragraphStyles->selectedStyle())
               : nullptr;
}

void VRNChapterNumberTGEditorViewController::chooseParagraphStyle(
    const std::shared_ptr<KPLGenericStyle> &style)
{
    (void)view();
    m_paragraphStyles->setSelectedObject(style);
}

bool VRNChapterNumberTGEditorViewController::restartsNumbering() const
{
    return m_restart && m_restart->state() == 1;
}

void VRNChapterNumberTGEditorViewController::setRestartsNumbering(bool restart)
{
    (void)view();
    m_restart->setState(restart ? 1 : 0);
    // The handler is called directly so that the number list is rebuilt for the new state, just as
    // after a click.
    restartNumberingChanged(nullptr);
}

// Reads the depth of the selected number before fillNumbers clears m_offered, then asks for the
// same depth in the new list. With 1.3 selected, checking restart selects 1.1.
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

// Returns an empty string when the view is not loaded or no entry is selected.
QString VRNChapterNumberTGEditorViewController::chosenNumber() const
{
    const qint64 index = m_numbers ? m_numbers->indexOfSelectedItem() : -1;
    return index >= 0 && index < m_offered.size() ? m_offered.at(index)->description() : QString();
}

void VRNChapterNumberTGEditorViewController::chooseNumber(const QString &number)
{
    (void)view();
    // The number is matched by its text, and the position found is also the pop-up's index. A text
    // that is not offered changes nothing.
    const qint64 index = offeredNumbers().indexOf(number);
    if (index >= 0)
        m_numbers->selectItemAtIndex(index);
}

// Works out what differs before touching the text, so the comparisons see the field's old state.
// field must not be null, and without a document, a storage or a valid selection nothing is done.
void VRNChapterNumberTGEditorViewController::applyTo(
    const std::shared_ptr<VRNTextFieldAttachment> &field, qint64 index)
{
    const auto document = documentOfField();
    VRNTextStorage *storage = field->textStorage();
    const qint64 chosen = m_numbers ? m_numbers->indexOfSelectedItem() : -1;
    if (!document || !storage || chosen < 0 || chosen >= m_offered.size())
        return;
    const auto textStorage = std::static_pointer_cast<VRNTextStorage>(storage->shared_from_this());
    // A copy keeps the number handed to the field separate from the entry in m_offered.
    const auto number = m_offered.at(chosen)->copy();
    const auto current = VRNChapterNumberTextGenerator::numberOf(*field);
    const bool restart = restartsNumbering();
    // The number and the restart mark are compared together: a field that keeps 1.1 but now starts
    // a sequence has still changed.
    const bool numberChanged = !(current && current->isEqual(number.get()) &&
                                 VRNChapterNumberTextGenerator::startsSequence(*field) == restart);

    const auto oldStyle = field->style();
    const auto numbering = chosenNumberingStyle();
    const auto paragraph = chosenParagraphStyle();
    // A null numbering style means none was selected, so the style is left alone. A null paragraph
    // style is a real choice, and removing an existing link counts as a change.
    const bool styleChanged = numbering && oldStyle &&
                              (numbering != numberingStyleOfField(oldStyle) ||
                               paragraph != oldStyle->subStyleForKey(ChapterParagraphStyleLink));
    KPLGenericStylePtr style;
    // The old style is not edited. The field moves to a new style that takes over the name and
    // holds both links, including the one that did not change.
    if (styleChanged) {
        style = KPLTextReplacementStyleManager::createStyleOfGenerator(
            QStringLiteral("VRNChapterNumberTextGenerator"), document->model());
        if (style) {
            style->setSubStyle(numbering, ChapterNumberingStyleLink);
            style->setSubStyle(paragraph, ChapterParagraphStyleLink);
            style->setName(oldStyle->name());
        }
    }
    // Leaving before the group is opened avoids an empty undo step when nothing differs.
    if (!numberChanged && !style)
        return;

    // The new style, the paragraph style it gives the field's paragraph and
    // the number are one step.
    const auto undo = document->undoManager();
    if (undo)
        undo->beginUndoGrouping();
    if (style) {
        VRNTextStorageUndoables::restyleTextField(*document, textStorage, index, style,
                                                  field->attachmentHandlerSubType());
        const auto replacement = std::dynamic_pointer_cast<KPLTextReplacementStyle>(style);
        const Range range = replacement
                                ? replacement->rangeForAdditionalTextAttributes(field, index)
                                : Range(Range::NotFound, 0);
        // The range is clipped to the text: one starting at 10 with length 20 in a text of 25
        // characters becomes 10 with length 15. NotFound is kept apart because it is a marker and
        // not a position.
        const Range limited = range.location == Range::NotFound
                                  ? Range(Range::NotFound, 0)
                                  : range.intersection(Range(0, textStorage->length()));
        // Passing this test also proves that replacement is not null, since a null one gives
        // NotFound above.
        if (limited.location != Range::NotFound && limited.length > 0) {
            const QVariantMap additional = replacement->additionalTextAttributes(field, index);
            for (auto it = additional.cbegin(); it != additional.cend(); ++it)
                VRNTextStorageUndoables::addAttribute(*document, textStorage, it.key(), it.value(),
                                                      limited);
        }
    }
    // Both values are written even if only one changed, so the mark and the number stay in
    // agreement.
    if (numberChanged)
        VRNTextStorageUndoables::updateTextField(
            *document, textStorage, index,
            {{QStringLiteral("_restart"), restart},
             {QStringLiteral("_number"), platform::toVariant(number)}});
    // Balances the begin above. A return added between the two would leave the group open.
    if (undo)
        undo->endUndoGrouping();
    makeMainWindowKey();
}
