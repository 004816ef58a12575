/*
 * Draws and measures text with Qt into caller-owned premultiplied 32-bit pixel buffers.
 * CreateRasterFont builds a font with fallback families and fits its pixel size to the requested
 * height. RasterDrawText hands multi-line text to Qt's layout and lays out single lines itself,
 * with mnemonic underline, end ellipsis and alignment. Single-line measurement and elision go
 * through a per-thread cache keyed by the font's id, the room and the text, so the draw and
 * measure calls share results.
 */
#include "platform/ui/text_raster.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/ui/gui_application.h"

namespace lyravox {

struct RasterFont {
  QFont font;
  int ascent = 0;
  int height = 0;
  // Taken from a counter that only grows and used as the cache key, so a new font at a freed
  // font's address never hits the old font's cached lines.
  uint64_t id = 0;  // never reused, unlike the address
};

namespace {

// The faces tried after the requested one: a Chinese user interface needs CJK
// glyphs next to Latin ones in the same line.
const char* const kFallbackFaces[] = {"Microsoft YaHei", "Noto Sans CJK SC", "WenQuanYi Micro Hei", "sans-serif"};

// DT_* layout flags (see gfx/surface.h).
constexpr uint32_t kCentre = 0x1, kRight = 0x2, kVCentre = 0x4, kBottom = 0x8, kWordBreak = 0x10,
                   kSingleLine = 0x20, kNoClip = 0x100, kNoPrefix = 0x800, kEndEllipsis = 0x8000;

QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// "&x" shows x underlined, "&&" shows "&"; returns the index of the underlined
// character or -1.
int StripPrefix(QString& text) {
  // Example: "&File" gives "File" and mark 0; "a&&b" gives "a&b" and -1; a lone trailing "&" is
  // dropped. With several marks, the last one wins.
  QString out;
  int mark = -1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != u'&') mark = static_cast<int>(out.size());
    } else if (text[i] == u'&') {
      continue;
    }
    out += text[i];
  }
  text = out;
  return mark;
}

class TargetPainter {
 public:
  // Paints straight into the caller's pixels, with rows packed at width * 4 bytes. The clip bounds
  // are inclusive: clip_x0 0 and clip_x1 99 give a width of 100.
  explicit TargetPainter(const RasterTarget& t)
      : image_(reinterpret_cast<uchar*>(t.pixels), t.width, t.height, qsizetype{t.width} * 4,
               QImage::Format_ARGB32_Premultiplied),
        painter_(&image_) {
    painter_.setClipRect(QRect(t.clip_x0, t.clip_y0, t.clip_x1 - t.clip_x0 + 1, t.clip_y1 - t.clip_y0 + 1));
  }
  QPainter& operator*() { return painter_; }
  QPainter* operator->() { return &painter_; }

 private:
  QImage image_;
  QPainter painter_;
};

bool Drawable(const RasterTarget& t) {
  return t.pixels && t.width > 0 && t.height > 0 && t.clip_x1 >= t.clip_x0 && t.clip_y1 >= t.clip_y0;
}

void DrawLine(QPainter& p, const RasterFont& font, const QString& text, int x, int top, int mark, uint32_t rgb) {
  // The alpha of rgb is ignored: text is always drawn fully opaque.
  QColor colour = QColor::fromRgb(rgb | 0xFF000000u);
  p.setPen(colour);
  p.setFont(font.font);
  int baseline = top + font.ascent;
  p.drawText(QPoint(x, baseline), text);
  // Underlines the marked character itself. Its x is the advance of the text before it, and it
  // sits at least one pixel below the baseline with a thickness of at least one pixel. A mark past
  // the end of the text, such as after elision, draws nothing.
  if (mark >= 0 && mark < text.size()) {
    QFontMetrics m(font.font);
    int ux = x + m.horizontalAdvance(text.left(mark));
    int uw = m.horizontalAdvance(text.mid(mark, 1));
    int uy = baseline + std::max(1, m.underlinePos());
    p.fillRect(QRect(ux, uy, uw, std::max(1, m.lineWidth())), colour);
  }
}

// A single line as drawn: elided to its room when asked, and its width.
struct FittedLine {
  QString text;
  int width = 0;
};

// Windows draw the same lines on every repaint, and shaping them (to measure
// and elide) costs more than drawing them: the results are kept per thread.
const FittedLine& FitLine(const RasterFont& font, const QString& text, int room) {
  struct Key {
    uint64_t font;
    int room;  // -1: not elided
    QString text;
    bool operator==(const Key& o) const { return font == o.font && room == o.room && text == o.text; }
  };
  struct Hash {
    size_t operator()(const Key& k) const { return qHash(k.text) ^ std::hash<uint64_t>()(k.font * 31 + static_cast<uint64_t>(k.room)); }
  };
  thread_local std::unordered_map<Key, FittedLine, Hash> cache;
  Key key{font.id, room, text};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // Cleared outright at 512 entries. Clearing invalidates any reference returned earlier, so
  // callers must copy a result before the next call on this thread.
  if (cache.size() >= 512) cache.clear();  // a bound, not a policy: the lines in use come back at once
  const QFontMetrics m(font.font);
  FittedLine line;
  line.text = room >= 0 ? m.elidedText(text, Qt::ElideRight, room) : text;
  line.width = m.horizontalAdvance(line.text);
  // Emplacing does not move existing elements, so the returned reference stays valid until a later
  // call clears the cache.
  return cache.emplace(std::move(key), std::move(line)).first->second;
}

}  // namespace

std::shared_ptr<const RasterFont> CreateRasterFont(const RasterFontDesc& desc) {
  if (!EnsureGuiApplication()) return nullptr;
  // Atomic, so fonts created on different threads still get distinct ids.
  static std::atomic<uint64_t> next_id{1};
  auto font = std::make_shared<RasterFont>();
  font->id = next_id++;
  QStringList families;
  if (!desc.face.empty()) families << ToQString(desc.face);
  for (const char* face : kFallbackFaces) families << QString::fromLatin1(face);
  QFont& f = font->font;
  f.setFamilies(families);
  // A weight of 0 means 400; other values are clamped to 1..1000.
  f.setWeight(static_cast<QFont::Weight>(std::clamp(desc.weight == 0 ? 400 : desc.weight, 1, 1000)));
  f.setItalic(desc.italic);
  f.setUnderline(desc.underline);
  f.setStrikeOut(desc.strikeout);
  f.setStyleStrategy(desc.antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
  f.setHintingPreference(QFont::PreferFullHinting);
  // 0 means 16. A negative height is the em size in pixels.
  int height = desc.height == 0 ? 16 : desc.height;
  if (height < 0) {
    f.setPixelSize(-height);
  } else {
    // A positive height is the whole cell; find the em size whose cell fits it.
    f.setPixelSize(height);
    QFontMetricsF m(f);
    double cell = m.ascent() + m.descent();
    // Example: height 20 whose cell at pixel size 20 measures 25 gives em 20*20/25 = 16. The loop
    // below then shrinks it until the integer line height is at most 20.
    int em = cell > 0 ? static_cast<int>(std::lround(height * height / cell)) : height;
    f.setPixelSize(std::max(1, em));
    while (em > 1 && QFontMetrics(f).height() > height) f.setPixelSize(--em);
  }
  QFontMetrics m(f);
  font->ascent = m.ascent();
  font->height = m.height();
  return font;
}

void RasterDrawText(const RasterTarget& target, const RasterFont& font, std::u16string_view text, int x, int y,
                    int w, int h, uint32_t format, uint32_t rgb) {
  if (!Drawable(target) || text.empty()) return;
  QString s = ToQString(text);
  TargetPainter p(target);
  QRect rect(x, y, std::max(0, w), std::max(0, h));
  // Unless kNoClip is set, the target's clip is narrowed to the layout rectangle.
  if (!(format & kNoClip)) p->setClipRect(rect, Qt::IntersectClip);
  if (!(format & kSingleLine)) {
    // Several lines (and word wrapping when asked): Qt's own layout, top-aligned.
    int flags = Qt::AlignTop | ((format & kCentre) ? Qt::AlignHCenter : (format & kRight) ? Qt::AlignRight : Qt::AlignLeft);
    if (format & kWordBreak) flags |= Qt::TextWordWrap;
    // In this path Qt itself handles "&" mnemonics.
    flags |= (format & kNoPrefix) ? 0 : Qt::TextShowMnemonic;
    p->setPen(QColor::fromRgb(rgb | 0xFF000000u));
    p->setFont(font.font);
    p->drawText(rect, flags, s);
    return;
  }
  // The mark is taken before elision, so it indexes the unelided text.
  int mark = (format & kNoPrefix) ? -1 : StripPrefix(s);
  const FittedLine& fitted = FitLine(font, s, (format & kEndEllipsis) ? rect.width() : -1);
  s = fitted.text;
  const int width = fitted.width;
  int left = (format & kCentre) ? x + (w - width) / 2 : (format & kRight) ? x + w - width : x;
  int top = (format & kVCentre) ? y + (h - font.height) / 2 : (format & kBottom) ? y + h - font.height : y;
  DrawLine(*p, font, s, left, top, mark, rgb);
}

void RasterTextOut(const RasterTarget& target, const RasterFont& font, std::u16string_view text, int x, int y,
                   uint32_t rgb) {
  if (!Drawable(target) || text.empty()) return;
  TargetPainter p(target);
  DrawLine(*p, font, ToQString(text), x, y, -1, rgb);
}

RasterExtent RasterMeasureText(const RasterFont& font, std::u16string_view text) {
  // Measures the unelided line; the height is the font's line height, whatever the text.
  return {FitLine(font, ToQString(text), -1).width, font.height};
}

int RasterFontAscent(const RasterFont& font) { return font.ascent; }
int RasterFontHeight(const RasterFont& font) { return font.height; }

}  // namespace lyravox
