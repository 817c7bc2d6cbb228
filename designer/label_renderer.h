#pragma once
// Draws a design at one pixel per dot: a white RGB bitmap of the label size with every element drawn
// in list order. Symbol and image bitmaps are cached by their inputs; text is drawn anew each time.
#include <QImage>
#include <QSize>
#include <QPainter>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "designer/label_design.h"
#include "designer/label_fonts.h"
#include "designer/symbol_encoder.h"

namespace tavorin {

// A design the renderer refuses: a bad colour, a bitmap beyond the pixel budget. Encoder rejections
// arrive as EncodeError. Either way the caller reports the failure; nothing is half drawn for it.
struct RenderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The designer tab's _render_elem_cache: emptied whole before storing past 200 entries.
class RenderCache {
 public:
  static constexpr std::size_t LIMIT = 200;
  const QImage* find(const std::string& key) const;
  void put(const std::string& key, const QImage& img);
  void clear() { map_.clear(); }
  std::size_t size() const { return map_.size(); }

 private:
  std::unordered_map<std::string, QImage> map_;
};

// Largest label bitmap and largest single element bitmap, in pixels: no design allocates beyond them.
inline constexpr std::int64_t MAX_LABEL_PIXELS = 64ll << 20;
inline constexpr std::int64_t MAX_ELEMENT_PIXELS = 16ll << 20;
// Largest source picture an image element decodes.
inline constexpr std::int64_t MAX_IMAGE_SOURCE_PIXELS = 64ll << 20;
// Sizes and positions are clamped here at use; beyond this nothing more can show on any label.
inline constexpr std::int64_t MAX_ELEMENT_DOTS = 1 << 20;
inline constexpr int MAX_FONT_DOTS = 2000;

// A wrapping text's lines: words (split at white space) joined by one blank while the line's advance
// stays within bw; a word wider than bw stands alone. Blank content is one line as it is.
QStringList wrap_text_lines(const LoadedFont& f, const QString& content, std::int64_t bw);

struct RenderContext {
  const SymbolEncoder* encoder = nullptr;  // nullptr: no Code 128 or QR encoder at all
  RenderCache* cache = nullptr;            // nullptr: nothing is cached
  std::int64_t dpi = DEFAULT_LABEL_DPI;
  std::int64_t label_w = DEFAULT_LABEL_W;  // what can be seen: rules beyond it are not drawn
  std::int64_t label_h = DEFAULT_LABEL_H;
};

// render_to_pil: the element whose id is `exclude_id` is skipped.
QImage render_to_pil(const LabelDesign& d, const QString& exclude_id = {}, RenderCache* cache = nullptr,
                     const SymbolEncoder* encoder = library_symbol_encoder().get());
// The same drawing into `img`, which is made the label's size; an image of that size already is
// drawn over, so a redraw need not allocate and fault in a new label bitmap each time.
void render_into(QImage& img, const LabelDesign& d, const QString& exclude_id = {}, RenderCache* cache = nullptr,
                 const SymbolEncoder* encoder = library_symbol_encoder().get());
void _render_elem(QPainter& draw, QImage& img, const ojson& elem, const RenderContext& ctx);

// Code 128 bars for a content at a box size: exactly bw x bh, whole-pixel modules, leftover in the
// quiet zones. Throws EncodeError for content Code 128 cannot hold.
QImage code128_bitmap(const SymbolEncoder& enc, const QString& content, int bw, int bh);
// An image element's picture as decoded from `path`: regular files only, and nothing for a picture
// whose declared size passes MAX_IMAGE_SOURCE_PIXELS or that cannot be read.
std::optional<QImage> open_element_picture(const QString& path);
// The size of the picture open_element_picture decodes from `path`, or the reason it cannot: what
// adding an image element fits into the label.
struct PictureSize {
  QSize size;    // valid when the picture can be used
  QString error; // otherwise why not
};
PictureSize picture_natural_size(const QString& path);

// The QR symbol with a 4-module quiet zone, one pixel per module, scaled by a whole factor.
QImage qr_bitmap(const SymbolEncoder& enc, const QString& content, int scale);

}  // namespace tavorin
