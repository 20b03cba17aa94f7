#include "common/CpuFeatures.h"

#include <QtTest>

// The flags that pick the wide scans and conversions come from the C
// library's record of the processor; the compiler's own query asks the
// processor itself. Where they disagree, a wide way would run where the
// processor faults on it, or the baseline where it need not.
class TestCpuFeatures : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithTheCompilersQuery_data();
    void agreesWithTheCompilersQuery();
};

void TestCpuFeatures::agreesWithTheCompilersQuery_data()
{
#if defined(__x86_64__) && defined(__GNUC__)
    QTest::addColumn<bool>("ours");
    QTest::addColumn<bool>("compilers");
    __builtin_cpu_init();
    QTest::newRow("AVX2") << CpuHasAvx2 << bool(__builtin_cpu_supports("avx2"));
    QTest::newRow("AVX-512 BW") << CpuHasAvx512Bw << bool(__builtin_cpu_supports("avx512bw"));
    QTest::newRow("AVX-512 VBMI2 with VL and BMI2")
        << CpuHasAvx512Vbmi2
        << bool(__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")
                && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2"));
#endif
}

void TestCpuFeatures::agreesWithTheCompilersQuery()
{
#if defined(__x86_64__) && defined(__GNUC__)
    QFETCH(bool, ours);
    QFETCH(bool, compilers);
    QCOMPARE(ours, compilers);
#else
    QSKIP("no processor features are asked for on this architecture");
#endif
}

QTEST_GUILESS_MAIN(TestCpuFeatures)
#include "tst_cpufeatures.moc"
