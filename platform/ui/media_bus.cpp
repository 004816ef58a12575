/*
 * Publishes the player on D-Bus as an MPRIS2 service plus a now-playing signal, bridging Qt's
 * D-Bus adaptors to the program's plain MediaState and MediaBusCallbacks. MediaBus owns an Impl
 * that is the shared MediaBusCore: the constructor connects, hangs the root and player adaptors on
 * one MprisObject, registers it and asks for the service name without waiting. Property reads
 * answer from the stored state, while incoming method calls and property writes go to callbacks,
 * and a missing callback ignores them. Update, SetSupportedMimeTypes, EmitSeeked and
 * SendNowPlaying push changes out as signals, each only once connected is set.
 */
#include "platform/ui/media_bus.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "platform/ui/gui_application.h"

namespace lyravox {

namespace {

// The exported object and every signal except NowPlaying use this path; the interface names below
// must match the adaptors' Q_CLASSINFO strings.
constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
constexpr char kRootInterface[] = "org.mpris.MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
// NowPlaying is sent from a path of its own, where no object is registered.
constexpr char kNowPlayingPath[] = "/org/lyravox/NowPlaying";
constexpr char kNowPlayingInterface[] = "org.lyravox.NowPlaying1";

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString ToQString(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The first failure of the process is told once; later ones are the same story.
void SayUnavailableOnce(const char* why) {
  // exchange returns the previous value, so only the first caller, from any thread, prints.
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  std::fprintf(stderr, "LyraVox: media controls over D-Bus are not available (%s)\n", why);
}

// D-Bus's object path: "/" or "/" followed by non-empty runs of [A-Za-z0-9_]
// joined by "/".
bool IsObjectPath(std::string_view path) {
  // For example "/org/x_1" passes, while "/a//b" fails at the second slash, "/a/" fails because it
  // ends on a slash, and "/a-b" fails at the hyphen.
  if (path.empty() || path[0] != '/') return false;
  if (path.size() == 1) return true;
  char last = '/';
  for (char c : path.substr(1)) {
    const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    // A slash is accepted only right after a word character, which rules out empty runs.
    if (!word && !(c == '/' && last != '/')) return false;
    last = c;
  }
  return last != '/';
}

QVariantMap MetadataOf(const MediaState& s) {
  QVariantMap m;
  // An id that is no object path could not be sent at all: no track then.
  if (s.track_id.empty() || !IsObjectPath(s.track_id)) {
    // The no-track id stands alone in the map: title, length and the other fields are left out
    // even when set.
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(kNoTrackId))));
    return m;
  }
  // D-Bus needs the id typed as an object path rather than a string, hence QDBusObjectPath.
  m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(ToQString(s.track_id))));
  if (s.length_us >= 0) m.insert(QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong{s.length_us}));
  // The title is sent even when empty, unlike artist, album and art URL.
  m.insert(QStringLiteral("xesam:title"), ToQString(s.title));
  // xesam:artist is a list of strings, so the single artist goes in a one-element list.
  if (!s.artist.empty()) m.insert(QStringLiteral("xesam:artist"), QStringList{ToQString(s.artist)});
  if (!s.album.empty()) m.insert(QStringLiteral("xesam:album"), ToQString(s.album));
  if (!s.art_url.empty()) m.insert(QStringLiteral("mpris:artUrl"), ToQString(s.art_url));
  return m;
}

// Compares exactly the fields MetadataOf reads, so Update resends Metadata only when one of them
// changed.
bool SameMetadata(const MediaState& a, const MediaState& b) {
  return a.track_id == b.track_id && a.length_us == b.length_us && a.title == b.title && a.artist == b.artist &&
         a.album == b.album && a.art_url == b.art_url;
}

}  // namespace

std::string_view PlaybackStatusName(PlaybackStatus status) {
  switch (status) {
    case PlaybackStatus::kPlaying: return "Playing";
    case PlaybackStatus::kPaused: return "Paused";
    // kStopped and any value outside the enum both give "Stopped".
    case PlaybackStatus::kStopped: break;
  }
  return "Stopped";
}

std::string_view LoopStatusName(LoopStatus loop) {
  switch (loop) {
    case LoopStatus::kPlaylist: return "Playlist";
    case LoopStatus::kTrack: return "Track";
    case LoopStatus::kNone: break;
  }
  return "None";
}

bool ParseLoopStatus(std::string_view name, LoopStatus* loop) {
  // Each mode's name is tried in turn, so parsing is exact and case-sensitive: "playlist" is
  // refused and loop is left untouched.
  for (LoopStatus l : {LoopStatus::kNone, LoopStatus::kPlaylist, LoopStatus::kTrack}) {
    if (name == LoopStatusName(l)) {
      *loop = l;
      return true;
    }
  }
  return false;
}

// What the adaptors share with the service.
struct MediaBusCore {
  MediaBusCallbacks callbacks;
  // Starts as an unconnected, unnamed connection and is replaced in the constructor once Qt is up.
  QDBusConnection connection{QString()};
  QString private_name;  // the connection's name when it is not the session bus
  QObject* object = nullptr;  // carries the two adaptors
  // Set only after the object is registered; every sender of signals checks it.
  bool connected = false;
  // Set only when the RequestName answer arrives in the event loop, so it stays false until then.
  bool owned = false;
  // The last state given to Update; the adaptors answer their property reads from it.
  MediaState state;
  QStringList mime_types;

  // Nothing is sent before registration or for an empty change set.
  void EmitChanged(const char* interface, const QVariantMap& changed) {
    if (!connected || changed.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // PropertiesChanged carries the interface, the changed values and a list of invalidated names,
    // left empty because every change travels with its value.
    signal << QString::fromLatin1(interface) << changed << QStringList();
    connection.send(signal);
  }
};

struct MediaBus::Impl : MediaBusCore {};

// The object the adaptors hang on. Qt keeps the context of a call delivered to
// an adaptor in the adaptor's parent, so error replies are sent from here.
class MprisObject : public QObject, protected QDBusContext {
  Q_OBJECT

 public:
  // Answers the call being delivered with an error (outside a call: nothing).
  void Refuse(const QString& text) {
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, text);
  }
};

// org.mpris.MediaPlayer2: the program as a whole.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

 public:
  // impl is borrowed: the destructor deletes the object, and the adaptor with it as a child,
  // before Impl itself goes.
  MprisRootAdaptor(QObject* parent, MediaBusCore* impl) : QDBusAbstractAdaptor(parent), impl_(impl) {}

  bool CanQuit() const { return true; }
  bool CanRaise() const { return true; }
  bool HasTrackList() const { return false; }
  QString Identity() const { return QStringLiteral("LyraVox"); }
  QString DesktopEntry() const { return QStringLiteral("lyravox"); }
  QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
  // Read on each Get, so it reflects the last SetSupportedMimeTypes.
  QStringList SupportedMimeTypes() const { return impl_->mime_types; }

 public Q_SLOTS:
  void Raise() {
    if (impl_->callbacks.raise) impl_->callbacks.raise();
  }
  void Quit() {
    if (impl_->callbacks.quit) impl_->callbacks.quit();
  }

 private:
  MediaBusCore* impl_;
};

// org.mpris.MediaPlayer2.Player: the transport.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
  Q_PROPERTY(double Rate READ Rate WRITE SetRate)
  Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(double MinimumRate READ Rate)
  Q_PROPERTY(double MaximumRate READ Rate)
  Q_PROPERTY(bool CanGoNext READ CanGoNext)
  Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
  Q_PROPERTY(bool CanPlay READ CanPlay)
  Q_PROPERTY(bool CanPause READ CanPause)
  Q_PROPERTY(bool CanSeek READ CanSeek)
  Q_PROPERTY(bool CanControl READ CanControl)

 public:
  // object_ is the same MprisObject as parent, kept with its own type so OpenUri can call Refuse.
  MprisPlayerAdaptor(MprisObject* parent, MediaBusCore* impl)
      : QDBusAbstractAdaptor(parent), object_(parent), impl_(impl) {}

  QString PlaybackStatus() const { return ToQString(PlaybackStatusName(impl_->state.status)); }
  QString LoopStatus() const { return ToQString(LoopStatusName(impl_->state.loop)); }
  // An unknown name is dropped without an error reply, and LoopStatus reads the old value until
  // the program's next Update reports the change.
  void SetLoopStatus(const QString& name) {
    lyravox::LoopStatus loop;
    if (ParseLoopStatus(name.toStdString(), &loop) && impl_->callbacks.set_loop) impl_->callbacks.set_loop(loop);
  }
  // MinimumRate and MaximumRate read this too, so callers see 1.0 as the only speed.
  double Rate() const { return 1.0; }
  void SetRate(double) {}  // one speed only
  bool Shuffle() const { return impl_->state.shuffle; }
  // Shuffle keeps reading the old value until Update brings the new one.
  void SetShuffle(bool on) {
    if (impl_->callbacks.set_shuffle) impl_->callbacks.set_shuffle(on);
  }
  QVariantMap Metadata() const { return MetadataOf(impl_->state); }
  double Volume() const { return impl_->state.volume; }
  void SetVolume(double volume) {
    // Only NaN is dropped here; any other value, infinities and out-of-range numbers included,
    // reaches the program as sent.
    if (!std::isnan(volume) && impl_->callbacks.set_volume) impl_->callbacks.set_volume(volume);
  }
  // Without a callback Position reads 0; Update never puts it in PropertiesChanged.
  qlonglong Position() const { return impl_->callbacks.position_us ? impl_->callbacks.position_us() : 0; }
  bool CanGoNext() const { return impl_->state.can_go_next; }
  bool CanGoPrevious() const { return impl_->state.can_go_previous; }
  bool CanPlay() const { return impl_->state.can_play; }
  bool CanPause() const { return impl_->state.can_pause; }
  bool CanSeek() const { return impl_->state.can_seek; }
  bool CanControl() const { return true; }

 public Q_SLOTS:
  // Each transport call runs its callback through Run, which does nothing when the callback is
  // missing.
  void Next() { Run(impl_->callbacks.next); }
  void Previous() { Run(impl_->callbacks.previous); }
  void Pause() { Run(impl_->callbacks.pause); }
  void PlayPause() { Run(impl_->callbacks.play_pause); }
  void Stop() { Run(impl_->callbacks.stop); }
  void Play() { Run(impl_->callbacks.play); }
  // The relative offset goes through unchanged, negative for a jump backward.
  void Seek(qlonglong offset) {
    if (impl_->callbacks.seek) impl_->callbacks.seek(offset);
  }
  void SetPosition(const QDBusObjectPath& track_id, qlonglong position) {
    // The track id arrives as an object path and is handed over as its text, for the program to
    // compare with its own id.
    if (impl_->callbacks.set_position) impl_->callbacks.set_position(track_id.path().toStdString(), position);
  }
  void OpenUri(const QString& uri) {
    // A missing callback counts as a refusal too, so the caller then gets an error reply.
    const bool taken = impl_->callbacks.open_uri && impl_->callbacks.open_uri(uri.toStdU16String());
    if (!taken) object_->Refuse(QStringLiteral("LyraVox opens local files only: ") + uri);
  }

 Q_SIGNALS:
  // EmitSeeked sends Seeked as a message it builds itself; this declaration puts the signal in the
  // adaptor's interface.
  void Seeked(qlonglong position);

 private:
  static void Run(const std::function<void()>& f) {
    if (f) f();
  }

  MprisObject* object_;
  MediaBusCore* impl_;
};

MediaBus::MediaBus(MediaBusCallbacks callbacks, const std::string& bus_address) : impl_(std::make_unique<Impl>()) {
  // Callbacks are stored first, so even a MediaBus that fails to connect holds them.
  impl_->callbacks = std::move(callbacks);
  if (!EnsureGuiApplication()) {
    SayUnavailableOnce("Qt could not start");
    return;
  }
  if (bus_address.empty()) {
    impl_->connection = QDBusConnection::sessionBus();
  } else {
    // Private connections need distinct names within the process: the first is
    // lyravox-media-bus-1, the next lyravox-media-bus-2.
    static int count = 0;
    impl_->private_name = QStringLiteral("lyravox-media-bus-%1").arg(++count);
    impl_->connection = QDBusConnection::connectToBus(ToQString(bus_address), impl_->private_name);
  }
  // Every early return leaves connected false, which turns each later operation into a no-op.
  if (!impl_->connection.isConnected()) {
    SayUnavailableOnce("no D-Bus session bus");
    return;
  }
  // The adaptors become children of object, so deleting object in the destructor deletes them too.
  auto* object = new MprisObject;
  impl_->object = object;
  new MprisRootAdaptor(object, impl_.get());
  new MprisPlayerAdaptor(object, impl_.get());
  // ExportAdaptors exports the adaptors' interfaces, not MprisObject's own members.
  if (!impl_->connection.registerObject(QString::fromLatin1(kObjectPath), impl_->object,
                                        QDBusConnection::ExportAdaptors)) {
    // object stays set here, so the destructor still deletes it but skips unregisterObject.
    SayUnavailableOnce("the object path is taken");
    return;
  }
  impl_->connected = true;

  // The name is asked for without waiting on the answer. DO_NOT_QUEUE (4):
  // another owner means we go without, rather than take over later unasked.
  QDBusMessage request = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
  request << QString::fromLatin1(kServiceName) << 4u;
  // The watcher is a child of object, so it is deleted with object if no reply has come by then.
  auto* watcher = new QDBusPendingCallWatcher(impl_->connection.asyncCall(request), impl_->object);
  MediaBusCore* impl = impl_.get();
  // With object as context the lambda is disconnected when object is deleted, so it never touches
  // impl after MediaBus is gone.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, impl_->object, [impl](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<uint> reply = *w;
    // 1: now the primary owner; 4: was already.
    impl->owned = !reply.isError() && (reply.value() == 1 || reply.value() == 4);
    // An error reply or any other answer counts as not owned; the service stays registered on the
    // connection either way.
    if (!impl->owned) SayUnavailableOnce("the name org.mpris.MediaPlayer2.lyravox is taken");
    // deleteLater, because the watcher is still emitting finished while this runs.
    w->deleteLater();
  });
}

MediaBus::~MediaBus() {
  if (impl_->object) {
    // Unregistering only what was registered: a failed registerObject left connected false.
    if (impl_->connected) impl_->connection.unregisterObject(QString::fromLatin1(kObjectPath));
    delete impl_->object;
  }
  // A private connection is closed, which gives its name back; the session
  // bus gives ours back when the process ends.
  if (!impl_->private_name.isEmpty()) QDBusConnection::disconnectFromBus(impl_->private_name);
}

bool MediaBus::Connected() const { return impl_->connected; }
bool MediaBus::NameOwned() const { return impl_->owned; }

// An unchanged list sends nothing; a new one is stored before the signal goes out, so a Get in
// response already sees it.
void MediaBus::SetSupportedMimeTypes(std::vector<std::string> types) {
  QStringList list;
  for (const std::string& t : types) list << ToQString(t);
  if (list == impl_->mime_types) return;
  impl_->mime_types = list;
  impl_->EmitChanged(kRootInterface, {{QStringLiteral("SupportedMimeTypes"), list}});
}

void MediaBus::Update(const MediaState& state) {
  // The copy is taken before the state is replaced, and the replacement happens even when nothing
  // differs.
  const MediaState old = impl_->state;
  impl_->state = state;
  if (old == state) return;
  QVariantMap changed;
  auto put = [&changed](const char* name, const QVariant& value) { changed.insert(QString::fromLatin1(name), value); };
  if (old.status != state.status) put("PlaybackStatus", ToQString(PlaybackStatusName(state.status)));
  if (old.loop != state.loop) put("LoopStatus", ToQString(LoopStatusName(state.loop)));
  if (old.shuffle != state.shuffle) put("Shuffle", state.shuffle);
  // Volume is compared as a double, so any difference, however small, is sent.
  if (old.volume != state.volume) put("Volume", state.volume);
  // Any change in one metadata field resends the whole Metadata map, as MPRIS carries it as one
  // property.
  if (!SameMetadata(old, state)) put("Metadata", MetadataOf(state));
  if (old.can_go_next != state.can_go_next) put("CanGoNext", state.can_go_next);
  if (old.can_go_previous != state.can_go_previous) put("CanGoPrevious", state.can_go_previous);
  if (old.can_play != state.can_play) put("CanPlay", state.can_play);
  if (old.can_pause != state.can_pause) put("CanPause", state.can_pause);
  if (old.can_seek != state.can_seek) put("CanSeek", state.can_seek);
  // EmitChanged drops the signal when changed is empty or the bus is not connected, so a change in
  // no sent field emits nothing.
  impl_->EmitChanged(kPlayerInterface, changed);
}

const MediaState& MediaBus::State() const { return impl_->state; }

// Update never sends Seeked; the program calls this after a seek, and Position is otherwise only
// read on Get.
void MediaBus::EmitSeeked(int64_t position_us) {
  if (!impl_->connected) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                   QString::fromLatin1(kPlayerInterface), QStringLiteral("Seeked"));
  signal << qlonglong{position_us};
  impl_->connection.send(signal);
}

void MediaBus::SendNowPlaying(std::u16string_view text) {
  if (!impl_->connected) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kNowPlayingPath),
                                                   QString::fromLatin1(kNowPlayingInterface),
                                                   QStringLiteral("NowPlaying"));
  // The text goes out as the signal's single string argument, with no check of its content.
  signal << ToQString(text);
  impl_->connection.send(signal);
}

}  // namespace lyravox

#include "media_bus.moc"
