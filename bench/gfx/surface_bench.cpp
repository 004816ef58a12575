// Blit of a translucent 512 x 512 image and Premultiply of an 800 x 600 canvas,
// in megapixels per second, beside pixman's OVER on the same pixels.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "gfx/blend_kernels.h"
#include "gfx/surface.h"

namespace lyravox {
namespace {

// Every pixel translucent (no opaque or clear shortcuts), or a skin-like mix.
Surface MakeSource(int w, int h, bool mixed) {
  Surface s;
  s.Create(w, h, true);
  // A fixed seed gives every run, and each benchmark, the same pixels.
  std::mt19937 rng(11);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Alpha from 1 to 254, never 0 or 255.
      uint32_t a = 1 + rng() % 254;
      if (mixed) {
        int r = static_cast<int>(rng() % 10);
        // For the mixed image 4 of 10 draws become clear, 4 opaque and 2 keep the translucent
        // alpha.
        a = r < 4 ? 0 : r < 8 ? 255 : a;
      }
      // Alpha in the top byte, 24 random colour bits below.
      s.Row(y)[x] = (a << 24) | (rng() & 0xFFFFFF);
    }
  }
  return s;
}

Surface MakeCanvas(int w, int h) {
  Surface d;
  d.Create(w, h, true);
  std::mt19937 rng(5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.Row(y)[x] = rng();
  return d;
}

void SetRate(benchmark::State& state, int w, int h) {
  // Shown as e.g. "1.5G/s": 1500 megapixels per second.
  state.counters["pixels/s"] = benchmark::Counter(w * h, benchmark::Counter::kIsIterationInvariantRate);
}

// The kernels must give exactly the scalar formula; a benchmark of wrong results is worthless.
void CheckExact(const Surface& src, const Surface& dst) {
  // Each row is compared on copies, so neither surface changes; the first mismatch aborts the
  // program before any timing.
  for (int y = 0; y < src.Height(); ++y) {
    std::vector<uint32_t> a(dst.Row(y), dst.Row(y) + dst.Width()), b = a;
    kernels::BlendRow(a.data(), src.Row(y), src.Width());
    kernels::BlendRowScalar(b.data(), src.Row(y), src.Width());
    std::vector<uint32_t> p(src.Row(y), src.Row(y) + src.Width()), q = p;
    kernels::PremultiplyRow(p.data(), src.Width());
    kernels::PremultiplyRowScalar(q.data(), src.Width());
    if (a != b || p != q) {
      std::fprintf(stderr, "vector kernel differs from the formula in row %d\n", y);
      std::abort();
    }
  }
}

void BM_Blit512(benchmark::State& state) {
  const bool mixed = state.range(0) != 0;
  Surface src = MakeSource(512, 512, mixed), dst = MakeCanvas(512, 512);
  CheckExact(src, dst);
  for (auto _ : state) {
    // dst keeps the previous blit's result, so from the second pass on each blit blends onto
    // already blended pixels.
    dst.Blit(src, 0, 0);
    benchmark::DoNotOptimize(dst.Row(0));
    benchmark::ClobberMemory();
  }
  SetRate(state, 512, 512);
}
BENCHMARK(BM_Blit512)->Arg(0)->Arg(1)->ArgName("mixed");

// The same blend with 4-pixel vectors only, for processors without AVX2.
void BM_BlendRowsSse2_512(benchmark::State& state) {
  Surface src = MakeSource(512, 512, false), dst = MakeCanvas(512, 512);
  for (auto _ : state) {
    for (int y = 0; y < 512; ++y) kernels::BlendRowSse2(dst.Row(y), src.Row(y), 512);
    benchmark::ClobberMemory();
  }
  SetRate(state, 512, 512);
}
BENCHMARK(BM_BlendRowsSse2_512);

void BM_PixmanOver512(benchmark::State& state) {
  const bool mixed = state.range(0) != 0;
  Surface src = MakeSource(512, 512, mixed), dst = MakeCanvas(512, 512);
  src.Premultiply();  // pixman's a8r8g8b8 is premultiplied
  // pixman wraps the Surface rows in place with the Surface's row step as stride, so the Surfaces
  // must outlive both images, which are released before returning.
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 512, 512, src.Row(0), src.RowStep());
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, 512, 512, dst.Row(0), dst.RowStep());
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, 512, 512);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  SetRate(state, 512, 512);
}
BENCHMARK(BM_PixmanOver512)->Arg(0)->Arg(1)->ArgName("mixed");

void BM_Premultiply800x600(benchmark::State& state) {
  Surface canvas = MakeSource(800, 600, false), work = canvas;
  for (auto _ : state) {
    state.PauseTiming();
    // The untimed restore makes every pass premultiply the original pixels rather than ones
    // already premultiplied.
    work.Assign(canvas);
    state.ResumeTiming();
    work.Premultiply();
    benchmark::ClobberMemory();
  }
  SetRate(state, 800, 600);
}
BENCHMARK(BM_Premultiply800x600);

void BM_PixmanOver800x600(benchmark::State& state) {
  Surface src = MakeSource(800, 600, false), dst = MakeCanvas(800, 600);
  src.Premultiply();
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 800, 600, src.Row(0), src.RowStep());
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, 800, 600, dst.Row(0), dst.RowStep());
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, 800, 600);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  SetRate(state, 800, 600);
}
BENCHMARK(BM_PixmanOver800x600);

}  // namespace
}  // namespace lyravox

BENCHMARK_MAIN();
