#pragma once

#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "Geometry/Size.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class DDVDocView;
class KPLContent;
class KPXAbstractView;

namespace platform {
class DraggingInfo;
class Error;
} // namespace platform

// What a drop from another window or program brings into the layout view:
// pictures, PDF, text and other importable files or data become new frames
// centred on the drop point (a picture at its own size, shrunk to fit the
// visible area around the point), or the new content of the unprotected
// frame under the point when that frame can take it. Over a frame that
// cannot, the drop is refused.
class DDVFrameDropImporter
{
public:
    // One dragged thing: a local file, or data of a type.
    struct Source
    {
        QUrl file;
        QByteArray data;
        QString dataType;
    };

    // Text that other programs and the text of frames offer, best first:
    // the type a pasteboard or drag holds and the type the text import
    // reads it as.
    struct TextType
    {
        QString pasteboardType;
        QString importType;
    };
    static const QList<TextType> &textTypes();

    explicit DDVFrameDropImporter(DDVDocView &view);

    // The drop point in the inner document view's coordinates.
    platform::Point dropPoint(const platform::DraggingInfo &info) const;
    // Local files first; without them the first picture or PDF data, else
    // the richest text.
    static QList<Source> sources(const platform::DraggingInfo &info);
    // The sources of the drag in progress: read from its data at its first
    // answer and kept by the view until the drag ends. Its data is read once,
    // not at every move, and the drop does not depend on another program
    // still handing it out when the button is released (an X drag source
    // may have given up its selection by then).
    QList<Source> draggedSources(const platform::DraggingInfo &info);
    // The frame view that takes the content, or the layer view for new
    // frames; null when the drop is refused. Makes the sheet under the
    // point current.
    std::shared_ptr<KPXAbstractView> destination(const platform::DraggingInfo &info);
    // Starts the imports; false when the drop is refused.
    bool importDrop(const platform::DraggingInfo &info);

private:
    bool addFrameForImportedContent(const std::shared_ptr<KPLContent> &content,
                                    const platform::Point &at, unsigned adjustRule,
                                    platform::Error *error);
    DDVDocView &m_view;
};
