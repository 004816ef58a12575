/*
 * Writes edited tags back without ever changing the file in place. It first checks that the track
 * is a plain file of a writable type, that its content matches that type and that its audio can be
 * located. It then copies the file to a hidden temporary beside it and has TagLib write the copy.
 * The copy must keep the same audio and read back as edited. Only then, if the original's stat
 * data is unchanged since the start, is the copy flushed and renamed over it. Each refusal returns
 * a TagWriteStatus, which TagWriteMessage and TagWriteReason turn into user and log text.
 */
#include "media/tag_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "io/text_file_reader.h"
#include "media/audio_payload.h"
#include "media/genre_table.h"
#include "media/id3v2_header.h"
#include "media/tag_bytes.h"
#include "media/tag_reader.h"
#include "media/taglib_tag_reader.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"

namespace lyravox {
namespace {

// WAV, AIFF, DSF, ASF and TTA are read elsewhere but are not offered for writing.
bool Writable(TagFileType type) {
  switch (type) {
    case TagFileType::kMpeg:
    case TagFileType::kFlac:
    case TagFileType::kOgg:
    case TagFileType::kMp4:
    case TagFileType::kApe:
    case TagFileType::kWavPack:
    case TagFileType::kMpc: return true;
    default: return false;
  }
}

// What the first bytes say the file is (after ID3v2 tags); kUnknown when they
// do not tell (MPEG audio has no signature of its own).
TagFileType ContentType(TextFileReader& file) {
  std::vector<uint8_t> b;
  int64_t pos = 0;
  while (ReadBytesAt(file, pos, 10, b) && Id3v2TagSize(b) > 0) pos += static_cast<int64_t>(Id3v2TagSize(b));
  // Content shorter than 12 bytes after the tags is reported as unknown, and an unknown result
  // passes the mismatch check in WriteTagsToFile.
  if (!ReadBytesAt(file, pos, 12, b)) return TagFileType::kUnknown;
  const auto is = [&](size_t at, const char* s) { return std::memcmp(b.data() + at, s, std::strlen(s)) == 0; };
  if (is(0, "fLaC")) return TagFileType::kFlac;
  if (is(0, "MAC ")) return TagFileType::kApe;
  if (is(0, "wvpk")) return TagFileType::kWavPack;
  if (is(0, "MPCK") || is(0, "MP+")) return TagFileType::kMpc;
  if (is(0, "TTA1")) return TagFileType::kTta;
  if (is(0, "OggS")) return TagFileType::kOgg;
  // An MP4 file starts with a box size, so its type name sits at offset 4.
  if (is(4, "ftyp")) return TagFileType::kMp4;
  if (is(0, "RIFF")) return TagFileType::kWav;
  if (is(0, "FORM")) return TagFileType::kAiff;
  if (is(0, "DSD ")) return TagFileType::kDsf;
  // These are the same four bytes as kAsfStart in tag_reader.cpp.
  if (b[0] == 0x30 && b[1] == 0x26 && b[2] == 0xB2 && b[3] == 0x75) return TagFileType::kAsf;
  return TagFileType::kUnknown;
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

TagWriteResult Fail(TagWriteStatus status, std::string detail = {}) {
  TagWriteResult r;
  r.status = status;
  r.detail = std::move(detail);
  return r;
}

// The record of the tag kind a write of the type goes to.
const TrackTags& WrittenRecord(const TagRecords& r, TagFileType type) {
  switch (type) {
    case TagFileType::kMpeg: return r.id3v2;
    case TagFileType::kFlac: return r.flac;
    case TagFileType::kOgg: return r.ogg;
    case TagFileType::kMp4: return r.mp4;
    // APE, WavPack and MPC writes all go to the APE record.
    default: return r.ape;
  }
}

// Whether the copy's tags read back as the edit says: by the program's own
// reader (texts as far as it takes them, FLAC values to 4095 units); MPEG's
// ID3v2 by TagLib, since the MPEG library's record takes no texts from a tag
// without a title, and a user may well write one.
bool ReadsBackAsWritten(const std::u16string& copy, TagFileType type, const TagEdit& e) {
  // MPEG uses TagLib's ID3v2 record only. The other types go through the full reader with its
  // default read order, and the record for the type is picked from the result.
  TrackTags t;
  if (type == TagFileType::kMpeg) {
    TextFileReader file;
    if (!file.Open(copy)) return false;
    TagLibRecords records;
    records.id3v2 = &t;
    if (!ReadTagLibTags(file, type, nullptr, records)) return false;
  } else {
    TrackItem item;
    item.path = copy;
    TagRecords records;
    if (!ReadTagRecords(false, item, nullptr, records)) return false;
    t = WrittenRecord(records, type);
  }
  // Values longer than the limit are compared by their first limit units only. For example, a
  // 5000-unit FLAC title is checked by its first 4095 units.
  const size_t limit = type == TagFileType::kFlac ? 4095 : 32767;
  auto same = [&](const std::optional<std::u16string>& want, std::u16string_view got) {
    // Fields the edit does not set always count as matching.
    return !want || want->substr(0, limit) == got;
  };
  return same(e.title, t.title) && same(e.artist, t.artist) && same(e.album, t.album) &&
         (!e.genre || Id3GenreName(*e.genre) == Id3GenreName(t.genre)) && same(e.comment, t.comment) &&
         (!e.year || *e.year == t.year) && (!e.track || *e.track == t.track_index);
}

// The file's identity, size and nanosecond modification time must all match. A change in any one
// of them counts as the file having been replaced or written since the first check.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Copies the open file in to the open file out, from the start.
bool CopyContent(int in, int out) {
  std::vector<char> buffer(1 << 20);
  if (::lseek(in, 0, SEEK_SET) != 0) return false;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    // Interrupted calls are retried, and partial writes continue from where they stopped. A write
    // that returns 0 is treated as failure so the loop cannot spin forever.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

// A temporary file beside the original that is removed unless it was renamed.
class TemporaryCopy {
 public:
  // Removes the copy unless Replace has cleared path_ after the rename.
  ~TemporaryCopy() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // A copy of the file open at source, with the original's permissions and
  // (where we may) its owner.
  bool Make(const fs::path& original, int source, const struct stat& st, std::string& error) {
    // Hidden, and with the original's extension, by which the copy is read back.
    const std::string ext = original.extension().string();
    // mkstemps is given the extension's length so it replaces only the six X before it. For
    // example, "/m/song.flac" becomes a name like "/m/.song.lyravox-Ab12Cd.flac".
    std::string name = (original.parent_path() / ("." + original.stem().string() + ".lyravox-XXXXXX" + ext)).string();
    const int fd = ::mkstemps(name.data(), static_cast<int>(ext.size()));
    if (fd < 0) {
      error = ErrnoText("create a copy beside the file");
      return false;
    }
    // path_ is set before copying so that a copy which fails part-way is still removed by the
    // destructor.
    path_ = name;
    bool ok = CopyContent(source, fd);
    if (!ok) error = ErrnoText("copy the file");
    // The mask 07777 keeps the permission bits together with the setuid, setgid and sticky bits.
    if (ok && ::fchmod(fd, st.st_mode & 07777) != 0) ok = false, error = ErrnoText("keep the permissions");
    // EPERM is tolerated because only a privileged user may give a file away. In that case the
    // copy stays owned by the writer.
    if (ok && ::fchown(fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) ok = false, error = ErrnoText("keep the owner");
    // A close error is reported only if nothing failed before it, so an earlier error message is
    // kept.
    if (::close(fd) != 0 && ok) ok = false, error = ErrnoText("close the copy");
    return ok;
  }
  const std::string& path() const { return path_; }
  // Flushes the copy and renames it over target.
  bool Replace(const fs::path& target, std::string& error) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    // The copy is reopened by path because Make has already closed it. Its data is flushed before
    // the rename, and a failed flush stops the replacement.
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced || ::rename(path_.c_str(), target.c_str()) != 0) {
      error = ErrnoText("replace the file");
      return false;
    }
    // Cleared once renamed, so the destructor does not unlink the file that now holds the target's
    // name.
    path_.clear();
    // The rename itself on disk.
    if (const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }

 private:
  std::string path_;
};

class OpenFd {
 public:
  // Owns the descriptor and closes it on destruction; a negative value means nothing is open.
  explicit OpenFd(int fd) : fd_(fd) {}
  ~OpenFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool TagWritingOffered(const TrackItem& track) {
  // Archive members and tracks cut by a cue sheet (time_begin >= 0) are never offered. The type is
  // judged by name only here, while WriteTagsToFile also checks the content.
  return track.package.empty() && track.time_begin < 0 && !track.path.empty() &&
         Writable(TagFileTypeOfName(track.path));
}

std::u16string WrittenTagKind(const TrackItem& track) {
  if (!TagWritingOffered(track)) return u"不写入";
  switch (TagFileTypeOfName(track.path)) {
    case TagFileType::kMpeg: return u"ID3v2.4";
    case TagFileType::kFlac:
    case TagFileType::kOgg: return u"Vorbis 注释";
    case TagFileType::kMp4: return u"MP4";
    default: return u"APEv2";
  }
}

TagEdit TagEditFor(const TrackTags& opened, const TrackTags& wanted, const TrackTags& file) {
  TagEdit e;
  auto text = [](std::optional<std::u16string>& to, std::u16string_view was, std::u16string_view want,
                 std::u16string_view have) {
    // A text is written when the wanted value differs from the file's and either the user changed
    // it from what was opened, or the file lacks it while a value is wanted. For example, opened
    // "A", wanted "A", file "" is written, but opened "A", wanted "A", file "B" is not, so the
    // file's "B" stays.
    if (want != have && (want != was || (have.empty() && !want.empty()))) to = std::u16string(want);
  };
  text(e.title, opened.title, wanted.title, file.title);
  text(e.artist, opened.artist, wanted.artist, file.artist);
  text(e.album, opened.album, wanted.album, file.album);
  text(e.genre, opened.genre, wanted.genre, file.genre);
  text(e.comment, opened.comment, wanted.comment, file.comment);
  auto number = [](std::optional<int>& to, int was, int want, int have) {
    // Values of 0 or less are never written, so an edit cannot clear a year or track number.
    if (want > 0 && want != have && (want != was || have == 0)) to = want;
  };
  number(e.year, opened.year, wanted.year, file.year);
  number(e.track, opened.track_index, wanted.track_index, file.track_index);
  return e;
}

TagWriteResult WriteTagsToFile(const TrackItem& track, const TagEdit& edit) {
  if (!track.package.empty()) return Fail(TagWriteStatus::kInArchive);
  if (track.time_begin >= 0) return Fail(TagWriteStatus::kCueTrack);
  if (edit.Empty()) return Fail(TagWriteStatus::kNothingToWrite);
  // A link is followed: the file it names is the one replaced.
  std::error_code ec;
  // canonical resolves links, so the file a link names is replaced and the link itself is left
  // alone.
  const fs::path target = fs::canonical(PathFromU16(track.path), ec);
  struct stat st {};
  if (ec || ::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail(TagWriteStatus::kNotAFile);
  const std::u16string target16 = U16FromPath(target);
  TagFileType type = TagFileType::kUnknown;
  {
    TextFileReader reader;
    if (!reader.Open(target16)) return Fail(TagWriteStatus::kNotAFile);
    type = TagFileTypeOf(target16, reader);
    if (!Writable(type)) return Fail(TagWriteStatus::kUnsupportedType);
    const TagFileType content = ContentType(reader);
    if (content != TagFileType::kUnknown && content != type) return Fail(TagWriteStatus::kTypeMismatch);
    // The audio must be locatable now, because the copy's audio is compared against it after the
    // write.
    if (!FindAudioPayload(reader, type)) return Fail(TagWriteStatus::kAudioUnverified);
  }
  // Read-only is what the file says of itself, also to a user who could
  // override it (root).
  if ((st.st_mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0) return Fail(TagWriteStatus::kReadOnly);
  // Write and search permission on the folder are needed both to create the copy and to rename it.
  if (::access(target.parent_path().c_str(), W_OK | X_OK) != 0) return Fail(TagWriteStatus::kFolderReadOnly);
  const TagLibModule* taglib = TagLibrary();
  if (!taglib) return Fail(TagWriteStatus::kNoTagLib);

  OpenFd source(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat opened {};
  // The opened descriptor must match the earlier stat, so the copy is taken from the very file
  // that was checked.
  if (source.get() < 0 || ::fstat(source.get(), &opened) != 0 || !SameFile(st, opened))
    return Fail(TagWriteStatus::kFileChanged);
  TemporaryCopy copy;
  std::string error;
  if (!copy.Make(target, source.get(), st, error)) {
    // An EACCES or EROFS errno left by the failed step is reported as a folder that cannot be
    // written.
    return Fail(errno == EACCES || errno == EROFS ? TagWriteStatus::kFolderReadOnly : TagWriteStatus::kCopyFailed, error);
  }
  if (!taglib->write(copy.path().c_str(), type, edit, &error)) return Fail(TagWriteStatus::kTagLibRefused, error);
  // Any result other than kSame returns early, and the TemporaryCopy destructor then removes the
  // copy.
  switch (CompareAudioPayload(target16, U16FromPath(copy.path()), type)) {
    case PayloadMatch::kSame: break;
    case PayloadMatch::kDifferent: return Fail(TagWriteStatus::kAudioChanged);
    case PayloadMatch::kUnknown: return Fail(TagWriteStatus::kAudioUnverified, "the written copy could not be checked");
  }
  if (!ReadsBackAsWritten(U16FromPath(copy.path()), type, edit)) return Fail(TagWriteStatus::kReadBackDiffers);
  struct stat now {};
  // A second stat by path just before the rename catches a write to the original, or its
  // replacement, during the work on the copy.
  if (::stat(target.c_str(), &now) != 0 || !SameFile(st, now)) return Fail(TagWriteStatus::kFileChanged);
  if (!copy.Replace(target, error)) return Fail(TagWriteStatus::kReplaceFailed, error);

  TagWriteResult result;
  result.status = TagWriteStatus::kWritten;
  TrackItem back;
  back.path = track.path;
  // Reads the whole merged tags back through the track's own path rather than the canonical one,
  // and returns them to the caller.
  ReadTags(false, back, nullptr);
  result.read_back = back;
  return result;
}

std::u16string TagWriteMessage(const TagWriteResult& r) {
  switch (r.status) {
    case TagWriteStatus::kWritten: return u"标签已写入文件";
    case TagWriteStatus::kNothingToWrite: return u"没有修改，文件未改动";
    case TagWriteStatus::kInArchive: return u"压缩包中的文件不能写回标签";
    case TagWriteStatus::kCueTrack: return u"CUE 分轨的歌曲不能写回标签";
    case TagWriteStatus::kNotAFile: return u"找不到文件，无法写回标签";
    case TagWriteStatus::kReadOnly: return u"文件为只读，无法写回标签";
    case TagWriteStatus::kFolderReadOnly: return u"文件所在的文件夹不可写，无法写回标签";
    case TagWriteStatus::kUnsupportedType: return u"不支持写入此类文件的标签";
    case TagWriteStatus::kTypeMismatch: return u"文件内容与扩展名不符，未写回标签";
    case TagWriteStatus::kNoTagLib: return u"缺少 TagLib，无法写回标签";
    case TagWriteStatus::kCopyFailed: return u"无法复制文件（磁盘已满？），文件未改动";
    case TagWriteStatus::kTagLibRefused: return u"写入标签失败，文件未改动";
    case TagWriteStatus::kAudioUnverified: return u"无法确认音频数据完好，文件未改动";
    case TagWriteStatus::kAudioChanged: return u"写入会改变音频数据，已放弃，文件未改动";
    case TagWriteStatus::kReadBackDiffers: return u"写入的标签读回不一致，已放弃，文件未改动";
    case TagWriteStatus::kFileChanged: return u"文件在写入期间被改动，文件未改动";
    case TagWriteStatus::kReplaceFailed: return u"无法替换原文件，文件未改动";
  }
  // Reached only for a status value outside the cases listed above.
  return {};
}

std::string TagWriteReason(const TagWriteResult& r) {
  std::string line;
  switch (r.status) {
    case TagWriteStatus::kWritten: line = "written"; break;
    case TagWriteStatus::kNothingToWrite: line = "nothing to write"; break;
    case TagWriteStatus::kInArchive: line = "the file is inside an archive"; break;
    case TagWriteStatus::kCueTrack: line = "the track is cut from the file by a cue sheet"; break;
    case TagWriteStatus::kNotAFile: line = "no such file"; break;
    case TagWriteStatus::kReadOnly: line = "the file is read-only"; break;
    case TagWriteStatus::kFolderReadOnly: line = "the file's folder is not writable"; break;
    case TagWriteStatus::kUnsupportedType: line = "tags of this file type are not written"; break;
    case TagWriteStatus::kTypeMismatch: line = "the file's content does not match its extension"; break;
    case TagWriteStatus::kNoTagLib: line = "TagLib is not available"; break;
    case TagWriteStatus::kCopyFailed: line = "the copy could not be made"; break;
    case TagWriteStatus::kTagLibRefused: line = "TagLib could not write the tags"; break;
    case TagWriteStatus::kAudioUnverified: line = "the audio data could not be located"; break;
    case TagWriteStatus::kAudioChanged: line = "writing would change the audio data"; break;
    case TagWriteStatus::kReadBackDiffers: line = "the written tags do not read back as written"; break;
    case TagWriteStatus::kFileChanged: line = "the file changed while it was written"; break;
    case TagWriteStatus::kReplaceFailed: line = "the file could not be replaced"; break;
  }
  // The detail is appended in parentheses, for example "the copy could not be made (copy the file:
  // No space left on device)".
  if (!r.detail.empty()) line += " (" + r.detail + ")";
  return line;
}

}  // namespace lyravox
