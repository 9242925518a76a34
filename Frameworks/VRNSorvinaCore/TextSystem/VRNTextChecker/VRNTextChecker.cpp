/*
 * Keeps two pieces of process-wide state behind static functions: the installed checker and a
 * table of ignored words by document tag. Each table function holds the table's mutex while it
 * reads or changes an entry; the checker pointer has no lock. The two are independent, so
 * installing another checker leaves the ignored words as they were.
 */
#include "VRNTextChecker.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

class HeadlessChecker : public VRNTextChecker
{
public:
    bool isWordCorrect(const QString &, const QString &, qint64) override { return true; }
    QStringList guessesForWord(const QString &, const QString &) override { return {}; }
};

// Answered by reference so that install() can swap the pointer in place. It starts null, which
// current() turns into the headless checker.
std::shared_ptr<VRNTextChecker> &installedChecker()
{
    static std::shared_ptr<VRNTextChecker> checker;
    return checker;
}

struct SpellDocuments
{
    QMutex mutex;
    // In the order ignored.
    QHash<qint64, QStringList> ignored;
};

// Never destroyed: a document model let go at any time, on any thread, up
// to the process's very end, still closes its spell document here.
SpellDocuments &spellDocuments()
{
    static auto *documents = new SpellDocuments;
    return *documents;
}

} // namespace

QStringList VRNTextChecker::ignoredWordsInSpellDocumentWithTag(qint64 documentTag)
{
    SpellDocuments &documents = spellDocuments();
    const QMutexLocker lock(&documents.mutex);
    return documents.ignored.value(documentTag);
}

void VRNTextChecker::setIgnoredWordsInSpellDocumentWithTag(const QStringList &words,
                                                           qint64 documentTag)
{
    // Empty words and repeats are dropped before the lock is taken; the first of equal words keeps
    // its place, so a, b, a becomes a, b.
    QStringList kept;
    for (const QString &word : words)
        if (!word.isEmpty() && !kept.contains(word))
            kept.append(word);
    SpellDocuments &documents = spellDocuments();
    const QMutexLocker lock(&documents.mutex);
    if (kept.isEmpty())
        documents.ignored.remove(documentTag);
    else
        documents.ignored.insert(documentTag, kept);
}

void VRNTextChecker::ignoreWordInSpellDocumentWithTag(const QString &word, qint64 documentTag)
{
    if (word.isEmpty())
        return;
    SpellDocuments &documents = spellDocuments();
    const QMutexLocker lock(&documents.mutex);
    // operator[] makes the entry when the tag has none yet.
    QStringList &words = documents.ignored[documentTag];
    if (!words.contains(word))
        words.append(word);
}

bool VRNTextChecker::isWordIgnoredInSpellDocumentWithTag(const QString &word, qint64 documentTag)
{
    SpellDocuments &documents = spellDocuments();
    const QMutexLocker lock(&documents.mutex);
    // constFind adds no entry for an unknown tag; contains() compares case-sensitively.
    const auto found = documents.ignored.constFind(documentTag);
    return found != documents.ignored.cend() && found->contains(word);
}

void VRNTextChecker::closeSpellDocumentWithTag(qint64 documentTag)
{
    SpellDocuments &documents = spellDocuments();
    const QMutexLocker lock(&documents.mutex);
    documents.ignored.remove(documentTag);
}

std::shared_ptr<VRNTextChecker> VRNTextChecker::current()
{
    static const auto headless = std::make_shared<HeadlessChecker>();
    const auto &installed = installedChecker();
    return installed ? installed : headless;
}

std::shared_ptr<VRNTextChecker> VRNTextChecker::install(std::shared_ptr<VRNTextChecker> checker)
{
    // After the swap the parameter holds the replaced pointer, so the old checker lives on while
    // the caller keeps the answer.
    std::swap(installedChecker(), checker);
    return checker;
}
