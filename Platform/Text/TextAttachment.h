#pragma once

#include "Foundation/Coding.h"
#include "Foundation/FileWrapper.h"
#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "Geometry/Size.h"
#include "Graphics/Image.h"
#include "Graphics/PDFImageRep.h"
#include "Runtime/Object.h"

#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {

class GraphicsContext;
class PDFImageRep;
class TextAttachment;

// What stands in the line for an attachment character: its size and where it
// sits on the baseline, and its drawing. The default cell shows the
// attachment's file as an image when the file is one (a bitmap, or a PDF
// document, whose first page shows as a viewer shows it), at its size in
// points; other files take no room. Subclasses draw what they like.
//
// Archiving: an attachment archives its cell by the name the cell's class is
// registered under (registerCellClass) and the cell's archivedState(); a
// decoded attachment makes a cell of a registered name and restores its
// state, and falls back to a default cell for an unknown name or a state the
// cell refuses.
class TextAttachmentCell
{
public:
    using Factory = std::function<std::unique_ptr<TextAttachmentCell>()>;

    virtual ~TextAttachmentCell();

    // Registers a cell class for decoding under a name (main thread, at
    // start-up); a second registration of the name replaces the first.
    static void registerCellClass(const QString &name, Factory factory);
    // A new cell of a registered name; null for an unknown one.
    static std::unique_ptr<TextAttachmentCell> cellOfClass(const QString &name);

    // The registered name of the cell's class (empty: a default cell, which
    // is not archived) and its state as property-list values.
    virtual QString cellClassName() const { return {}; }
    virtual QVariantMap archivedState() const { return {}; }
    // False when the state is unusable.
    virtual bool restoreArchivedState(const QVariantMap &state)
    {
        Q_UNUSED(state)
        return true;
    }

    // In points. The baseline offset moves the cell's bottom edge relative to
    // the baseline (negative: the cell reaches below it).
    virtual Size cellSize() const;
    virtual Point cellBaselineOffset() const { return {}; }
    // Draws into frame, given in the context's user space (y up); the text
    // system has clipped the context to the cell's text container.
    virtual void drawWithFrame(GraphicsContext &context, const Rect &frame, qint64 characterIndex);

    // Not owned: the attachment owns its cell.
    TextAttachment *attachment() const { return m_attachment; }
    void setAttachment(TextAttachment *attachment) { m_attachment = attachment; }

    // The size the image is shown at in the text, in points: the image's own
    // size until one is set (an image placed in text keeps the size the user
    // gave it). The default cell answers it as its cell size and draws the
    // image scaled into it. Sizes that are not finite or not above zero are
    // ignored.
    Size imageSize() const;
    void setImageSize(const Size &size);
    bool hasImageSize() const { return m_hasImageSize; }
    // The image's own size in points (zero when the file is no image).
    Size naturalImageSize() const;
    // Limits of a set image size, in points.
    static constexpr double MaximumImageExtent = 1.0e6;

private:
    TextAttachment *m_attachment = nullptr;
    Size m_imageSize;
    bool m_hasImageSize = false;
    mutable bool m_imageRead = false;
    mutable Image m_image;
    // The first page of a PDF file, when the file is one.
    mutable std::shared_ptr<PDFImageRep> m_pdfPage;
};

// The value of AttachmentAttributeName on an attachment character (U+FFFC):
// a file and the cell that shows it. Compared by identity in attribute runs.
//
// Archived keys: "fileName" (string) and "file": the regular file's contents
// (data) or, for a folder, a dictionary of child names to the same forms
// (16 levels at most); for a cell of a registered class, "cellClass" (its
// name) and "cellState" (a dictionary); for a cell with a set image size,
// "imageWidth" and "imageHeight" (points).
class TextAttachment : public Object, public Coding
{
    PLATFORM_OBJECT(TextAttachment, Object)
    TextAttachment();
    explicit TextAttachment(FileWrapperPtr fileWrapper);
    ~TextAttachment() override;

    const FileWrapperPtr &fileWrapper() const { return m_fileWrapper; }
    void setFileWrapper(FileWrapperPtr fileWrapper);

    TextAttachmentCell *attachmentCell() const { return m_cell.get(); }
    // The attachment owns its cell; null restores a default cell.
    void setAttachmentCell(std::unique_ptr<TextAttachmentCell> cell);

    void encodeWithCoder(KeyedArchiver &coder) const override;
    bool initWithCoder(KeyedUnarchiver &coder) override;

private:
    FileWrapperPtr m_fileWrapper;
    std::unique_ptr<TextAttachmentCell> m_cell;
};

using TextAttachmentPtr = std::shared_ptr<TextAttachment>;

} // namespace platform
