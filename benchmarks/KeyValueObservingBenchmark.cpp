// The cost of notifying setters: unobserved (the common case for model
// objects), observed directly, and observed through a key path.
#include "SteadyFigure.h"

#include "Runtime/Object.h"

#include <benchmark/benchmark.h>

namespace {

// Times setCount() in a loop under three conditions that differ in who listens. Counter's setters
// hand the member, the new value and the key to setValueNotifying(), and Sink receives the changes
// when it is registered. Each benchmark builds its objects before its loop, so the setter and what
// it triggers are what is timed.
class Counter : public platform::Object
{
    PLATFORM_OBJECT(Counter, platform::Object)
    int count() const { return m_count; }
    void setCount(int count) { setValueNotifying(m_count, count, key()); }
    std::shared_ptr<Counter> next() const { return m_next; }
    void setNext(const std::shared_ptr<Counter> &next)
    {
        setValueNotifying(m_next, next, QStringLiteral("next"));
    }
    static const QString &key()
    {
        // Built on the first call and returned by reference, so the timed setter makes no new
        // string.
        static const QString k = QStringLiteral("count");
        return k;
    }

private:
    int m_count = 0;
    std::shared_ptr<Counter> m_next;
};

PLATFORM_DEFINE_CLASS(Counter, [](platform::Class &c) {
    // These names have to match the keys the setters notify with and the parts of the path
    // "next.count".
    c.addProperty("count", &Counter::count, &Counter::setCount);
    c.addProperty("next", &Counter::next, &Counter::setNext);
})

class Sink : public platform::KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString &, platform::Object *,
                                const platform::KeyValueChange &change, void *) override
    {
        benchmark::DoNotOptimize(change.newValue);
        ++notices;
    }
    long notices = 0;
};

void UnobservedSetter(benchmark::State &state)
{
    auto counter = platform::create<Counter>();
    int i = 0;
    for (auto _ : state)
        counter->setCount(++i);
    benchmark::DoNotOptimize(counter->count());
}
BENCHMARK(UnobservedSetter)->Apply(steadyFigure);

void ObservedSetter(benchmark::State &state)
{
    auto counter = platform::create<Counter>();
    Sink sink;
    counter->addObserver(&sink, "count",
                         platform::KeyValueObservingOptionNew |
                             platform::KeyValueObservingOptionOld);
    int i = 0;
    for (auto _ : state)
        counter->setCount(++i);
    // The sink was registered by address and lives on the stack, so it is removed before it goes
    // out of scope.
    counter->removeObserver(&sink, "count");
}
BENCHMARK(ObservedSetter)->Apply(steadyFigure);

void ObservedThroughKeyPath(benchmark::State &state)
{
    auto root = platform::create<Counter>();
    auto leaf = platform::create<Counter>();
    // The leaf is linked in before the path is observed, and the loop then changes the leaf, not
    // the observed root.
    root->setNext(leaf);
    Sink sink;
    root->addObserver(&sink, "next.count", platform::KeyValueObservingOptionNew);
    int i = 0;
    for (auto _ : state)
        leaf->setCount(++i);
    root->removeObserver(&sink, "next.count");
}
BENCHMARK(ObservedThroughKeyPath)->Apply(steadyFigure);

} // namespace

BENCHMARK_MAIN();
