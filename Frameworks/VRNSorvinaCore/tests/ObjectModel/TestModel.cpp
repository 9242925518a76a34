#include "TestModel.h"

namespace modeltests {

PLATFORM_DEFINE_CLASS(TestBaseDocument, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(TestDoc, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(TestPage, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(TestFrame, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(TestStyle, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(TestColor, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(TestViewNode, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(ListeningOwner, [](platform::Class &) {})

TestBaseDocument::TestBaseDocument()
    : VRNStandardCommandManager(platform::create<platform::UndoManager>()),
      m_center(std::make_shared<platform::NotificationCenter>()),
      m_lazyCenter(std::make_shared<platform::NotificationCenter>()),
      m_lazyQueue(std::make_unique<platform::NotificationQueue>(m_lazyCenter))
{
}

Model makeModel()
{
    Model model;
    model.document = platform::create<TestBaseDocument>();
    model.root = platform::create<TestDoc>();
    model.root->base = model.document;
    model.document->model = model.root;
    return model;
}

} // namespace modeltests

namespace modeltests {

namespace {

struct GraphMatch
{
    QHash<const platform::Object *, const platform::Object *> forward;
    QHash<const platform::Object *, const platform::Object *> backward;
    QString why;

    bool fail(const QString &reason)
    {
        if (why.isEmpty())
            why = reason;
        return false;
    }

    bool values(const QVariant &a, const QVariant &b, const QString &where)
    {
        const int objectType = qMetaTypeId<platform::ObjectPtr>();
        if (a.userType() == objectType || b.userType() == objectType) {
            if (a.userType() != b.userType())
                return fail(where + QStringLiteral(": object against value"));
            return objects(platform::objectFromVariant(a), platform::objectFromVariant(b), where);
        }
        if (a.userType() == QMetaType::QVariantMap && b.userType() == QMetaType::QVariantMap) {
            const QVariantMap ma = a.toMap(), mb = b.toMap();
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
        if (!a || !b)
            return (!a && !b) || fail(where + QStringLiteral(": null against object"));
        if (forward.contains(a.get()) || backward.contains(b.get())) {
            if (forward.value(a.get()) != b.get() || backward.value(b.get()) != a.get())
                return fail(where + QStringLiteral(": sharing differs"));
            return true;
        }
        forward.insert(a.get(), b.get());
        backward.insert(b.get(), a.get());
        if (a->className() != b->className())
            return fail(where +
                        QStringLiteral(": %1 against %2").arg(a->className(), b->className()));
        auto *na = dynamic_cast<KPLObject *>(a.get());
        auto *nb = dynamic_cast<KPLObject *>(b.get());
        if (!na || !nb)
            return true;
        if (!values(na->attributes(), nb->attributes(), where + QStringLiteral("/attributes")))
            return false;
        if (!objects(na->data(), nb->data(), where + QStringLiteral("/data")))
            return false;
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
    seen.insert(object.get());
    if (auto *node = dynamic_cast<KPLObject *>(object.get())) {
        for (const platform::ObjectPtr &sub : node->subobjects())
            collect(sub, seen);
        const QVariantMap attributes = node->attributes();
        for (const QVariant &value : attributes)
            if (value.userType() == qMetaTypeId<platform::ObjectPtr>())
                collect(platform::objectFromVariant(value), seen);
    }
}

} // namespace

bool sameGraph(const platform::ObjectPtr &a, const platform::ObjectPtr &b, QString *why)
{
    GraphMatch match;
    const bool same = match.objects(a, b, QStringLiteral("root"));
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
