// Archiving and unarchiving 100,000 small objects, on one thread.
#include "SteadyFigure.h"

#include "Foundation/Coding.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Object.h"

#include <benchmark/benchmark.h>

namespace {

// The small object being measured: a string, an integer, a double and a reference to another
// object. Encoding and decoding must use the same key and type for each field, so a change to one
// method needs the same change in the other.
class BenchItem : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(BenchItem, platform::Object)
    QString name;
    qint64 number = 0;
    double ratio = 0;
    platform::ObjectPtr owner; // shared by all items

    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        coder.encodeString(name, "name");
        coder.encodeInt64(number, "number");
        coder.encodeDouble(ratio, "ratio");
        coder.encodeObject(owner, "owner");
    }
    bool initWithCoder(platform::KeyedUnarchiver &coder) override
    {
        name = coder.decodeString("name");
        number = coder.decodeInt64("number");
        ratio = coder.decodeDouble("ratio");
        owner = coder.decodeObject("owner");
        return true;
    }
};

// The root of the archive. Its items are held as variants, so one encodeArray call takes in the
// whole list.
class BenchList : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(BenchList, platform::Object)
    QVariantList items;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        coder.encodeArray(items, "items");
    }
    bool initWithCoder(platform::KeyedUnarchiver &coder) override
    {
        items = coder.decodeArray("items");
        return true;
    }
};

PLATFORM_DEFINE_CLASS(BenchItem, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(BenchList, [](platform::Class &) {})

constexpr int ObjectCount = 100000;

// Builds the same graph on each call: the list, its 100,000 items and one further item that all of
// them refer to as owner, whose own owner stays null.
std::shared_ptr<BenchList> makeList()
{
    auto list = platform::create<BenchList>();
    auto owner = platform::create<BenchItem>();
    owner->name = "owner";
    for (int i = 0; i < ObjectCount; ++i) {
        auto item = platform::create<BenchItem>();
        // Names repeat after a hundred items, while numbers do not: the item at 250 gets "item
        // 50", 250 and 125.0.
        item->name = QStringLiteral("item %1").arg(i % 100);
        item->number = i;
        item->ratio = i * 0.5;
        item->owner = owner;
        list->items.append(platform::toVariant(item));
    }
    return list;
}

void BM_Archive(benchmark::State &state)
{
    // Built ahead of the loop, so that creating the objects is not timed.
    const auto list = makeList();
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray data = platform::KeyedArchiver::archivedData(list);
        size = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    // kIsRate divides the total by the elapsed time: 10 iterations in 2 seconds give 1,000,000 / 2
    // = 500,000 objects/s. The list and the owner are not counted.
    state.counters["objects/s"] = benchmark::Counter(
        double(ObjectCount) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_Archive)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_Unarchive(benchmark::State &state)
{
    const QByteArray data = platform::KeyedArchiver::archivedData(makeList());
    // Both classes are named because the archive holds the list as well as its items.
    const QList<const platform::Class *> allowed{&BenchList::staticClass(),
                                                 &BenchItem::staticClass()};
    for (auto _ : state) {
        platform::Error error;
        // The decoded graph belongs to this iteration, so releasing it is part of the measured
        // time.
        auto root = platform::KeyedUnarchiver::unarchivedObject(data, allowed, &error);
        // The null test comes first, so the size is read only from a decoded root. The cast itself
        // is unchecked and relies on the archive having been made from a BenchList.
        if (!root || std::static_pointer_cast<BenchList>(root)->items.size() != ObjectCount)
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(root.get());
    }
    state.counters["objects/s"] = benchmark::Counter(
        double(ObjectCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Unarchive)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

} // namespace

BENCHMARK_MAIN();
