// The image settings as inspector properties of contents, content
// representations and their controllers: the model side asks the shared
// handler (neutral values for other contents), the controller side changes
// values through undoable set-property commands.

#include "KPLImageFrameTypeHandler.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationController.h"
#include "DocumentModel/KPLFrameController/KPLFrameController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"

#include "AppKit/Colors/VRNColorProfile/VRNColorProfile.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Commands/ApplicationCommands.h"
#include "Runtime/Log.h"

#include <QSizeF>

namespace {

// Gives null for a null content and for a content whose handler is of another type, so callers
// need a single null test before they touch the image settings.
KPLImageFrameTypeHandler *imageHandlerOf(const KPLContent *content)
{
    return content ? dynamic_cast<KPLImageFrameTypeHandler *>(content->contentTypeHandler())
                   : nullptr;
}

// The cast is unchecked: the accessors that use it are registered on KPLContent's class, so the
// object must be one. Constness is dropped because handler calls such as imageForContent take a
// mutable content, in which they cache what they decode.
KPLContent *contentOf(const platform::Object &object)
{
    return const_cast<KPLContent *>(static_cast<const KPLContent *>(&object));
}

// The same unchecked cast for accessors registered on KPLContentRepresentation's class. Using it
// in an accessor of another class would be undefined behaviour.
KPLContentRepresentation *representationOf(const platform::Object &object)
{
    return const_cast<KPLContentRepresentation *>(
        static_cast<const KPLContentRepresentation *>(&object));
}

// The content representation a controller shows: its own, or its frame's.
KPLContentRepresentationPtr controlledRepresentation(const platform::Object &controller)
{
    // Tried first because such a controller answers directly. An object that is neither kind of
    // controller, or a frame controller without a frame, ends in null, which the callers below
    // read as nothing shown.
    if (const auto *own = dynamic_cast<const KPLContentRepresentationController *>(&controller))
        return own->contentRepresentation();
    const auto *frameController = dynamic_cast<const KPLFrameController *>(&controller);
    const auto frame = frameController ? frameController->shapeRepresentation() : nullptr;
    return frame ? frame->contentRepresentation() : nullptr;
}

// Reads through valueForKey, so the getter registered on KPLContent below gives the answer and its
// neutral value for non-image contents applies here too. A missing representation or content gives
// an invalid QVariant.
QVariant contentValue(const platform::Object &controller, const QString &key)
{
    const auto representation = controlledRepresentation(controller);
    const auto content = representation ? representation->content() : nullptr;
    return content ? content->valueForKey(key) : QVariant();
}

// Counterpart of contentValue for keys that live on the content representation. The controller
// getters registered below rely on it, so they hold no image logic of their own.
QVariant representationValue(const platform::Object &controller, const QString &key)
{
    const auto representation = controlledRepresentation(controller);
    return representation ? representation->valueForKey(key) : QVariant();
}

// Resolution at the placed size: the path bounds times the scale of the transform prefix, handed
// to dpiForSize. A picture 600 pixels wide with bounds of 144 points and a scale of 0.5 covers 72
// points, one inch, and so gives 600. Contents without an image handler give a default QSizeF.
QSizeF effectiveDPI(const KPLContentRepresentation *representation)
{
    const auto content = representation ? representation->content() : nullptr;
    KPLImageFrameTypeHandler *handler = imageHandlerOf(content.get());
    if (!handler)
        return {};
    const platform::Rect bounds = representation->pathBounds();
    const platform::Size scale = representation->transformPrefix()->scaleFactors();
    const platform::Size dpi = handler->dpiForSize(
        {bounds.width() * scale.width, bounds.height() * scale.height}, content.get());
    return {dpi.width, dpi.height};
}

// Asking for twice the resolution halves the placed size.
void setEffectiveDPI(KPLContentRepresentation *representation, const QSizeF &requested)
{
    const auto content = representation ? representation->content() : nullptr;
    KPLImageFrameTypeHandler *handler = imageHandlerOf(content.get());
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // values. Each would otherwise reach the divisions below.
    if (!handler || !(requested.width() > 0) || !(requested.height() > 0))
        return;
    const platform::Size current =
        handler->dpiForSize(representation->transformedBounds().size, content.get());
    // dpiForSize answers with a zero size when there is no medium or no extent. Going on would
    // scale the representation to nothing.
    if (current.width <= 0 || current.height <= 0)
        return;
    // Works on a copy, so the prefix in use stays unchanged until setTransformPrefix installs the
    // new one as a whole.
    auto prefix = representation->transformPrefix()->copy();
    // The factor is current over requested resolution, for each axis on its own: from 300 to a
    // requested 150 it is 2, so the picture doubles in size. Different ratios for width and height
    // change its proportions.
    prefix->scaleXBy(current.width / requested.width(), current.height / requested.height(),
                     {0, 0});
    representation->setTransformPrefix(prefix, KPLTransformMode::Carry);
}

// Ties an inspector key to the handler setting behind it. The registration below loops over these
// entries, so a new correction needs a row in filterKeys and no accessor code.
struct FilterKey
{
    QString key;
    KPLImageFilterSetting setting;
    bool slider; // the content representation's controller shows a slider position
};

// Exposure and saturation are passed on with their stored values by both controller classes. The
// eight slider entries are registered on the content representation's controller, where they are
// converted, and are left out on the frame's controller.
const QList<FilterKey> &filterKeys()
{
    using S = KPLImageFilterSetting;
    // Function-local, so the list is built at the first call. That call comes from the initializer
    // of a global below, when a namespace-level list in another source file might not exist yet.
    static const QList<FilterKey> keys{
        {QStringLiteral("imageExposure"), S::Exposure, false},
        {QStringLiteral("imageSaturation"), S::Saturation, false},
        {QStringLiteral("imageContrast"), S::Contrast, true},
        {QStringLiteral("imageHighlightAmount"), S::HighlightAmount, true},
        {QStringLiteral("imageShadowAmount"), S::ShadowAmount, true},
        {QStringLiteral("imageNoiseLevel"), S::NoiseLevel, true},
        {QStringLiteral("imageSharpness"), S::Sharpness, true},
        {QStringLiteral("imageTemperature"), S::Temperature, true},
        {QStringLiteral("imageTint"), S::Tint, true},
        {QStringLiteral("imageGamma"), S::Gamma, true},
    };
    return keys;
}

// Removes every correction in one undoable step; undo brings them back.
void resetImageFiltering(platform::Object &controller)
{
    const auto representation = controlledRepresentation(controller);
    const auto content = representation ? representation->content() : nullptr;
    KPLImageFrameTypeHandler *handler = imageHandlerOf(content.get());
    if (!handler)
        return;
    // Starts from a copy of the full dictionary and takes out the correction keys, so attributes
    // such as the medium and the opacity survive. The command then replaces the dictionary in one
    // go.
    QVariantMap attributes = content->attributes();
    for (const QString &key : handler->imageFilterAttributesOfContent(content.get()).keys())
        attributes.remove(key);
    platform::Error error;
    const bool done = VRNAppKit::createAndProcessCommandOfClass(
        VRNSetPropertyCmd::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *e) {
            // The callback holds the content weakly, so a command that is kept for undo does not
            // keep the content alive through its callback.
            const std::weak_ptr<KPLContent> weak = content;
            command->setCallbackBlock([weak](const VRNCommandPtr &) {
                // The handler is looked up again when the callback runs, since the content may by
                // then be gone or have a handler of another type. In both cases nothing is
                // invalidated.
                if (const auto target = weak.lock())
                    if (auto *imageHandler = imageHandlerOf(target.get()))
                        imageHandler->invalidateAllFilteringCachesForContent(target.get());
            });
            // Goes through the "attributes" property registered on KPLContent below. Without that
            // registration the command would have no setter for the key.
            return std::static_pointer_cast<VRNSetPropertyCmd>(command)->prepareWithValue(
                attributes, QStringLiteral("attributes"), content, e);
        },
        &error);
    if (!done) {
        // The failure is logged in every case, and also shown to the user when the application has
        // installed a presentError hook.
        platform::log(QStringLiteral("Could not set property %1 of %2. Error:%3")
                          .arg(QStringLiteral("attributes"), content->description(),
                               error.localizedDescription()));
        if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
            present(error);
    }
}

// Exists for its initializer, which registers the properties while the program's globals are made.
// It works in three layers: contents ask the handler, content representations ask their content's
// handler or the content itself, and controllers go through valueForKey of those two. Model
// setters change values directly; controller setters wrap the same keys in commands, so the key
// names must match across the layers.
[[maybe_unused]] const bool registeredImageProperties = [] {
    using H = KPLMediaFrameTypeHandler;
    const platform::Class &content = KPLContent::staticClass();
    H::addInspectorProperty(
        content, QStringLiteral("imageOpacity"),
        [](const platform::Object &o) {
            auto *handler = imageHandlerOf(contentOf(o));
            // 1.0 is full opacity, the neutral value for contents that hold no image.
            return QVariant(handler ? handler->imageFractionOfContent(contentOf(o)) : 1.0);
        },
        [](platform::Object &o, const QVariant &value) {
            if (auto *handler = imageHandlerOf(contentOf(o)))
                handler->setImageFraction(value.toDouble(), contentOf(o));
        });
    H::addInspectorProperty(
        content, QStringLiteral("imageBlendMode"),
        [](const platform::Object &o) {
            auto *handler = imageHandlerOf(contentOf(o));
            // -1 stands for no blend mode. The image handler gives new contents the same value,
            // and its drawing code leaves the context's mode alone for negative numbers.
            return QVariant(handler ? handler->blendModeOfContent(contentOf(o)) : qint64(-1));
        },
        [](platform::Object &o, const QVariant &value) {
            if (auto *handler = imageHandlerOf(contentOf(o)))
                handler->setBlendModeOfContent(value.toLongLong(), contentOf(o));
        });
    H::addInspectorProperty(
        content, QStringLiteral("imageMediaProxy"),
        [](const platform::Object &o) {
            auto *handler = imageHandlerOf(contentOf(o));
            // The proxy is wrapped as a generic ObjectPtr, and the setter casts it back. A value
            // holding an object of another class becomes null in that cast and is handed to
            // setMediaProxy as such.
            const auto proxy = handler ? handler->mediaProxyOfContent(contentOf(o)) : nullptr;
            return proxy ? QVariant::fromValue(platform::ObjectPtr(proxy)) : QVariant();
        },
        [](platform::Object &o, const QVariant &value) {
            if (auto *handler = imageHandlerOf(contentOf(o)))
                handler->setMediaProxy(
                    std::dynamic_pointer_cast<VRNMediaProxy>(value.value<platform::ObjectPtr>()),
                    contentOf(o));
        });
    // No setter is given, so the picture is read-only here. The first read can be costly, because
    // imageForContent decodes the file when neither the content nor its medium has the picture
    // cached.
    H::addInspectorProperty(content, QStringLiteral("mediaImage"), [](const platform::Object &o) {
        auto *handler = imageHandlerOf(contentOf(o));
        const auto image = handler ? handler->imageForContent(contentOf(o)) : nullptr;
        return image ? QVariant::fromValue(platform::ObjectPtr(image)) : QVariant();
    });

    // The whole attribute dictionary, for commands that replace it.
    H::addInspectorProperty(
        content, QStringLiteral("attributes"),
        [](const platform::Object &o) { return QVariant(contentOf(o)->attributes()); },
        [](platform::Object &o, const QVariant &value) {
            // The new dictionary must be in place before the owners are told, since they may read
            // the attributes as soon as they hear of the change.
            contentOf(o)->setAttributes(value.toMap());
            contentOf(o)->informOwnersAboutChange();
        });
    H::addInspectorProperty(
        content, QStringLiteral("supportsImageColorProfile"), [](const platform::Object &o) {
            auto *handler = imageHandlerOf(contentOf(o));
            // The conjunction yields a plain false for contents without an image handler, so
            // observers get a bool in either case.
            return QVariant(handler && handler->supportsColorProfileForContent(contentOf(o)));
        });
    H::addInspectorProperty(
        content, QStringLiteral("supportsImageFiltering"), [](const platform::Object &o) {
            auto *handler = imageHandlerOf(contentOf(o));
            return QVariant(handler && handler->supportsFilteringOfContent(contentOf(o)));
        });

    const platform::Class &representation = KPLContentRepresentation::staticClass();
    // The key path on which the representation's properties depend: when the representation gets
    // another content, their values change with it.
    const QStringList onContent{QStringLiteral("content")};
    // Collects the correction keys during registration. They become the triggers of
    // imageDidChangeFiltering, so a correction added without its key here would not reach those
    // observers.
    QStringList filteringKeys;
    for (const FilterKey &filter : filterKeys()) {
        filteringKeys << filter.key;
        // Copied out so that the lambdas capture the plain setting by value and do not depend on
        // the loop's reference.
        const KPLImageFilterSetting setting = filter.setting;
        H::addInspectorProperty(
            representation, filter.key,
            [setting](const platform::Object &o) {
                // The local shared pointer keeps the content alive while the handler works with
                // the raw pointer taken from it.
                const auto target = representationOf(o)->content();
                auto *handler = imageHandlerOf(target.get());
                return QVariant(handler ? handler->filterValueOfContent(setting, target.get())
                                        : 0.0);
            },
            [setting](platform::Object &o, const QVariant &value) {
                const auto target = representationOf(o)->content();
                auto *handler = imageHandlerOf(target.get());
                // An unchanged value is dropped here, before the handler does any work for it. The
                // comparison is exact, so even a tiny difference counts as a change.
                if (handler &&
                    handler->filterValueOfContent(setting, target.get()) != value.toDouble())
                    handler->setFilterValue(setting, value.toDouble(), target.get());
            },
            onContent);
    }
    H::addInspectorProperty(
        representation, QStringLiteral("imageLevelAdjust"),
        [](const platform::Object &o) {
            const auto target = representationOf(o)->content();
            auto *handler = imageHandlerOf(target.get());
            // There is no neutral level adjustment: contents without an image handler give an
            // invalid QVariant, where the numeric corrections above give 0.0.
            return handler ? QVariant(handler->levelAdjustOfContent(target.get())) : QVariant();
        },
        [](platform::Object &o, const QVariant &value) {
            const auto target = representationOf(o)->content();
            auto *handler = imageHandlerOf(target.get());
            // QPointF compares with a small tolerance, so a point that differs from the stored one
            // by rounding alone is treated as unchanged.
            if (handler && handler->levelAdjustOfContent(target.get()) != value.toPointF())
                handler->setLevelAdjust(value.toPointF(), target.get());
        },
        onContent);
    H::addInspectorProperty(
        representation, QStringLiteral("shouldAutoEnhanceImage"),
        [](const platform::Object &o) {
            const auto target = representationOf(o)->content();
            auto *handler = imageHandlerOf(target.get());
            return QVariant(handler && handler->shouldAutoEnhanceImageForContent(target.get()));
        },
        [](platform::Object &o, const QVariant &value) {
            const auto target = representationOf(o)->content();
            if (auto *handler = imageHandlerOf(target.get()))
                handler->setShouldAutoEnhanceImage(value.toBool(), target.get());
        },
        onContent);
    H::addInspectorProperty(
        representation, QStringLiteral("imageColorProfile"),
        [](const platform::Object &o) {
            const auto target = representationOf(o)->content();
            auto *handler = imageHandlerOf(target.get());
            // Contents without an image handler report sRGB. An image whose effective profile is
            // null gives an invalid QVariant instead, so a reader has to allow for both.
            const auto profile = handler ? handler->effectiveColorProfileOfContent(target.get())
                                         : VRNColorProfile::profileWithSRGB();
            return profile ? QVariant::fromValue(platform::ObjectPtr(profile)) : QVariant();
        },
        [](platform::Object &o, const QVariant &value) {
            const auto target = representationOf(o)->content();
            if (auto *handler = imageHandlerOf(target.get()))
                handler->setEffectiveColorProfile(
                    std::dynamic_pointer_cast<VRNColorProfile>(value.value<platform::ObjectPtr>()),
                    target.get());
        },
        onContent);
    // These three change the corrected picture too but have no row in filterKeys, so they are
    // added by hand.
    filteringKeys << QStringLiteral("imageColorProfile") << QStringLiteral("imageLevelAdjust")
                  << QStringLiteral("shouldAutoEnhanceImage");
    // The empty braces stand in the setter's place and make the key read-only. A reset goes
    // through the resetImageFiltering action of the controllers.
    H::addInspectorProperty(
        representation, QStringLiteral("canResetFilteringOfContent"),
        [](const platform::Object &o) {
            const auto target = representationOf(o)->content();
            auto *handler = imageHandlerOf(target.get());
            return QVariant(handler && handler->canResetFilteringOfContent(target.get()));
        },
        {}, onContent);
    H::addInspectorProperty(
        representation, QStringLiteral("imageFilterAttributes"),
        [](const platform::Object &o) {
            const auto target = representationOf(o)->content();
            auto *handler = imageHandlerOf(target.get());
            // The same set of attributes that resetImageFiltering removes, so a reader sees here
            // exactly what a reset would take away.
            return handler ? QVariant(handler->imageFilterAttributesOfContent(target.get()))
                           : QVariant();
        },
        {}, onContent);
    // These two are forwarded to the content's own properties of the same name. The lambda
    // captures the key by value because the list it comes from is a temporary of this loop.
    for (const QString &key :
         {QStringLiteral("supportsImageColorProfile"), QStringLiteral("supportsImageFiltering")})
        H::addInspectorProperty(
            representation, key,
            [key](const platform::Object &o) {
                const auto target = representationOf(o)->content();
                return target ? target->valueForKey(key) : QVariant(false);
            },
            {}, onContent);
    // For observers only: any correction changed.
    const_cast<platform::Class &>(representation)
        .addKeyPathsAffecting(QStringLiteral("imageDidChangeFiltering"), filteringKeys);
    // The two inputs of effectiveDPI: a change of the path or of the placing transform makes the
    // derived geometry values stale.
    const QStringList geometry{QStringLiteral("pathBounds"),
                               QStringLiteral("transformPrefix.transform")};
    H::addInspectorProperty(
        representation, QStringLiteral("effectiveDPI"),
        [](const platform::Object &o) { return QVariant(effectiveDPI(representationOf(o))); },
        [](platform::Object &o, const QVariant &value) {
            // Scales the representation at once, without undo. The controllers reach this setter
            // through a command for the same key.
            setEffectiveDPI(representationOf(o), value.toSizeF());
        },
        geometry);
    H::addInspectorProperty(
        representation, QStringLiteral("imageSize"),
        [](const platform::Object &o) {
            const KPLContentRepresentation *rep = representationOf(o);
            if (!imageHandlerOf(rep->content().get()))
                return QVariant(QString());
            // Width and height of the path bounds with the fraction cut off, not rounded: 144.9 by
            // 96.2 reads "144 x 96". These are path units without the prefix's scale, not the
            // pixels of the file.
            const platform::Rect bounds = rep->pathBounds();
            return QVariant(
                QStringLiteral("%1 x %2").arg(qint64(bounds.width())).arg(qint64(bounds.height())));
        },
        [](platform::Object &, const QVariant &) {}, geometry);
    H::addInspectorProperty(
        representation, QStringLiteral("colorModelName"),
        [](const platform::Object &o) {
            const auto content = representationOf(o)->content();
            auto *handler = imageHandlerOf(content.get());
            // An image content without a medium gives an empty string here, and a content of
            // another type an invalid QVariant.
            return handler ? QVariant(handler->colorModelNameForContent(content.get()))
                           : QVariant();
        },
        {}, {QStringLiteral("content")});
    H::addInspectorProperty(representation, QStringLiteral("mediaImage"),
                            [](const platform::Object &o) {
                                const auto content = representationOf(o)->content();
                                return content ? content->valueForKey(QStringLiteral("mediaImage"))
                                               : QVariant();
                            },
                            {}, {QStringLiteral("content.mediaImage")});

    // The controllers: a content representation's, and a frame's.
    for (const auto &[cls, prefix] :
         {std::pair{&KPLContentRepresentationController::staticClass(),
                    QStringLiteral("representation.")},
          std::pair{&KPLFrameController::staticClass(),
                    QStringLiteral("representation.contentRepresentation.")}}) {
        // These three values are stored for the content, not for its representation, so the
        // command targets the content and the dependency path has "content." in it. The
        // representation is handed along as well.
        for (const QString &key : {QStringLiteral("imageOpacity"), QStringLiteral("imageBlendMode"),
                                   QStringLiteral("imageMediaProxy")})
            H::addInspectorProperty(
                *cls, key, [key](const platform::Object &o) { return contentValue(o, key); },
                [key](platform::Object &o, const QVariant &value) {
                    const auto rep = controlledRepresentation(o);
                    // A controller that shows nothing issues no command.
                    if (const auto target = rep ? rep->content() : nullptr)
                        H::setPropertyThroughCommand(value, key, target, rep.get());
                },
                {prefix + QStringLiteral("content.") + key});
        for (const QString &key : {QStringLiteral("colorModelName"), QStringLiteral("mediaImage")})
            H::addInspectorProperty(
                *cls, key, [key](const platform::Object &o) { return representationValue(o, key); },
                {}, {prefix + key});
        H::addInspectorProperty(
            *cls, QStringLiteral("imageSize"),
            [](const platform::Object &o) {
                return representationValue(o, QStringLiteral("imageSize"));
            },
            [](platform::Object &, const QVariant &) {}, {prefix + QStringLiteral("imageSize")});
        H::addInspectorProperty(
            *cls, QStringLiteral("effectiveDPI"),
            [](const platform::Object &o) {
                return representationValue(o, QStringLiteral("effectiveDPI"));
            },
            [](platform::Object &o, const QVariant &value) {
                const auto rep = controlledRepresentation(o);
                // The command sets the representation's effectiveDPI, whose setter turns the
                // resolution into a scale.
                H::setPropertyThroughCommand(value, QStringLiteral("effectiveDPI"), rep, rep.get());
            },
            {prefix + QStringLiteral("effectiveDPI")});
        // The class pointer tells which round of the loop this is. The two controllers differ in
        // level adjustment and in the slider settings.
        const bool frameLevel = cls == &KPLFrameController::staticClass();
        QStringList passed{
            QStringLiteral("supportsImageColorProfile"), QStringLiteral("supportsImageFiltering"),
            QStringLiteral("imageFilterAttributes"), QStringLiteral("canResetFilteringOfContent")};
        for (const QString &key : passed)
            H::addInspectorProperty(
                *cls, key, [key](const platform::Object &o) { return representationValue(o, key); },
                {}, {prefix + key});
        QStringList commanded{QStringLiteral("imageColorProfile"),
                              QStringLiteral("shouldAutoEnhanceImage")};
        // Level adjustment is offered by the content representation's controller alone, which
        // gives it five commanded keys and the frame's controller four.
        if (!frameLevel)
            commanded << QStringLiteral("imageLevelAdjust");
        // Picks exposure and saturation, the entries without a slider. Their numbers go to the
        // command as they come, with no conversion.
        for (const FilterKey &filter : filterKeys())
            if (!filter.slider)
                commanded << filter.key;
        for (const QString &key : commanded)
            H::addInspectorProperty(
                *cls, key, [key](const platform::Object &o) { return representationValue(o, key); },
                [key](platform::Object &o, const QVariant &value) {
                    const auto rep = controlledRepresentation(o);
                    H::setPropertyThroughCommand(value, key, rep, rep.get());
                },
                {prefix + key});
        if (frameLevel) {
            // staticClass hands out a const reference, but adding an action changes the class,
            // hence the cast. The continue after it keeps the slider properties off the frame's
            // controller.
            const_cast<platform::Class *>(cls)->addAction(
                QStringLiteral("resetImageFiltering"),
                [](platform::Object &target, platform::Object *) { resetImageFiltering(target); });
            continue;
        }
        // The content representation's controller shows the other settings
        // as slider positions.
        for (const FilterKey &filter : filterKeys()) {
            if (!filter.slider)
                continue;
            const KPLImageFilterSetting setting = filter.setting;
            const QString key = filter.key;
            H::addInspectorProperty(
                *cls, key,
                [key, setting](const platform::Object &o) {
                    const auto &range = KPLImageFrameTypeHandler::filterRange(setting);
                    // Turns the stored filter value into a slider position, using the default,
                    // minimum and maximum of that setting. The representation itself keeps
                    // reporting the unconverted value under the same key.
                    return QVariant(KPLImageFrameTypeHandler::sliderValueForImageFilterValue(
                        representationValue(o, key).toDouble(), range.defaultValue, range.minimum,
                        range.maximum));
                },
                [key, setting](platform::Object &o, const QVariant &value) {
                    const auto &range = KPLImageFrameTypeHandler::filterRange(setting);
                    const auto rep = controlledRepresentation(o);
                    // Converted back before the command is made, so the command carries a filter
                    // value and not a slider position. Both directions must use the same range, or
                    // reading and writing a position would disagree.
                    H::setPropertyThroughCommand(
                        KPLImageFrameTypeHandler::imageFilterValueForSliderValue(
                            value.toDouble(), range.defaultValue, range.minimum, range.maximum),
                        key, rep, rep.get());
                },
                {prefix + key});
        }
        const_cast<platform::Class *>(cls)->addAction(
            QStringLiteral("resetImageFiltering"),
            [](platform::Object &target, platform::Object *) { resetImageFiltering(target); });
    }
    // The result carries no information; it gives the global something to be initialized with.
    return true;
}();

} // namespace
