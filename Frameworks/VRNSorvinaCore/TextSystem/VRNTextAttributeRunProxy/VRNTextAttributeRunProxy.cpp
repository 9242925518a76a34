/*
 * Presents the attributes of one text run as properties and passes changes on to the text view
 * that is current at that moment. One table pairs each document object of the run with its view
 * model; it drives both the registration of the properties and the making of the view models.
 * Document colours are not stored but looked up from the platform colours of the run, while
 * document styles come from representations kept as attributes. The two style setters act on the
 * text view directly, whereas other changes go out through didChangePropertyValueForName with the
 * proxy as sender, whose convert methods supply the values of the run. initWithAttributes has to
 * run first, as it supplies the sharing object that leads to the view.
 */
#include "VRNTextAttributeRunProxy.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNKPLTextParagraphStyleViewModel/VRNKPLTextParagraphStyleViewModel.h"
#include "ViewModels/VRNKPLTextStyleViewModel/VRNKPLTextStyleViewModel.h"

#include "Foundation/UndoManager.h"
#include "Runtime/Exception.h"
#include "Text/TextAttributes.h"

using platform::Range;

namespace {

using RunProxy = VRNTextAttributeRunProxy;

// The document objects of a run and the view models made of them:
// (view-model property, document property, the document object now).
struct RunViewModel
{
    // Both names are kept as bare pointers, so they have to be string literals or live equally
    // long.
    const char *viewModelKey;
    const char *documentKey;
    // Reads the document object from the proxy at the time of the call; nothing is remembered
    // here.
    std::function<platform::ObjectPtr(const RunProxy &)> link;
    // Takes a general object and casts it to what the property needs; an object of the wrong type
    // therefore arrives at the setter as null.
    std::function<void(RunProxy &, const platform::ObjectPtr &)> set;
    bool colour;
};

// Built once at first use and never changed afterwards, so the entry pointers given out by
// runViewModelNamed stay valid. A function-local static is also ready when class registration asks
// for it, whatever the order of initialisation between files.
const QList<RunViewModel> &runViewModels()
{
    static const QList<RunViewModel> list = {
        {"foregroundColorViewModel", "foregroundDocumentColor",
         [](const RunProxy &p) { return platform::ObjectPtr(p.foregroundDocumentColor()); },
         [](RunProxy &p, const platform::ObjectPtr &o) {
             // Null, or an object that is no KPLColor, ends as an invalid platform colour in the
             // setter. The other colour rows behave the same way.
             p.setForegroundDocumentColor(std::dynamic_pointer_cast<KPLColor>(o));
         },
         true},
        {"backgroundColorViewModel", "backgroundDocumentColor",
         [](const RunProxy &p) { return platform::ObjectPtr(p.backgroundDocumentColor()); },
         [](RunProxy &p, const platform::ObjectPtr &o) {
             p.setBackgroundDocumentColor(std::dynamic_pointer_cast<KPLColor>(o));
         },
         true},
        {"shadowColorViewModel", "shadowDocumentColor",
         [](const RunProxy &p) { return platform::ObjectPtr(p.shadowDocumentColor()); },
         [](RunProxy &p, const platform::ObjectPtr &o) {
             p.setShadowDocumentColor(std::dynamic_pointer_cast<KPLColor>(o));
         },
         true},
        {"strokeColorViewModel", "strokeDocumentColor",
         [](const RunProxy &p) { return platform::ObjectPtr(p.strokeDocumentColor()); },
         [](RunProxy &p, const platform::ObjectPtr &o) {
             p.setStrokeDocumentColor(std::dynamic_pointer_cast<KPLColor>(o));
         },
         true},
        {"strikethroughColorViewModel", "strikethroughDocumentColor",
         [](const RunProxy &p) { return platform::ObjectPtr(p.strikethroughDocumentColor()); },
         [](RunProxy &p, const platform::ObjectPtr &o) {
             p.setStrikethroughDocumentColor(std::dynamic_pointer_cast<KPLColor>(o));
         },
         true},
        {"underlineColorViewModel", "underlineDocumentColor",
         [](const RunProxy &p) { return platform::ObjectPtr(p.underlineDocumentColor()); },
         [](RunProxy &p, const platform::ObjectPtr &o) {
             p.setUnderlineDocumentColor(std::dynamic_pointer_cast<KPLColor>(o));
         },
         true},
        {"documentTextStyleViewModel", "documentTextStyle",
         [](const RunProxy &p) { return platform::ObjectPtr(p.documentTextStyle()); },
         [](RunProxy &p, const platform::ObjectPtr &o) {
             // Null, or an object that is no style, has no effect here, because
             // setDocumentTextStyle ignores a null style.
             p.setDocumentTextStyle(std::dynamic_pointer_cast<KPLGenericStyle>(o));
         },
         false},
        {"documentTextParagraphStyleViewModel", "documentParagraphStyle",
         [](const RunProxy &p) { return platform::ObjectPtr(p.documentParagraphStyle()); },
         [](RunProxy &p, const platform::ObjectPtr &o) {
             // Unlike the text style row, a null style is passed on to the text view.
             p.setDocumentParagraphStyle(std::dynamic_pointer_cast<KPLGenericStyle>(o));
         },
         false},
    };
    return list;
}

// Gives null for a name outside the table, which viewModelNamed passes on as no view model.
const RunViewModel *runViewModelNamed(const QString &key)
{
    for (const RunViewModel &entry : runViewModels())
        if (key == QLatin1String(entry.viewModelKey))
            return &entry;
    return nullptr;
}

std::shared_ptr<VRNViewModel> makeRunViewModel(const QString &key, const platform::ObjectPtr &model)
{
    const auto style = std::dynamic_pointer_cast<KPLGenericStyle>(model);
    // The style names are tested first because each needs its own view model type; the typed
    // accessors cast to these types without a check.
    if (key == QLatin1String("documentTextStyleViewModel"))
        return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLTextStyleViewModel>(style);
    if (key == QLatin1String("documentTextParagraphStyleViewModel"))
        return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLTextParagraphStyleViewModel>(
            style);
    // Every remaining name ends here, so a new table row that is not a colour needs its own branch
    // above.
    return VRNKPLColorViewModel::viewModelForStyle(style);
}

} // namespace

PLATFORM_DEFINE_CLASS(VRNTextAttributeRunProxy, [](platform::Class &c) {
    // Each row becomes two properties: the document object, which can be read and set, and its
    // view model, whose empty setter makes it read-only.
    for (const RunViewModel &entry : runViewModels()) {
        const QString documentKey = QString::fromLatin1(entry.documentKey);
        const QString viewModelKey = QString::fromLatin1(entry.viewModelKey);
        c.addProperty(
            documentKey,
            platform::PropertyAccessor{
                [link = entry.link](const platform::Object &object) {
                    // The unchecked cast relies on the accessor being registered on this class, so
                    // that the object is a run proxy.
                    return platform::toVariant(link(static_cast<const RunProxy &>(object)));
                },
                [set = entry.set](platform::Object &object, const QVariant &value) {
                    set(static_cast<RunProxy &>(object), platform::objectFromVariant(value));
                }});
        c.addProperty(
            viewModelKey,
            platform::PropertyAccessor{[viewModelKey](const platform::Object &object) {
                                           // Goes through the same viewModelNamed as the typed
                                           // accessors, so both ways of asking share one cache
                                           // slot.
                                           return platform::toVariant(
                                               static_cast<const RunProxy &>(object).viewModelNamed(
                                                   viewModelKey));
                                       },
                                       {}});
        // Declares that the view model depends on the document object, so that a change of
        // foregroundDocumentColor, for example, also counts as a change of
        // foregroundColorViewModel.
        c.addKeyPathsAffecting(viewModelKey, {documentKey});
    }
    // Only the foreground colour follows its platform colour.
    c.addKeyPathsAffecting(QStringLiteral("foregroundDocumentColor"),
                           {QStringLiteral("foregroundColor")});
})

std::shared_ptr<VRNViewModel> VRNTextAttributeRunProxy::viewModelNamed(const QString &key) const
{
    // Unknown names leave before m_viewModels is touched, so they never get a slot in it.
    const RunViewModel *entry = runViewModelNamed(key);
    if (!entry)
        return nullptr;
    // The slot gets one function that reads the document object from the proxy and one that builds
    // a view model for a given object. The first captures this, so it must not be used after the
    // proxy is gone.
    return m_viewModels[key].get(
        *this, key, [this, link = entry->link] { return link(*this); },
        [key](const platform::ObjectPtr &model) { return makeRunViewModel(key, model); });
}

std::shared_ptr<VRNKPLColorViewModel> VRNTextAttributeRunProxy::foregroundColorViewModel() const
{
    // The cast is unchecked: the name has to be one for which makeRunViewModel builds a colour
    // view model. A null result stays null. The same holds for the five colour accessors that
    // follow.
    return std::static_pointer_cast<VRNKPLColorViewModel>(
        viewModelNamed(QStringLiteral("foregroundColorViewModel")));
}

std::shared_ptr<VRNKPLColorViewModel> VRNTextAttributeRunProxy::backgroundColorViewModel() const
{
    return std::static_pointer_cast<VRNKPLColorViewModel>(
        viewModelNamed(QStringLiteral("backgroundColorViewModel")));
}

std::shared_ptr<VRNKPLColorViewModel> VRNTextAttributeRunProxy::shadowColorViewModel() const
{
    return std::static_pointer_cast<VRNKPLColorViewModel>(
        viewModelNamed(QStringLiteral("shadowColorViewModel")));
}

std::shared_ptr<VRNKPLColorViewModel> VRNTextAttributeRunProxy::strokeColorViewModel() const
{
    return std::static_pointer_cast<VRNKPLColorViewModel>(
        viewModelNamed(QStringLiteral("strokeColorViewModel")));
}

std::shared_ptr<VRNKPLColorViewModel> VRNTextAttributeRunProxy::strikethroughColorViewModel() const
{
    return std::static_pointer_cast<VRNKPLColorViewModel>(
        viewModelNamed(QStringLiteral("strikethroughColorViewModel")));
}

std::shared_ptr<VRNKPLColorViewModel> VRNTextAttributeRunProxy::underlineColorViewModel() const
{
    return std::static_pointer_cast<VRNKPLColorViewModel>(
        viewModelNamed(QStringLiteral("underlineColorViewModel")));
}

std::shared_ptr<VRNKPLTextStyleViewModel>
VRNTextAttributeRunProxy::documentTextStyleViewModel() const
{
    // Name and type must agree with the text style branch of makeRunViewModel, or this cast would
    // yield a pointer of the wrong type.
    return std::static_pointer_cast<VRNKPLTextStyleViewModel>(
        viewModelNamed(QStringLiteral("documentTextStyleViewModel")));
}

std::shared_ptr<VRNKPLTextParagraphStyleViewModel>
VRNTextAttributeRunProxy::documentTextParagraphStyleViewModel() const
{
    // Paired in the same way with the paragraph style branch of makeRunViewModel.
    return std::static_pointer_cast<VRNKPLTextParagraphStyleViewModel>(
        viewModelNamed(QStringLiteral("documentTextParagraphStyleViewModel")));
}

void VRNTextAttributeRunProxy::initWithAttributes(
    const platform::AttributeDictionary &attributes, const Range &range,
    const std::shared_ptr<KPLTextContainerViewSharing> &sharing)
{
    // The sharing object is required, but its text storage may be missing. The run then has no
    // attributed string, so colorManager and all document colours answer null.
    PLATFORM_PARAMETER_ASSERT(sharing != nullptr);
    VRNTextStorage *storage = sharing->textStorage();
    VRNAttributeRunDescriptor::initWithAttributes(
        attributes, range,
        storage ? std::static_pointer_cast<platform::AttributedString>(storage->shared_from_this())
                : nullptr);
    setLayoutManager(sharing->layoutManager());
    // The sharing object is kept rather than the view, so each later change looks up the text view
    // current at that time.
    m_sharing = sharing;
    // The style view models come with the proxy.
    for (const char *key : {"documentTextStyleViewModel", "documentTextParagraphStyleViewModel"}) {
        const QString name = QString::fromLatin1(key);
        // Must come after the base initialisation, because link reads the styles out of the
        // attributes set there. The looked-up entry is used without a null check, as both names
        // are in the table.
        m_viewModels[name].prime(makeRunViewModel(name, runViewModelNamed(name)->link(*this)));
    }
}

std::shared_ptr<VRNTextAttributeRunProxy> VRNTextAttributeRunProxy::proxyWithAttributes(
    const platform::AttributeDictionary &attributes, const Range &range,
    const std::shared_ptr<KPLTextContainerViewSharing> &sharing)
{
    // The proxy is unusable between these two steps: without a sharing object there is no text
    // view, and changes would reach nobody.
    auto proxy = platform::create<VRNTextAttributeRunProxy>();
    proxy->initWithAttributes(attributes, range, sharing);
    return proxy;
}

namespace {

// Null when there is no sharing object, no current container view or no text view in it. The
// pointer is not owned, so callers use it within one call and do not store it.
VRNTextContainerView *currentTextView(const KPLTextContainerViewSharing *sharing)
{
    KPLTextContainerView *view = sharing ? sharing->currentTextContainerView() : nullptr;
    return view ? view->textView().get() : nullptr;
}

} // namespace

void VRNTextAttributeRunProxy::didChangePropertyValueForName(const QString &attributeName,
                                                             const QString &hint)
{
    VRNTextContainerView *textView = currentTextView(m_sharing.get());
    // With no current text view, nothing is passed on and no undo name is set.
    if (!textView)
        return;
    const QString actionName =
        VRNTextStorage::humanReadableAttributeNameForName(attributeName, hint);
    // The attribute name picks the message: fonts and paragraph styles have their own, and
    // everything else, such as colours, goes out as a general attribute change.
    if (attributeName == platform::FontAttributeName) {
        textView->changeFont(this);
    } else if (attributeName == platform::ParagraphStyleAttributeName) {
        // A paragraph style changed by hand no longer matches the document paragraph style, so
        // that attribute is removed first and the view receives a run already detached from it.
        if (attributeForKey(KPLTextParagraphStyleAttributeName).isValid())
            removeAttributeForKey(KPLTextParagraphStyleAttributeName);
        textView->changeParagraphStyle(this);
    } else {
        textView->changeAttributes(this);
    }
    // Named after the view has been told, so that the name follows the change it describes. An
    // empty name leaves the present one alone.
    if (auto manager = textView->undoManager(); manager && !actionName.isEmpty())
        manager->setActionName(actionName);
}

platform::Font VRNTextAttributeRunProxy::convertFont(const platform::Font &) const
{
    // The font passed in is ignored: whatever the text had before, the answer is the font of this
    // run.
    return font();
}

platform::AttributeDictionary
VRNTextAttributeRunProxy::convertAttributes(const platform::AttributeDictionary &) const
{
    // Answers with the full attributes of the run, not just the one that changed, and ignores
    // those passed in.
    return attributes();
}

platform::ParagraphStyle
VRNTextAttributeRunProxy::convertParagraphStyle(const platform::ParagraphStyle &style) const
{
    // Here the argument does count: a run without a paragraph style of its own gives back the
    // style it was asked about, unchanged.
    return paragraphStyle().value_or(style);
}

// Reaches the manager by way of the storage and its document. Any other kind of attributed string,
// or a model that is not a KPLDoc, gives null.
std::shared_ptr<KPLColorManager> VRNTextAttributeRunProxy::colorManager() const
{
    auto *storage = dynamic_cast<VRNTextStorage *>(attributedString().get());
    auto model = storage ? std::dynamic_pointer_cast<KPLDoc>(storage->documentModel()) : nullptr;
    return model ? model->colorManager() : nullptr;
}

// Starts from the default of the base class and replaces only its colour, and only if the document
// supplies one. The document is found through the view of the sharing object, not through the
// storage as in colorManager.
platform::TextShadow VRNTextAttributeRunProxy::defaultShadow() const
{
    platform::TextShadow shadow = VRNAttributeRunDescriptor::defaultShadow();
    const auto docView = m_sharing ? m_sharing->documentView() : nullptr;
    const auto model = docView ? docView->documentModel() : nullptr;
    if (const auto manager = model ? model->colorManager() : nullptr)
        if (const auto black = manager->standardColor(1))
            shadow.shadowColor = black->NSColorObject();
    return shadow;
}

// The search has only the platform colour to go by, so two document colours with equal platform
// colours cannot be told apart here. An invalid colour gives null without a search.
std::shared_ptr<KPLColor>
VRNTextAttributeRunProxy::documentColorMatching(const platform::Color &color) const
{
    const auto manager = colorManager();
    return manager && color.isValid() ? manager->findColorWithNSColor(color) : nullptr;
}

std::shared_ptr<KPLColor> VRNTextAttributeRunProxy::foregroundDocumentColor() const
{
    return documentColorMatching(foregroundColor());
}

void VRNTextAttributeRunProxy::setForegroundDocumentColor(const std::shared_ptr<KPLColor> &color)
{
    // Only the platform colour is written; which KPLColor it came from is not kept, and the getter
    // has to find it again. Null writes an invalid colour, which then reads back as no document
    // colour. The other colour setters follow the same pattern.
    setForegroundColor(color ? color->NSColorObject() : platform::Color());
}

std::shared_ptr<KPLColor> VRNTextAttributeRunProxy::backgroundDocumentColor() const
{
    return documentColorMatching(backgroundColor());
}

void VRNTextAttributeRunProxy::setBackgroundDocumentColor(const std::shared_ptr<KPLColor> &color)
{
    setBackgroundColor(color ? color->NSColorObject() : platform::Color());
}

std::shared_ptr<KPLColor> VRNTextAttributeRunProxy::underlineDocumentColor() const
{
    return documentColorMatching(underlineColor());
}

void VRNTextAttributeRunProxy::setUnderlineDocumentColor(const std::shared_ptr<KPLColor> &color)
{
    setUnderlineColor(color ? color->NSColorObject() : platform::Color());
}

std::shared_ptr<KPLColor> VRNTextAttributeRunProxy::strikethroughDocumentColor() const
{
    return documentColorMatching(strikethroughColor());
}

void VRNTextAttributeRunProxy::setStrikethroughDocumentColor(const std::shared_ptr<KPLColor> &color)
{
    setStrikethroughColor(color ? color->NSColorObject() : platform::Color());
}

std::shared_ptr<KPLColor> VRNTextAttributeRunProxy::strokeDocumentColor() const
{
    return documentColorMatching(strokeColor());
}

void VRNTextAttributeRunProxy::setStrokeDocumentColor(const std::shared_ptr<KPLColor> &color)
{
    setStrokeColor(color ? color->NSColorObject() : platform::Color());
}

std::shared_ptr<KPLColor> VRNTextAttributeRunProxy::shadowDocumentColor() const
{
    return documentColorMatching(shadowColor());
}

void VRNTextAttributeRunProxy::setShadowDocumentColor(const std::shared_ptr<KPLColor> &color)
{
    setShadowColor(color ? color->NSColorObject() : platform::Color());
}

std::shared_ptr<KPLGenericStyleRepresentation>
VRNTextAttributeRunProxy::documentTextStyleRepresentation() const
{
    // An attribute that is missing or holds another kind of object gives null, so callers need no
    // type check of their own.
    return std::dynamic_pointer_cast<KPLTextStyleRepresentation>(
        platform::objectFromVariant<platform::Object>(attributeForKey(KPLTextStyleAttributeName)));
}

void VRNTextAttributeRunProxy::setDocumentTextStyleRepresentation(
    const std::shared_ptr<KPLGenericStyleRepresentation> &representation)
{
    // Null removes the attribute, so that its absence alone stands for a run without a text style.
    if (representation)
        setAttribute(platform::toVariant(representation), KPLTextStyleAttributeName);
    else
        removeAttributeForKey(KPLTextStyleAttributeName);
}

std::shared_ptr<KPLGenericStyleRepresentation>
VRNTextAttributeRunProxy::documentParagraphStyleRepresentation() const
{
    // Looks for the paragraph kind of representation only; a text style representation stored
    // under this key would be read as none.
    return std::dynamic_pointer_cast<KPLTextParagraphStyleRepresentation>(
        platform::objectFromVariant<platform::Object>(
            attributeForKey(KPLTextParagraphStyleAttributeName)));
}

void VRNTextAttributeRunProxy::setDocumentParagraphStyleRepresentation(
    const std::shared_ptr<KPLGenericStyleRepresentation> &representation)
{
    // As with the text style, null takes the attribute away instead of storing an empty value.
    if (representation)
        setAttribute(platform::toVariant(representation), KPLTextParagraphStyleAttributeName);
    else
        removeAttributeForKey(KPLTextParagraphStyleAttributeName);
}

std::shared_ptr<KPLGenericStyle> VRNTextAttributeRunProxy::documentTextStyle() const
{
    const auto representation = documentTextStyleRepresentation();
    return representation ? representation->style() : nullptr;
}

void VRNTextAttributeRunProxy::setDocumentTextStyle(const std::shared_ptr<KPLGenericStyle> &style)
{
    // The style is applied by the text view to the range of this run; this method does not write
    // the attributes of the proxy itself. Without a view or a style nothing happens, so null
    // cannot be used to remove a text style.
    if (VRNTextContainerView *textView = currentTextView(m_sharing.get()); textView && style)
        textView->applyDocumentTextStyle(style, {range()});
}

std::shared_ptr<KPLGenericStyle> VRNTextAttributeRunProxy::documentParagraphStyle() const
{
    const auto representation = documentParagraphStyleRepresentation();
    return representation ? representation->style() : nullptr;
}

void VRNTextAttributeRunProxy::setDocumentParagraphStyle(
    const std::shared_ptr<KPLGenericStyle> &style)
{
    // Needs only a view: a null style is handed on, and what it does to the range is up to
    // applyDocumentParagraphStyle.
    if (VRNTextContainerView *textView = currentTextView(m_sharing.get()))
        textView->applyDocumentParagraphStyle(style, {range()});
}
