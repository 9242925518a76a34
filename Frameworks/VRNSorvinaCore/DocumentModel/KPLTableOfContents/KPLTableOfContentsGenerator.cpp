/*
 * Keeps the entries of a table of contents among its sub-objects and has them written as text.
 * entries() filters the sub-objects by class, and tableOfContentsTextStorage() sorts that result
 * and hands it to the formatter. Archiving and copying go through KPLObject first; only the
 * formatter is handled here.
 */
#include "KPLTableOfContentsGenerator.h"

#include "DocumentModel/KPLObject/KPLObjectReasons.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "TextSystem/VRNSimpleTableOfContentsFormatter/VRNSimpleTableOfContentsFormatter.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(KPLTableOfContentsGenerator, [](platform::Class &c) { c.setVersion(1); })

namespace {

const QString FormatterKey = QStringLiteral("formatter");

// The initializer runs during static initialization and registers the class with the document
// unarchiver; the constant itself is never read.
[[maybe_unused]] const bool tableOfContentsGeneratorRegistered = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLTableOfContentsGenerator::staticClass());
    return true;
}();

} // namespace

KPLTableOfContentsGenerator::KPLTableOfContentsGenerator()
    : m_formatter(platform::create<VRNSimpleTableOfContentsFormatter>())
{
}

void KPLTableOfContentsGenerator::buildTableOfContentsFromStorage(
    const std::shared_ptr<VRNTextStorage> &storage)
{
    if (!storage)
        KPLObjectReasons::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    // Comes after the null check, so a rejected call leaves the entries as they were.
    emptyTableOfContents();
    appendTableOfContentsFromStorage(storage);
}

void KPLTableOfContentsGenerator::appendTableOfContentsFromStorage(
    const std::shared_ptr<VRNTextStorage> &)
{
}

void KPLTableOfContentsGenerator::emptyTableOfContents()
{
    // Runs backwards because a removal moves later objects down: going forwards, removing index 1
    // would put the old index 2 there and skip it. Sub-objects of other classes, derived entry
    // classes included, stay.
    for (qint64 i = count() - 1; i >= 0; --i)
        if (objectAtIndex(i)->isMemberOf(KPLTableOfContentsDataEntry::staticClass()))
            removeObjectAtIndex(i);
}

QList<KPLTableOfContentsDataEntryPtr> KPLTableOfContentsGenerator::entries() const
{
    QList<KPLTableOfContentsDataEntryPtr> list;
    for (const auto &object : objects())
        if (object->isMemberOf(KPLTableOfContentsDataEntry::staticClass()))
            list << std::static_pointer_cast<KPLTableOfContentsDataEntry>(object);
    return list;
}

std::shared_ptr<VRNTextStorage> KPLTableOfContentsGenerator::tableOfContentsTextStorage() const
{
    auto sorted = entries();
    // Sorts a local list, so the sub-objects keep their own order. Being stable, it leaves entries
    // of one page in list order: pages 3, 1, 3 become 1, then the first 3, then the second.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a->pageNumberCompareWith(*b) < 0; });
    // The setter accepts null, and then there is no text storage to return.
    return m_formatter ? m_formatter->textStorageForTableOfContentsEntrys(sorted) : nullptr;
}

void KPLTableOfContentsGenerator::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding(),
                    QStringLiteral("KPLTableOfContentsGenerator needs keyed coding"));
    KPLObject::encodeWithCoder(coder);
    coder.encodeObject(m_formatter, FormatterKey);
}

bool KPLTableOfContentsGenerator::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!KPLObject::initWithCoder(coder))
        return false;
    // If nothing of a formatter class is decoded, the one made by the constructor stays in place.
    if (auto formatter = platform::cachedPointerCast<VRNGenericTableOfContentsFormatter>(
            coder.decodeObject(FormatterKey)))
        m_formatter = formatter;
    return !coder.hasFailed();
}

platform::ObjectPtr KPLTableOfContentsGenerator::copyWithZone(void *zone,
                                                              QORReferenceTable &refTable,
                                                              QORCopySpec copySpec,
                                                              QORCopySpec subCopySpec)
{
    auto copy = std::static_pointer_cast<KPLTableOfContentsGenerator>(
        KPLObject::copyWithZone(zone, refTable, copySpec, subCopySpec));
    // Only the pointer is copied, so changes to the formatter show in both generators until one of
    // them is given another.
    if (copy && copy.get() != this && copySpec != 1 && copySpec != 4)
        copy->m_formatter = m_formatter;
    return copy;
}
