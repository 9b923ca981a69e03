// Micro-benchmark of the sparse store behind linear forms: our sorted
// SparseVector against Boost uBLAS compressed_vector, on the two operations
// that dominate pivoting and term compilation: accumulating a scaled row into
// another (addTimes) and reading single coefficients (lookups).  Rows have 10
// to 200 entries over 1000 variables, and the two rows of an accumulation
// share about half of their indices.
//
//   addTimes/fresh: copy a row, then accumulate into it (new entries inserted);
//                   "copy" is the cost of the copy alone, to subtract.
//   addTimes/warm:  accumulate +k·u then -k·u into the same row (its pattern
//                   no longer changes: the steady state of a pivoting row).
//   lookup:         64 reads, half of them on stored indices.
//   Normalise:      building one normalised constraint from two affine forms.
#include <benchmark/benchmark.h>

#include <boost/numeric/ublas/vector_sparse.hpp>
#include <random>
#include <vector>

#include "linear/constraints.h"
#include "linear/sparseVector.h"
#include "numbers/fastRationals.h"

namespace ublas = boost::numeric::ublas;

namespace {

const std::size_t kDimension = 1000;

template <class T>
T makeValue(std::mt19937& g);
template <>
double makeValue<double>(std::mt19937& g) {
  return static_cast<double>(static_cast<int>(g() % 19) - 9) + 0.5;
}
template <>
FastRational makeValue<FastRational>(std::mt19937& g) {
  const int n = static_cast<int>(g() % 41) - 20;
  return FastRational(n == 0 ? 1 : n, 1 + g() % 6);
}

// n distinct sorted indices; the first `shared` are taken from `pool`.
std::vector<std::size_t> makeIndices(std::mt19937& g, std::size_t n, const std::vector<std::size_t>& pool,
                                     std::size_t shared) {
  std::vector<char> used(kDimension, 0);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < shared && i < pool.size(); ++i) {
    used[pool[i]] = 1;
    out.push_back(pool[i]);
  }
  while (out.size() < n) {
    const std::size_t i = g() % kDimension;
    if (!used[i]) {
      used[i] = 1;
      out.push_back(i);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

template <class T>
struct Rows {
  std::vector<std::size_t> destIdx, srcIdx, probes;
  std::vector<T> destVal, srcVal;
  T k;
  explicit Rows(std::size_t n) {
    std::mt19937 g(12345 + static_cast<unsigned>(n));
    destIdx = makeIndices(g, n, {}, 0);
    std::vector<std::size_t> pool(destIdx);
    std::shuffle(pool.begin(), pool.end(), g);
    srcIdx = makeIndices(g, n, pool, n / 2);
    for (std::size_t i = 0; i < n; ++i) destVal.push_back(makeValue<T>(g));
    for (std::size_t i = 0; i < n; ++i) srcVal.push_back(makeValue<T>(g));
    k = makeValue<T>(g);
    for (int i = 0; i < 64; ++i) probes.push_back(i % 2 ? destIdx[g() % n] : g() % kDimension);
  }
};

// ---- the candidates, behind one small interface ----

template <class T>
struct OwnStore {
  typedef SparseVector<T> Vec;
  static Vec make(const std::vector<std::size_t>& idx, const std::vector<T>& val) {
    Vec v(kDimension);
    for (std::size_t i = 0; i < idx.size(); ++i) v.push_back(idx[i], val[i]);
    return v;
  }
  static void addTimes(Vec& v, const T& k, const Vec& u) { v.addScaled(k, u); }
  static T read(const Vec& v, std::size_t i) {
    const T* p = v.lookup(i);
    return p ? *p : T();
  }
};

// uBLAS through its element proxy: one binary search (and insertion) per entry.
template <class T>
struct UblasProxy {
  typedef ublas::compressed_vector<T> Vec;
  static Vec make(const std::vector<std::size_t>& idx, const std::vector<T>& val) {
    Vec v(kDimension, idx.size());
    for (std::size_t i = 0; i < idx.size(); ++i) v.push_back(idx[i], val[i]);
    return v;
  }
  static void addTimes(Vec& v, const T& k, const Vec& u) {
    for (typename Vec::const_iterator it = u.begin(); it != u.end(); ++it) {
      const T p = k * *it;
      if (!isZeroValue(p)) v(it.index()) += p;
    }
  }
  static T read(const Vec& v, std::size_t i) { return v(i); }
};

// uBLAS through a vector expression (its own sparse merge).
template <class T>
struct UblasExpr : UblasProxy<T> {
  typedef ublas::compressed_vector<T> Vec;
  static void addTimes(Vec& v, const T& k, const Vec& u) { v += k * u; }
};

template <class S, class T>
void BM_Copy(benchmark::State& state) {
  Rows<T> r(static_cast<std::size_t>(state.range(0)));
  const typename S::Vec dest = S::make(r.destIdx, r.destVal);
  for (auto _ : state) {
    typename S::Vec v(dest);
    benchmark::DoNotOptimize(v);
  }
}

template <class S, class T>
void BM_AddTimesFresh(benchmark::State& state) {
  Rows<T> r(static_cast<std::size_t>(state.range(0)));
  const typename S::Vec dest = S::make(r.destIdx, r.destVal);
  const typename S::Vec src = S::make(r.srcIdx, r.srcVal);
  for (auto _ : state) {
    typename S::Vec v(dest);
    S::addTimes(v, r.k, src);
    benchmark::DoNotOptimize(v);
  }
}

template <class S, class T>
void BM_AddTimesWarm(benchmark::State& state) {
  Rows<T> r(static_cast<std::size_t>(state.range(0)));
  typename S::Vec v = S::make(r.destIdx, r.destVal);
  const typename S::Vec src = S::make(r.srcIdx, r.srcVal);
  const T minusK = -r.k;
  for (auto _ : state) {
    S::addTimes(v, r.k, src);
    S::addTimes(v, minusK, src);
    benchmark::DoNotOptimize(v);
  }
}

template <class S, class T>
void BM_Lookup(benchmark::State& state) {
  Rows<T> r(static_cast<std::size_t>(state.range(0)));
  const typename S::Vec v = S::make(r.destIdx, r.destVal);
  for (auto _ : state) {
    for (std::size_t i : r.probes) benchmark::DoNotOptimize(S::read(v, i));
  }
}

#define HYLRA_SPARSE_BENCH(store, type)                                                \
  BENCHMARK_TEMPLATE(BM_Copy, store<type>, type)->Arg(10)->Arg(50)->Arg(200);          \
  BENCHMARK_TEMPLATE(BM_AddTimesFresh, store<type>, type)->Arg(10)->Arg(50)->Arg(200); \
  BENCHMARK_TEMPLATE(BM_AddTimesWarm, store<type>, type)->Arg(10)->Arg(50)->Arg(200);  \
  BENCHMARK_TEMPLATE(BM_Lookup, store<type>, type)->Arg(10)->Arg(50)->Arg(200);

HYLRA_SPARSE_BENCH(OwnStore, double)
HYLRA_SPARSE_BENCH(UblasProxy, double)
HYLRA_SPARSE_BENCH(UblasExpr, double)
HYLRA_SPARSE_BENCH(OwnStore, FastRational)
HYLRA_SPARSE_BENCH(UblasProxy, FastRational)
HYLRA_SPARSE_BENCH(UblasExpr, FastRational)

// Normalising one atom a <= b of n variables into a LinearConstraint, with
// small rational coefficients (the word path) or with coefficients whose
// common denominator leaves the machine word (the GMP path).
void BM_Normalise(benchmark::State& state, bool big) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const std::vector<std::string> names(n, "v");
  std::mt19937 g(7);
  LinearForm<FastRational> form(names);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned den = big ? 65521u + 2u * static_cast<unsigned>(i) : 1u + g() % 6;
    form.addMonomial(i, FastRational(static_cast<int>(g() % 19) - 9 == 0 ? 1 : static_cast<int>(g() % 19) - 9, den));
  }
  const CompiledExpression a(form, FastRational(3, 7));
  const CompiledExpression b(LinearForm<FastRational>(names), FastRational(5));
  for (auto _ : state) benchmark::DoNotOptimize(LinearConstraint::genComparison(a, LESS_OR_EQUAL, b));
}
BENCHMARK_CAPTURE(BM_Normalise, words, false)->Arg(3)->Arg(10);
BENCHMARK_CAPTURE(BM_Normalise, bignums, true)->Arg(3)->Arg(10);

}  // namespace

BENCHMARK_MAIN();
