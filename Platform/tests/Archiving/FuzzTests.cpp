#include "ArchivedClasses.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/PropertyList.h"
#include "Runtime/Error.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <random>

using archivetest::Node;
using platform::Error;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::PropertyList;
using platform::PropertyListFormat;

namespace {

QList<QByteArray> seeds()
{
    QList<QByteArray> out;
    // Property lists with every kind of object, with 1- and 2-byte references.
    QVariantList big;
    for (int i = 0; i < 300; ++i)
        big.append(QVariantMap{{"i", qint64(i) * 1000003}, {"s", QString("text %1").arg(i % 7)}});
    out.append(PropertyList::write(big, PropertyListFormat::Binary));
    out.append(PropertyList::write(
        QVariantMap{{"s", QString::fromUtf8("\u00e9\u4e16")},
                    {"d", QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)},
                    {"b", QByteArray(20, 'x')},
                    {"r", 1.5},
                    {"n", qint64(-1)},
                    {"l", QVariantList{true, false, QVariantList{QVariantMap()}}},
                    {"u", QVariant::fromValue(platform::PropertyListUID{3})}},
        PropertyListFormat::Binary));
    // Archives of graphs with shared children and cycles.
    for (int size : {3, 40}) {
        auto root = Node::make("root");
        std::shared_ptr<Node> previous = root;
        for (int i = 0; i < size; ++i) {
            auto node = Node::make(QString("n%1").arg(i));
            root->addChild(node);
            node->friendNode = previous;
            previous = node;
        }
        out.append(KeyedArchiver::archivedData(root));
    }
    return out;
}

QByteArray mutate(const QByteArray &seed, std::mt19937 &random)
{
    QByteArray data = seed;
    auto pick = [&](qsizetype n) {
        return qsizetype(random() % quint32(std::max<qsizetype>(n, 1)));
    };
    switch (random() % 5) {
    case 0: // flip a few bytes
        for (int i = 0, n = 1 + int(random() % 4); i < n && !data.isEmpty(); ++i)
            data[pick(data.size())] = char(random());
        break;
    case 1: // truncate
        data.truncate(pick(data.size()));
        break;
    case 2: { // a bogus trailer field (sizes, count, top, table offset)
        if (data.size() < 32)
            break;
        const qsizetype field = data.size() - 32 + 6 + pick(26);
        data[field] = char(random() % 2 ? 0xFF : random());
        break;
    }
    case 3: { // a bogus offset or reference: set a byte in the last third high
        const qsizetype start = data.size() * 2 / 3;
        if (data.size() > start)
            data[start + pick(data.size() - start)] = char(0xF0 | (random() & 0x0F));
        break;
    }
    default: // insert or remove a run of bytes
        if (random() % 2)
            data.insert(pick(data.size()), QByteArray(1 + pick(8), char(random())));
        else if (!data.isEmpty())
            data.remove(pick(data.size()), 1 + pick(8));
    }
    return data;
}

} // namespace

// Mutated lists and archives end in a value or an error: never a crash, a
// hang or a runaway allocation (run under the sanitizers now and then).
TEST(ArchiveFuzz, MutatedInputEndsInAValueOrAnError)
{
    const QList<QByteArray> corpus = seeds();
    std::mt19937 random(20240607);
    QElapsedTimer timer;
    timer.start();
    int values = 0, errors = 0, iterations = 0;
    // At least 500 inputs however slow the build (the sanitizers), more while
    // time allows.
    for (; iterations < 4000 && (iterations < 500 || timer.elapsed() < 4000); ++iterations) {
        const QByteArray data = mutate(corpus[iterations % corpus.size()], random);
        Error error;
        const QVariant value = PropertyList::read(data, nullptr, &error);
        if (value.isValid()) {
            ++values;
        } else {
            ++errors;
            EXPECT_EQ(error.code(), platform::PropertyListReadCorruptError);
        }
        Error archiveError;
        platform::ObjectPtr root = KeyedUnarchiver::unarchivedObject(
            data, {&Node::staticClass(), &archivetest::Values::staticClass()}, &archiveError);
        // Owned children that form a cycle fail the archive, so whatever
        // decodes frees itself (the leak checker of sanitizer builds sees it).
        if (!root) {
            EXPECT_FALSE(archiveError.isNull());
        }
    }
    EXPECT_GT(values, 0);
    EXPECT_GT(errors, 0);
}
