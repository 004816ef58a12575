#pragma once
// Row kernels of the two hot paths (blitting a translucent image, premultiplying a
// canvas). Vector versions give exactly the results of the scalar Mix arithmetic.
#include <cstdint>

namespace lyravox::kernels {

// d = s where a = 255, d = Mix(s, d, InverseAlphaWeight[a]) where 0 < a < 255,
// d unchanged where a = 0.
void BlendRow(uint32_t* dst, const uint32_t* src, int n);
// Each colour channel becomes c * AlphaWeight[a] / 128; alpha keeps.
void PremultiplyRow(uint32_t* row, int n);

// The plain scalar forms, for reference and for the tails.
void BlendRowScalar(uint32_t* dst, const uint32_t* src, int n);
void PremultiplyRowScalar(uint32_t* row, int n);

// Each vector width on its own (BlendRow picks the widest the processor has);
// where the processor lacks one, it runs the next narrower.
void BlendRowSse2(uint32_t* dst, const uint32_t* src, int n);
void PremultiplyRowSse2(uint32_t* row, int n);
void BlendRowAvx2(uint32_t* dst, const uint32_t* src, int n);
void PremultiplyRowAvx2(uint32_t* row, int n);

}  // namespace lyravox::kernels
