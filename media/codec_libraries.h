/*
 * Declares the function tables for the six codec libraries and the accessors that return them.
 * Each LYRAVOX_*_FUNCTIONS X-macro lists the entry points its library's table is built from. Every
 * list is passed to LYRAVOX_LAZY_TABLE here and to LYRAVOX_LAZY_LOADER in codec_libraries.cpp
 * under the same table name. Callers test an accessor for null before calling through it, as
 * ReadFlacTags does with Flac().
 */
#pragma once
// The codec libraries, opened when a file first needs one (see
// platform/lazy_library.h). Each accessor gives the bound table, or null when
// the library is missing on this system: the format is then not played.
#include <FLAC/stream_decoder.h>
#include <mpc/mpcdec.h>
#include <mpg123.h>
#include <neaacdec.h>
#include <vorbis/vorbisfile.h>
#include <wavpack/wavpack.h>

#include "platform/lazy_library.h"

// Each table is built from its X-macro list, so a library function must be named in the list
// before it can be called through the table.
#define LYRAVOX_MPG123_FUNCTIONS(X)                                                                               \
  X(mpg123_close) X(mpg123_delete) X(mpg123_format) X(mpg123_format_none) X(mpg123_getformat) X(mpg123_getparam2) \
  X(mpg123_id3) X(mpg123_id3_raw) X(mpg123_info2) X(mpg123_init) X(mpg123_length) X(mpg123_meta_check)           \
  X(mpg123_new) X(mpg123_open_handle) X(mpg123_param2) X(mpg123_read) X(mpg123_replace_reader_handle)            \
  X(mpg123_scan) X(mpg123_seek) X(mpg123_set_filesize)
#define LYRAVOX_FLAC_FUNCTIONS(X)                                                                    \
  X(FLAC__stream_decoder_delete) X(FLAC__stream_decoder_finish) X(FLAC__stream_decoder_flush)        \
  X(FLAC__stream_decoder_get_state) X(FLAC__stream_decoder_init_stream) X(FLAC__stream_decoder_new) \
  X(FLAC__stream_decoder_process_single) X(FLAC__stream_decoder_process_until_end_of_metadata)      \
  X(FLAC__stream_decoder_seek_absolute) X(FLAC__stream_decoder_set_md5_checking)                    \
  X(FLAC__stream_decoder_set_metadata_respond)
#define LYRAVOX_VORBISFILE_FUNCTIONS(X)                                                                     \
  X(ov_bitrate_instant) X(ov_clear) X(ov_comment) X(ov_info) X(ov_open_callbacks) X(ov_pcm_seek) X(ov_pcm_total) \
  X(ov_read)
#define LYRAVOX_WAVPACK_FUNCTIONS(X)                                                                         \
  X(WavpackCloseFile) X(WavpackGetAverageBitrate) X(WavpackGetBytesPerSample) X(WavpackGetInstantBitrate)   \
  X(WavpackGetMode) X(WavpackGetNumChannels) X(WavpackGetNumSamples64) X(WavpackGetSampleRate)              \
  X(WavpackOpenFileInputEx64) X(WavpackSeekSample64) X(WavpackUnpackSamples)
#define LYRAVOX_FAAD_FUNCTIONS(X)                                                                       \
  X(NeAACDecAudioSpecificConfig) X(NeAACDecClose) X(NeAACDecDecode) X(NeAACDecGetCurrentConfiguration) \
  X(NeAACDecInit) X(NeAACDecInit2) X(NeAACDecOpen) X(NeAACDecPostSeekReset) X(NeAACDecSetConfiguration)
#define LYRAVOX_MPCDEC_FUNCTIONS(X) \
  X(mpc_demux_decode) X(mpc_demux_exit) X(mpc_demux_get_info) X(mpc_demux_init) X(mpc_demux_seek_sample)

namespace lyravox {

// There is one table type per library, each built from the list of the same name; the accessors
// below return pointers to these types.
LYRAVOX_LAZY_TABLE(Mpg123Api, LYRAVOX_MPG123_FUNCTIONS);
LYRAVOX_LAZY_TABLE(FlacApi, LYRAVOX_FLAC_FUNCTIONS);
LYRAVOX_LAZY_TABLE(VorbisFileApi, LYRAVOX_VORBISFILE_FUNCTIONS);
LYRAVOX_LAZY_TABLE(WavPackApi, LYRAVOX_WAVPACK_FUNCTIONS);
LYRAVOX_LAZY_TABLE(FaadApi, LYRAVOX_FAAD_FUNCTIONS);
LYRAVOX_LAZY_TABLE(MpcDecApi, LYRAVOX_MPCDEC_FUNCTIONS);

const Mpg123Api* Mpg123();
const FlacApi* Flac();
const VorbisFileApi* VorbisFile();
const WavPackApi* WavPack();
const FaadApi* Faad();
const MpcDecApi* MpcDec();

}  // namespace lyravox
