// Removing styles through the removal dialog's model: the confirmation, the
// choice of replacements, one undo step for a removal or a replacement with
// removal, protected styles kept and refused replacements reported.

#include "AppKitTestDocuments.h"

#include "Styles/VRNKPLStyleRemoveDialog/VRNKPLStyleRemoveDialog.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyleUsageProtocol.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKitExtensions/AlertSuppression.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// An object of the document that paints with a colour and answers the usage
// protocol as told: it keeps the colour from going without a replacement.
class RemovalTestColorUser : public KPLData, public KPLGenericStyleUsageProtocol
{
    PLATFORM_OBJECT(RemovalTestColorUser, KPLData)

public:
    bool accept = true;
    KPLGenericStylePtr color() const
    {
        return std::dynamic_pointer_cast<KPLGenericStyle>(
            linkedObjectForKey(QStringLiteral("color")));
    }
    void setColor(const KPLGenericStylePtr &color)
    {
        overlinkObjectForKey(QStringLiteral("color"), color);
    }
    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override { return false; }
    bool shouldReplaceStyle(KPLGenericStyle *, KPLGenericStyle *replacement) override
    {
        return accept && replacement;
    }
    void replaceStyle(KPLGenericStyle *old, const KPLGenericStylePtr &replacement) override
    {
        if (color().get() == old)
            setColor(replacement);
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(RemovalTestColorUser, [](Class &) {})

namespace {

// A document with colours "Red", "Green" and "Blue" of its own, its commands
// going to it, each command one undo step.
struct RemovalTestDocument
{
    RemovalTestDocument()
    {
        document = appkittests::untitledDocumentWithPages(1);
        VRNAppKit::CommandEntryHooks hooks;
        std::weak_ptr<VRNDocument> weak = document;
        hooks.currentDocument = [weak] { return ObjectPtr(weak.lock()); };
        VRNAppKit::setCommandEntryHooks(hooks);
        colors = document->model()->colorManager();
        const Color values[] = {Color::deviceRGB(1, 0, 0), Color::deviceRGB(0, 1, 0),
                                Color::deviceRGB(0, 0, 1)};
        const char *names[] = {"Red", "Green", "Blue"};
        for (int i = 0; i < 3; ++i) {
            auto color = KPLColor::createColorWithNSColor(values[i], document->model());
            color->setColorFlags(0);
            color->setName(QString::fromLatin1(names[i]));
            colors->addStyle(color);
            added.append(color);
        }
        undo()->removeAllActions();
    }
    ~RemovalTestDocument()
    {
        VRNAppKit::setCommandEntryHooks({});
        Alert::setModalHandler({});
    }
    std::shared_ptr<UndoManager> undo() const { return document->undoManager(); }
    VRNKPLStyleReplacementConfiguration request(const QList<KPLGenericStylePtr> &styles) const
    {
        return VRNKPLStyleReplacementConfiguration(styles, colors, document, undo(),
                                                   QStringLiteral("Remove Colour"));
    }
    std::shared_ptr<RemovalTestColorUser> userOf(const KPLGenericStylePtr &color) const
    {
        auto user = KPLObject::createForDocument<RemovalTestColorUser>(document->model());
        user->setColor(color);
        return user;
    }
    qsizetype count() const { return colors->styles().size(); }
    bool holds(const KPLGenericStylePtr &style) const { return colors->styles().contains(style); }

    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<KPLColorManager> colors;
    QList<KPLGenericStylePtr> added;
};

struct RemovalOutcome
{
    int calls = 0;
    bool success = false;
    Error error;
};

// Runs the dialog with the confirmation answered by the button at index
// answer (0 remove, 1 keep); the alerts shown are collected.
RemovalOutcome removalTestRun(RemovalTestDocument &doc, const QList<KPLGenericStylePtr> &styles,
                              int answer, QStringList *shownTexts = nullptr)
{
    Alert::setModalHandler([=](const Alert &alert) {
        if (shownTexts)
            shownTexts->append(alert.informativeText());
        return FirstButtonReturn + answer;
    });
    RemovalOutcome outcome;
    VRNKPLStyleRemoveDialog::sharedStyleRemoveDialog().removeStyles(
        styles, doc.colors, doc.document, doc.undo(), QStringLiteral("Remove Colour"),
        [&](bool success, const Error &error) {
            ++outcome.calls;
            outcome.success = success;
            outcome.error = error;
        });
    return outcome;
}

} // namespace

// Unused colours go after the plain confirmation, all in one undo step named
// by the caller; "Keep" leaves everything as it was; a protected colour
// stays although it was asked for; no styles shows nothing and never calls
// back.
TEST(StyleRemoval, ConfirmedRemovalIsOneUndoStepAndProtectedStylesStay)
{
    RemovalTestDocument doc;
    const qsizetype before = doc.count();
    const auto red = doc.added[0];
    const auto green = doc.added[1];
    const auto blue = doc.added[2];
    blue->setProtected(true);

    QStringList texts;
    RemovalOutcome kept = removalTestRun(doc, {red, green}, 1, &texts);
    EXPECT_EQ(kept.calls, 1);
    EXPECT_TRUE(kept.success);
    EXPECT_TRUE(kept.error.isNull());
    EXPECT_EQ(doc.count(), before);
    EXPECT_FALSE(doc.undo()->canUndo());
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Red, Green"))) << texts[0].toStdString();

    RemovalOutcome removed = removalTestRun(doc, {red, green, blue}, 0);
    EXPECT_EQ(removed.calls, 1);
    EXPECT_TRUE(removed.success) << removed.error.localizedDescription().toStdString();
    EXPECT_EQ(doc.count(), before - 2);
    EXPECT_FALSE(doc.holds(red));
    EXPECT_FALSE(doc.holds(green));
    EXPECT_TRUE(doc.holds(blue));
    EXPECT_EQ(doc.undo()->undoActionName(), QStringLiteral("Remove Colour"));
    doc.undo()->undo();
    EXPECT_EQ(doc.count(), before);
    EXPECT_TRUE(doc.holds(red) && doc.holds(green));
    EXPECT_FALSE(doc.undo()->canUndo());

    RemovalOutcome none = removalTestRun(doc, {}, 0, &texts);
    EXPECT_EQ(none.calls, 0);
    EXPECT_EQ(texts.size(), 1);
}

// With the question switched off for colours the removal goes without any
// alert.
TEST(StyleRemoval, SuppressedConfirmationRemovesWithoutAlert)
{
    RemovalTestDocument doc;
    const auto red = doc.added[0];
    const QString identifier = VRNKPLStyleRemoveDialog::suppressionIdentifier(doc.request({red}));
    EXPECT_EQ(identifier, QStringLiteral("VRNKplStyleKPLColorRemoveStyleIdentifier"));
    auto defaults = UserDefaults::standardUserDefaults();
    VRNAppKit::setShowStateForAlertWithIdentifier(*defaults, false, identifier);
    QStringList texts;
    RemovalOutcome removed = removalTestRun(doc, {red}, 1, &texts);
    VRNAppKit::setShowStateForAlertWithIdentifier(*defaults, true, identifier);
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_TRUE(removed.success);
    EXPECT_FALSE(doc.holds(red));
}

// A used colour needs a replacement of exactly its class; the replacement
// and the removal are one undo step, and a refused replacement (no choice,
// or an owner that says no) reports 4000 and changes nothing.
TEST(StyleRemoval, ReplacementOffersItsKindAndIsOneUndoStep)
{
    RemovalTestDocument doc;
    const auto red = doc.added[0];
    const auto green = doc.added[1];
    auto gradation = KPLObject::createForDocument<KPLGradationColor>(doc.document->model());
    gradation->setName(QStringLiteral("Sunset"));
    doc.colors->addStyle(gradation);
    const auto user = doc.userOf(red);
    doc.undo()->removeAllActions();

    const VRNKPLStyleReplacementConfiguration request = doc.request({red});
    const QList<KPLGenericStylePtr> needing =
        VRNKPLStyleRemoveDialog::stylesNeedingExplicitReplacement(request);
    ASSERT_EQ(needing, QList<KPLGenericStylePtr>{red});
    const QList<KPLGenericStylePtr> candidates =
        VRNKPLStyleRemoveDialog::replacementCandidates(request);
    EXPECT_TRUE(candidates.contains(green));
    EXPECT_FALSE(candidates.contains(red));
    EXPECT_FALSE(candidates.contains(gradation));
    const QList<KPLGenericStylePtr> gradations =
        VRNKPLStyleRemoveDialog::replacementCandidates(doc.request({gradation}));
    for (const auto &style : gradations)
        EXPECT_TRUE(style->isMemberOf(KPLGradationColor::staticClass()));

    const qsizetype before = doc.count();
    struct Refusal
    {
        KPLGenericStylePtr replacement;
        bool ownerAccepts;
    };
    for (const Refusal &refusal : {Refusal{nullptr, true}, Refusal{green, false}}) {
        user->accept = refusal.ownerAccepts;
        Error error;
        EXPECT_FALSE(VRNKPLStyleRemoveDialog::validateReplacement(refusal.replacement, needing,
                                                                  request, &error));
        EXPECT_EQ(error.domain(), VRNKPLStyleRemoveDialog::errorDomain());
        EXPECT_EQ(error.code(), VRNKPLStyleRemoveDialog::ReplacementRefused);
        EXPECT_EQ(doc.count(), before);
        EXPECT_EQ(user->color(), red);
    }
    user->accept = true;

    Error error;
    ASSERT_TRUE(VRNKPLStyleRemoveDialog::validateReplacement(green, needing, request, &error));
    ASSERT_TRUE(VRNKPLStyleRemoveDialog::performReplacement(request, needing, green, &error))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(user->color(), green);
    EXPECT_FALSE(doc.holds(red));
    EXPECT_EQ(doc.undo()->undoActionName(), QStringLiteral("Remove Colour"));
    doc.undo()->undo();
    EXPECT_EQ(user->color(), red);
    EXPECT_TRUE(doc.holds(red));
    EXPECT_EQ(doc.count(), before);
    EXPECT_FALSE(doc.undo()->canUndo());
}

// A used colour without another plain colour to take its place: the user is
// told and nothing is removed.
TEST(StyleRemoval, LastStyleOfItsKindIsNotRemoved)
{
    RemovalTestDocument doc;
    auto gradation = KPLObject::createForDocument<KPLGradationColor>(doc.document->model());
    gradation->setName(QStringLiteral("Only gradation"));
    doc.colors->addStyle(gradation);
    for (const auto &style : doc.colors->styles())
        if (style->isMemberOf(KPLGradationColor::staticClass()) && style != gradation)
            GTEST_SKIP() << "the document brings gradations of its own";
    const auto user = doc.userOf(gradation);
    const qsizetype before = doc.count();
    QStringList texts;
    RemovalOutcome outcome = removalTestRun(doc, {gradation}, 0, &texts);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.success);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Only gradation")));
    EXPECT_EQ(doc.count(), before);
    EXPECT_EQ(user->color(), gradation);
}
