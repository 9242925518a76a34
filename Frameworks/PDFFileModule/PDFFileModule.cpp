// The module that reads and edits existing PDF files with qpdf
// (PDF/PDFFileModule.h): placed PDF pages copied into the PDF being
// written, their geometry for drawing, and pages joined, cut and removed.
#define POINTERHOLDER_TRANSITION 4
#include "PDF/PDFFileModule.h"
#include "PDF/PDFWriter.h"
#include "Runtime/FileReadError.h"

#include <QFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <deque>
#include <set>
#include <vector>

namespace platform {

namespace {

using Box = PDFImportedDocument::Box;

// A PDF file read with qpdf.
class QPDFReadFile final : public PDFReadFile
{
public:
    int pageCount() const override;
    QRectF pageBox(int pageIndex, Box box) const override;
    int pageRotation(int pageIndex) const override;
    QString documentInfoText(const QString &key) const override;
    PDFReference formXObject(PDFWriter &writer, int pageIndex, Box box, Error *error) override;

    // Declared before qpdf, so it is destroyed after it: members go in reverse order, and qpdf
    // holds a bare pointer into these bytes.
    QByteArray data; // qpdf reads from this buffer for the document's lifetime
    // qpdf reads objects (and caches them) in its const-less interface.
    mutable QPDF qpdf;
    // Filled once by openFile and indexed from 0 afterwards. The const readers below call
    // non-const helper methods on its elements, hence mutable.
    mutable std::vector<QPDFPageObjectHelper> pages;
    // Per writer: which source objects were already copied, and the forms made.
    struct Copy
    {
        // Shared by the forms made for one writer, so a font used by two placed pages is written
        // once and both forms refer to it.
        std::map<QPDFObjGen, PDFReference> objects;
        // The box is part of the key because it sets the form's /BBox: the same page placed by its
        // crop box and by its trim box gives two forms.
        std::map<std::pair<int, int>, PDFReference> forms; // (page, box)
    };
    // References only mean something in the file they were allocated for, so writers with
    // different serials get separate maps.
    std::map<quint64, Copy> copies; // by writer serial
};

// The corners in a PDF box may come in any order, so they are sorted: [612 792 0 0] gives x 0, y
// 0, width 612, height 792. PDF's y axis points up, so top() of the result is the lower edge.
QRectF rectFromArray(QPDFObjectHandle array)
{
    QPDFObjectHandle::Rectangle r = array.getArrayAsRectangle();
    return QRectF(std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::abs(r.urx - r.llx),
                  std::abs(r.ury - r.lly));
}

// Walks the page tree before qpdf lists its pages. A page (or a node of
// pages) reached twice would be copied once per mention, so a small file
// naming one page a million times would cost minutes and gigabytes: refused.
// The walk itself is bounded by the file: no more nodes than bytes.
bool pageTreeIsSound(QPDF &qpdf, qsizetype fileSize, QString *reason)
{
    const qsizetype budget = std::max<qsizetype>(fileSize, 1);
    qsizetype visitedNodes = 0;
    std::set<QPDFObjGen> visited;
    // An explicit stack instead of recursion, so a deeply nested tree cannot exhaust the call
    // stack. What qpdf throws while resolving nodes is left to openFile's catch.
    std::vector<QPDFObjectHandle> pending{qpdf.getRoot().getKey("/Pages")};
    while (!pending.empty()) {
        QPDFObjectHandle node = pending.back();
        pending.pop_back();
        if (!node.isDictionary())
            continue; // qpdf reports what is not a page or a node of pages
        if (++visitedNodes > budget) {
            *reason = QStringLiteral("its page tree holds more entries than the file can hold");
            return false;
        }
        // A /Kids entry leading back to an ancestor ends here as well, so loops stop at the first
        // repeat. Direct dictionaries have no object number to remember; only the budget bounds
        // them.
        if (node.isIndirect() && !visited.insert(node.getObjGen()).second) {
            *reason = QStringLiteral("its page tree lists object %1 more than once")
                          .arg(node.getObjectID());
            return false;
        }
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray())
            continue;
        const int count = kids.getArrayNItems();
        // Tested before anything is pushed, so one huge array cannot fill the stack first. With a
        // budget of 1000 and 10 nodes visited, 990 kids pass and 991 are refused.
        if (count > budget - visitedNodes) {
            *reason = QStringLiteral("its page tree holds more entries than the file can hold");
            return false;
        }
        // Pushed last to first, since the stack pops from its end: for kids A, B, C the walk
        // visits A first and keeps the document's order.
        for (int i = count - 1; i >= 0; --i)
            pending.push_back(kids.getArrayItem(i));
    }
    return true;
}

// Gives a document with at least one page, or null with the error set. The steps depend on their
// order: the bytes are stored, qpdf reads them, the page tree is checked, and only then are the
// pages listed.
std::unique_ptr<PDFReadFile> openFile(const QByteArray &data, Error *error)
{
    auto document = std::make_unique<QPDFReadFile>();
    document->data = data;
    try {
        document->qpdf.setSuppressWarnings(true);
        // The pointer is taken from the document's own member, not from the argument, because qpdf
        // goes on reading through it whenever an object is first needed.
        document->qpdf.processMemoryFile("placed PDF", document->data.constData(),
                                         size_t(document->data.size()));
        QString reason;
        // Has to come before getAllPages, which already does the costly work for repeated pages
        // that this check is there to prevent.
        if (!pageTreeIsSound(document->qpdf, document->data.size(), &reason)) {
            setError(error, corruptFileError(
                                QStringLiteral("The PDF data cannot be placed: %1.").arg(reason)));
            return nullptr;
        }
        document->pages = QPDFPageDocumentHelper(document->qpdf).getAllPages();
    } catch (const std::exception &exception) {
        setError(error, corruptFileError(QStringLiteral("The PDF data cannot be read: %1")
                                             .arg(QString::fromUtf8(exception.what()))));
        return nullptr;
    }
    // A file can be well formed and still have an empty page tree. Refusing it here means that
    // page index 0 exists in a document returned to the caller.
    if (document->pages.empty()) {
        setError(error, corruptFileError(QStringLiteral("The PDF data hold no page.")));
        return nullptr;
    }
    return document;
}

int QPDFReadFile::pageCount() const
{
    return int(pages.size());
}

// An index out of range and a box that cannot be read both give an empty rectangle; no error is
// reported, so callers have to test for it.
QRectF QPDFReadFile::pageBox(int pageIndex, Box box) const
{
    if (pageIndex < 0 || pageIndex >= pageCount())
        return {};
    try {
        QPDFPageObjectHelper page = pages[size_t(pageIndex)];
        // qpdf fills in for boxes the page lacks: bleed, trim and art fall back to the crop box,
        // and the crop box to the media box.
        switch (box) {
        case Box::Media:
            return rectFromArray(page.getMediaBox());
        case Box::Crop:
            return rectFromArray(page.getCropBox());
        case Box::Bleed:
            return rectFromArray(page.getBleedBox());
        case Box::Trim:
            return rectFromArray(page.getTrimBox());
        case Box::Art:
            return rectFromArray(page.getArtBox());
        }
    } catch (const std::exception &) {
        // A damaged box in the file (outside input) reads as no box.
    }
    return {};
}

// The result is 0, 90, 180 or 270, whatever number the file holds.
int QPDFReadFile::pageRotation(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= pageCount())
        return 0;
    try {
        // The attribute may be inherited from a parent node of the page tree, which getAttribute
        // follows; false asks it not to copy a shared value into the page.
        QPDFObjectHandle rotate = pages[size_t(pageIndex)].getAttribute("/Rotate", false);
        if (rotate.isInteger()) {
            // The remainder keeps the sign in C++, so negative angles are lifted by a full turn,
            // then cut down to a quarter turn: -90 gives 270, 450 gives 90, and 100 gives 100 / 90
            // * 90 = 90.
            long long value = rotate.getIntValue() % 360;
            if (value < 0)
                value += 360;
            return int(value / 90 * 90);
        }
    } catch (const std::exception &) {
        // A damaged rotation in the file (outside input) reads as none.
    }
    return 0;
}

// The key comes without its slash, as in "Title". A missing dictionary, a missing entry and a
// value that is not a string all give a null QString, so the caller cannot tell them apart.
QString QPDFReadFile::documentInfoText(const QString &key) const
{
    try {
        QPDFObjectHandle info = qpdf.getTrailer().getKey("/Info");
        if (!info.isDictionary())
            return QString();
        QPDFObjectHandle value = info.getKey("/" + key.toStdString());
        if (!value.isString())
            return QString();
        // PDF text strings come in more than one encoding; getUTF8Value turns them into UTF-8,
        // which is what fromStdString expects.
        return QString::fromStdString(value.getUTF8Value());
    } catch (const std::exception &) {
        // A damaged information dictionary (outside input) reads as empty.
    }
    return QString();
}

// The bytes of a name as qpdf gives it (with its slash, #xx escapes decoded),
// ready to be escaped anew by the writer. qpdf keeps a stray '#' (one not
// followed by two hexadecimal digits, a '#' as the oldest files wrote it) as
// a zero byte; the name meant that '#'. A key qpdf had to make up for an
// entry whose key was no valid name ("/QPDFFake1", ...) cannot be written
// as the source had it: false, and the entry goes.
bool writableName(const std::string &qpdfName, bool isKey, QByteArray *bytes)
{
    static const std::string madeUpKey = "/QPDFFake";
    if (qpdfName.empty() || qpdfName[0] != '/')
        return false;
    // Compares just the prefix, as a number follows it. Names used as values pass, because qpdf
    // makes up names for keys only.
    if (isKey && qpdfName.compare(0, madeUpKey.size(), madeUpKey) == 0)
        return false;
    // Leaves out the slash: "/Font" becomes "Font". The explicit length keeps zero bytes inside
    // the name, which the next step needs to find.
    QByteArray name(qpdfName.data() + 1, qsizetype(qpdfName.size() - 1));
    name.replace('\0', '#');
    *bytes = name;
    return true;
}

// Copies objects of a source file into the writer: every indirect object
// reached is written once under a fresh number. Page objects reached through
// back links (/Parent, /P of annotations) become null, so a form never drags
// the whole source document along.
class ObjectCopier
{
public:
    // The map belongs to the caller and outlives the copier, which is how later forms find objects
    // copied earlier. The queue is the copier's own, so drain has to run before the copier goes,
    // or references handed out would point to objects never written.
    ObjectCopier(PDFWriter &writer, std::map<QPDFObjGen, PDFReference> &copied)
        : m_writer(writer), m_copied(copied)
    {
    }

    // Indirect objects stay indirect and are queued; direct ones are rebuilt in place. This keeps
    // shared objects shared and stops the recursion at each indirect reference.
    PDFObject translate(QPDFObjectHandle object)
    {
        if (object.isIndirect())
            return reference(object);
        return direct(object);
    }

    void writeStream(PDFReference reference, QPDFObjectHandle stream, bool mayCompress)
    {
        // Translating the dictionary may queue further objects, such as the fonts under
        // /Resources, so a drain has to follow.
        PDFObject dictionary = direct(stream.getDict());
        dictionary.remove("Length");
        // Raw means still encoded by the stream's own filters, so an image in /DCTDecode is
        // carried over without decoding and loses nothing.
        std::shared_ptr<Buffer> data = stream.getRawStreamData();
        QByteArray bytes(reinterpret_cast<const char *>(data->getBuffer()),
                         qsizetype(data->getSize()));
        // Bytes with a /Filter are already encoded as the copied dictionary says, and encoding
        // them again would break that match. Only unfiltered streams are left to the writer's
        // choice.
        bool filtered = dictionary.find("Filter") != nullptr;
        m_writer.writeStream(reference, dictionary, bytes,
                             filtered || !mayCompress ? PDFWriter::StreamEncoding::Raw
                                                      : PDFWriter::StreamEncoding::Automatic);
    }

    // Writing one object may queue more, so the loop runs until nothing new turns up. Going
    // through a queue keeps the recursion as deep as the direct nesting inside one object, not as
    // long as a chain of references.
    void drain()
    {
        while (!m_pending.empty()) {
            // The entry is copied out before pop_front destroys it; the queue may also grow while
            // this object is being written.
            auto [reference, object] = m_pending.front();
            m_pending.pop_front();
            // Calls direct, not translate: the object is indirect, so translate would return its
            // own reference and the object would be written as a pointer to itself.
            if (object.isStream())
                writeStream(reference, object, true);
            else
                m_writer.writeObject(reference, direct(object));
        }
    }

private:
    static bool isPageNode(QPDFObjectHandle object)
    {
        if (!object.isDictionary())
            return false;
        // getKey gives a null object for a missing key, so a dictionary without /Type simply fails
        // the isName test.
        QPDFObjectHandle type = object.getKey("/Type");
        return type.isName() && (type.getName() == "/Page" || type.getName() == "/Pages");
    }

    PDFObject reference(QPDFObjectHandle object)
    {
        QPDFObjGen id = object.getObjGen();
        auto it = m_copied.find(id);
        if (it != m_copied.end())
            return it->second;
        // Nulls are not entered in the map and use up no object number; the entry that pointed to
        // the page holds a plain null in the copy.
        if (isPageNode(object) || object.isNull())
            return PDFObject::null();
        PDFReference reference = m_writer.allocate();
        // Entered before the object's content is translated, which ends cycles. If A refers to B
        // and B back to A, writing A queues B, and writing B finds A's reference here.
        m_copied.emplace(id, reference);
        m_pending.emplace_back(reference, object);
        return reference;
    }

    // Builds the value itself, with members going back through translate. For a stream this gives
    // the dictionary alone; writeStream adds the data.
    PDFObject direct(QPDFObjectHandle object)
    {
        switch (object.getTypeCode()) {
        case ::ot_boolean:
            return PDFObject(object.getBoolValue());
        case ::ot_integer:
            return PDFObject(int64_t(object.getIntValue()));
        case ::ot_real:
            return PDFObject(object.getNumericValue());
        case ::ot_string: {
            // The string's raw bytes, not converted to UTF-8: it may be binary data, which a text
            // conversion would change.
            std::string value = object.getStringValue();
            return PDFObject::string(QByteArray(value.data(), qsizetype(value.size())));
        }
        case ::ot_name: {
            QByteArray name;
            if (!writableName(object.getName(), false, &name))
                return PDFObject::null();
            return PDFObject::name(name);
        }
        case ::ot_array: {
            PDFObject array = PDFObject::array();
            for (auto &member : object.getArrayAsVector())
                array.append(translate(member));
            return array;
        }
        case ::ot_dictionary:
        case ::ot_stream: {
            QPDFObjectHandle dictionary = object.isStream() ? object.getDict() : object;
            PDFObject result = PDFObject::dictionary();
            for (auto &[key, value] : dictionary.getDictAsMap()) {
                QByteArray name;
                // In PDF a null value means the same as no entry, so such keys are left out. Array
                // members must keep their null, since dropping one would shift those after it.
                if (value.isNull() || !writableName(key, true, &name))
                    continue;
                result.set(name, translate(value));
            }
            return result;
        }
        default:
            return PDFObject::null();
        }
    }

    PDFWriter &m_writer;
    std::map<QPDFObjGen, PDFReference> &m_copied;
    // Objects that have been given a reference but are not written yet.
    std::deque<std::pair<PDFReference, QPDFObjectHandle>> m_pending;
};

// Places one page as a form in the writer's file and returns its reference. A second request for
// the same page and box gets the first form back; a failure sets the error and returns a default
// reference.
PDFReference QPDFReadFile::formXObject(PDFWriter &writer, int pageIndex, Box box, Error *error)
{
    if (pageIndex < 0 || pageIndex >= pageCount()) {
        setError(error, corruptFileError(
                            QStringLiteral("The placed PDF has no page %1.").arg(pageIndex + 1)));
        return {};
    }
    Copy &copy = copies[writer.serial()];
    auto known = copy.forms.find({pageIndex, int(box)});
    if (known != copy.forms.end())
        return known->second;
    try {
        // With false, qpdf leaves the page's rotation and scaling out of the form, so a caller
        // that wants the page upright has to apply pageRotation itself.
        QPDFObjectHandle form = pages[size_t(pageIndex)].getFormXObjectForPage(false);
        QRectF r = pageBox(pageIndex, box);
        // qpdf's own choice of box is replaced by the one asked for, turned back into corners: x
        // 10, y 20, width 100, height 200 becomes [10 20 110 220].
        form.getDict().replaceKey(
            "/BBox", QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                         r.left(), r.top(), r.left() + r.width(), r.top() + r.height())));
        // Without /Matrix the identity applies, so the form's coordinates are the page's own and
        // match what pageBox returns.
        form.getDict().removeKey("/Matrix");
        ObjectCopier copier(writer, copy.objects);
        // Allocated directly, since the form is a new stream and not an object of the source; it
        // is remembered by page and box instead.
        PDFReference reference = writer.allocate();
        copier.writeStream(reference, form, true);
        copier.drain();
        // Remembered only once the stream and everything it reaches are written, so an exception
        // on the way leaves no form to be returned later.
        copy.forms.emplace(std::make_pair(pageIndex, int(box)), reference);
        return reference;
    } catch (const std::exception &exception) {
        setError(error,
                 corruptFileError(QStringLiteral("Page %1 of the placed PDF cannot be copied: %2")
                                      .arg(pageIndex + 1)
                                      .arg(QString::fromUtf8(exception.what()))));
        return {};
    }
}

// Reads the file at the path afresh, apart from any open document. A page out of range or a box
// that is no rectangle returns false with failure untouched; only an exception fills it in.
bool pageGeometry(const QString &path, int pageIndex, Box which, PDFPageGeometry *geometry,
                  QString *failure)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(path).constData());
        auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pageIndex < 0 || size_t(pageIndex) >= pages.size())
            return false;
        QPDFPageObjectHelper &helper = pages[size_t(pageIndex)];
        QPDFObjectHandle box;
        switch (which) {
        case Box::Media:
            box = helper.getMediaBox();
            break;
        case Box::Crop:
            box = helper.getCropBox();
            break;
        case Box::Bleed:
            box = helper.getBleedBox();
            break;
        case Box::Trim:
            box = helper.getTrimBox();
            break;
        case Box::Art:
            box = helper.getArtBox();
            break;
        }
        if (!box.isRectangle())
            return false;
        const auto r = box.getArrayAsRectangle();
        // Stored as edges, not as a size: left, bottom, right, top, sorted so that the first two
        // are never greater than the last two.
        geometry->box[0] = std::min(r.llx, r.urx);
        geometry->box[1] = std::min(r.lly, r.ury);
        geometry->box[2] = std::max(r.llx, r.urx);
        geometry->box[3] = std::max(r.lly, r.ury);
        QPDFObjectHandle rotate = helper.getAttribute("/Rotate", false);
        // Brings the angle into 0 to 359 without rounding to quarter turns: -90 gives 270, but 100
        // stays 100, unlike in pageRotation. Without an integer /Rotate the caller's value stays.
        if (rotate.isInteger())
            geometry->rotate = int(((rotate.getIntValue() % 360) + 360) % 360);
        return true;
    } catch (const std::exception &e) {
        *failure = QString::fromUtf8(e.what());
        return false;
    }
}

QByteArray writtenPDF(QPDF &pdf)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Each written file gets an identifier of its own instead of qpdf's fixed one, which is meant
    // for tests.
    writer.setStaticID(false);
    writer.write();
    // getBuffer hands the buffer over to the caller, so the unique_ptr frees it, after the return
    // value has copied the bytes.
    std::unique_ptr<Buffer> buffer(writer.getBuffer());
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()),
                      qsizetype(buffer->getSize()));
}

// Nothing is copied: the data must stay alive and unchanged for as long as the QPDF is used.
// Exceptions go to the caller.
void readPDF(QPDF &pdf, const QByteArray &data, const char *name)
{
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile(name, data.constData(), size_t(data.size()));
}

// Appends the second file's pages to the first, so 3 and 2 pages give 5. The catalog and other
// document-wide entries are those of the first; joined is set only on success.
bool joinPages(const QByteArray &first, const QByteArray &second, QByteArray *joined,
               QString *failure)
{
    try {
        QPDF head;
        readPDF(head, first, "first");
        QPDF tail;
        readPDF(tail, second, "second");
        // Both documents stay in scope until the result is written, as streams of the added pages
        // may still be read from the second.
        QPDFPageDocumentHelper pages(head);
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(tail).getAllPages())
            pages.addPage(page, false);
        *joined = writtenPDF(head);
        return true;
    } catch (const std::exception &exception) {
        *failure = QString::fromLocal8Bit(exception.what());
        return false;
    }
}

// Cuts before pageIndex: with 5 pages and index 2 the head gets 2 pages and the tail 3. Returns 1
// when done, 0 with failure set on an exception, or PDFPagesOutOfRange.
qint64 cutPages(const QByteArray &data, qint64 pageIndex, QByteArray *head, QByteArray *tail,
                qint64 *pageCount, QString *failure)
{
    try {
        QPDF source;
        readPDF(source, data, "source");
        QPDFPageDocumentHelper sourcePages(source);
        std::vector<QPDFPageObjectHelper> pages = sourcePages.getAllPages();
        *pageCount = qint64(pages.size());
        // Index 0 or the page count would leave one part without pages. The count is already
        // stored by now, so the caller has it even when the index is refused.
        if (pageIndex <= 0 || pageIndex >= qint64(pages.size()))
            return PDFPagesOutOfRange;
        QPDF rest;
        rest.emptyPDF();
        QPDFPageDocumentHelper restPages(rest);
        // The pages are copied into the new document before the next loop takes them out of the
        // source. The list is a copy of its own, so removing pages does not disturb it.
        for (size_t i = size_t(pageIndex); i < pages.size(); ++i)
            restPages.addPage(pages[i], false);
        for (size_t i = size_t(pageIndex); i < pages.size(); ++i)
            sourcePages.removePage(pages[i]);
        // Either output may be null when the caller wants only the other part; that part is then
        // not written at all.
        if (tail)
            *tail = writtenPDF(rest);
        if (head)
            *head = writtenPDF(source);
        return 1;
    } catch (const std::exception &exception) {
        *failure = QString::fromLocal8Bit(exception.what());
        return 0;
    }
}

// Both ends count from 0 and are included: of 10 pages, first 2 and last 4 remove three and leave
// 7. The results are those of cutPages.
qint64 removePages(const QByteArray &data, qint64 first, qint64 last, QByteArray *rest,
                   qint64 *pageCount, QString *failure)
{
    try {
        QPDF source;
        readPDF(source, data, "source");
        QPDFPageDocumentHelper sourcePages(source);
        const std::vector<QPDFPageObjectHelper> pages = sourcePages.getAllPages();
        const qint64 count = qint64(pages.size());
        *pageCount = count;
        // Removing all pages is refused too, as no page would be left. A first greater than last
        // passes when both are within bounds; the loop then removes nothing and the document is
        // written anew.
        if (first < 0 || last >= count || (first == 0 && last == count - 1))
            return PDFPagesOutOfRange;
        for (qint64 i = last; i >= first; --i)
            sourcePages.removePage(pages[size_t(i)]);
        *rest = writtenPDF(source);
        return 1;
    } catch (const std::exception &exception) {
        *failure = QString::fromLocal8Bit(exception.what());
        return 0;
    }
}

// Filled in by position, so the order must follow the fields of PDFFileFunctions.
const PDFFileFunctions functions = {openFile, pageGeometry, joinPages, cutPages, removePages};

} // namespace

} // namespace platform

// C linkage keeps the name unmangled, so the function can be looked up in the loaded module by
// that name. The table is static and is not the caller's to free.
extern "C" Q_DECL_EXPORT const platform::PDFFileFunctions *PlatformPDFFileFunctions()
{
    return &platform::functions;
}
