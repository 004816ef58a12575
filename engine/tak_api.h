#pragma once
// The interface of the TAK decoding library that the program carries as the
// resource "TAKDECLIB" and loads at run time: seven functions over a stream
// I/O interface of nine callbacks. Shared by the binding (engine/tak_binding)
// and our implementation of the library (engine/taklib).
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t TtakBool;
typedef int32_t TtakResult;
typedef void* TtakSeekableStreamDecoder;

// Results of tak_SSD_* calls.
#define TAK_RES_OK 0
#define TAK_RES_INVALID 1
#define TAK_RES_IO_ERROR 2
// A damaged frame was read: its samples are silence, decoding goes on.
#define TAK_RES_FRAME_DAMAGED 3

#define TAK_CPU_ANY 7

typedef struct {
  int32_t Cpu;    // allowed CPU features (TAK_CPU_ANY)
  int32_t Flags;  // 0
} TtakSSDOptions;

// The nine stream callbacks, in this order; user is the pointer given at creation.
typedef struct {
  TtakBool (*CanRead)(void* user);
  TtakBool (*CanWrite)(void* user);
  TtakBool (*CanSeek)(void* user);
  TtakBool (*Read)(void* user, void* buffer, int32_t count, int32_t* read_count);
  TtakBool (*Write)(void* user, const void* buffer, int32_t count);
  TtakBool (*Flush)(void* user);
  TtakBool (*Truncate)(void* user);
  TtakBool (*Seek)(void* user, int64_t position);
  TtakBool (*GetLength)(void* user, int64_t* length);
} TtakStreamIoInterface;

typedef void (*TtakSSDDamageCallback)(void* user, void* damage);

typedef struct {
  int32_t Codec;
  int32_t Profile;
  int32_t FrameSizeInSamples;
  int64_t SampleNum;     // total samples (frames of all channels)
  int32_t SampleRate;
  int32_t SampleBits;
  int32_t ChannelNum;
  int32_t BlockSize;     // bytes of one sample frame, all channels
} TtakStreamInfo;

typedef TtakSeekableStreamDecoder (*tak_SSD_Create_FromStream_fn)(const TtakStreamIoInterface* io, void* user,
                                                                  const TtakSSDOptions* options,
                                                                  TtakSSDDamageCallback damage, void* damage_user);
typedef TtakBool (*tak_SSD_Valid_fn)(TtakSeekableStreamDecoder decoder);
typedef TtakResult (*tak_SSD_GetStreamInfo_fn)(TtakSeekableStreamDecoder decoder, TtakStreamInfo* info);
// Decodes up to one frame: at most samples sample frames, interleaved at the
// stream's own width (8-bit unsigned, 16/24-bit signed little-endian).
typedef TtakResult (*tak_SSD_ReadAudio_fn)(TtakSeekableStreamDecoder decoder, void* buffer, int32_t samples,
                                          int32_t* read);
typedef TtakResult (*tak_SSD_Seek_fn)(TtakSeekableStreamDecoder decoder, int64_t sample);
// Bits per second of the frame just read.
typedef int32_t (*tak_SSD_GetCurFrameBitRate_fn)(TtakSeekableStreamDecoder decoder);
typedef void (*tak_SSD_Destroy_fn)(TtakSeekableStreamDecoder decoder);

#ifdef __cplusplus
}
#endif
