// Format over the money values that grids, reports and the XML writers show.
#include "platform/text/Decimal.h"
#include "platform/text/Format.h"

#include <benchmark/benchmark.h>

#include <vector>

using nuv::text::Decimal;
using nuv::text::Format;

namespace {

std::vector<Decimal> moneyValues()
{
    std::vector<Decimal> v;
    for (int i = 0; i < 1000; ++i) {
        // cents from 0.00 to a few million, some negative, some half-way
        const qint64 cents = (static_cast<qint64>(i) * 7919 * 7919) % 500000000 - (i % 10 == 0 ? 250000000 : 0);
        v.push_back(Decimal::fromParts(cents * 10 + (i % 3 == 0 ? 5 : 0), 3));
    }
    return v;
}

void formatMask(benchmark::State &state, const QString &mask)
{
    const std::vector<Decimal> values = moneyValues();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Format(values[i], mask));
        i = (i + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FormatGrouped(benchmark::State &s) { formatMask(s, QStringLiteral("#,##0.00")); }
void BM_FormatCurrency(benchmark::State &s) { formatMask(s, QStringLiteral("$###,###,##0.00")); }
void BM_FormatXmlAmount(benchmark::State &s) { formatMask(s, QStringLiteral("######0.000000")); }
void BM_FormatOptionalDecimals(benchmark::State &s) { formatMask(s, QStringLiteral("####0.00##")); }
void BM_FormatTwoSections(benchmark::State &s)
{
    formatMask(s, QStringLiteral("$#,###,###,###,##0.00; -$#,###,###,###,##0.00"));
}

void BM_DecimalLineAmount(benchmark::State &state)
{
    // quantity x price, discount, 16% tax: the arithmetic of one invoice line
    const Decimal qty = Decimal::fromString(QStringLiteral("3.5")), price = Decimal::fromString(QStringLiteral("1234.567891"));
    const Decimal disc = Decimal::fromString(QStringLiteral("10.25")), rate = Decimal::fromString(QStringLiteral("0.160000"));
    for (auto _ : state) {
        const Decimal base = (qty * price - disc).round(6);
        benchmark::DoNotOptimize((base * rate).round(6));
    }
}

void BM_DecimalParse(benchmark::State &state)
{
    const QString text = QStringLiteral("1234567.891234");
    for (auto _ : state)
        benchmark::DoNotOptimize(Decimal::fromString(text));
}

} // namespace

BENCHMARK(BM_FormatGrouped);
BENCHMARK(BM_FormatCurrency);
BENCHMARK(BM_FormatXmlAmount);
BENCHMARK(BM_FormatOptionalDecimals);
BENCHMARK(BM_FormatTwoSections);
BENCHMARK(BM_DecimalLineAmount);
BENCHMARK(BM_DecimalParse);
BENCHMARK_MAIN();
