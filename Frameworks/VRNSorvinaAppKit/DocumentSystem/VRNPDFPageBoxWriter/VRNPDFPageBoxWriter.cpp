/*
 * Records the page objects and page tree nodes of a PDF as they are rendered and, when the
 * replacements are asked for, adds copies of the pages with their boxes filled in. Pages enter the
 * hashes in rendering order, so their document order comes from walking the tree at the end. The
 * sheet source is asked twice per sheet, first by the order pages begin and later by their place
 * in the tree, and the boxes fit the enlarged media boxes only if both answers agree. One failure
 * withholds the copies of all pages.
 */
#include "VRNPDFPageBoxWriter.h"

#include "VRNSorvinaAppKit.h"

#include "Runtime/Log.h"

#include <QSet>

namespace {

// PDF rectangles hold two corners, not an origin and a size: origin (10, 20) with size 100 x 50
// becomes [10 20 110 70].
VRNPDFObject::ObjectPtr boxArray(const platform::Rect &box)
{
    auto array = VRNPDFObject::arrayObject();
    for (double value : {box.origin.x, box.origin.y, box.origin.x + box.size.width,
                         box.origin.y + box.size.height})
        array->addObjectToArray(VRNPDFObject::realObjectWithFloat(value));
    return array;
}

platform::Rect corners(double x0, double y0, double x1, double y1)
{
    return platform::Rect(x0, y0, x1 - x0, y1 - y0);
}

// A null dictionary, a missing Type and a Type that is not a name all give an empty string, so
// callers can compare the result without null checks.
QString typeOfDictionary(const VRNPDFObject::ObjectPtr &dictionary)
{
    const VRNPDFObject::ObjectPtr type =
        dictionary ? dictionary->objectForNameKey(QStringLiteral("Type")) : nullptr;
    return type && type->type() == VRNObjectTypeName ? type->nameRepresentation() : QString();
}

} // namespace

VRNPDFPageBoxes VRNPDFPageBoxes::forMediaBox(double x0, double y0, double x1, double y1,
                                             const std::optional<VRNSheetPrintMarks> &marks)
{
    // Missing marks become zero edges, which makes every box equal the media box. With the media
    // box [0 0 640 880], marks of 20 and a bleed of 5 on each side, Trim is [20 20 620 860] and
    // Bleed [15 15 625 865]. The bottom edge goes with y0 because y grows upwards.
    const VRNSheetEdges m = marks ? marks->markArea : VRNSheetEdges();
    const VRNSheetEdges b = marks ? marks->bleedArea : VRNSheetEdges();
    VRNPDFPageBoxes boxes;
    boxes.trimBox = corners(x0 + m.left, y0 + m.bottom, x1 - m.right, y1 - m.top);
    boxes.bleedBox = corners(x0 + m.left - b.left, y0 + m.bottom - b.bottom, x1 - m.right + b.right,
                             y1 - m.top + b.top);
    boxes.cropBox = corners(x0, y0, x1, y1);
    boxes.artBox = boxes.trimBox;
    return boxes;
}

VRNPDFPageBoxWriter::VRNPDFPageBoxWriter(SheetSource sheets) : m_sheets(std::move(sheets)) {}

// An object and a reference to it give the same key, such as "12 0", which is how an entry of Kids
// finds the recorded page or node.
QString VRNPDFPageBoxWriter::objectKey(const VRNPDFObject &object)
{
    return QStringLiteral("%1 %2").arg(object.objectNumber()).arg(object.generationNumber());
}

platform::Error VRNPDFPageBoxWriter::failure() const
{
    std::lock_guard guard(m_lock);
    return m_failure;
}

// Takes no lock: callers already hold m_lock, which is not recursive.
void VRNPDFPageBoxWriter::fail(const QString &reason)
{
    platform::log(QStringLiteral("No page boxes written: %1").arg(reason));
    m_failure = platform::Error::withDescription(VRNSorvinaAppKitErrorDomain, 2, reason);
}

VRNPDFObject::ObjectPtr
VRNPDFPageBoxWriter::creationListenerRenderedObject(VRNPDFCreationListener &,
                                                    const ObjectPtr &object)
{
    if (!object || object->type() != VRNObjectTypeIndirectObject)
        return nullptr;
    // Read before the lock is taken. A null dictionary has an empty type and is not recorded, so
    // the values of m_pageTreeNodes can be dereferenced without a check.
    const ObjectPtr dictionary = object->firstDictionaryObject();
    const QString type = typeOfDictionary(dictionary);
    std::lock_guard guard(m_lock);
    if (type == QLatin1String("Pages"))
        m_pageTreeNodes.insert(objectKey(*object), dictionary);
    else if (type == QLatin1String("Page"))
        m_pages.insert(objectKey(*object), object);
    return nullptr;
}

void VRNPDFPageBoxWriter::creationListenerWillBeginPageWithMediaBox(VRNPDFCreationListener &,
                                                                    platform::Rect *mediaBox)
{
    qsizetype index;
    {
        // The lock covers just the counter and is released before the sheet source runs. The
        // counter also advances for pages without marks, so later pages keep their own index.
        std::lock_guard guard(m_lock);
        index = m_pagesBegun++;
    }
    const std::optional<VRNSheetPrintMarks> marks = m_sheets ? m_sheets(index) : std::nullopt;
    if (!marks || !mediaBox)
        return;
    // The origin stays as it is. Bounds of 600 x 840 with marks of 20 on each side give a sheet of
    // 640 x 880.
    mediaBox->size =
        platform::Size(marks->bounds.width + marks->markArea.left + marks->markArea.right,
                       marks->bounds.height + marks->markArea.top + marks->markArea.bottom);
}

// Flattens the tree depth first. If the root's Kids are node 3 and page 4, and node 3 holds pages
// 5 and 6, the result is 5, 6, 4. The caller must hold m_lock.
std::vector<VRNPDFObject::ObjectPtr> VRNPDFPageBoxWriter::resolvePageTree()
{
    // Finished lists are kept in resolved, consumed holds the nodes that are some node's kid, and
    // visiting holds the nodes on the current recursion path.
    QHash<QString, std::vector<ObjectPtr>> resolved;
    QSet<QString> consumed;
    QSet<QString> visiting;
    bool broken = false;
    std::function<void(const QString &)> resolve = [&](const QString &key) {
        visiting.insert(key);
        std::vector<ObjectPtr> list;
        const ObjectPtr kids = m_pageTreeNodes.value(key)->objectForNameKey(QStringLiteral("Kids"));
        if (kids && kids->type() == VRNObjectTypeArray) {
            for (const ObjectPtr &kid : kids->subObjectsOfType(VRNObjectTypeReference)) {
                const QString kidKey = objectKey(*kid);
                // A reference that is not a recorded tree node counts as a page, even if no such
                // page was recorded; the caller sorts that out.
                if (!m_pageTreeNodes.contains(kidKey)) {
                    list.push_back(kid);
                    continue;
                }
                consumed.insert(kidKey);
                if (visiting.contains(kidKey)) {
                    broken = true; // a node that contains itself
                    continue;
                }
                if (!resolved.contains(kidKey))
                    resolve(kidKey);
                const auto &inner = resolved.value(kidKey);
                list.insert(list.end(), inner.begin(), inner.end());
            }
        }
        visiting.remove(key);
        resolved.insert(key, list);
    };
    // The hash has no useful order, so the walk may start at any node. A child resolved before its
    // parent is reused from resolved.
    for (auto it = m_pageTreeNodes.cbegin(); it != m_pageTreeNodes.cend(); ++it)
        if (!resolved.contains(it.key()))
            resolve(it.key());
    // A root is a node that no other node lists as a kid.
    QStringList roots;
    for (auto it = m_pageTreeNodes.cbegin(); it != m_pageTreeNodes.cend(); ++it)
        if (!consumed.contains(it.key()))
            roots << it.key();
    if (broken || roots.size() > 1) {
        fail(QStringLiteral("Cannot resolve page tree"));
        return {};
    }
    if (roots.isEmpty() || resolved.value(roots.first()).empty()) {
        fail(QStringLiteral("Cannot resolve page tree (no pages found!)"));
        return {};
    }
    return resolved.value(roots.first());
}

void VRNPDFPageBoxWriter::creationListenerWillRenderReplacements(
    VRNPDFCreationListener &, std::vector<ObjectPtr> &replacements)
{
    // Held to the end, also while the sheet source is called below, so the source must not call
    // failure() on this writer.
    std::lock_guard guard(m_lock);
    if (m_pages.isEmpty())
        return;
    const std::vector<ObjectPtr> references = resolvePageTree();
    std::vector<ObjectPtr> copies;
    qsizetype sheet = 0;
    for (const ObjectPtr &reference : references) {
        // Counted before a page can be skipped: if the second reference has no recorded page, the
        // third still gets sheet index 2.
        const qsizetype index = sheet++;
        const ObjectPtr page = m_pages.value(objectKey(*reference));
        if (!page)
            continue;
        const ObjectPtr mediaBox =
            page->firstDictionaryObject()->objectForNameKey(QStringLiteral("MediaBox"));
        std::vector<double> numbers;
        bool onlyNumbers = mediaBox && mediaBox->type() == VRNObjectTypeArray;
        if (onlyNumbers)
            for (const ObjectPtr &member : mediaBox->subObjectsOfType(std::nullopt)) {
                if (member->type() == VRNObjectTypeInteger || member->type() == VRNObjectTypeReal)
                    numbers.push_back(member->doubleRepresentation());
                else
                    onlyNumbers = false;
            }
        // Returning here drops the copies made for earlier pages too, so boxes are never written
        // for just a part of the document.
        if (!onlyNumbers || numbers.size() != 4) {
            fail(QStringLiteral("VRNDocument.Print: Cannot analyse media box."));
            return;
        }
        const VRNPDFPageBoxes boxes =
            VRNPDFPageBoxes::forMediaBox(numbers[0], numbers[1], numbers[2], numbers[3],
                                         m_sheets ? m_sheets(index) : std::nullopt);
        // The boxes go into a deep copy, which leaves the object held in m_pages as it was
        // recorded.
        ObjectPtr copy = page->deepCopy();
        const ObjectPtr dictionary = copy->firstDictionaryObject();
        dictionary->setObject(boxArray(boxes.bleedBox),
                              VRNPDFObject::nameObjectWithName(QStringLiteral("BleedBox")));
        dictionary->setObject(boxArray(boxes.trimBox),
                              VRNPDFObject::nameObjectWithName(QStringLiteral("TrimBox")));
        dictionary->setObject(boxArray(boxes.cropBox),
                              VRNPDFObject::nameObjectWithName(QStringLiteral("CropBox")));
        dictionary->setObject(boxArray(boxes.artBox),
                              VRNPDFObject::nameObjectWithName(QStringLiteral("ArtBox")));
        copies.push_back(copy);
    }
    if (m_failure.isNull())
        replacements.insert(replacements.end(), copies.begin(), copies.end());
}
