#include "platform/ui/text_raster.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "platform/ui/gui_application.h"

namespace lyravox {

struct RasterFont {
  QFont font;
  int ascent = 0;
  int height = 0;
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
  QColor colour = QColor::fromRgb(rgb | 0xFF000000u);
  p.setPen(colour);
  p.setFont(font.font);
  int baseline = top + font.ascent;
  p.drawText(QPoint(x, baseline), text);
  if (mark >= 0 && mark < text.size()) {
    QFontMetrics m(font.font);
    int ux = x + m.horizontalAdvance(text.left(mark));
    int uw = m.horizontalAdvance(text.mid(mark, 1));
    int uy = baseline + std::max(1, m.underlinePos());
    p.fillRect(QRect(ux, uy, uw, std::max(1, m.lineWidth())), colour);
  }
}

}  // namespace

std::shared_ptr<const RasterFont> CreateRasterFont(const RasterFontDesc& desc) {
  if (!EnsureGuiApplication()) return nullptr;
  auto font = std::make_shared<RasterFont>();
  QStringList families;
  if (!desc.face.empty()) families << ToQString(desc.face);
  for (const char* face : kFallbackFaces) families << QString::fromLatin1(face);
  QFont& f = font->font;
  f.setFamilies(families);
  f.setWeight(static_cast<QFont::Weight>(std::clamp(desc.weight == 0 ? 400 : desc.weight, 1, 1000)));
  f.setItalic(desc.italic);
  f.setUnderline(desc.underline);
  f.setStrikeOut(desc.strikeout);
  f.setStyleStrategy(desc.antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
  f.setHintingPreference(QFont::PreferFullHinting);
  int height = desc.height == 0 ? 16 : desc.height;
  if (height < 0) {
    f.setPixelSize(-height);
  } else {
    // A positive height is the whole cell; find the em size whose cell fits it.
    f.setPixelSize(height);
    QFontMetricsF m(f);
    double cell = m.ascent() + m.descent();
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
  if (!(format & kNoClip)) p->setClipRect(rect, Qt::IntersectClip);
  if (!(format & kSingleLine)) {
    // Several lines (and word wrapping when asked): Qt's own layout, top-aligned.
    int flags = Qt::AlignTop | ((format & kCentre) ? Qt::AlignHCenter : (format & kRight) ? Qt::AlignRight : Qt::AlignLeft);
    if (format & kWordBreak) flags |= Qt::TextWordWrap;
    flags |= (format & kNoPrefix) ? 0 : Qt::TextShowMnemonic;
    p->setPen(QColor::fromRgb(rgb | 0xFF000000u));
    p->setFont(font.font);
    p->drawText(rect, flags, s);
    return;
  }
  int mark = (format & kNoPrefix) ? -1 : StripPrefix(s);
  QFontMetrics m(font.font);
  if (format & kEndEllipsis) s = m.elidedText(s, Qt::ElideRight, rect.width());
  int width = m.horizontalAdvance(s);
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
  QFontMetrics m(font.font);
  return {m.horizontalAdvance(ToQString(text)), font.height};
}

int RasterFontAscent(const RasterFont& font) { return font.ascent; }
int RasterFontHeight(const RasterFont& font) { return font.height; }

}  // namespace lyravox
