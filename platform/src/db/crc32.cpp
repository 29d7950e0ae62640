// CRC-32 (the polynomial of zip and PNG): a drawing is checked whole when it loads and when it
// is saved, so this runs over every byte of the file. Where the processor multiplies without
// carries, 64 bytes a step are folded into the register that way; otherwise, and for short
// runs and the last bytes, eight bytes a step with eight tables.
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "DbCrc32.h"
#include "DbFiles.h"

namespace {

struct Crc32Tables {
  OdUInt32 t[8][256];
  Crc32Tables() {
    for (OdUInt32 i = 0; i < 256; ++i) {
      OdUInt32 c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (OdUInt32 i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

const Crc32Tables& crcTables() {
  static const Crc32Tables tables;
  return tables;
}

OdUInt32 crc32UpdateTables(OdUInt32 reg, const OdUInt8* data, size_t size) {
  const auto& t = crcTables().t;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const OdUInt32 lo = reg ^ (OdUInt32(data[i]) | (OdUInt32(data[i + 1]) << 8) |
                               (OdUInt32(data[i + 2]) << 16) | (OdUInt32(data[i + 3]) << 24));
    reg = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][data[i + 4]] ^ t[2][data[i + 5]] ^ t[1][data[i + 6]] ^ t[0][data[i + 7]];
  }
  for (; i < size; ++i) reg = t[0][(reg ^ data[i]) & 0xFF] ^ (reg >> 8);
  return reg;
}

#if defined(__x86_64__)
// Folding with carry-less multiplication: four 128-bit lanes take 64 bytes a step, are folded
// into one and reduced to the 32-bit register (Barrett). The constants are powers of x modulo
// the bit-reflected polynomial: x^(4*128+32) and x^(4*128-32) for the four lanes, x^(128+32)
// and x^(128-32) for one, x^64 for 64 bits, and the polynomial with its Barrett quotient.
#define VQ_CRC_TARGET __attribute__((target("pclmul,sse4.1")))
VQ_CRC_TARGET inline __m128i crcLoad(const OdUInt8* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}
// a folded forward by the constants k, then the next data added.
VQ_CRC_TARGET inline __m128i crcFold(__m128i a, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(a, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(a, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}
// Takes whole 16-byte blocks, at least four of them.
VQ_CRC_TARGET OdUInt32 crc32FoldBlocks(OdUInt32 reg, const OdUInt8* p, size_t blocks) {
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  __m128i x1 = _mm_xor_si128(crcLoad(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x2 = crcLoad(p + 16), x3 = crcLoad(p + 32), x4 = crcLoad(p + 48);
  p += 64;
  blocks -= 4;
  for (; blocks >= 4; blocks -= 4, p += 64) {
    x1 = crcFold(x1, k1k2, crcLoad(p));
    x2 = crcFold(x2, k1k2, crcLoad(p + 16));
    x3 = crcFold(x3, k1k2, crcLoad(p + 32));
    x4 = crcFold(x4, k1k2, crcLoad(p + 48));
  }
  x1 = crcFold(x1, k3k4, x2);
  x1 = crcFold(x1, k3k4, x3);
  x1 = crcFold(x1, k3k4, x4);
  for (; blocks > 0; --blocks, p += 16) x1 = crcFold(x1, k3k4, crcLoad(p));
  // 128 bits to 64, 64 to 32, then the Barrett reduction to the register.
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x10), _mm_srli_si128(x1, 8));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00),
                     _mm_srli_si128(x1, 4));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
  return static_cast<OdUInt32>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

// Asked once, on first use: static initializers of a shared library may run before the
// processor's features are read.
bool crcFolds() {
  static const bool folds = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  }();
  return folds;
}
#undef VQ_CRC_TARGET
#endif

}  // namespace

OdUInt32 odCrc32Update(OdUInt32 reg, const OdUInt8* data, size_t size) {
#if defined(__x86_64__)
  if (size >= 64 && crcFolds()) {
    const size_t blocks = size / 16;
    reg = crc32FoldBlocks(reg, data, blocks);
    data += blocks * 16;
    size -= blocks * 16;
  }
#endif
  return crc32UpdateTables(reg, data, size);
}

// The CRC is affine in the message, so the change is the CRC, without start value, of delta
// followed by the zeros that stand for the rest of the message.
OdUInt32 odCrc32Changed(OdUInt32 crc, size_t total, size_t offset, const OdUInt8* delta,
                        size_t size) {
  const auto& t0 = crcTables().t[0];
  OdUInt32 reg = odCrc32Update(0, delta, size);
  for (size_t i = offset + size; i < total; ++i) reg = t0[reg & 0xFF] ^ (reg >> 8);
  return crc ^ reg;
}

OdUInt32 odCrc32(const OdUInt8* data, size_t size, OdUInt32 crcBefore) {
  return odCrc32Update(crcBefore ^ 0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu;
}
