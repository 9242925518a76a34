/*
 * Keeps a file or folder placed in text together with the cell that shows it, draws the cell's
 * image, and saves and restores both through keyed archives. The attachment owns its cell, and the
 * cell points back to reach the file, which it reads as a PDF page or an image when a size is
 * first needed. Archiving turns the file tree into nested variants and stores the cell's class
 * name; restoring rebuilds the tree and asks a registry of factories for a cell of that name. A
 * cell class must therefore be registered before an archive that uses it is read.
 */
#include "TextAttachment.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/ImageRep.h"
#include "Graphics/PDFImageRep.h"

#include <QHash>

#include <cmath>

namespace platform {

PLATFORM_DEFINE_CLASS(TextAttachment, [](Class &) {})

namespace {

// Bounds the recursion in both directions; the attachment's own file is at depth 0.
constexpr int MaximumFolderDepth = 16;

// The variant's type alone tells the kinds apart on reading: a byte array is a file, a map is a
// folder. An empty folder gives an empty map and so stays a folder.
QVariant fileToVariant(const FileWrapperPtr &file, int depth)
{
    if (!file || depth > MaximumFolderDepth)
        return {};
    if (file->isRegularFile())
        return file->regularFileContents();
    QVariantMap children;
    for (auto it = file->fileWrappers().cbegin(); it != file->fileWrappers().cend(); ++it)
        if (!it.value()->isSymbolicLink()) // a link inside is not the attachment's own
            children.insert(it.key(), fileToVariant(it.value(), depth + 1));
    return children;
}

// The caller must set ok to true first; it is only ever cleared here. One bad entry at any level
// ends the loops above it and discards the whole tree.
FileWrapperPtr fileFromVariant(const QVariant &value, const QString &name, int depth, bool &ok)
{
    if (depth > MaximumFolderDepth) {
        ok = false;
        return {};
    }
    if (value.typeId() == QMetaType::QByteArray)
        return FileWrapper::regularFile(value.toByteArray(), name);
    if (value.typeId() != QMetaType::QVariantMap) {
        ok = false;
        return {};
    }
    const QVariantMap children = value.toMap();
    auto folder = FileWrapper::directory({}, name);
    for (auto it = children.cbegin(); it != children.cend() && ok; ++it) {
        const QString &child = it.key();
        // A child's name must be a single path component: with a slash, or as "." or "..", it
        // would name something other than an entry of this folder.
        if (child.isEmpty() || child.contains(QLatin1Char('/')) || child == QLatin1String(".") ||
            child == QLatin1String("..")) {
            ok = false;
            break;
        }
        if (auto wrapper = fileFromVariant(it.value(), child, depth + 1, ok))
            folder->addFileWrapper(wrapper);
    }
    return ok ? folder : nullptr;
}

} // namespace

TextAttachmentCell::~TextAttachmentCell() = default;

namespace {
// A static inside a function exists from its first use, so cell classes can be registered during
// static initialization in any order.
QHash<QString, TextAttachmentCell::Factory> &cellClasses()
{
    static QHash<QString, TextAttachmentCell::Factory> classes;
    return classes;
}
} // namespace

// A second registration under the same name replaces the first. An empty name is refused because
// the archive stores no class for a cell with one, and an empty factory because cellOfClass()
// calls what it finds untested.
void TextAttachmentCell::registerCellClass(const QString &name, Factory factory)
{
    if (!name.isEmpty() && factory)
        cellClasses().insert(name, std::move(factory));
}

std::unique_ptr<TextAttachmentCell> TextAttachmentCell::cellOfClass(const QString &name)
{
    const auto found = cellClasses().constFind(name);
    if (found == cellClasses().cend())
        return nullptr;
    return found.value()();
}

Size TextAttachmentCell::imageSize() const
{
    return m_hasImageSize ? m_imageSize : naturalImageSize();
}

// Both extents must be usable or the earlier size stays: 200 by 0 changes nothing. NaN and
// infinity fail the finite test.
void TextAttachmentCell::setImageSize(const Size &size)
{
    const auto usable = [](double extent) {
        return std::isfinite(extent) && extent > 0 &&
               extent <= TextAttachmentCell::MaximumImageExtent;
    };
    if (!usable(size.width) || !usable(size.height))
        return;
    m_imageSize = size;
    m_hasImageSize = true;
}

// A set size counts only while the file yields an image; without one the cell stays empty,
// whatever size was set.
Size TextAttachmentCell::cellSize() const
{
    if (m_hasImageSize && naturalImageSize().width > 0)
        return m_imageSize;
    return naturalImageSize();
}

Size TextAttachmentCell::naturalImageSize() const
{
    if (!m_imageRead) {
        // Set before reading, so a file that is no image is not decoded again at each layout. It
        // also means that this cell never notices a later file.
        m_imageRead = true;
        if (m_attachment && m_attachment->fileWrapper() &&
            m_attachment->fileWrapper()->isRegularFile()) {
            const QByteArray data = m_attachment->fileWrapper()->regularFileContents();
            // A PDF file may start with up to a kilobyte of anything before
            // its header.
            if (data.left(1024).contains("%PDF-"))
                m_pdfPage = PDFImageRep::fromData(data, 0);
            else
                m_image = Image::fromData(data);
        }
    }
    if (m_pdfPage)
        return m_pdfPage->bounds().size;
    if (m_image.isNull())
        return {};
    // Pixels become points at 72 to the inch: 600 pixels at a resolution of 300 give 144.
    return {m_image.width() * 72.0 / m_image.horizontalResolution(),
            m_image.height() * 72.0 / m_image.verticalResolution()};
}

void TextAttachmentCell::drawWithFrame(GraphicsContext &context, const Rect &frame, qint64)
{
    // Asking for the size also reads the file if that has not happened yet, which fills m_pdfPage
    // or m_image for the drawing below.
    if (cellSize().width <= 0)
        return;
    if (m_pdfPage)
        m_pdfPage->drawInRect(context, frame);
    else
        context.drawImage(frame, m_image);
}

TextAttachment::TextAttachment() : m_cell(std::make_unique<TextAttachmentCell>())
{
    m_cell->setAttachment(this);
}

TextAttachment::TextAttachment(FileWrapperPtr fileWrapper) : TextAttachment()
{
    m_fileWrapper = std::move(fileWrapper);
}

TextAttachment::~TextAttachment() = default;

void TextAttachment::setFileWrapper(FileWrapperPtr fileWrapper)
{
    m_fileWrapper = std::move(fileWrapper);
    // A default cell read the old file; the new one needs a fresh cell.
    const TextAttachmentCell &cell = *m_cell;
    // The exact type is compared, so a cell of a derived class stays. A default cell goes together
    // with any size set on it.
    if (typeid(cell) == typeid(TextAttachmentCell))
        setAttachmentCell(nullptr);
}

// Null asks for a default cell, so m_cell is never left empty. The old cell is destroyed here, and
// pointers to it end with it.
void TextAttachment::setAttachmentCell(std::unique_ptr<TextAttachmentCell> cell)
{
    m_cell = cell ? std::move(cell) : std::make_unique<TextAttachmentCell>();
    m_cell->setAttachment(this);
}

void TextAttachment::encodeWithCoder(KeyedArchiver &coder) const
{
    if (m_fileWrapper) {
        // The preferred name wins; the current file name stands in when it is empty.
        const QString name = m_fileWrapper->preferredFilename().isEmpty()
                                 ? m_fileWrapper->filename()
                                 : m_fileWrapper->preferredFilename();
        coder.encodeString(name, QStringLiteral("fileName"));
        coder.encodeValue(fileToVariant(m_fileWrapper, 0), QStringLiteral("file"));
    }
    if (m_cell && m_cell->hasImageSize()) {
        coder.encodeDouble(m_cell->imageSize().width, QStringLiteral("imageWidth"));
        coder.encodeDouble(m_cell->imageSize().height, QStringLiteral("imageHeight"));
    }
    const QString cellClass = m_cell ? m_cell->cellClassName() : QString();
    if (!cellClass.isEmpty()) {
        coder.encodeString(cellClass, QStringLiteral("cellClass"));
        coder.encodeValue(m_cell->archivedState(), QStringLiteral("cellState"));
    }
}

bool TextAttachment::initWithCoder(KeyedUnarchiver &coder)
{
    // The order matters: a default cell comes first as the fallback, then the file, then the
    // archived cell, and the shown size last so that it lands on the cell that stays.
    m_cell = std::make_unique<TextAttachmentCell>();
    m_cell->setAttachment(this);
    if (coder.containsValueForKey(QStringLiteral("file"))) {
        const QString name = coder.decodeString(QStringLiteral("fileName"));
        bool ok = true;
        m_fileWrapper = fileFromVariant(coder.decodeValue(QStringLiteral("file")), name, 0, ok);
        if (!ok) {
            coder.failWithReason(QStringLiteral("A text attachment of the archive is malformed."));
            return false;
        }
    }
    // A cell of a class this program does not know, or whose state it
    // refuses, becomes a default cell: the attachment itself survives.
    if (coder.containsValueForKey(QStringLiteral("cellClass"))) {
        const QString cellClass = coder.decodeString(QStringLiteral("cellClass"));
        if (auto cell = TextAttachmentCell::cellOfClass(cellClass)) {
            const QVariant state = coder.decodeValue(QStringLiteral("cellState"));
            // Attached before its state is restored, so the cell can already reach the file. If it
            // refuses the state, it is destroyed at the end of this block and the default cell
            // remains.
            cell->setAttachment(this);
            if (cell->restoreArchivedState(state.toMap()))
                setAttachmentCell(std::move(cell));
        }
    }
    // A shown size outside what a page can hold is dropped: the image shows
    // at its own size.
    if (coder.containsValueForKey(QStringLiteral("imageWidth")))
        m_cell->setImageSize(Size(coder.decodeDouble(QStringLiteral("imageWidth")),
                                  coder.decodeDouble(QStringLiteral("imageHeight"))));
    // Reports failures that the coder recorded during the decoding above.
    return !coder.hasFailed();
}

} // namespace platform
