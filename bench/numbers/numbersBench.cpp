// Add, multiply, compare and the simplex row update r -= a * b on FastRational
// and FastInteger against raw GMP (mpq_t / mpz_t), for word-sized and for big
// values.  GMP's allocator is counted, and each benchmark reports the GMP
// allocations per operation ("allocs/op"), which must be 0 for word values.

#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "numbers/fastRationals.h"

namespace {

// Runs each arithmetic operation on the number classes and on raw GMP with the same operands, so
// that a _Fast benchmark and its _Mpq or _Mpz twin can be set side by side. main installs the
// counting allocator, and the benchmarks then draw on two operand tables built on first use,
// walking them with a wrapping index. This shared counter is never reset: each arithmetic
// benchmark notes it before its loop and reports the growth per iteration. The gcd benchmarks
// stand apart, with operands of their own and no allocation figure.
long gmpAllocations = 0;

void* countingAlloc(size_t n) {
  ++gmpAllocations;
  return std::malloc(n);
}
// The unnamed parameter is the old block size, which GMP passes but realloc does not need. A
// resize counts as one allocation even if the block grows in place.
void* countingRealloc(void* p, size_t, size_t n) {
  ++gmpAllocations;
  return std::realloc(p, n);
}
// Frees leave the counter alone, so it measures allocation traffic, not live memory.
void countingFree(void* p, size_t) { std::free(p); }

const int kValues = 1024;  // operands cycle through this many values

// Random numerator/denominator pairs: small ones (|n| < 1000, d < 1000) or
// big ones (about 100-bit numerators and denominators).
struct Operands {
  // Index i means the same value in fast and gmp, and that value's reduced numerator in fastInt
  // and gmpInt.
  std::vector<FastRational> fast;
  std::vector<FastInteger> fastInt;
  // Owned raw arrays, because mpq_t and mpz_t are C array types and cannot be elements of a
  // std::vector.
  mpq_t* gmp;
  mpz_t* gmpInt;

  // The seeds are fixed, so every run measures the same values.
  explicit Operands(bool big) {
    std::mt19937_64 rng(big ? 7 : 3);
    gmp = new mpq_t[kValues];
    gmpInt = new mpz_t[kValues];
    for (int i = 0; i < kValues; ++i) {
      mpq_init(gmp[i]);
      mpz_init(gmpInt[i]);
      if (big) {
        // With a 64-bit unsigned long, 64 random bits shifted left by 36 give up to 100 bits; the
        // small addend then fills in some of the low bits that the shift left zero.
        mpz_set_ui(mpq_numref(gmp[i]), rng());
        mpz_mul_2exp(mpq_numref(gmp[i]), mpq_numref(gmp[i]), 36);
        mpz_add_ui(mpq_numref(gmp[i]), mpq_numref(gmp[i]), rng() % 1000);
        if (rng() % 2) mpz_neg(mpq_numref(gmp[i]), mpq_numref(gmp[i]));
        // Setting the lowest bit rules out a zero denominator. The 1 added after the shift makes
        // the denominator odd, so reducing the fraction cannot cancel powers of two.
        mpz_set_ui(mpq_denref(gmp[i]), rng() | 1);
        mpz_mul_2exp(mpq_denref(gmp[i]), mpq_denref(gmp[i]), 36);
        mpz_add_ui(mpq_denref(gmp[i]), mpq_denref(gmp[i]), 1);
      } else {
        // The cast to long comes before the subtraction, which would otherwise wrap around in
        // unsigned arithmetic. Remainders 0 to 1998 become numerators -999 to 999, zero included,
        // over denominators 1 to 999.
        mpq_set_si(gmp[i], long(rng() % 1999) - 999, 1 + rng() % 999);
      }
      // GMP's rational functions expect reduced operands. This must also precede the copy of the
      // numerator: 6/4 becomes 3/2, so the integer tables get 3, not 6.
      mpq_canonicalize(gmp[i]);
      mpz_set(gmpInt[i], mpq_numref(gmp[i]));
      fast.push_back(FastRational(FastInteger(mpq_numref(gmp[i]))) / FastRational(FastInteger(mpq_denref(gmp[i]))));
      fastInt.push_back(FastInteger(mpq_numref(gmp[i])));
    }
  }
  // Each element needs its own clear, since delete[] releases only the array and not the limbs the
  // numbers point to.
  ~Operands() {
    for (int i = 0; i < kValues; ++i) {
      mpq_clear(gmp[i]);
      mpz_clear(gmpInt[i]);
    }
    delete[] gmp;
    delete[] gmpInt;
  }
};

Operands& operands(bool big) {
  // Both tables are built on the first call, whichever is asked for. Callers fetch their operands
  // before they note the counter, so this set-up is not charged to any benchmark.
  static Operands small(false), large(true);
  return big ? large : small;
}

// kAvgIterations divides the growth by the iteration count: 2000 allocations over 1000 iterations
// are reported as 2.
void reportAllocations(benchmark::State& state, long before) {
  state.counters["allocs/op"] = benchmark::Counter(double(gmpAllocations - before), benchmark::Counter::kAvgIterations);
}

// ------------------------------------------------------------- rationals

void BM_RationalAdd_Fast(benchmark::State& state) {
  const Operands& ops = operands(state.range(0));
  long before = gmpAllocations;
  int i = 0;
  FastRational r;
  for (auto _ : state) {
    // Resetting r from the table keeps the sums from growing from one iteration to the next.
    r = ops.fast[i];
    r += ops.fast[(i + 1) % kValues];
    benchmark::DoNotOptimize(r);
    // The index wraps at the end of the table, so the last pair is values 1023 and 0.
    i = (i + 1) % kValues;
  }
  reportAllocations(state, before);
}

void BM_RationalAdd_Mpq(benchmark::State& state) {
  const Operands& ops = operands(state.range(0));
  mpq_t r;
  // Initialised before the counter is noted, so only allocations made in the loop are reported.
  mpq_init(r);
  long before = gmpAllocations;
  int i = 0;
  for (auto _ : state) {
    mpq_set(r, ops.gmp[i]);
    mpq_add(r, r, ops.gmp[(i + 1) % kValues]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kValues;
  }
  reportAllocations(state, before);
  mpq_clear(r);
}

void BM_RationalMul_Fast(benchmark::State& state) {
  const Operands& ops = operands(state.range(0));
  long before = gmpAllocations;
  int i = 0;
  for (auto _ : state) {
    // The result is a new object in each iteration, so its construction and destruction are timed
    // too, whereas the GMP twin overwrites one r.
    FastRational r = ops.fast[i] * ops.fast[(i + 1) % kValues];
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kValues;
  }
  reportAllocations(state, before);
}

void BM_RationalMul_Mpq(benchmark::State& state) {
  const Operands& ops = operands(state.range(0));
  mpq_t r;
  mpq_init(r);
  long before = gmpAllocations;
  int i = 0;
  for (auto _ : state) {
    mpq_mul(r, ops.gmp[i], ops.gmp[(i + 1) % kValues]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kValues;
  }
  reportAllocations(state, before);
  mpq_clear(r);
}

void BM_RationalCompare_Fast(benchmark::State& state) {
  const Operands& ops = operands(state.range(0));
  long before = gmpAllocations;
  int i = 0;
  for (auto _ : state) {
    int c = ops.fast[i].compare(ops.fast[(i + 1) % kValues]);
    benchmark::DoNotOptimize(c);
    i = (i + 1) % kValues;
  }
  reportAllocations(state, before);
}

void BM_RationalCompare_Mpq(benchmark::State& state) {
  const Operands& ops = operands(state.range(0));
  long before = gmpAllocations;
  int i = 0;
  for (auto _ : state) {
    int c = mpq_cmp(ops.gmp[i], ops.gmp[(i + 1) % kValues]);
    benchmark::DoNotOptimize(c);
    i = (i + 1) % kValues;
  }
  reportAllocations(state, before);
}

// r -= a * b with r reset to a table value each time: the inner step of a
// row operation in the exact simplex.
void BM_RationalRowUpdate_Fast(benchmark::State& state) {
  const Operands& ops = operands(state.range(0));
  long before = gmpAllocations;
  int i = 0;
  FastRational r;
  for (auto _ : state) {
    r = ops.fast[i];
    // The product is a temporary made anew each time; the GMP twin keeps its t for the whole loop.
    r -= ops.fast[(i + 1) % kValues] * ops.fast[(i + 2) % kValues];
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kValues;
  }
  reportAllocations(state, before);
}

void BM_RationalRowUpdate_Mpq(benchmark::State& state) {
  const Operands& ops = operands(state.range(0));
  mpq_t r, t;
  mpq_init(r);
  mpq_init(t);
  long before = gmpAllocations;
  int i = 0;
  for (auto _ : state) {
    mpq_set(r, ops.gmp[i]);
    // GMP has no combined multiply-and-subtract for rationals, so the product needs a variable of
    // its own.
    mpq_mul(t, ops.gmp[(i + 1) % kValues], ops.gmp[(i + 2) % kValues]);
    mpq_sub(r, r, t);
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kValues;
  }
  reportAllocations(state, before);
  mpq_clear(r);
  mpq_clear(t);
}

// ------------------------------------------------------------- integers

void BM_IntegerAdd_Fast(benchmark::State& state) {
  const Operands& ops = operands(state.range(0));
  long before = gmpAllocations;
  int i = 0;
  FastInteger r;
  for (auto _ : state) {
    r = ops.fastInt[i];
    r += ops.fastInt[(i + 1) % kValues];
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kValues;
  }
  reportAllocations(state, before);
}

void BM_IntegerAdd_Mpz(benchmark::State& state) {
  const Operands& ops = operands(state.range(0));
  mpz_t r;
  mpz_init(r);
  long before = gmpAllocations;
  int i = 0;
  for (auto _ : state) {
    mpz_set(r, ops.gmpInt[i]);
    mpz_add(r, r, ops.gmpInt[(i + 1) % kValues]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kValues;
  }
  reportAllocations(state, before);
  mpz_clear(r);
}

void BM_IntegerMul_Fast(benchmark::State& state) {
  const Operands& ops = operands(state.range(0));
  long before = gmpAllocations;
  int i = 0;
  for (auto _ : state) {
    FastInteger r = ops.fastInt[i] * ops.fastInt[(i + 1) % kValues];
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kValues;
  }
  reportAllocations(state, before);
}

void BM_IntegerMul_Mpz(benchmark::State& state) {
  const Operands& ops = operands(state.range(0));
  mpz_t r;
  mpz_init(r);
  long before = gmpAllocations;
  int i = 0;
  for (auto _ : state) {
    mpz_mul(r, ops.gmpInt[i], ops.gmpInt[(i + 1) % kValues]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) % kValues;
  }
  reportAllocations(state, before);
  mpz_clear(r);
}

// Word gcd: table lookups after Euclid steps, against mpz_gcd_ui.
void BM_WordGcd(benchmark::State& state) {
  std::mt19937 rng(11);
  std::vector<unsigned> v(kValues);
  // Adding 1 keeps zero out: a bound of 256 gives operands from 1 to 256.
  for (unsigned& x : v) x = rng() % unsigned(state.range(0)) + 1;
  int i = 0;
  for (auto _ : state) {
    unsigned g = gcd(v[i], v[(i + 1) % kValues]);
    benchmark::DoNotOptimize(g);
    i = (i + 1) % kValues;
  }
}

void BM_WordGcd_Mpn(benchmark::State& state) {
  // Same generator and seed as in BM_WordGcd, so both benchmarks see the same sequence of
  // operands.
  std::mt19937 rng(11);
  std::vector<mp_limb_t> v(kValues);
  for (mp_limb_t& x : v) x = rng() % unsigned(state.range(0)) + 1;
  int i = 0;
  for (auto _ : state) {
    // mpn_gcd_1 takes its first operand as a pointer to limbs, here a single one, and requires
    // both operands to be non-zero.
    mp_limb_t a = v[i];
    mp_limb_t g = mpn_gcd_1(&a, 1, v[(i + 1) % kValues]);
    benchmark::DoNotOptimize(g);
    i = (i + 1) % kValues;
  }
}

}  // namespace

// Argument 0: word-sized values; 1: big values.
BENCHMARK(BM_RationalAdd_Fast)->Arg(0)->Arg(1);
BENCHMARK(BM_RationalAdd_Mpq)->Arg(0)->Arg(1);
BENCHMARK(BM_RationalMul_Fast)->Arg(0)->Arg(1);
BENCHMARK(BM_RationalMul_Mpq)->Arg(0)->Arg(1);
BENCHMARK(BM_RationalCompare_Fast)->Arg(0)->Arg(1);
BENCHMARK(BM_RationalCompare_Mpq)->Arg(0)->Arg(1);
BENCHMARK(BM_RationalRowUpdate_Fast)->Arg(0)->Arg(1);
BENCHMARK(BM_RationalRowUpdate_Mpq)->Arg(0)->Arg(1);
BENCHMARK(BM_IntegerAdd_Fast)->Arg(0)->Arg(1);
BENCHMARK(BM_IntegerAdd_Mpz)->Arg(0)->Arg(1);
BENCHMARK(BM_IntegerMul_Fast)->Arg(0)->Arg(1);
BENCHMARK(BM_IntegerMul_Mpz)->Arg(0)->Arg(1);
// Argument: bound of the operands (below the table threshold, and word-sized).
BENCHMARK(BM_WordGcd)->Arg(256)->Arg(1 << 30);
BENCHMARK(BM_WordGcd_Mpn)->Arg(256)->Arg(1 << 30);

int main(int argc, char** argv) {
  // Must run before GMP allocates anything, so that every block is allocated, resized and freed by
  // the same set of functions. The operand tables respect this because they are built only when a
  // benchmark first asks for them.
  mp_set_memory_functions(countingAlloc, countingRealloc, countingFree);
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows from argv; anything left over ends the
  // program with status 1 before a benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
