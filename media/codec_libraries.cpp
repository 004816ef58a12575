#include "media/codec_libraries.h"

namespace lyravox {

// The sonames are those of the libraries built against (set by the build).
LYRAVOX_LAZY_LOADER(Mpg123Api, LYRAVOX_MPG123_FUNCTIONS, Mpg123, LYRAVOX_SONAME_MPG123, "MP3 files")
LYRAVOX_LAZY_LOADER(FlacApi, LYRAVOX_FLAC_FUNCTIONS, Flac, LYRAVOX_SONAME_FLAC, "FLAC files")
LYRAVOX_LAZY_LOADER(VorbisFileApi, LYRAVOX_VORBISFILE_FUNCTIONS, VorbisFile, LYRAVOX_SONAME_VORBISFILE,
                    "Ogg Vorbis files")
LYRAVOX_LAZY_LOADER(WavPackApi, LYRAVOX_WAVPACK_FUNCTIONS, WavPack, LYRAVOX_SONAME_WAVPACK, "WavPack files")
LYRAVOX_LAZY_LOADER(FaadApi, LYRAVOX_FAAD_FUNCTIONS, Faad, LYRAVOX_SONAME_FAAD, "AAC files")
LYRAVOX_LAZY_LOADER(MpcDecApi, LYRAVOX_MPCDEC_FUNCTIONS, MpcDec, LYRAVOX_SONAME_MPCDEC, "Musepack files")

}  // namespace lyravox
