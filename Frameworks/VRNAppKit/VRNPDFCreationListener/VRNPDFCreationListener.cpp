/*
 * Stands between a PDF writer and its destination. Bytes given to putBytes go through a syntax
 * reader whose events build a tree of objects on a stack, and an outermost object is written on
 * once it closes. As objects close, hooks collect ICC based colour spaces and spot colour profiles
 * in m_tempData, or tell the delegate. releaseInfo then makes replacements from them and appends
 * an update to the file. beginPDF must come before the first bytes, or they merely pass through.
 * The update's offsets rest on the byte counter, so all output must go through renderBytes.
 */
#include "VRNPDFCreationListener.h"

#include "VRNPDFCreationListenerDelegate.h"
#include "VRNPDFCreationListenerRegistrar.h"
#include "VRNPDFSyntaxReader.h"

#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"

#include "PDF/PDFDataConsumer.h"
#include "PDF/PDFObject.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QSet>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

PLATFORM_DEFINE_CLASS(VRNPDFCreationListener, [](platform::Class &c) { c.setVersion(1); })

using ObjectPtr = VRNPDFObject::ObjectPtr;

namespace {

// The first two keys hold collections for the whole PDF in the listener's m_tempData, a list of
// colour space objects and a map of profile objects. The third marks one object, in that object's
// own temporary data.
const QString iccBasedColorSpacesKey = QStringLiteral("ICCBasedColorSpaces");
const QString iccBasedColorProfilesKey = QStringLiteral("ICCBasedColorProfiles");
const QString maybeProfileKey = QStringLiteral("maybeVRNSpotColorSpaceProfile");

// PDF's white space: NUL, tab, line feed, form feed, carriage return, space.
bool isPDFWhiteSpace(char c)
{
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Whether the bytes equal the word or a beginning of it.
bool matchesPrefixOf(const char *bytes, qsizetype length, const char *word)
{
    const qsizetype wordLength = qsizetype(std::strlen(word));
    // A run longer than the word is refused before memcmp, which so stays inside the word: "tr"
    // matches "true", "trues" does not.
    return length > 0 && length <= wordLength && std::memcmp(bytes, word, size_t(length)) == 0;
}

// The kind of an atomic object, by its bytes.
VRNPDFObjectType atomicTypeOfBytes(const char *bytes, qsizetype length)
{
    const QByteArrayView run(bytes, length);
    // Names are sorted out first because their text may hold a dot or an R, which the tests below
    // would take for a real or a reference. The first byte is read unchecked, so length must be at
    // least 1.
    if (bytes[0] == '/')
        return VRNObjectTypeName;
    if (matchesPrefixOf(bytes, length, "false") || matchesPrefixOf(bytes, length, "true"))
        return VRNObjectTypeBoolean;
    if (matchesPrefixOf(bytes, length, "null"))
        return VRNObjectTypeNull;
    if (run.contains('.'))
        return VRNObjectTypeReal;
    // A reference arrives as one run, such as "12 0 R".
    if (run.contains('R'))
        return VRNObjectTypeReference;
    if (matchesPrefixOf(bytes, length, "startxref"))
        return VRNObjectTypeStartXRef;
    // Whatever matched nothing above counts as an integer, without a look at its digits.
    return VRNObjectTypeInteger;
}

QString profileKey(long number, long generation)
{
    // Object 8 of generation 0 gives "8.0". Profiles are stored under the key made from their own
    // numbers and looked up by the numbers of a reference, so both sides must use this one form.
    return QStringLiteral("%1.%2").arg(number).arg(generation);
}

// The value of a key of a dictionary, taken at key positions only (a value
// equal to the key does not count); null when absent or null.
ObjectPtr valueForName(const VRNPDFObject &dictionary, const QByteArray &name)
{
    const auto objects = dictionary.subObjectsOfType(std::nullopt);
    // Writing the bound as i + 1 < size() drops a last key that has no value and also holds for an
    // empty dictionary, where size() - 1 would wrap round.
    for (size_t i = 0; i + 1 < objects.size(); i += 2)
        if (objects[i]->type() == VRNObjectTypeName && objects[i]->data() == name)
            return objects[i + 1]->type() == VRNObjectTypeNull ? nullptr : objects[i + 1];
    return nullptr;
}

// A name's bytes with its #xx escapes decoded; false for a malformed escape or
// a zero byte.
bool decodeName(const QByteArray &token, QByteArray *out)
{
    QByteArray bytes;
    // Starts at 1 to leave out the slash. For "/A#20B" the escape is met at i = 2, its digits at 3
    // and 4 give 32, a space, and i moves on to 4, so the loop goes on with "B" and the result is
    // "A B".
    for (qsizetype i = 1; i < token.size(); ++i) {
        char c = token[i];
        if (c == '#') {
            // Both digits must be there: in "/A#2" the size is 4 and i + 2 is 4 too, so the name
            // is refused.
            if (i + 2 >= token.size())
                return false;
            bool ok = false;
            const int value = token.mid(i + 1, 2).toInt(&ok, 16);
            if (!ok || value == 0)
                return false;
            c = char(value);
            i += 2;
        }
        bytes.append(c);
    }
    *out = bytes;
    return true;
}

// Accepts a null array and answers false for it, which lets callers pass the result of a failed
// lookup. After false, the output may hold the numbers that came before the bad member.
bool numbersOf(const ObjectPtr &array, std::vector<double> *out)
{
    if (!array || array->type() != VRNObjectTypeArray)
        return false;
    out->clear();
    for (const ObjectPtr &member : array->subObjectsOfType(std::nullopt)) {
        if (member->type() != VRNObjectTypeInteger && member->type() != VRNObjectTypeReal)
            return false;
        const double value = member->doubleRepresentation();
        if (!std::isfinite(value))
            return false;
        out->push_back(value);
    }
    return true;
}

platform::PDFObject numberArray(const std::vector<double> &values)
{
    platform::PDFObject array = platform::PDFObject::array();
    for (double value : values)
        array.append(platform::PDFObject(value));
    return array;
}

} // namespace

// --- the reader's events, turned into the listener's operations

struct VRNPDFCreationListener::ReaderHandler : VRNPDFSyntaxReader::Handler
{
    explicit ReaderHandler(VRNPDFCreationListener &listener) : listener(listener) {}

    // Bytes outside any object build no tree and go straight out.
    void topLevel(const QByteArray &bytes) override { listener.renderBytes(bytes); }
    void beginIndirectObject(const QByteArray &b) override { listener.beginObject(b); }
    void endIndirectObject(const QByteArray &b) override { listener.endObject(b); }
    void beginTrailer(const QByteArray &b) override { listener.beginTrailer(b); }
    void endTrailer(const QByteArray &b) override { listener.endTrailer(b); }
    void beginDictionary(const QByteArray &b) override { listener.beginDictionary(b); }
    void endDictionary(const QByteArray &b) override { listener.endDictionary(b); }
    void beginArray(const QByteArray &b) override { listener.beginArray(b); }
    void endArray(const QByteArray &b) override { listener.endArray(b); }
    void string(const QByteArray &opening, const QByteArray &closing) override
    {
        // A string is a leaf: it is pushed and closed at once, which hangs it under the object
        // that was current before.
        listener.beginString(opening);
        listener.endString(closing);
    }
    void stream(const QByteArray &keyword, const QByteArray &lineEnd, const QByteArray &content,
                const QByteArray &lineEndBefore, const QByteArray &endKeyword) override
    {
        listener.beginStream(keyword);
        // Fetched only after beginStream, which has just made the stream the current object. Its
        // parts are then added in file order, with the line ends apart from the content.
        const ObjectPtr stream = listener.currentObject();
        stream->addSubObject(lineEnd);
        stream->addSubObject(content);
        stream->addSubObject(lineEndBefore);
        listener.endStream(endKeyword);
    }
    void atomic(const QByteArray &bytes) override
    {
        listener.addAtomicPDFObjectFromBytes(bytes.constData(), bytes.size(),
                                             listener.currentObject());
    }
    void whiteSpace(const QByteArray &bytes) override
    {
        // White space is kept in the tree as raw bytes, so that an object can be written just as
        // it came.
        listener.currentObject()->addSubObject(bytes);
    }
    void syntaxError(const QByteArray &unread) override { listener.readerFailed(unread); }

    // The listener owns this handler through m_readerHandler, so the reference stays valid while
    // the handler lives.
    VRNPDFCreationListener &listener;
};

// --- registration and the listeners of single PDFs

VRNPDFCreationListener::VRNPDFCreationListener() = default;
// Stands after ReaderHandler, whose body is given only in this file: deleting one needs the
// complete type.
VRNPDFCreationListener::~VRNPDFCreationListener() = default;

// The class counts in the first call only; later calls get the same listener whatever they pass. A
// null class, or one whose instance is not a VRNPDFCreationListener, leads to a plain listener.
std::shared_ptr<VRNPDFCreationListener>
VRNPDFCreationListener::sharedListener(const platform::Class *cls)
{
    static std::once_flag once;
    static std::shared_ptr<VRNPDFCreationListener> shared;
    std::call_once(once, [cls] {
        if (cls)
            shared = std::dynamic_pointer_cast<VRNPDFCreationListener>(cls->createInstance());
        if (!shared)
            shared = platform::create<VRNPDFCreationListener>();
    });
    return shared;
}

bool VRNPDFCreationListener::registerListener()
{
    VRNPDFCreationListenerRegistrar::shared().registerListener(
        std::static_pointer_cast<VRNPDFCreationListener>(self()));
    return true;
}

bool VRNPDFCreationListener::unregisterListener()
{
    return true;
}

bool VRNPDFCreationListener::hasBeenRegistered() const
{
    return VRNPDFCreationListenerRegistrar::shared().isRegistered();
}

bool VRNPDFCreationListener::isListening() const
{
    return originalDataConsumer() != nullptr || m_activePDFs > 0;
}

void VRNPDFCreationListener::setDelegate(std::shared_ptr<VRNPDFCreationListenerDelegate> delegate)
{
    std::lock_guard lock(m_lock);
    m_delegate = std::move(delegate);
}

std::shared_ptr<VRNPDFCreationListenerDelegate> VRNPDFCreationListener::delegate() const
{
    // The copy lets a hook call the delegate without holding m_lock, and keeps the delegate alive
    // should another thread replace it during the call.
    std::lock_guard lock(m_lock);
    return m_delegate;
}

std::shared_ptr<platform::PDFDataConsumer>
VRNPDFCreationListener::consumerForPDF(std::shared_ptr<platform::PDFDataConsumer> destination,
                                       std::shared_ptr<VRNPDFCreationListener> *pdfListener)
{
    return VRNPDFCreationListenerRegistrar::startPDF(
        std::static_pointer_cast<VRNPDFCreationListener>(self()), std::move(destination),
        pdfListener);
}

void VRNPDFCreationListener::beginPDF(const std::shared_ptr<VRNPDFCreationListener> &maker,
                                      std::shared_ptr<platform::PDFDataConsumer> destination)
{
    // The link back to the maker is weak: a PDF being written does not keep its maker alive, and
    // releaseInfo must cope with the maker being gone.
    m_parent = maker;
    // The delegate is copied now, so one set on the maker later does not reach this PDF.
    setDelegate(maker->delegate());
    setOriginalDataConsumer(std::move(destination));
    // The handler must exist before the reader, which is built on a reference to it.
    m_readerHandler = std::make_unique<ReaderHandler>(*this);
    m_reader = std::make_unique<VRNPDFSyntaxReader>(*m_readerHandler);
}

std::shared_ptr<platform::PDFDataConsumer> VRNPDFCreationListener::originalDataConsumer() const
{
    std::lock_guard lock(m_lock);
    return m_originalDataConsumer;
}

void VRNPDFCreationListener::setOriginalDataConsumer(
    std::shared_ptr<platform::PDFDataConsumer> consumer)
{
    std::lock_guard lock(m_lock);
    m_originalDataConsumer = std::move(consumer);
}

// --- bytes in, bytes out

size_t VRNPDFCreationListener::putBytes(const char *bytes, size_t count)
{
    if (count == 0)
        return 0;
    if (!m_reader) {
        // Not made for a PDF: pass through.
        renderBytes(QByteArray(bytes, qsizetype(count)));
    } else {
        m_reader->feed(bytes, count);
    }
    // An answer of 0 tells the caller that the destination has failed. The bytes that failed may
    // stem from earlier calls, because an object goes out only when it closes. The reader is fed
    // even after a failure.
    return m_failed ? 0 : count;
}

void VRNPDFCreationListener::renderBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const auto destination = originalDataConsumer();
    // After one short write nothing more is sent, so the destination never gets bytes that follow
    // a gap.
    if (destination && !m_failed) {
        const size_t taken = destination->putBytes(bytes.constData(), size_t(bytes.size()));
        if (taken != size_t(bytes.size())) {
            platform::log(QStringLiteral("The destination of the PDF took %1 of %2 bytes at byte "
                                         "%3; the PDF is incomplete and fails.")
                              .arg(taken)
                              .arg(bytes.size())
                              .arg(m_byteCounter));
            m_failed = true;
        }
    }
    // Last byte and counter move on even without a destination or after a failure, so they
    // describe the bytes passed through here rather than those taken. renderAdditionalTrailer
    // needs both: the byte to decide on a line end, the counter for its offsets.
    m_lastByte = bytes.back();
    increaseByteCounterBy(quint64(bytes.size()));
}

void VRNPDFCreationListener::renderObject(const VRNPDFObject &object)
{
    renderBytes(object.data());
}

void VRNPDFCreationListener::renderString(const char *text)
{
    renderBytes(QByteArray(text));
}

void VRNPDFCreationListener::increaseByteCounterBy(quint64 count)
{
    m_byteCounter += count;
}

void VRNPDFCreationListener::readerFailed(const QByteArray &unread)
{
    // What was read of an open object goes out as it came, then the rest; no
    // update is written to a file that could not be read.
    platform::log(QStringLiteral("The PDF being written could not be read; it is passed on "
                                 "unchanged."));
    // Keeps releaseInfo from appending an update.
    m_readerGaveUp = true;
    // An inner object is added to its outer one as soon as it opens, so the front of the stack
    // already holds all that is open, and rendering it alone writes each part once. It must go out
    // before the unread bytes to keep the file's order.
    if (!m_objectStack.empty())
        renderObject(*m_objectStack.front());
    m_objectStack.clear();
    renderBytes(unread);
}

void VRNPDFCreationListener::releaseInfo()
{
    // The reader finishes first, so that events it still raises reach the tree and the byte
    // counter before the replacements and their offsets are worked out.
    if (m_reader)
        m_reader->finish();
    guarded([&] { willRenderReplacements(m_overridingObjects); });
    // An update needs a trailer to copy and a file that was read to its end: with the reader given
    // up or an object still open, nothing is appended.
    if (!m_overridingObjects.empty() && m_currentTrailer && !m_readerGaveUp &&
        m_objectStack.empty())
        renderAdditionalTrailer();
    // Drop the delegate, here and in the listener that gave it (unless
    // another was set there since).
    const auto delegate = this->delegate();
    setDelegate(nullptr);
    if (auto parent = m_parent.lock()) {
        // setDelegate has released this listener's own lock by now, so the two locks are not held
        // together. Comparing under the parent's lock makes the test and the reset one step.
        std::lock_guard lock(parent->m_lock);
        if (parent->m_delegate == delegate)
            parent->m_delegate.reset();
    }
    // Clears what belongs to this PDF's contents. The reader stays until endPDF, and the
    // destination is left set.
    m_byteCounter = 0;
    m_currentTrailer.reset();
    m_objectStack.clear();
    m_overridingObjects.clear();
    m_tempData.clear();
}

void VRNPDFCreationListener::endPDF()
{
    // The reader goes before the handler it refers to. From here on putBytes finds no reader and
    // passes bytes straight through.
    m_reader.reset();
    m_readerHandler.reset();
}

// --- the tree

ObjectPtr VRNPDFCreationListener::currentObject() const
{
    // Null means that no object is open. The end methods pass this answer to the hooks as the
    // container, so hooks must expect null for an outermost object.
    return m_objectStack.empty() ? nullptr : m_objectStack.back();
}

// Needs an open object. Where currentObject() answers null, this logs and raises, as there is no
// type to give.
VRNPDFObjectType VRNPDFCreationListener::currentObjectType() const
{
    if (m_objectStack.empty()) {
        platform::log(QStringLiteral("The PDF creation listener was asked for the type of its "
                                     "current object outside any object."));
        platform::raise(QStringLiteral("No current object available!"),
                        QStringLiteral("The type of the current object was asked for outside "
                                       "any object (at byte %1).")
                            .arg(m_byteCounter));
    }
    return m_objectStack.back()->type();
}

// These values belong to the listener and last until releaseInfo clears them; a value for a single
// object goes into that object's own temporary data.
void VRNPDFCreationListener::setTempObject(const QVariant &value, const QString &key)
{
    m_tempData.insert(key, value);
}

QVariant VRNPDFCreationListener::tempObjectForKey(const QString &key) const
{
    return m_tempData.value(key);
}

void VRNPDFCreationListener::removeTempObjectForKey(const QString &key)
{
    m_tempData.remove(key);
}

void VRNPDFCreationListener::addObjectToStack(const ObjectPtr &object)
{
    PLATFORM_PARAMETER_ASSERT(object != nullptr);
    // The object joins its container on opening, not on closing. That keeps it in its place among
    // the container's other parts and lets readerFailed write an unfinished tree.
    if (!m_objectStack.empty())
        m_objectStack.back()->addSubObject(object);
    m_objectStack.push_back(object);
}

void VRNPDFCreationListener::removeCurrentObjectFromStack()
{
    if (!m_objectStack.empty())
        m_objectStack.pop_back();
}

void VRNPDFCreationListener::addAtomicPDFObjectFromBytes(const char *bytes, qsizetype length,
                                                         const ObjectPtr &object)
{
    // An empty run has to stop here because atomicTypeOfBytes reads the first byte.
    if (!object || length <= 0)
        return;
    object->addSubObject(
        VRNPDFObject::objectWithType(atomicTypeOfBytes(bytes, length), QByteArray(bytes, length)));
}

void VRNPDFCreationListener::beginDictionary(const QByteArray &bytes)
{
    addObjectToStack(VRNPDFObject::objectWithType(VRNObjectTypeDictionary, bytes));
}

void VRNPDFCreationListener::beginArray(const QByteArray &bytes)
{
    addObjectToStack(VRNPDFObject::objectWithType(VRNObjectTypeArray, bytes));
}

void VRNPDFCreationListener::beginObject(const QByteArray &bytes)
{
    addObjectToStack(VRNPDFObject::objectWithType(VRNObjectTypeIndirectObject, bytes));
}

void VRNPDFCreationListener::beginStream(const QByteArray &bytes)
{
    addObjectToStack(VRNPDFObject::objectWithType(VRNObjectTypeStream, bytes));
}

void VRNPDFCreationListener::beginTrailer(const QByteArray &bytes)
{
    addObjectToStack(VRNPDFObject::objectWithType(VRNObjectTypeTrailer, bytes));
}

bool VRNPDFCreationListener::beginString(const QByteArray &bytes)
{
    addObjectToStack(VRNPDFObject::objectWithType(VRNObjectTypeString, bytes));
    return true;
}

// Answers false and leaves the stack alone when the innermost open object is not a string.
bool VRNPDFCreationListener::endString(const QByteArray &bytes)
{
    if (m_objectStack.empty() || m_objectStack.back()->type() != VRNObjectTypeString)
        return false;
    m_objectStack.back()->closeWithData(bytes);
    removeCurrentObjectFromStack();
    return true;
}

void VRNPDFCreationListener::endCurrentObject(const QByteArray &bytes)
{
    // The stack must not be empty here. The local pointer keeps the object alive after it is
    // popped, so that it can still be written.
    const ObjectPtr object = currentObject();
    object->closeWithData(bytes);
    removeCurrentObjectFromStack();
    // Only an outermost object is written, with all it holds. For "7 0 obj << /A 1 >> endobj" the
    // end of the dictionary leaves the indirect object on the stack and writes nothing; "endobj"
    // empties the stack and sends the whole.
    if (m_objectStack.empty())
        renderObject(*object);
}

void VRNPDFCreationListener::endDictionary(const QByteArray &bytes)
{
    // The order matters: the object is fetched before endCurrentObject pops it, and the second
    // currentObject() then gives its container. At this point the container is still open and has
    // not been written.
    const ObjectPtr object = currentObject();
    endCurrentObject(bytes);
    guarded([&] { dictionary(object, currentObject()); });
}

void VRNPDFCreationListener::endArray(const QByteArray &bytes)
{
    // As in endDictionary, the array is fetched before the pop and its container after it.
    const ObjectPtr object = currentObject();
    endCurrentObject(bytes);
    guarded([&] { array(object, currentObject()); });
}

void VRNPDFCreationListener::endStream(const QByteArray &bytes)
{
    // The stream's dictionary has closed before this, so its hook has already run when the
    // stream's hook looks at the container.
    const ObjectPtr object = currentObject();
    endCurrentObject(bytes);
    guarded([&] { stream(object, currentObject()); });
}

void VRNPDFCreationListener::endObject(const QByteArray &bytes)
{
    const ObjectPtr object = currentObject();
    endCurrentObject(bytes);
    // The object's bytes have already left when the hook sees it, so a change can only be made by
    // a replacement in the update at the end. A null answer leaves the object as written.
    guarded([&] {
        if (ObjectPtr replacement = renderedObject(object))
            addReplacementObject(replacement, object);
    });
}

void VRNPDFCreationListener::guarded(const std::function<void()> &hook)
{
    // A hook that fails (an object it cannot read, a delegate's exception)
    // costs its own result, never the PDF on its way out.
    try {
        hook();
    } catch (const std::exception &e) {
        platform::log(QStringLiteral("PDF creation listener: %1").arg(QString::fromUtf8(e.what())));
    }
}

void VRNPDFCreationListener::endTrailer(const QByteArray &bytes)
{
    const ObjectPtr object = currentObject();
    endCurrentObject(bytes);
    // A later trailer takes the place of an earlier one, so the update copies the last trailer
    // read.
    m_currentTrailer = object;
}

void VRNPDFCreationListener::addReplacementObject(const ObjectPtr &replacement,
                                                  const ObjectPtr &object)
{
    PLATFORM_PARAMETER_ASSERT(replacement != nullptr && object != nullptr);
    // Only the types are compared. The object numbers may differ, and renderAdditionalTrailer
    // files a replacement under its own number.
    if (replacement->type() != object->type()) {
        const QString reason =
            QStringLiteral("A replacement of type %1 cannot replace an object of type %2: a "
                           "replacement must be an indirect object, as what it replaces.")
                .arg(replacement->type())
                .arg(object->type());
        platform::log(reason);
        platform::raise(QStringLiteral("Cannot override object"), reason);
    }
    m_overridingObjects.push_back(replacement);
}

// --- hooks

void VRNPDFCreationListener::dictionary(const ObjectPtr &dictionary, const ObjectPtr &container)
{
    // The dictionary of an ICC profile stream has an /N entry, but so do others, such as that of
    // an exponential function. The mark is therefore only a hint, which stream() checks against
    // the data. A marked dictionary is not reported to the delegate.
    if (container && valueForName(*dictionary, "/N")) {
        // Only the presence of the mark counts: a QVariant holding nullptr is still valid, and
        // isValid() is what stream() asks.
        container->setTempObject(QVariant::fromValue(nullptr), maybeProfileKey);
        return;
    }
    if (auto delegate = this->delegate())
        delegate->creationListenerDictionary(*this, dictionary, container);
}

void VRNPDFCreationListener::array(const ObjectPtr &array, const ObjectPtr &container)
{
    if (container) {
        // Looks for a colour space such as [/ICCBased 8 0 R]. The profile may come later in the
        // file, so nothing is decided yet.
        for (const ObjectPtr &member : array->subObjectsOfType(VRNObjectTypeName))
            if (member->data() == "/ICCBased") {
                QVariantList spaces = m_tempData.value(iccBasedColorSpacesKey).toList();
                // The container is kept rather than the array, since an update replaces whole
                // indirect objects. Containers of another type are collected too and dropped in
                // willRenderReplacements.
                spaces.append(platform::toVariant(container));
                m_tempData.insert(iccBasedColorSpacesKey, spaces);
                return;
            }
    }
    if (auto delegate = this->delegate())
        delegate->creationListenerArray(*this, array, container);
}

void VRNPDFCreationListener::stream(const ObjectPtr &stream, const ObjectPtr &container)
{
    if (container && container->type() == VRNObjectTypeIndirectObject &&
        container->tempObjectForKey(maybeProfileKey).isValid()) {
        // A profile stream is compressed by the writer; an unfiltered one is
        // read as it stands.
        const ObjectPtr dictionary = container->firstDictionaryObject();
        // valueForName answers null for an entry whose value is null, so "/Filter null" counts as
        // unfiltered.
        const bool filtered = dictionary && valueForName(*dictionary, "/Filter");
        const QByteArray profile =
            filtered ? stream->uncompressedStreamRepresentation() : stream->streamRepresentation();
        // A null code means the data is no spot colour profile; such a stream goes to the delegate
        // like any other.
        if (!profile.isEmpty() && !VRNSpotColorSpace::pdfCodeOfProfileData(profile).isNull()) {
            QVariantMap profiles = m_tempData.value(iccBasedColorProfilesKey).toMap();
            // The profile of "8 0 obj" is stored under "8.0", the key that "8 0 R" in a colour
            // space leads to.
            profiles.insert(profileKey(container->objectNumber(), container->generationNumber()),
                            platform::toVariant(container));
            m_tempData.insert(iccBasedColorProfilesKey, profiles);
            return;
        }
    }
    if (auto delegate = this->delegate())
        delegate->creationListenerStream(*this, stream, container);
}

ObjectPtr VRNPDFCreationListener::renderedObject(const ObjectPtr &object)
{
    if (auto delegate = this->delegate())
        return delegate->creationListenerRenderedObject(*this, object);
    return nullptr;
}

void VRNPDFCreationListener::willBeginPageWithMediaBox(platform::Rect *mediaBox)
{
    if (auto delegate = this->delegate())
        delegate->creationListenerWillBeginPageWithMediaBox(*this, mediaBox);
}

QByteArray VRNPDFCreationListener::separationCodeForSpace(const ObjectPtr &space,
                                                          const ObjectPtr &profile) const
{
    const ObjectPtr stream = profile->firstStreamObject();
    if (!stream)
        return QByteArray();
    const ObjectPtr dictionary = profile->firstDictionaryObject();
    const bool filtered = dictionary && valueForName(*dictionary, "/Filter");
    const QByteArray data =
        filtered ? stream->uncompressedStreamRepresentation() : stream->streamRepresentation();
    const QString code = VRNSpotColorSpace::pdfCodeOfProfileData(data);
    // No code at all is answered quietly; only a code that is there but not valid is logged below.
    if (code.isEmpty())
        return QByteArray();
    // The code's first character is dropped, and the rest must be exactly one valid array, or the
    // answer is empty.
    const QByteArray separation = separationArrayFromPDFCode(code.mid(1));
    if (separation.isEmpty())
        platform::log(QStringLiteral("The spot colour of object %1 carries no valid separation "
                                     "colour space; it is left as it is.")
                          .arg(space->objectNumber()));
    return separation;
}

void VRNPDFCreationListener::willRenderReplacements(std::vector<ObjectPtr> &replacements)
{
    // Spaces and profiles can be matched only now that the whole file has been read. With "5 0 obj
    // [/ICCBased 8 0 R] endobj" and a spot colour profile in object 8, the list gains a null
    // object 8 and a copy of object 5 that holds the separation array instead.
    const QVariantList spaces = m_tempData.value(iccBasedColorSpacesKey).toList();
    const QVariantMap profiles = m_tempData.value(iccBasedColorProfilesKey).toMap();
    QSet<QString> nulledProfiles;
    for (const QVariant &entry : spaces) {
        // One space that cannot be read costs only its own replacement.
        guarded([&] {
            const auto space = platform::objectFromVariant<VRNPDFObject>(entry);
            // Only a space that is an indirect object of its own can be replaced.
            if (!space || space->type() != VRNObjectTypeIndirectObject)
                return;
            // The last array is the one read here and also the one exchanged below; the two
            // choices must stay the same.
            const auto arrays = space->subObjectsOfType(VRNObjectTypeArray);
            if (arrays.empty())
                return;
            const auto references = arrays.back()->subObjectsOfType(VRNObjectTypeReference);
            if (references.empty())
                return;
            const QString key = profileKey(references.front()->objectNumber(),
                                           references.front()->generationNumber());
            // A reference to a stream that was not recorded as a spot colour profile finds nothing
            // here, which leaves ordinary ICC based spaces untouched.
            const auto profile = platform::objectFromVariant<VRNPDFObject>(profiles.value(key));
            if (!profile)
                return;
            space->objectNumber(); // the update needs it: throws for a broken opening
            // The code is made before anything is added to the list, so a space without a valid
            // code does not cost it its profile.
            const QByteArray code = separationCodeForSpace(space, profile);
            if (code.isEmpty())
                return;
            // Several spaces may share one profile, which needs to be nulled only once.
            if (!nulledProfiles.contains(key)) {
                nulledProfiles.insert(key);
                replacements.push_back(profile->nullCopy());
            }
            // In the copy, the array's place is that of the last array among
            // the direct sub-objects.
            ObjectPtr copy = space->deepCopy();
            const auto &subObjects = copy->subObjects();
            qsizetype place = -1;
            // The index counts raw bytes as well as objects, because removal and insertion work on
            // the full list. If the parts are a line end, the array and a line end, place is 1.
            // The loop does not stop at the first hit, so the last array wins.
            for (size_t i = 0; i < subObjects.size(); ++i)
                if (const auto *object = std::get_if<ObjectPtr>(&subObjects[i]))
                    if ((*object)->type() == VRNObjectTypeArray)
                        place = qsizetype(i);
            // Removing first and inserting at the same index puts the code exactly where the array
            // stood.
            copy->removeSubObjectsInRange(place, 1);
            copy->insertSubObject(code, place);
            replacements.push_back(copy);
        });
    }
    // The delegate comes last and gets the list itself, with the colour replacements already in
    // it.
    if (auto delegate = this->delegate())
        delegate->creationListenerWillRenderReplacements(*this, replacements);
}

// --- the update

void VRNPDFCreationListener::renderAdditionalTrailer()
{
    // The whole update is made before a byte of it is written: a replacement
    // or trailer that cannot be read leaves the file as it was.
    QByteArray update;
    // Kept outside the try block so that m_currentTrailer changes only after the update has been
    // written.
    ObjectPtr trailer;
    try {
        // A later replacement of the same object wins.
        std::vector<ObjectPtr> objects;
        std::map<std::pair<long, long>, size_t> seen;
        for (const ObjectPtr &object : m_overridingObjects) {
            const auto key = std::make_pair(object->objectNumber(), object->generationNumber());
            auto it = seen.find(key);
            if (it != seen.end()) {
                // The newer object takes the older one's place in the list. Replacements of
                // objects 8, 5 and again 8 leave two entries, the second version of 8 and then 5.
                objects[it->second] = object;
            } else {
                seen.emplace(key, objects.size());
                objects.push_back(object);
            }
        }
        // Every part starts on a line of its own: the file's last line may be
        // a comment ("%%EOF") that would swallow what follows it.
        char last = m_lastByte;
        auto endLine = [&] {
            // While the update is empty, the last byte written to the file decides; afterwards the
            // update's own end does.
            if (!isPDFWhiteSpace(update.isEmpty() ? last : update.back()))
                update.append("\r\n");
        };
        endLine();
        std::vector<quint64> offsets;
        for (const ObjectPtr &object : objects) {
            // The offset counts from the start of the file: bytes already out plus those of the
            // update so far. With 1000 bytes written and "\r\n" added in front, the first object
            // lies at 1002. It must be taken before the object is appended.
            offsets.push_back(m_byteCounter + quint64(update.size()));
            object->appendDataTo(update);
            endLine();
        }
        // Taken just before the keyword is appended, since startxref has to point at "xref"
        // itself.
        const quint64 xref = m_byteCounter + quint64(update.size());
        update.append("xref\r\n");
        // One subsection for object 0, the head of the free list (with the
        // highest generation), and one of one entry for each replacement.
        constexpr unsigned freeListHeadGeneration = 65535;
        constexpr unsigned long entriesPerSubsection = 1;
        char line[64];
        std::snprintf(line, sizeof line, "%d %lu\r\n", 0, entriesPerSubsection);
        update.append(line);
        std::snprintf(line, sizeof line, "%010u %05u f\r\n", 0u, freeListHeadGeneration);
        update.append(line);
        // Objects 8 and 5 get the headings "8 1" and "5 1". With a subsection each, their numbers
        // need not follow one another. The loop runs over the same list as the offsets, so index i
        // fits both.
        for (size_t i = 0; i < objects.size(); ++i) {
            std::snprintf(line, sizeof line, "%lu %lu\r\n",
                          static_cast<unsigned long>(objects[i]->objectNumber()),
                          entriesPerSubsection);
            update.append(line);
            // Ten digits, a space, five digits, a space, the letter and a line end of two bytes
            // make the 20 bytes a PDF cross-reference entry must have. Offset 1002 becomes
            // "0000001002 00000 n".
            std::snprintf(line, sizeof line, "%010llu %05u n\r\n",
                          static_cast<unsigned long long>(offsets[i]),
                          static_cast<unsigned>(objects[i]->generationNumber()));
            update.append(line);
        }
        trailer = m_currentTrailer->deepCopy();
        // Read before setStartXRef overwrites it below. As /Prev it leads a reader from the new
        // table to the earlier one, where the objects that were not replaced are listed.
        const unsigned long previous = trailer->startXRef();
        if (ObjectPtr dictionary = trailer->firstDictionaryObject())
            dictionary->setObject(VRNPDFObject::integerObjectWithUnsignedLong(previous),
                                  VRNPDFObject::nameObjectWithName(QStringLiteral("Prev")));
        trailer->setStartXRef(static_cast<unsigned long>(xref));
        trailer->appendDataTo(update);
        endLine();
        // The objects learn their offsets last, after the steps that may throw while the update is
        // built.
        for (size_t i = 0; i < objects.size(); ++i)
            objects[i]->setByteOffset(offsets[i]);
    } catch (const std::exception &e) {
        platform::log(QStringLiteral("The replacements of the PDF cannot be written: %1")
                          .arg(QString::fromUtf8(e.what())));
        return;
    }
    // Written in one piece directly after the bytes counted so far, as the offsets above assume.
    renderBytes(update);
    m_currentTrailer = trailer;
}

// --- spot colour codes

namespace {

// Builds the objects of a piece of PDF syntax from the reader's events.
struct CodeBuilder : VRNPDFSyntaxReader::Handler
{
    std::vector<ObjectPtr> stack;
    // Holds the outermost object once it has closed, and stays null if none did.
    ObjectPtr result;
    // Set by events that a colour space code may not bring, such as a string, a stream or a
    // trailer, and not cleared again. objectOfCode then drops the result.
    bool failed = false;

    void open(VRNPDFObjectType type, const QByteArray &bytes)
    {
        auto object = VRNPDFObject::objectWithType(type, bytes);
        if (!stack.empty())
            stack.back()->addSubObject(object);
        stack.push_back(object);
    }
    void close(const QByteArray &bytes)
    {
        stack.back()->closeWithData(bytes);
        // Inner objects already hang under their containers, so only the last one on the stack is
        // the result.
        if (stack.size() == 1)
            result = stack.back();
        stack.pop_back();
    }
    void topLevel(const QByteArray &bytes) override
    {
        // Outside the wrapped object only white space is accepted; a single other byte makes the
        // code fail.
        for (char c : bytes)
            failed = failed || !isPDFWhiteSpace(c);
    }
    void beginIndirectObject(const QByteArray &b) override { open(VRNObjectTypeIndirectObject, b); }
    void endIndirectObject(const QByteArray &b) override { close(b); }
    void beginTrailer(const QByteArray &) override { failed = true; }
    void endTrailer(const QByteArray &) override { failed = true; }
    void beginDictionary(const QByteArray &b) override { open(VRNObjectTypeDictionary, b); }
    void endDictionary(const QByteArray &b) override { close(b); }
    void beginArray(const QByteArray &b) override { open(VRNObjectTypeArray, b); }
    void endArray(const QByteArray &b) override { close(b); }
    void string(const QByteArray &, const QByteArray &) override { failed = true; }
    void stream(const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &,
                const QByteArray &) override
    {
        failed = true;
    }
    void atomic(const QByteArray &bytes) override
    {
        // A value with no open object around it has nowhere to go and makes the code fail.
        if (stack.empty()) {
            failed = true;
            return;
        }
        stack.back()->addSubObject(VRNPDFObject::objectWithType(
            atomicTypeOfBytes(bytes.constData(), bytes.size()), bytes));
    }
    void whiteSpace(const QByteArray &bytes) override
    {
        if (!stack.empty())
            stack.back()->addSubObject(bytes);
    }
    void syntaxError(const QByteArray &) override { failed = true; }
};

// The one object a code holds, read by the file reader as the content of an
// indirect object; null when the code is not exactly one object.
ObjectPtr objectOfCode(const QString &code)
{
    CodeBuilder builder;
    VRNPDFSyntaxReader reader(builder);
    // The wrapping lets the reader treat the code as an object's content. The line ends keep the
    // code's first and last tokens apart from "obj" and "endobj".
    const QByteArray wrapped = "1 0 obj\n" + code.toUtf8() + "\nendobj\n";
    reader.feed(wrapped.constData(), size_t(wrapped.size()));
    reader.finish();
    if (builder.failed || !builder.result)
        return nullptr;
    const auto contents = builder.result->subObjectsOfType(std::nullopt);
    // White space does not count as an object here, but a second array after the first one would,
    // and gives null.
    return contents.size() == 1 ? contents[0] : nullptr;
}

// The exponential tint function of a separation space, as numbers.
struct TintFunction
{
    // For an input x each output is c0 + x^exponent * (c1 - c0). With c0 0, c1 0.8 and exponent 1,
    // an input of 0.5 gives 0.4.
    std::vector<double> domain, range, c0, c1;
    double exponent = 1;
    // Remembers whether the optional /Range was there, so that it is written again only in that
    // case.
    bool hasRange = false;
};

// Reads a tint function that is an exponential function of one input with
// `components` outputs and nothing else.
bool readTintFunction(const VRNPDFObject &dictionary, size_t components, TintFunction *out)
{
    const auto entries = dictionary.subObjectsOfType(std::nullopt);
    // Keys and values come in pairs, so an odd count means one of them is missing. The check also
    // keeps entries[i + 1] within bounds.
    if (entries.size() % 2 != 0)
        return false;
    std::map<QByteArray, ObjectPtr> function;
    for (size_t i = 0; i < entries.size(); i += 2) {
        // A key given twice is refused rather than letting one of its values win unnoticed.
        if (entries[i]->type() != VRNObjectTypeName || function.count(entries[i]->data()))
            return false;
        function[entries[i]->data()] = entries[i + 1];
    }
    static const QSet<QByteArray> allowed = {"/FunctionType", "/Domain", "/Range", "/N",
                                             "/C0",           "/C1"};
    // The function is later written anew from the known entries alone, so an entry outside this
    // list would be lost; it makes the function fail instead.
    for (const auto &[key, value] : function)
        if (!allowed.contains(key))
            return false;
    // Answers false for a missing entry, for one that is not a number and for a value that is not
    // finite.
    auto number = [&](const char *key, double *value) {
        auto it = function.find(key);
        if (it == function.end() ||
            (it->second->type() != VRNObjectTypeInteger && it->second->type() != VRNObjectTypeReal))
            return false;
        *value = it->second->doubleRepresentation();
        return std::isfinite(*value);
    };
    constexpr double exponentialFunctionType = 2;
    double functionType = 0;
    // For a missing key operator[] yields a null pointer, which numbersOf refuses, so /Domain, /C0
    // and /C1 are all required. /Domain holds the two bounds of the one input; /C0 and /C1 hold
    // one number for each component, such as four for CMYK.
    if (!number("/FunctionType", &functionType) || functionType != exponentialFunctionType ||
        !number("/N", &out->exponent) || !numbersOf(function["/Domain"], &out->domain) ||
        out->domain.size() != 2 || !numbersOf(function["/C0"], &out->c0) ||
        out->c0.size() != components || !numbersOf(function["/C1"], &out->c1) ||
        out->c1.size() != components)
        return false;
    // Asked with count() before operator[] touches the key, because operator[] would insert it.
    out->hasRange = function.count("/Range") > 0;
    // A range has a lower and an upper bound for each output, so CMYK needs eight numbers.
    return !out->hasRange ||
           (numbersOf(function["/Range"], &out->range) && out->range.size() == 2 * components);
}

// Components of the device spaces a separation may fall back on; 0 for others.
size_t deviceSpaceComponents(const QByteArray &name)
{
    return name == "/DeviceGray" ? 1 : name == "/DeviceRGB" ? 3 : name == "/DeviceCMYK" ? 4 : 0;
}

} // namespace

// Takes the code apart, checks each part and builds the array again from the values found, so
// spacing and spelling of the input do not carry over. An empty answer means the code was refused,
// and the caller then leaves the colour space as it is.
QByteArray VRNPDFCreationListener::separationArrayFromPDFCode(const QString &code)
{
    // [/Separation /Ink /DeviceSpace << tint function >>] and nothing else.
    const ObjectPtr array = objectOfCode(code);
    if (!array || array->type() != VRNObjectTypeArray)
        return QByteArray();
    const auto members = array->subObjectsOfType(std::nullopt);
    if (members.size() != 4 || members[0]->data() != "/Separation" ||
        members[1]->type() != VRNObjectTypeName || members[2]->type() != VRNObjectTypeName ||
        members[3]->type() != VRNObjectTypeDictionary)
        return QByteArray();
    QByteArray ink;
    // The ink is decoded to plain bytes because the name is built afresh below: "/Spot#20Red"
    // becomes "Spot Red".
    if (!decodeName(members[1]->data(), &ink) || ink.isEmpty())
        return QByteArray();
    const QByteArray alternate = members[2]->data();
    // The alternate space fixes how many outputs the tint function must have: 4 for /DeviceCMYK,
    // and 0 for a space that is not accepted.
    const size_t components = deviceSpaceComponents(alternate);
    TintFunction function;
    if (components == 0 || !readTintFunction(*members[3], components, &function))
        return QByteArray();

    // Written anew by the PDF writer's rules.
    using platform::PDFObject;
    // The type can be written as a constant, as readTintFunction lets no other type through.
    PDFObject tint = PDFObject::dictionary(
        {{"FunctionType", PDFObject(2)}, {"Domain", numberArray(function.domain)}});
    if (function.hasRange)
        tint.set("Range", numberArray(function.range));
    tint.set("N", PDFObject(function.exponent));
    tint.set("C0", numberArray(function.c0));
    tint.set("C1", numberArray(function.c1));
    // The alternate's name still has its slash from the parsed token, and mid(1) takes it off; the
    // ink lost its slash in decodeName.
    return PDFObject::array({PDFObject::name("Separation"), PDFObject::name(ink),
                             PDFObject::name(alternate.mid(1)), tint})
        .toBytes();
}
