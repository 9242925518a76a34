#include "TestModel.h"

#include "DocumentModel/KPLObjectType/KPLObjectType.h"

#include "Commands/ApplicationCommands.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

namespace modeltests {

PLATFORM_DEFINE_CLASS(TestDoc, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(TestPage, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(TestFrame, [](platform::Class &c) {
    // The key given here is the one used in the change notices and by valueForKey(), so the names
    // have to agree with those in the setters.
    c.setVersion(1);
    c.addProperty(QStringLiteral("x"), &TestFrame::x, &TestFrame::setX);
    c.addProperty(QStringLiteral("label"), &TestFrame::label, &TestFrame::setLabel);
    c.addProperty(QStringLiteral("style"), &TestFrame::style, &TestFrame::setStyle);
})
PLATFORM_DEFINE_CLASS(TestStyle, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("styleName"), &TestStyle::styleName, &TestStyle::setStyleName);
})

std::shared_ptr<TestStyle> TestFrame::style() const
{
    // The cast gives null when nothing is linked or when the linked object is of another class.
    return std::dynamic_pointer_cast<TestStyle>(linkedObjectForKey(QStringLiteral("style")));
}

void TestFrame::setStyle(std::shared_ptr<TestStyle> style)
{
    // The style is a named link and not a member that setValueNotifying could assign, so the pair
    // of notices is sent by hand. The first must come before the link changes, while observers can
    // still read the old style.
    willChangeValueForKey(QStringLiteral("style"));
    overlinkObjectForKey(QStringLiteral("style"), style);
    didChangeValueForKey(QStringLiteral("style"));
}

void TestFrame::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    // Just the two plain members are written here; the style is a named link kept by the base
    // class.
    coder.encodeDouble(m_x, QStringLiteral("x"));
    coder.encodeString(m_label, QStringLiteral("label"));
}

bool TestFrame::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    // Members are assigned directly instead of through the setters, so unarchiving sends no change
    // notices. The keys must match those in encodeWithCoder.
    m_x = coder.decodeDouble(QStringLiteral("x"));
    m_label = coder.decodeString(QStringLiteral("label"));
    // One check after the last read covers both decodes.
    return !coder.hasFailed();
}

void TestStyle::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    coder.encodeString(m_styleName, QStringLiteral("styleName"));
}

bool TestStyle::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    // The same pattern as in TestFrame: base class first, then the member under its encoding key,
    // then a single check for failure.
    m_styleName = coder.decodeString(QStringLiteral("styleName"));
    return !coder.hasFailed();
}
PLATFORM_DEFINE_CLASS(TestColor, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(TestViewNode, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(ListeningOwner, [](platform::Class &) {})

Model makeModel()
{
    Model model;
    model.document = platform::create<TestBaseDocument>();
    model.root = platform::create<TestDoc>();
    // The link is needed in both directions: the root answers baseDocument() from base, and the
    // document finds its root through model.
    model.root->base = model.document;
    model.document->model = model.root;
    return model;
}

} // namespace modeltests

namespace modeltests {

namespace {

struct GraphMatch
{
    // Both directions are needed to detect sharing. If two styles on one side met a single style
    // on the other, the forward map alone would accept both pairs; the backward map already holds
    // the first style and rejects the second.
    QHash<const platform::Object *, const platform::Object *> forward;
    QHash<const platform::Object *, const platform::Object *> backward;
    QString why;

    bool fail(const QString &reason)
    {
        // Keeps the first reason. It answers false so that callers can return its result directly.
        if (why.isEmpty())
            why = reason;
        return false;
    }

    bool values(const QVariant &a, const QVariant &b, const QString &where)
    {
        const int objectType = qMetaTypeId<platform::ObjectPtr>();
        // Objects must be caught before the general comparison at the end, which would not follow
        // the graph. Sending them to objects() applies the same one-to-one rule to them as to
        // sub-objects.
        if (a.userType() == objectType || b.userType() == objectType) {
            if (a.userType() != b.userType())
                return fail(where + QStringLiteral(": object against value"));
            return objects(platform::objectFromVariant(a), platform::objectFromVariant(b), where);
        }
        if (a.userType() == QMetaType::QVariantMap && b.userType() == QMetaType::QVariantMap) {
            const QVariantMap ma = a.toMap(), mb = b.toMap();
            // QVariantMap keeps its keys sorted, so this does not depend on the order of
            // insertion.
            if (ma.keys() != mb.keys())
                return fail(where + QStringLiteral(": keys differ"));
            for (auto it = ma.cbegin(); it != ma.cend(); ++it)
                if (!values(it.value(), mb.value(it.key()), where + QLatin1Char('.') + it.key()))
                    return false;
            return true;
        }
        if (a.userType() == QMetaType::QVariantList && b.userType() == QMetaType::QVariantList) {
            const QVariantList la = a.toList(), lb = b.toList();
            if (la.size() != lb.size())
                return fail(where + QStringLiteral(": lengths differ"));
            // Lists and maps are walked element by element because they may hold objects, which
            // have to be matched and not compared as plain values.
            for (qsizetype i = 0; i < la.size(); ++i)
                if (!values(la[i], lb[i], where + QStringLiteral("[%1]").arg(i)))
                    return false;
            return true;
        }
        if (a != b)
            return fail(where + QStringLiteral(": %1 != %2").arg(a.toString(), b.toString()));
        return true;
    }

    bool objects(const platform::ObjectPtr &a, const platform::ObjectPtr &b, const QString &where)
    {
        // Two nulls match; one null against an object does not.
        if (!a || !b)
            return (!a && !b) || fail(where + QStringLiteral(": null against object"));
        // A pair met before is accepted if each side maps to the other, and is not entered again.
        // If just one side is known, value() gives null for the other and the comparison fails.
        if (forward.contains(a.get()) || backward.contains(b.get())) {
            if (forward.value(a.get()) != b.get() || backward.value(b.get()) != a.get())
                return fail(where + QStringLiteral(": sharing differs"));
            return true;
        }
        // The pair is recorded before its contents are visited. With the frame that links back to
        // the root, recording it afterwards would recurse without end.
        forward.insert(a.get(), b.get());
        backward.insert(b.get(), a.get());
        if (a->className() != b->className())
            return fail(where +
                        QStringLiteral(": %1 against %2").arg(a->className(), b->className()));
        auto *na = dynamic_cast<KPLObject *>(a.get());
        auto *nb = dynamic_cast<KPLObject *>(b.get());
        // Objects outside the KPLObject tree are compared by class name alone.
        if (!na || !nb)
            return true;
        if (!values(na->attributes(), nb->attributes(), where + QStringLiteral("/attributes")))
            return false;
        // The class names are already known to be equal, so the keys of one side serve for both.
        for (const QString &key : a->objectClass().propertyKeys())
            if (!values(a->valueForKey(key), b->valueForKey(key), where + QLatin1Char('.') + key))
                return false;
        if (!objects(na->data(), nb->data(), where + QStringLiteral("/data")))
            return false;
        // Sub-objects are matched by position, so the same objects in another order count as a
        // difference. Named links below are matched by key.
        const KPLObjectList la = na->objects(), lb = nb->objects();
        if (la.size() != lb.size())
            return fail(
                where +
                QStringLiteral(": %1 against %2 sub-objects").arg(la.size()).arg(lb.size()));
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!objects(la[i], lb[i], where + QStringLiteral("/%1").arg(i)))
                return false;
        const auto named = na->namedLinks(), otherNamed = nb->namedLinks();
        if (named.keys() != otherNamed.keys())
            return fail(where + QStringLiteral(": named links differ"));
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            if (!objects(it.value(), otherNamed.value(it.key()),
                         where + QLatin1Char('/') + it.key()))
                return false;
        return true;
    }
};

void collect(const platform::ObjectPtr &object, QSet<const platform::Object *> &seen)
{
    if (!object || seen.contains(object.get()))
        return;
    // Marked before descending, so cycles end and a shared object is counted once.
    seen.insert(object.get());
    if (auto *node = dynamic_cast<KPLObject *>(object.get())) {
        for (const platform::ObjectPtr &sub : node->subobjects())
            collect(sub, seen);
        const QVariantMap attributes = node->attributes();
        // Objects that are direct attribute values are followed; those inside a list or map
        // attribute are not.
        for (const QVariant &value : attributes)
            if (value.userType() == qMetaTypeId<platform::ObjectPtr>())
                collect(platform::objectFromVariant(value), seen);
    }
}

} // namespace

bool sameGraph(const platform::ObjectPtr &a, const platform::ObjectPtr &b, QString *why)
{
    GraphMatch match;
    // The starting text grows into a path. If the first sub-object of the root has number 1 on one
    // side and 2 on the other, the reason reads "root/0/attributes.number: 1 != 2".
    const bool same = match.objects(a, b, QStringLiteral("root"));
    // Written on success too, where it is empty, so a reused string does not keep an old reason.
    if (why)
        *why = match.why;
    return same;
}

int countObjects(const platform::ObjectPtr &root)
{
    QSet<const platform::Object *> seen;
    collect(root, seen);
    return int(seen.size());
}

} // namespace modeltests

namespace modeltests {

StandInModel buildStandInModel(int pages, int framesPerPage, int styles)
{
    StandInModel built;
    built.model = makeModel();
    auto &root = built.model.root;
    // Rounds up so that an odd last style has a colour: 3 styles give 2 colours, styles 0 and 1
    // use colour 0, and style 2 uses colour 1.
    for (int c = 0; c < (styles + 1) / 2; ++c) {
        auto color = platform::create<TestColor>();
        color->setAttribute(QStringLiteral("rgb"), QVariantList{c * 0.1, 0.5, 1.0});
        built.colors.append(color);
    }
    for (int s = 0; s < styles; ++s) {
        auto style = platform::create<TestStyle>();
        style->setStyleName(QStringLiteral("Style %1").arg(s));
        // Two styles share each colour.
        style->linkObject(built.colors[s / 2], QStringLiteral("color"));
        root->linkObject(style, QStringLiteral("style.%1").arg(s));
        built.styles.append(style);
    }
    for (int p = 0; p < pages; ++p) {
        auto page = platform::create<TestPage>();
        page->setAttribute(QStringLiteral("number"), p + 1);
        root->addObject(page);
        for (int f = 0; f < framesPerPage; ++f) {
            auto frame = platform::create<TestFrame>();
            // Gives every frame of a small model its own position: frame 2 on page 1 gets 103.
            frame->setX(p * 100 + f * 1.5);
            frame->setLabel(QStringLiteral("frame %1.%2").arg(p).arg(f));
            // Styles are dealt out in turn across page borders: with 3 frames per page and 2
            // styles, frame 0 of page 1 gets 3 % 2 = 1. The check also prevents a remainder by
            // zero when no styles were asked for.
            if (!built.styles.isEmpty())
                frame->setStyle(std::static_pointer_cast<TestStyle>(
                    built.styles[(p * framesPerPage + f) % built.styles.size()]));
            frame->setAttribute(QStringLiteral("bounds"), QVariantMap{{QStringLiteral("w"), 10 + f},
                                                                      {QStringLiteral("h"), 20}});
            page->addObject(frame);
            built.frames.append(frame);
        }
    }
    // A cycle: the first frame names the root that holds it.
    if (!built.frames.isEmpty())
        built.frames.first()->linkObject(root, QStringLiteral("document"));
    return built;
}

void breakCycles(const KPLObjectPtr &root)
{
    // The link to cut closes the ring root, page, frame, root. The call is made on each node
    // visited, whether or not it has such a link.
    root->enumerateObjectsInSubtree([](const platform::ObjectPtr &object, bool &, bool &) {
        if (auto *node = dynamic_cast<KPLObject *>(object.get()))
            node->unlinkObjectForKey(QStringLiteral("document"));
    });
}

} // namespace modeltests

namespace modeltests {

PLATFORM_DEFINE_CLASS(TestShape, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(TestDocumentView, [](platform::Class &) {})

std::shared_ptr<TestShape> shape(const platform::Rect &bounds)
{
    auto made = platform::create<TestShape>();
    made->m_bounds = bounds;
    return made;
}

std::pair<std::shared_ptr<KPLObjectType>, std::shared_ptr<KPLObjectType>> equalTypeTwins()
{
    // Each call creates a new object from the same two strings, so the twins have equal content
    // but different addresses.
    auto make = [] {
        auto type = platform::create<KPLObjectType>();
        type->initWithTypeHandlerClassName(QStringLiteral("Handler"), QStringLiteral("org.vrn.t"));
        return type;
    };
    return {make(), make()};
}

CommandEntry::CommandEntry(const std::shared_ptr<TestBaseDocument> &document) : m_document(document)
{
    VRNAppKit::CommandEntryHooks hooks;
    // The hook holds the document weakly, so it does not prolong its life; once the document is
    // gone the hook answers null.
    std::weak_ptr<TestBaseDocument> weakDocument = document;
    hooks.currentDocument = [weakDocument] { return platform::ObjectPtr(weakDocument.lock()); };
    VRNAppKit::setCommandEntryHooks(hooks);
    document->undoManager()->setGroupsByEvent(false);
}

CommandEntry::~CommandEntry()
{
    // Installs empty hooks instead of restoring earlier ones, so two entries must not overlap: the
    // first to go would also disconnect the other.
    VRNAppKit::setCommandEntryHooks({});
}

bool CommandEntry::step(const std::function<bool(platform::Error *)> &work)
{
    const platform::UndoManagerPtr undoManager = m_document->undoManager();
    undoManager->beginUndoGrouping();
    platform::Error error;
    const bool done = work(&error);
    // The group is closed whether the work answers true or false, so the next step starts with a
    // new one. The error stays local; callers get just the result.
    undoManager->endUndoGrouping();
    return done;
}

} // namespace modeltests
