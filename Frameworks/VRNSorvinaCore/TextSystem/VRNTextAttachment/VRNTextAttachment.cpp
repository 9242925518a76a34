/*
 * Ties one attachment character of a text storage to a style and, through that style, to the
 * handler serving it. Styles are held through representations that point back to the attachment as
 * their user, so that pointer has to be kept in step whenever a style is set, replaced or dropped.
 * The storage is reached through the unretained m_user, and both the document model and the
 * character position are derived from it. An attachment gets its state from initWithStyle,
 * initWithCoder or copyAttachment; the position is afterwards checked against the storage on use
 * and searched for again when it no longer fits.
 */
#include "VRNTextAttachment.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextAttachmentCell/VRNTextAttachmentCell.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

namespace {

// The constant exists for its initialiser, which registers the class with the document unarchiver
// during static initialisation. Nothing reads the value, hence maybe_unused.
[[maybe_unused]] const bool attachmentRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNTextAttachment::staticClass());
    return true;
}();

// A null style gives a null representation, so setStyle and copyAttachment can pass a missing
// style straight through.
KPLGenericStyleRepresentationPtr representationFor(const KPLGenericStylePtr &style,
                                                   KPLStyleRepresentationUser *user)
{
    return style ? KPLGenericStyleRepresentation::representationWithStyle(style, user) : nullptr;
}

} // namespace

PLATFORM_DEFINE_CLASS(VRNTextAttachment, [](platform::Class &c) { c.setVersion(1); })

VRNTextAttachment::VRNTextAttachment()
{
    setAttachmentCell(std::make_unique<VRNTextAttachmentCell>());
}

// Representations are shared and can outlive the attachment, for example in a list taken from
// usedStyleRepresentations. They were handed a raw pointer to this object, which would dangle if
// it were not cleared here.
VRNTextAttachment::~VRNTextAttachment()
{
    if (m_styleRep)
        m_styleRep->setUser(nullptr);
    for (const auto &representation : std::as_const(m_styledData))
        representation->setUser(nullptr);
}

// Fails only when the set-up reports an error. A style that is not a KPLTextAttachmentStyle is
// still stored and counts as success, but no handler class name is taken from it and no set-up
// runs.
bool VRNTextAttachment::initWithStyle(const KPLGenericStylePtr &style, qint64 subType,
                                      const KPLObjectPtr &documentModel, VRNTextStorage *storage,
                                      qint64 characterIndex, platform::Error *error)
{
    auto attachmentStyle = std::dynamic_pointer_cast<KPLTextAttachmentStyle>(style);
    if (attachmentStyle)
        m_handlerClassName = attachmentStyle->attachmentHandlerClassName();
    m_subType = subType;
    setStyle(style);
    if (!attachmentStyle)
        return true;
    // The set-up receives this attachment, so handler class name, subtype and style are stored
    // before it runs. shared_from_this also requires that a shared pointer already owns the
    // object, which is why this work cannot move into the constructor.
    platform::Error setupError;
    attachmentStyle->setupAttachment(shared_from_this(), documentModel,
                                     storage ? storage->shared_from_this() : nullptr,
                                     characterIndex, &setupError);
    // Failure is judged by the local error, so a caller that passes a null error pointer still
    // gets false.
    if (!setupError.isNull()) {
        if (error)
            *error = setupError;
        return false;
    }
    return true;
}

QVariantMap VRNTextAttachment::currentValuesForKeysOf(const QVariantMap &values) const
{
    // The result has exactly the keys of values; their values are not looked at. With m_attributes
    // {a: 5}, asking for {a: 1, b: 2} gives {a: 5, b: null value}.
    QVariantMap current;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        current.insert(it.key(), m_attributes.value(it.key(), VRNNullValue()));
    return current;
}

KPLGenericStylePtr VRNTextAttachment::style() const
{
    return m_styleRep ? m_styleRep->style() : nullptr;
}

void VRNTextAttachment::setStyle(const KPLGenericStylePtr &style)
{
    // Setting the same style again keeps the present representation. The second condition covers
    // null: a representation whose own style is null compares equal to a null argument, yet it
    // still has to be dropped.
    if (style == this->style() && (style || !m_styleRep))
        return;
    if (m_styleRep)
        m_styleRep->setUser(nullptr);
    m_styleRep = representationFor(style, this);
}

KPLGenericStylePtr VRNTextAttachment::styledDataForKey(const QString &key) const
{
    const auto representation = m_styledData.value(key);
    return representation ? representation->style() : nullptr;
}

void VRNTextAttachment::setStyledData(const KPLGenericStylePtr &style, const QString &key)
{
    const auto old = m_styledData.value(key);
    // An unchanged style keeps its representation, so pointers handed out earlier stay the current
    // ones.
    if (old && old->style() == style)
        return;
    if (old)
        old->setUser(nullptr);
    // A null style removes the key instead of storing a null representation, because the
    // destructor calls setUser on the stored values without checking them.
    if (style)
        m_styledData.insert(key, representationFor(style, this));
    else
        m_styledData.remove(key);
}

VRNTextStorage *VRNTextAttachment::textStorage() const
{
    // Null both when there is no user and when the user is some other kind of object.
    return dynamic_cast<VRNTextStorage *>(m_user);
}

KPLObjectPtr VRNTextAttachment::documentModel() const
{
    VRNTextStorage *storage = textStorage();
    return storage ? storage->documentModel() : nullptr;
}

// Not const, because reading the range may refresh the cached index. A cached index of 12 with
// length 5 gives {12, 5}, that is characters 12 to 16.
platform::Range VRNTextAttachment::attachmentRange()
{
    if (!textStorage())
        return {platform::Range::NotFound, 0};
    return {cachedCharIndex(), m_length};
}

// The storage is searched only after the hint has failed, and the result is kept, so repeated
// calls on unchanged text need just the check at one index.
qint64 VRNTextAttachment::cachedCharIndex()
{
    if (!isCachedIndexValid())
        updateCachedCharIndex();
    return m_cachedCharIndex;
}

void VRNTextAttachment::updateCachedCharIndex()
{
    VRNTextStorage *storage = textStorage();
    m_cachedCharIndex =
        storage ? VRNSorvinaCore::characterIndexOfHandledAttachment(storage->contents(), this)
                : platform::Range::NotFound;
}

bool VRNTextAttachment::isCachedIndexValid() const
{
    VRNTextStorage *storage = textStorage();
    // Bounds are tested before the storage is asked for an attribute, since an edit may have left
    // the text shorter than the cached index.
    if (m_cachedCharIndex == platform::Range::NotFound || !storage || m_cachedCharIndex < 0 ||
        m_cachedCharIndex >= storage->length())
        return false;
    // Compares identity, not content: an equal copy sitting at that index does not make the hint
    // valid.
    return platform::objectFromVariant(
               storage->realAttribute(VRNAttachmentAttributeName, m_cachedCharIndex))
               .get() == this;
}

// Checks the bounds but not that this attachment really stands at the index; isCachedIndexValid
// finds that out at the next checked read.
void VRNTextAttachment::setCachedCharIndex(qint64 index)
{
    VRNTextStorage *storage = textStorage();
    PLATFORM_ASSERT(storage != nullptr, QStringLiteral("Text storage is not available"));
    PLATFORM_ASSERT(index >= 0 && index < storage->length(),
                    QStringLiteral("New char index is not within text storage bounds"));
    m_cachedCharIndex = index;
}

// The representation of the main style comes first if there is one, then those of the styled data
// in key order, as QMap iterates sorted.
QList<KPLGenericStyleRepresentationPtr> VRNTextAttachment::usedStyleRepresentations() const
{
    QList<KPLGenericStyleRepresentationPtr> result;
    if (m_styleRep)
        result.append(m_styleRep);
    for (const auto &representation : m_styledData)
        result.append(representation);
    return result;
}

VRNTextAttachmentHandlerProtocol *VRNTextAttachment::attachmentHandler() const
{
    const auto style = std::dynamic_pointer_cast<KPLTextAttachmentStyle>(this->style());
    return style ? style->handler() : nullptr;
}

bool VRNTextAttachment::isEditable() const
{
    // The handler takes a pointer to a non-const object, hence the cast that removes const from
    // this const method.
    VRNTextAttachmentHandlerProtocol *handler = attachmentHandler();
    return handler && handler->isAttachmentEditable(
                          std::const_pointer_cast<platform::Object>(shared_from_this()));
}

bool VRNTextAttachment::needsUpdateForTextStorage(VRNTextStorage *storage, qint64 characterIndex,
                                                  QVariantMap *attributesToChange)
{
    const auto style = std::dynamic_pointer_cast<KPLTextAttachmentStyle>(this->style());
    // Without a handler the answer is false and attributesToChange is left as the caller passed
    // it.
    if (!style || !style->handler())
        return false;
    return style->attachmentNeedsUpdate(shared_from_this(),
                                        storage ? storage->shared_from_this() : nullptr,
                                        characterIndex, attributesToChange);
}

void VRNTextAttachment::restyleForDocument(const KPLObjectPtr &) {}

// Called with any representation that has this attachment as its user, styled data included. Only
// one that carries an attachment style leads to a restyle.
void VRNTextAttachment::styleRepresentationChanged(KPLGenericStyleRepresentation *representation)
{
    if (representation &&
        std::dynamic_pointer_cast<KPLTextAttachmentStyle>(representation->style()))
        restyleForDocument(documentModel());
}

bool VRNTextAttachment::shouldReplaceStyle(KPLGenericStyle *, KPLGenericStyle *replacement)
{
    // Class objects are compared by address, so a replacement of a class derived from
    // KPLTextAttachmentStyle is refused, which a dynamic cast would have let through.
    return replacement && &replacement->objectClass() == &KPLTextAttachmentStyle::staticClass();
}

QString VRNTextAttachment::description() const
{
    // Prints the cached index as it stands, so describing an attachment neither searches the
    // storage nor changes the hint.
    VRNTextStorage *storage = textStorage();
    return QStringLiteral("%1 attachmentHandler:%2 subType:%3 user:%4(%5) charIndex:%6")
        .arg(QString::number(quintptr(this), 16), m_handlerClassName)
        .arg(m_subType)
        .arg(QString::number(quintptr(storage), 16),
             storage ? storage->objectClass().name() : QStringLiteral("nil"))
        .arg(m_cachedCharIndex);
}

void VRNTextAttachment::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    platform::TextAttachment::encodeWithCoder(coder);
    coder.encodeValue(m_attributes, QStringLiteral("attributes"));
    coder.encodeObject(m_styleRep, QStringLiteral("styleRep"));
    QVariantMap styled;
    for (auto it = m_styledData.cbegin(); it != m_styledData.cend(); ++it)
        styled.insert(it.key(), platform::toVariant(it.value()));
    // An empty map is not written at all; initWithCoder takes an absent value as no styled data.
    if (!styled.isEmpty())
        coder.encodeValue(styled, QStringLiteral("styledData"));
    coder.encodeString(m_handlerClassName, QStringLiteral("handler"));
    coder.encodeBool(m_isDynamic, QStringLiteral("isDynamic"));
    coder.encodeInt64(m_length, QStringLiteral("length"));
    coder.encodeInt64(m_subType, QStringLiteral("subType"));
    coder.encodeInt64(m_cachedCharIndex, QStringLiteral("cachedCharIndex"));
}

// Decodes into locals and checks them before assigning any field of this class, so a rejected
// archive leaves those fields as they were. The key names must match those in encodeWithCoder.
bool VRNTextAttachment::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!platform::TextAttachment::initWithCoder(coder))
        return false;
    // Whatever cell and file wrapper the base class has set up give way to the cell without size
    // and to no wrapper.
    setAttachmentCell(std::make_unique<VRNTextAttachmentCell>());
    setFileWrapper(nullptr);
    const QVariant attributes = coder.decodeValue(QStringLiteral("attributes"));
    // An object of another class becomes null in this cast and is then read as an attachment
    // without a style.
    const auto styleRep = std::dynamic_pointer_cast<KPLGenericStyleRepresentation>(
        coder.decodeObject(QStringLiteral("styleRep")));
    const QVariant styled = coder.decodeValue(QStringLiteral("styledData"));
    const QString handler = coder.decodeString(QStringLiteral("handler"));
    const bool dynamic = coder.decodeBool(QStringLiteral("isDynamic"));
    const qint64 length = coder.decodeInt64(QStringLiteral("length"));
    const qint64 subType = coder.decodeInt64(QStringLiteral("subType"));
    const qint64 cached = coder.decodeInt64(QStringLiteral("cachedCharIndex"));
    if (coder.hasFailed())
        return false;
    // Absent maps are accepted, maps of a wrong type are not. A negative length is refused because
    // attachmentRange passes it on as the length of a range.
    if ((attributes.isValid() && attributes.typeId() != QMetaType::QVariantMap) ||
        (styled.isValid() && styled.typeId() != QMetaType::QVariantMap) || length < 0) {
        coder.failWithReason(QStringLiteral("A text attachment of the archive is malformed."));
        return false;
    }
    QMap<QString, KPLGenericStyleRepresentationPtr> styledData;
    const QVariantMap styledMap = styled.toMap();
    for (auto it = styledMap.cbegin(); it != styledMap.cend(); ++it) {
        auto representation =
            platform::objectFromVariant<KPLGenericStyleRepresentation>(it.value());
        // Stricter than for the main style: an entry without a representation fails the whole
        // archive, which keeps null values out of m_styledData.
        if (!representation) {
            coder.failWithReason(
                QStringLiteral("A text attachment of the archive holds styled data of no style."));
            return false;
        }
        styledData.insert(it.key(), representation);
    }
    // The attachment keeps what it decoded; one that would own its own
    // storage (or itself) again fails the archive.
    if (!coder.claimOwnershipOfValue(attributes) || !coder.claimOwnership(styleRep) ||
        !coder.claimOwnershipOfValue(styled))
        return false;
    m_attributes = attributes.toMap();
    m_styleRep = styleRep;
    // The user is set only once nothing can fail any more and the representation is held by a
    // member, since the destructor clears the pointer only on those it finds there.
    if (m_styleRep)
        m_styleRep->setUser(this);
    m_styledData = styledData;
    for (const auto &representation : std::as_const(m_styledData))
        representation->setUser(this);
    m_handlerClassName = handler;
    m_isDynamic = dynamic;
    m_length = length;
    m_subType = subType;
    // Taken over without a range check, because isCachedIndexValid refuses a negative or outdated
    // index and cachedCharIndex then searches.
    m_cachedCharIndex = cached;
    m_user = nullptr;
    return true;
}

std::shared_ptr<VRNTextAttachment> VRNTextAttachment::copyAttachment() const
{
    // Creating through the class object lets a derived attachment copy to its own class; the plain
    // class is the fallback when that yields no VRNTextAttachment.
    auto copy = std::dynamic_pointer_cast<VRNTextAttachment>(objectClass().createInstance());
    if (!copy)
        copy = platform::create<VRNTextAttachment>();
    // A representation is given one user, so the copy gets a new one for the same style, with
    // itself as the user.
    copy->m_styleRep = representationFor(style(), copy.get());
    copy->m_length = m_length;
    copy->m_isDynamic = isDynamic();
    copy->m_attributes = m_attributes;
    copy->m_styledData = m_styledData;
    copy->m_user = m_user;
    // Only a hint for the copy: while the original stands at that index, the identity check in
    // isCachedIndexValid fails and the copy searches for itself.
    copy->m_cachedCharIndex = m_cachedCharIndex;
    copy->m_handlerClassName = m_handlerClassName;
    copy->m_subType = m_subType;
    return copy;
}
