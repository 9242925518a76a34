#pragma once

#include "Runtime/Error.h"

#include <QStringList>

#include <memory>

class KPLNumberingStyle;
class VRNDocument;

// The page-numbering form: the offset added to the layout pages' numbers
// (the first page shows offset + 1) and the numbering style, one of the
// document's numbering styles or none. Applying sets both on the layout
// pages with two property commands in one undo step named "Page
// Numbering"; values the pages have already add no step. Main thread.
class VRNKPLPageNumbering
{
public:
    qint64 pageIndex = 0;
    // Index into numberingStyles(); -1 for none.
    qsizetype styleIndex = -1;

    void reloadFromDocument(VRNDocument &document);
    static QList<std::shared_ptr<KPLNumberingStyle>> numberingStyles(VRNDocument &document);
    static QStringList numberingStyleNames(VRNDocument &document);
    bool apply(VRNDocument &document, platform::Error *error) const;
};
