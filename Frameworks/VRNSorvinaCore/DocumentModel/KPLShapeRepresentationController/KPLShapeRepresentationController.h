#pragma once

#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "ViewModels/VRNViewModelChild/VRNViewModelChild.h"

#include <QUrl>

#include <map>
#include <memory>

class KPLContent;
class KPLContentType;
class KPLDoc;
class VRNKPLFillStyleViewModel;
class VRNKPLLineStyleViewModel;
class VRNKPLShadowStyleViewModel;
class KPLShapeRepresentation;
class KPLShapeRepresentationView;
class KPLContentRepresentationView;
class KPLVectorShape;
class VRNKPLVectorShapeViewModel;

namespace platform {
class Pasteboard;
}

// The controller of a shape representation: turns the representation's
// edits into view updates, offers its properties to inspectors (each change
// an undoable set-property command) and answers whether the content may be
// opened.
//
// Inspector keys, each also a key-value property depending on
// "representation.<key>": "isRectangular", "windingRule", "shape",
// "contentRepresentation", "hasPipeableContent", "contentType",
// "contentTypeHandler", "lineStyle", "fillStyle", "shadowStyle",
// "lineOverprintColor", "fillOverprintColor", "contentOverprintColor",
// "isEmpty" (the read-only ones, "shadowStyle" among them, have no setter).
class KPLShapeRepresentationController : public KPLRepresentationController
{
    PLATFORM_OBJECT(KPLShapeRepresentationController, KPLRepresentationController)

    KPLShapeRepresentationController() = default;

    QString viewClassName() const override;
    std::shared_ptr<KPLShapeRepresentation> shapeRepresentation() const;
    KPLShapeRepresentationView *shapeView() const;

    static const QStringList &shapeKeys();
    QVariant shapeValue(const QString &key) const;
    // One set-property command on the representation; a failure is logged.
    void setShapeValue(const QVariant &value, const QString &key);

    // The view model of the outline ("shapeViewModel", depending on
    // "shape"): for a shape managed by a loaded creator, the creator's own
    // parameter view model when it offers one, else the plain vector shape
    // view model; null without an outline. Kept while the outline stays the
    // same object with the same creator and identifier.
    std::shared_ptr<VRNKPLVectorShapeViewModel> shapeViewModel() const;

    // The view models of the fill, line and shadow styles
    // ("fillStyleViewModel", "lineStyleViewModel", "shadowStyleViewModel",
    // depending on "fillStyle", "lineStyle" and "shadowStyle"): null at the
    // first read, made one run-loop turn later, and made anew a turn after
    // the style became another object.
    std::shared_ptr<VRNKPLFillStyleViewModel> fillStyleViewModel() const;
    std::shared_ptr<VRNKPLLineStyleViewModel> lineStyleViewModel() const;
    std::shared_ptr<VRNKPLShadowStyleViewModel> shadowStyleViewModel() const;

    // Whether the content may be replaced by content of the type that the
    // document's content-type registry finds for a type identifier, a file
    // or a pasteboard (the representation's rule for a content of that
    // type); false where the registry finds none. A null argument is a
    // programming error.
    bool canReplaceContentWithContentOfType(const QString &uti,
                                            const std::shared_ptr<KPLDoc> &documentModel) const;
    bool canReplaceContentWithFileAtURL(const QUrl &url,
                                        const std::shared_ptr<KPLDoc> &documentModel) const;
    bool canReplaceContentUsingPasteboard(const platform::Pasteboard &pasteboard,
                                          const std::shared_ptr<KPLDoc> &documentModel) const;
    bool canReplaceContentWithContent(const std::shared_ptr<KPLContent> &content,
                                      const std::shared_ptr<KPLDoc> &documentModel) const;

    bool hasContent() const;
    bool hasValidContent() const;
    bool allowOpenForContentEditing() const override { return true; }
    bool shouldOpenForContentEditing() const override;

    void kplShapeRepresentationEdited(KPLObject *representation) override;
    void kplObjectDataChangedFrom(KPLObject *object, const platform::ObjectPtr &oldData,
                                  const platform::ObjectPtr &newData) override;

    // Clears the view's stale shadow before drawing; a view of another class
    // draws nothing (logged).
    void drawRect(const platform::Rect &rect, quint64 flags, int phase,
                  KPXAbstractView *view) override;

private:
    struct ShapeViewModelCache
    {
        std::weak_ptr<KPLVectorShape> shape;
        QString creatorClassName;
        qint64 shapeIdentifier = 0;
        std::shared_ptr<VRNKPLVectorShapeViewModel> viewModel;
    };
    // The view models an inspector asks for, made with the first one: the
    // controllers of views that are only drawn never need them.
    struct ViewModels
    {
        ShapeViewModelCache shape;
        std::map<QString, VRNViewModelChild> styles;
    };
    ViewModels &viewModels() const;
    bool canReplaceContentWithContentType(const std::shared_ptr<KPLContentType> &type) const;
    mutable std::unique_ptr<ViewModels> m_viewModels;
};
