/*
 * Gathers the lines of all entries in one string, passing over null entries, and appends it to the
 * storage in a single step.
 */
#include "VRNSimpleTableOfContentsFormatter.h"

PLATFORM_DEFINE_CLASS(VRNSimpleTableOfContentsFormatter,
                      [](platform::Class &c) { c.setVersion(1); })

VRNTextStoragePtr VRNSimpleTableOfContentsFormatter::textStorageForTableOfContentsEntrys(
    const QList<KPLTableOfContentsDataEntryPtr> &entries) const
{
    auto storage = VRNTextStorage::textStorage();
    QString text;
    for (const auto &entry : entries) {
        if (!entry)
            continue;
        // Without a number formatter the page number is written in plain decimal: content "Intro"
        // on page 3 gives "Intro 3" and a line feed.
        const QString number = numberFormatter()
                                   ? numberFormatter()->stringForNumber(qint64(entry->pageNumber()))
                                   : QString::number(entry->pageNumber());
        text += entry->content() + QLatin1Char(' ') + number + QLatin1Char('\n');
    }
    if (!text.isEmpty())
        storage->appendAttributedString(platform::AttributedString(text));
    return storage;
}
