// First use of the process-wide catalogues from many threads at once: the
// company-tree loader and compression workers may be the first to touch
// them.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/Codecs.h"
#include "platform/core/Strings.h"
#include "platform/core/Variant.h"

namespace {

// Has properties of its own, so that the worker threads can be the first to look them up.
class TThreadProbe : public TComponent
{
    DQ_CLASS(TThreadProbe, TComponent)
public:
    using TComponent::TComponent;
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }

private:
    int FWidth = 0;
};

// Runs body(i) on its own thread for each i below count and returns once all have finished, so the
// caller can then read the results without locks. The threads share one body, which must therefore
// bear concurrent calls. An exception leaving it would end the process.
template <typename F>
void OnThreads(int count, F &&body)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int i = 0; i < count; ++i)
        pool.emplace_back([&, i] {
            // Threads started early wait here for the last one; otherwise the first could be done
            // before the others exist and nothing would overlap.
            while (!go.load())
                std::this_thread::yield();
            body(i);
        });
    go.store(true);
    for (std::thread &t : pool)
        t.join();
}

} // namespace

DQ_BEGIN_CLASS(TThreadProbe)
    DQ_PROP_INT("Width", Width, SetWidth, 0);
    // Mode uses the accessors of Width, so both properties read and write the same field.
    DQ_PROP_ENUM("Mode", EnumTypeInfo(QStringLiteral("TThreadProbeMode"),
                                      {QStringLiteral("tpmOff"), QStringLiteral("tpmOn")}),
                 Width, SetWidth, 0);
DQ_END_CLASS

TEST(CoreThreads, CataloguesAndCustomKindsFillOnceFromManyThreads)
{
    constexpr int Threads = 8;
    // One slot per thread, sized beforehand: each thread writes only its own element and no vector
    // grows during the run.
    std::vector<const TPropInfo *> widths(Threads), counts(Threads);
    std::vector<const TTypeInfo *> types(Threads);
    std::vector<TClass> classes(Threads);
    std::vector<std::unique_ptr<TCustomVariantType>> kinds(Threads);
    std::vector<QString> decoded(Threads);
    const QByteArray gbk = UnicodeToGbk(QString::fromUtf8("宋体"));

    OnThreads(Threads, [&](int i) {
        // Property lists are built on first lookup; all threads must see the
        // one list, inherited entries included.
        widths[i] = GetPropInfo(TThreadProbe::StaticClass(), QStringLiteral("WIDTH"));
        counts[i] = GetPropInfo(TStringList::StaticClass(), QStringLiteral("count"));
        types[i] = EnumTypeInfo(QStringLiteral("TThreadShared"), {QStringLiteral("a"), QStringLiteral("b")});
        // The same class is registered by all the threads, so repeated registration has to be
        // harmless.
        RegisterClass(TThreadProbe::StaticClass());
        classes[i] = GetClass(QStringLiteral("tthreadprobe"));
        kinds[i] = std::make_unique<TCustomVariantType>();
        decoded[i] = GbkToUnicode(gbk);
    });

    std::set<VarType> codes;
    for (int i = 0; i < Threads; ++i) {
        ASSERT_NE(widths[i], nullptr);
        // Addresses are compared, so two lists with equal contents would still fail.
        EXPECT_EQ(widths[i], widths[0]);
        ASSERT_NE(counts[i], nullptr);
        EXPECT_EQ(counts[i], counts[0]);
        EXPECT_EQ(types[i], types[0]);
        EXPECT_EQ(classes[i], TThreadProbe::StaticClass());
        codes.insert(kinds[i]->TypeCode());
        // The kinds are still held here, so each code must lead back to the very object that
        // received it.
        EXPECT_EQ(FindCustomVariantType(kinds[i]->TypeCode()), kinds[i].get());
        EXPECT_EQ(decoded[i], QString::fromUtf8("宋体"));
    }
    EXPECT_EQ(codes.size(), size_t(Threads)); // every kind its own code
    // tpmOn is the second name and so has value 1; the lookup ignores case.
    EXPECT_EQ(GetEnumValue(GetPropInfo(TThreadProbe::StaticClass(), QStringLiteral("mode"))->PropType,
                           QStringLiteral("TPMON")),
              1);
    // The class registry outlives this test, so the entry is taken out again.
    UnRegisterClass(TThreadProbe::StaticClass());
}

TEST(CoreThreads, GuardsTakenOnManyThreadsShareOneControlBlock)
{
    // Two blocks for one object would leave some guards reading a freed
    // object as alive.
    constexpr int Threads = 8;
    // One round may miss the short moment in which two threads could each make a block, so the
    // race is repeated on many objects.
    constexpr int Rounds = 300;
    std::vector<std::unique_ptr<TComponent>> targets;
    for (int r = 0; r < Rounds; ++r)
        targets.push_back(std::make_unique<TComponent>());
    // Rows are rounds and columns are threads, so no two threads write to the same guard.
    std::vector<std::vector<TObjectRef<TComponent>>> guards(Rounds, std::vector<TObjectRef<TComponent>>(Threads));
    std::barrier sync(Threads);
    OnThreads(Threads, [&](int i) {
        for (int r = 0; r < Rounds; ++r) {
            sync.arrive_and_wait(); // all threads race for the same fresh object
            guards[r][i] = targets[r].get();
        }
    });
    // The objects die while the guards remain, and from here each guard must read null.
    targets.clear();
    // Counts guards that still report a live object, as one would if its block were not the block
    // its object marked on destruction.
    int split = 0;
    for (const auto &round : guards)
        for (const TObjectRef<TComponent> &g : round)
            if (g.Get() != nullptr)
                ++split;
    EXPECT_EQ(split, 0);
}
