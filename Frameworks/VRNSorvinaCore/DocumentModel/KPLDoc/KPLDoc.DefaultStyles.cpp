// Default styles and print defaults: every new document starts with its own
// copies of the user's default styles and with the default print settings.

#include "KPLDoc.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLSpotColor/KPLRegistrationColor.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "VRNSorvinaCore.h"

#include "Categories/FileManagerExtensions.h"

#include "Foundation/FileWrapper.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <QFile>

namespace {

// One kind of style: its key in the file, its manager class and the style
// classes it is registered for in a document. In the order documents
// register them.
struct StyleKind
{
    // Both the entry's name in the archive's root dictionary and the key of the manager maps here.
    // If it changes, entries in files already saved under the old key are passed over without an
    // error.
    QString key;
    // Serves three purposes: it finds the application-wide default, it checks what was decoded,
    // and it makes an empty manager when a copy is missing. It must name a subclass of
    // KPLGenericStyleManager, because setupStyleManagers() casts the new instance without a check.
    const platform::Class *managerClass;
    // One manager instance answers for all the names listed, so a kind with four names gets four
    // registrations of the same object.
    QStringList styleClasses;
};

// Built on the first call and then shared. Loading, saving and document setup all walk this list,
// so a kind added here takes part in all three.
const QList<StyleKind> &styleKinds()
{
    static const QList<StyleKind> kinds = {
        {QStringLiteral("ColorStyles"),
         &KPLColorManager::staticClass(),
         // Spot and registration colours too, as a reopened document has
         // them: lookups by used class agree before and after saving.
         {QStringLiteral("KPLColor"), QStringLiteral("KPLGradationColor"),
          QStringLiteral("KPLRegistrationColor"), QStringLiteral("KPLSpotColor")}},
        {QStringLiteral("NumberingStyles"),
         &KPLNumberingStyleManager::staticClass(),
         {QStringLiteral("KPLNumberingStyle")}},
        {QStringLiteral("TextParagraphStyles"),
         &KPLTextParagraphStyleManager::staticClass(),
         {QStringLiteral("KPLTextParagraphStyle")}},
        {QStringLiteral("TextStyles"),
         &KPLTextStyleManager::staticClass(),
         {QStringLiteral("KPLTextStyle")}},
        {QStringLiteral("ShadowStyles"),
         &KPLShadowStyleManager::staticClass(),
         {QStringLiteral("KPLShadow")}},
        {QStringLiteral("FillStyles"),
         &KPLFillStyleManager::staticClass(),
         {QStringLiteral("KPLFillStyle")}},
        {QStringLiteral("LineStyles"),
         &KPLLineStyleManager::staticClass(),
         {QStringLiteral("KPLLineStyle")}},
        {QStringLiteral("FrameStyles"),
         &KPLFrameStyleManager::staticClass(),
         {QStringLiteral("KPLFrameStyle")}},
    };
    return kinds;
}

// The managers as a keyed archive whose root is a dictionary from kind key
// to manager.
QByteArray archivedStyleManagers(const QVariantMap &managers)
{
    VRNKeyedArchiver archiver;
    // The root key must be the one styleManagersFromData() decodes, since this pair makes both the
    // file and the in-memory copies.
    archiver.encodeDictionary(managers, platform::KeyedArchiveRootObjectKey);
    // Encoding has to be finished before the data is taken, or the archive would be incomplete.
    archiver.finishEncoding();
    return archiver.encodedData();
}

// The managers of such an archive by kind key; each entry must be a manager
// of its kind's class. Null with the error for anything else.
std::optional<QMap<QString, KPLGenericStyleManagerPtr>>
styleManagersFromData(const QByteArray &data, platform::Error *error)
{
    VRNKeyedUnarchiver unarchiver(data);
    const QVariantMap root = unarchiver.decodeDictionary(platform::KeyedArchiveRootObjectKey);
    // Decoding problems are collected in the unarchiver, so the root is not used until hasFailed()
    // has been asked.
    unarchiver.finishDecoding();
    if (unarchiver.hasFailed()) {
        platform::setError(error, unarchiver.error());
        return std::nullopt;
    }
    QMap<QString, KPLGenericStyleManagerPtr> managers;
    // Goes by the known kinds and not by the archive's entries: an unknown key is ignored, and a
    // kind without an entry is just absent from the result.
    for (const StyleKind &kind : styleKinds()) {
        const auto found = root.constFind(kind.key);
        if (found == root.cend())
            continue;
        auto manager = platform::objectFromVariant<KPLGenericStyleManager>(found.value());
        // A subclass of the expected manager passes. An object of another kind, say a line style
        // manager under “FillStyles”, rejects the whole archive and not just that entry.
        if (!manager || !manager->isKindOf(*kind.managerClass)) {
            platform::setError(error,
                               platform::Error::withDescription(
                                   platform::PlatformErrorDomain, platform::CoderReadCorruptError,
                                   QStringLiteral("The default styles hold no %1 under “%2”.")
                                       .arg(kind.managerClass->name(), kind.key)));
            return std::nullopt;
        }
        managers.insert(kind.key, manager);
    }
    return managers;
}

// New print settings get the document's defaults; the info-line tokens may
// stand in document archives.
[[maybe_unused]] const bool installed = [] {
    // Runs once while this file's static objects are initialised, so both registrations are made
    // without an explicit call. The bool exists only to give the lambda a place to run.
    VRNSorvinaCore::setPrintInfoDefaultsApplier(&KPLDoc::applyDefaultsToPrintInfo);
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNPrintInfoLineToken::staticClass());
    return true;
}();

} // namespace

// The path is empty when the folder can be neither found nor made; callers test for that and pass
// on the error set here.
QString KPLDoc::defaultStylesPath(platform::Error *error)
{
    const QUrl folder = QORFoundation::findOrCreateDirectory(
        QORFoundation::SearchPathDirectory::ApplicationSupport, QORFoundation::UserDomain,
        QStringLiteral("Sorvina"), error);
    if (folder.isEmpty())
        return {};
    // Joined without a separator, so the folder's path has to end in a slash.
    return folder.toLocalFile() + QStringLiteral("DefaultStyles.data");
}

// All or nothing: no default is replaced until the whole file has been decoded and checked.
bool KPLDoc::loadDefaultStyles(platform::Error *error)
{
    const QString path = defaultStylesPath(error);
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // no defaults saved yet
    const QByteArray data = file.readAll();
    // Kept apart from the caller's error so that its text can be wrapped in a message that also
    // names the file.
    platform::Error readError;
    const auto managers = styleManagersFromData(data, &readError);
    if (!managers) {
        platform::setError(error,
                           platform::Error::withDescription(
                               platform::PlatformErrorDomain, platform::CoderReadCorruptError,
                               QStringLiteral("The default styles in “%1” cannot be read: %2")
                                   .arg(path, readError.localizedDescription())));
        return false;
    }
    // A kind the file does not hold gives a null value here and keeps the default it has now.
    for (const StyleKind &kind : styleKinds())
        if (const KPLGenericStyleManagerPtr manager = managers->value(kind.key))
            KPLGenericStyleManager::setDefaultStyleManagerOfClass(*kind.managerClass, manager);
    return true;
}

// Saves only the kinds for which a default manager exists at this moment; the others get no entry,
// which loadDefaultStyles() accepts.
bool KPLDoc::saveDefaultStyles(platform::Error *error)
{
    const QString path = defaultStylesPath(error);
    if (path.isEmpty())
        return false;
    QVariantMap managers;
    for (const StyleKind &kind : styleKinds())
        if (auto manager =
                KPLGenericStyleManager::existingDefaultStyleManagerOfClass(*kind.managerClass))
            managers.insert(kind.key, platform::toVariant(manager));
    // With nothing to save, no file is written and one already on disk stays as it is. This counts
    // as success.
    if (managers.isEmpty())
        return true;
    return platform::FileWrapper::regularFile(archivedStyleManagers(managers))
        ->writeToPath(path, error);
}

// Registers nothing until the copies have been decoded, so a failed copy leaves the document's
// registrations untouched.
bool KPLDoc::setupStyleManagers(platform::Error *error)
{
    // Copies of the application-wide defaults (made when missing), by an
    // archive round trip in memory: the document shares nothing with them.
    QVariantMap defaults;
    for (const StyleKind &kind : styleKinds())
        defaults.insert(
            kind.key, platform::toVariant(
                          KPLGenericStyleManager::defaultStyleManagerOfClass(*kind.managerClass)));
    platform::Error copyError;
    const auto copies = styleManagersFromData(archivedStyleManagers(defaults), &copyError);
    // The copies come from memory, so the error goes on as it is, without a file path.
    if (!copies) {
        platform::setError(error, copyError);
        return false;
    }
    // Managers made below are initialised with the document itself as their owner object.
    const KPLObjectPtr self = selfObject();
    for (const StyleKind &kind : styleKinds()) {
        // A kind without a copy gets a new manager, so each kind ends up registered in the
        // document. Allocation and initialisation are separate steps, and the manager must not be
        // registered between them.
        KPLGenericStyleManagerPtr manager = copies->value(kind.key);
        if (!manager) {
            manager = std::static_pointer_cast<KPLGenericStyleManager>(
                kind.managerClass->allocInstance());
            manager->initForDocument(self);
        }
        // The colour manager, for example, is registered under KPLColor, KPLGradationColor,
        // KPLRegistrationColor and KPLSpotColor, so a lookup by any of these names reaches the
        // same object.
        for (const QString &styleClass : kind.styleClasses)
            registerStyleManager(manager, styleClass);
    }
    return true;
}

// Overwrites whatever values the print settings already hold for these keys, so it belongs before
// any individual changes.
void KPLDoc::applyDefaultsToPrintInfo(platform::PrintInfo &printInfo)
{
    // A float, so that the bleeds are stored with the same type as the mark lengths and not as an
    // int or a double.
    const float zero = 0.0f;
    printInfo.setValue(false, VRNPrintMarksAttributeName);
    // The cast fixes the stored type as an unsigned 64-bit number; a bare literal would be stored
    // as an int.
    printInfo.setValue(quint64(63), VRNPrintMarksMaskAttributeName);
    printInfo.setValue(0.25f, VRNPrintMarksLineWidthAttributeName);
    printInfo.setValue(4.0f, VRNPrintMarksOffsetAttributeName);
    printInfo.setValue(10.0f, VRNPrintMarksLengthAttributeName);
    for (const QString &key :
         {VRNPrintBleedTopOffsetAttributeName, VRNPrintBleedBottomOffsetAttributeName,
          VRNPrintBleedLeftOffsetAttributeName, VRNPrintBleedRightOffsetAttributeName,
          VRNPrintCoverBleedTopOffsetAttributeName, VRNPrintCoverBleedBottomOffsetAttributeName,
          VRNPrintCoverBleedLeftOffsetAttributeName, VRNPrintCoverBleedRightOffsetAttributeName})
        printInfo.setValue(zero, key);
    // The cover marks start with the same three values as the page marks above, but under their
    // own keys, so either set can change alone.
    printInfo.setValue(0.25f, VRNPrintCoverMarksLineWidthAttributeName);
    printInfo.setValue(4.0f, VRNPrintCoverMarksOffsetAttributeName);
    printInfo.setValue(10.0f, VRNPrintCoverMarksLengthAttributeName);
    printInfo.setHorizontallyCentered(true);
    printInfo.setVerticallyCentered(true);
    printInfo.setLeftMargin(0);
    printInfo.setRightMargin(0);
    printInfo.setTopMargin(0);
    printInfo.setBottomMargin(0);
    VRNPrintInfoAttributes::setPrintInfoLineTokenArray(printInfo, defaultPrintInfoLineTokenArray());
}

// Tokens and plain strings share one list, and their order is the order of the line: a document
// named Report, on page 3 of 12, would read “Report-3/12”. Code walking the list must expect both
// types.
QVariantList KPLDoc::defaultPrintInfoLineTokenArray()
{
    return {
        platform::toVariant(VRNPrintInfoLineToken::tokenWithType(VRNPrintInfoLineDocumentName)),
        QStringLiteral("-"),
        platform::toVariant(VRNPrintInfoLineToken::tokenWithType(VRNPrintInfoLinePageNumber)),
        QStringLiteral("/"),
        platform::toVariant(VRNPrintInfoLineToken::tokenWithType(VRNPrintInfoLineNumberOfPages))};
}
