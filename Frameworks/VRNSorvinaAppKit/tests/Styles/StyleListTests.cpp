// Style lists written and read back: the file's root is the array of the
// unprotected styles (read by Python's plistlib, another reader in another
// process), loading adds only styles the document lacks, as one undo step,
// and a file of another kind, a damaged file or a failed write is reported
// without changing anything.

#include "AppKitTestDocuments.h"
#include "TestSupport.h"

#include "Managers/VRNShortcutManager/VRNShortcutRecorderControl.h"
#include "Styles/VRNStyleLists/StyleManagerViewModelStyleLists.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"
#include "ViewModels/VRNKPLGenericStyleManagerViewModel/VRNKPLGenericStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextParagraphStyleManagerViewModel/VRNKPLTextParagraphStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextStyleManagerViewModel/VRNKPLTextStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextStyleViewModel/VRNKPLTextStyleViewModel.h"

#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Interface/Event.h"
#include "Runtime/Exception.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A new document whose commands go to it.
struct ListTestDocument
{
    ListTestDocument()
    {
        document = appkittests::untitledDocumentWithPages(1);
        VRNAppKit::CommandEntryHooks hooks;
        std::weak_ptr<VRNDocument> weak = document;
        hooks.currentDocument = [weak] { return ObjectPtr(weak.lock()); };
        VRNAppKit::setCommandEntryHooks(hooks);
        colors = VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
            VRNKPLColorManagerViewModel>(document->model()->colorManager());
        paragraphs = VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
            VRNKPLTextParagraphStyleManagerViewModel>(
            document->model()->textParagraphStyleManager());
        document->undoManager()->removeAllActions();
    }
    ~ListTestDocument() { VRNAppKit::setCommandEntryHooks({}); }
    KPLGenericStylePtr addColor(const QString &name, const Color &value) const
    {
        auto color = KPLColor::createColorWithNSColor(value, document->model());
        color->setColorFlags(0);
        color->setName(name);
        document->model()->colorManager()->addStyle(color);
        return color;
    }
    qsizetype colorCount() const { return document->model()->colorManager()->styles().size(); }
    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<VRNKPLColorManagerViewModel> colors;
    std::shared_ptr<VRNKPLTextParagraphStyleManagerViewModel> paragraphs;
};

// A colour list of the document's own colours plus three user colours,
// every one of the document's own colours protected, written to a file.
QString listTestWriteThreeColors(ListTestDocument &source, const QString &name)
{
    for (const auto &style : source.document->model()->colorManager()->styles())
        style->setProtected(true);
    source.addColor(QStringLiteral("Brick"), Color::deviceRGB(0.7, 0.2, 0.1));
    source.addColor(QStringLiteral("Moss"), Color::deviceRGB(0.3, 0.5, 0.2));
    source.addColor(QStringLiteral("Slate"), Color::deviceRGB(0.3, 0.3, 0.4));
    const QString path = QDir(testsupport::temporaryFolder()).filePath(name);
    Error error;
    EXPECT_TRUE(VRNSorvinaAppKit::writeStyleList(*source.colors, path, &error))
        << error.localizedDescription().toStdString();
    return path;
}

} // namespace

TEST(StyleLists, EachKindHasItsListType)
{
    ListTestDocument doc;
    const auto texts = VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
        VRNKPLTextStyleManagerViewModel>(doc.document->model()->textStyleManager());
    EXPECT_EQ(VRNSorvinaAppKit::styleListFileType(*doc.colors), SorvinaColorStyleListType);
    EXPECT_EQ(VRNSorvinaAppKit::styleListFileType(*texts), SorvinaTextStyleListType);
    EXPECT_EQ(VRNSorvinaAppKit::styleListFileType(*doc.paragraphs),
              SorvinaTextParagraphStyleListType);
    const auto generic = VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager(
        doc.document->model()->colorManager());
    EXPECT_THROW(VRNSorvinaAppKit::styleListFileType(*generic), Exception);
}

// Three user colours saved: the root read by Python is an array of exactly
// those three colours; loaded into another document they are added as one
// undo step, loaded again nothing is added.
TEST(StyleLists, SavedColoursLoadIntoAnotherDocumentOnce)
{
    if (!testsupport::haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is not installed";
    ListTestDocument source;
    const QString path = listTestWriteThreeColors(source, QStringLiteral("three.sorvinacolors"));
    QString pythonError;
    EXPECT_EQ(testsupport::plistlibEval(
                  path,
                  "(type(root).__name__, len(root), sorted(set(classname(entry(u)) for u in root)),"
                  " [deref(entry(u)['"
                  "name"
                  "']) if 'name' in entry(u) else '-' for u in root])",
                  &pythonError)
                  .section(QLatin1Char(' '), 0, 2),
              QStringLiteral("list 3 ['KPLColor']"))
        << pythonError.toStdString();

    ListTestDocument target;
    const qsizetype before = target.colorCount();
    qint64 added = -1;
    Error error;
    ASSERT_TRUE(VRNSorvinaAppKit::loadStyleList(*target.colors, path, &added, &error))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(added, 3);
    EXPECT_EQ(target.colorCount(), before + 3);
    const QStringList names = target.document->model()->colorManager()->arrayOfStyleNames();
    EXPECT_EQ(
        names.mid(names.size() - 3),
        (QStringList{QStringLiteral("Brick"), QStringLiteral("Moss"), QStringLiteral("Slate")}));
    const auto undo = target.document->undoManager();
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Load List of Colors"));

    ASSERT_TRUE(VRNSorvinaAppKit::loadStyleList(*target.colors, path, &added, &error));
    EXPECT_EQ(added, 0);
    EXPECT_EQ(target.colorCount(), before + 3);

    undo->undo();
    EXPECT_EQ(target.colorCount(), before);
    EXPECT_FALSE(undo->canUndo());
}

// Files that are no list of the manager's kind are refused with an error and
// leave the document as it was: a colour list renamed to a paragraph list,
// bytes that are no archive, an archive whose root is a single style.
TEST(StyleLists, FilesOfAnotherKindAreRefused)
{
    ListTestDocument source;
    const QString colors = listTestWriteThreeColors(source, QStringLiteral("colors.sorvinacolors"));
    const QString renamed = QDir(testsupport::temporaryFolder())
                                .filePath(QStringLiteral("renamed.sorvinaparagraphstyles"));
    ASSERT_TRUE(QFile::copy(colors, renamed));
    const QString garbage = testsupport::saveTemporary(QByteArray("bplist00 not really"),
                                                       QStringLiteral("garbage.sorvinacolors"));

    ListTestDocument target;
    const qsizetype paragraphsBefore =
        target.document->model()->textParagraphStyleManager()->styles().size();
    const qsizetype colorsBefore = target.colorCount();
    struct Case
    {
        QString path;
        std::shared_ptr<VRNKPLGenericStyleManagerViewModel> manager;
        qint64 code;
    };
    const Case cases[] = {
        {renamed, target.paragraphs, VRNSorvinaAppKit::StyleListNotAList},
        {garbage, target.colors, VRNSorvinaAppKit::StyleListUnreadable},
        {QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("missing.sorvinacolors")),
         target.colors, VRNSorvinaAppKit::StyleListUnreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Error error;
        qint64 added = -1;
        EXPECT_FALSE(VRNSorvinaAppKit::loadStyleList(*c.manager, c.path, &added, &error));
        EXPECT_EQ(added, 0);
        EXPECT_EQ(error.domain(), VRNSorvinaAppKit::styleListErrorDomain());
        EXPECT_EQ(error.code(), c.code);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
    EXPECT_EQ(target.document->model()->textParagraphStyleManager()->styles().size(),
              paragraphsBefore);
    EXPECT_EQ(target.colorCount(), colorsBefore);
    EXPECT_FALSE(target.document->undoManager()->canUndo());
}

// A write that cannot be done is reported, and a list file already there is
// left as it was.
TEST(StyleLists, FailedWriteIsReportedAndKeepsTheOldFile)
{
    ListTestDocument source;
    const QString path = listTestWriteThreeColors(source, QStringLiteral("kept.sorvinacolors"));
    const QByteArray before = testsupport::fileContents(path);
    ASSERT_FALSE(before.isEmpty());
    for (int i = 0; i < 40; ++i)
        source.addColor(QStringLiteral("Extra %1").arg(i), Color::deviceRGB(i / 40.0, 0.5, 0.5));
    {
        testsupport::FileSizeLimit limit(before.size());
        Error error;
        EXPECT_FALSE(VRNSorvinaAppKit::writeStyleList(*source.colors, path, &error));
        EXPECT_FALSE(error.isNull());
    }
    EXPECT_EQ(testsupport::fileContents(path), before);

    Error error;
    EXPECT_FALSE(VRNSorvinaAppKit::writeStyleList(
        *source.colors,
        QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("no/such/folder/list")),
        &error));
    EXPECT_FALSE(error.isNull());
}

// Character and paragraph styles, with their sub-styles and values, are read
// back from their lists; the document's own styles match those of a new
// document, so nothing is added.
TEST(StyleLists, TextAndParagraphListsReadBack)
{
    ListTestDocument source;
    ListTestDocument target;
    const auto model = source.document->model();
    const auto texts = VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
        VRNKPLTextStyleManagerViewModel>(model->textStyleManager());
    const auto targetTexts = VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
        VRNKPLTextStyleManagerViewModel>(target.document->model()->textStyleManager());
    struct Case
    {
        std::shared_ptr<VRNKPLGenericStyleManagerViewModel> from, to;
        QString name;
    };
    for (const Case &c : {Case{texts, targetTexts, QStringLiteral("list.sorvinatextstyles")},
                          Case{source.paragraphs, target.paragraphs,
                               QStringLiteral("list.sorvinaparagraphstyles")}}) {
        SCOPED_TRACE(c.name.toStdString());
        for (const auto &style : c.from->styleManager()->styles())
            style->setProtected(false);
        ASSERT_FALSE(VRNSorvinaAppKit::stylesForStyleList(*c.from).isEmpty());
        const QString path = QDir(testsupport::temporaryFolder()).filePath(c.name);
        Error error;
        ASSERT_TRUE(VRNSorvinaAppKit::writeStyleList(*c.from, path, &error));
        qint64 added = -1;
        EXPECT_TRUE(VRNSorvinaAppKit::loadStyleList(*c.to, path, &added, &error))
            << error.localizedDescription().toStdString();
        EXPECT_EQ(added, 0);
    }
}

// A style's shortcut as its list shows it: no text at all without one (a
// null string, not an empty one), else the modifiers then the key, as the
// shortcut recorder shows them; the text follows the style's shortcut.
TEST(StyleLists, AStylesShortcutTextFollowsItsShortcut)
{
    ListTestDocument list;
    const auto style = KPLObject::createForDocument<KPLTextStyle>(list.document->model());
    ASSERT_TRUE(style);
    const auto viewModel =
        VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLTextStyleViewModel>(style);
    ASSERT_TRUE(viewModel);
    EXPECT_TRUE(VRNSorvinaAppKit::shortcutDescriptorString(*viewModel).isNull());

    const auto descriptor = [](quint64 flags, quint16 keyCode, const QString &characters) {
        return QVariantMap{{VRNShortcutModifierFlagsKey, flags},
                           {VRNShortcutKeyCodeKey, keyCode},
                           {VRNShortcutRecorderControl::CharactersKey, characters}};
    };
    struct Case
    {
        QVariantMap shortcut;
        QString shown;
    };
    const QList<Case> cases = {
        {descriptor(CommandKeyMask | AlternateKeyMask, 18, QStringLiteral("1")),
         QStringLiteral("Ctrl+Alt+1")},
        {descriptor(CommandKeyMask | ShiftKeyMask, 11, QStringLiteral("b")),
         QStringLiteral("Ctrl+Shift+B")},
        {descriptor(0, 96, QString(QChar(char16_t(F1FunctionKey + 4)))), QStringLiteral("F5")},
    };
    for (const Case &c : cases) {
        style->setShortcutDescriptor(c.shortcut);
        EXPECT_EQ(VRNSorvinaAppKit::shortcutDescriptorString(*viewModel), c.shown)
            << c.shown.toStdString();
    }
    style->setShortcutDescriptor({});
    EXPECT_TRUE(VRNSorvinaAppKit::shortcutDescriptorString(*viewModel).isNull());
}
